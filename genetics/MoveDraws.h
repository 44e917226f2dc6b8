// Draws that several value moves share, each taking its draws in a fixed
// order so that a child can be bred again bit for bit. Main thread only.
#pragma once

#include "genetics/Random.h"
#include "genetics/Roles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tarnwick::genetics::detail {

// A ratio f^E or (1/f)^E with equal chance: the factor f = U(lo, hi) is
// drawn first, then the direction (below 0.5 keeps f).
inline double stretchFactor(Rng& rng, double lo, double hi, double exponent) {
    const double f = rng.uniform(lo, hi);
    const double m = rng.uniform(0.0, 1.0) < 0.5 ? f : 1.0 / f;
    return std::pow(m, exponent);
}

// A signed magnitude: the sign is drawn first (below 0.5 adds), then the
// magnitude U(lo, hi).
inline double signedStep(Rng& rng, double lo, double hi) {
    const bool up = rng.uniform(0.0, 1.0) < 0.5;
    const double m = rng.uniform(lo, hi);
    return up ? m : -m;
}

// A tempo-division index moved by one or two places, held within
// [lo, hi]: the direction is drawn first (below 0.5 upwards), then the
// distance as an integer pick from 1 to 2.
inline double divisionStep(Rng& rng, double old, std::int32_t lo, std::int32_t hi) {
    const bool up = rng.uniform(0.0, 1.0) < 0.5;
    const std::int32_t k = rng.pick(1, 2);
    const std::int64_t i = roundedInt(old, lo);  // 64 bits: no overflow at the ends
    return static_cast<double>(std::clamp<std::int64_t>(up ? i + k : i - k, lo, hi));
}

}  // namespace tarnwick::genetics::detail
