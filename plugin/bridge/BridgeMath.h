// Small numeric helpers of the engine bridge. Every one is total: NaN and
// out-of-range inputs give a defined, finite answer, so nothing the host or a
// parameter delivers can turn into an undefined integer conversion.
#pragma once

#include <cmath>

namespace tarnwick::bridge_math {

// Limits to [0, 1]; NaN reads as 0.
inline float clamp01(float x) { return x > 0.f ? (x < 1.f ? x : 1.f) : 0.f; }
inline double clamp01(double x) { return x > 0.0 ? (x < 1.0 ? x : 1.0) : 0.0; }

// Nearest integer, halves away from zero; NaN and values beyond the int range give 0.
inline int roundToInt(double x) {
    // Written out (the library round is a call, made for every stepped
    // parameter every sub-block): truncate, then step away from zero when the
    // remainder, exact in double, reaches one half.
    if (!(x > -2147483648.5 && x < 2147483647.5)) return 0;
    const auto whole = static_cast<long long>(x);
    const double rest = x - static_cast<double>(whole);
    return static_cast<int>(whole + (rest >= 0.5 ? 1 : rest <= -0.5 ? -1 : 0));
}

// Fractional part in [0, 1): a result that rounds up to 1 becomes 0, and so does NaN.
inline double frac(double x) {
    const double f = x - std::floor(x);
    return f >= 0.0 && f < 1.0 ? f : 0.0;
}

}  // namespace tarnwick::bridge_math
