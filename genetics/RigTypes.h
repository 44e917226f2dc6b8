// What genetics uses of the parameter rig.
#pragma once

#include <cstdint>

namespace tarnwick {
struct ModAssignment {
    std::uint8_t source = 0;
    std::uint32_t target = 0;
    double depth = 0.0;
};
class ParameterRig;
}  // namespace tarnwick
