#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

// Small numeric helpers shared by the library's effect processors.

// Zero and subnormal floats (exponent field all zero) become 0. Feedback and
// filter states pass through this so that a decaying tail never lingers in the
// slow subnormal range when flush-to-zero is off.
inline float kvsp_flushDenormal(float x) { return (std::bit_cast<std::uint32_t>(x) & 0x7f800000u) == 0 ? 0.f : x; }

// The same for subnormals, but a zero keeps its sign (-0 stays -0). The
// delay's filter and the ladder band-pass were tuned with this one; it differs
// from kvsp_flushDenormal only in the sign of an exact zero.
inline float kvsp_flushDenormalKeepSignedZero(float x) { return std::fpclassify(x) == FP_SUBNORMAL ? 0.f : x; }

// A filter's design frequency held below the Nyquist frequency of its rate
// (at 0.45 of the rate, as the voice filter holds it). A fixed corner such as
// a 12 kHz low-pass would otherwise fold over at 22,050 Hz or lower rates,
// where the bilinear and cookbook designs turn unstable.
inline double kvsp_belowNyquist(double hz, double rate) { return hz < 0.45 * rate ? hz : 0.45 * rate; }

// Truncation toward zero that stays defined for every input: values beyond
// +-2^30 (and NaN) are pinned, since converting them to int is undefined.
inline int kvsp_truncate(float x) {
    constexpr float kLimit = 1073741824.f;
    if (!(x > -kLimit)) return -1073741824;
    if (x >= kLimit) return 1073741824;
    return static_cast<int>(x);
}
