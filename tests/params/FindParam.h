// Test helper: the table row of a parameter id, or null.
#pragma once

#include "params/ParamTable.h"

#include <cstdint>

namespace tarnwick {

inline const ParamDesc* findParam(std::uint32_t id) {
    for (const ParamDesc& d : parameterTable())
        if (d.id == id) return &d;
    return nullptr;
}

}  // namespace tarnwick
