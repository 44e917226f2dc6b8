// The rig types a Genome refers to without needing the whole rig.
#pragma once

#include "params/ModRouting.h"

namespace tarnwick {
class ParameterRig;
}  // namespace tarnwick
