// The parameter table: every parameter of the instrument, in one fixed
// order. Table index = host parameter index = rig index, so the order never
// changes; parameters are otherwise named by their ids (ParamIds.h).
#pragma once

#include "params/ParamDesc.h"

#include <cstddef>
#include <vector>

namespace tarnwick {

inline constexpr std::size_t kParamCount = 254;

// Built on the first call (concurrent first callers wait), constant and
// shared by every thread afterwards.
const std::vector<ParamDesc>& parameterTable();

}  // namespace tarnwick
