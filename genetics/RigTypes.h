// What genetics uses of the parameter rig.
#pragma once

#include "plugin/params/ModRouting.h"

namespace tarnwick {
class ParameterRig;
}  // namespace tarnwick
