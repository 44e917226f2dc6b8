#pragma once

#include "dsp/kvsp_numeric.h"

// The filter sections every filter and effect of the library runs: the state
// and the per-sample step only. Each owner designs its own coefficients and
// writes them in; the step is the same everywhere, so that it is written once.

// How a section keeps its feedback out of the slow subnormal range.
enum class kvsp_denormals {
    // The history takes the output as it is.
    kNone,
    // The older output takes a tiny offset (about 1e-12) whose sign flips every
    // sample: no test in the loop.
    kAlternatingOffset,
    // A subnormal output becomes 0 (a zero keeps its sign), both in the history
    // and in the result.
    kFlushOutput,
};

// Second-order section, direct form I. Coefficients are stored divided by a0;
// b are the feed-forward terms, a the feedback. Per sample, in this summation
// order, which the filters built on it were tuned with and which keeps their
// results bit for bit:
//   y = (((b0 x + b1 x1) + b2 x2) - a1 y1) - a2 y2
template <class Sample = float>
struct kvsp_biquad {
    Sample b0{}, b1{}, b2{}, a1{}, a2{};
    Sample x1{}, x2{}, y1{}, y2{};
    // Only kAlternatingOffset reads and flips it.
    Sample offset = Sample(1e-12f);

    // Zeroes the history; the offset keeps its value and sign.
    void clear() { x1 = x2 = y1 = y2 = Sample{}; }

    template <kvsp_denormals Policy>
    Sample process(Sample x) {
        Sample y = ((b0 * x + b1 * x1) + b2 * x2) - a1 * y1 - a2 * y2;
        if constexpr (Policy == kvsp_denormals::kFlushOutput) y = kvsp_flushDenormalKeepSignedZero(y);
        x2 = x1;
        x1 = x;
        if constexpr (Policy == kvsp_denormals::kAlternatingOffset) {
            y2 = y1 + offset;
            offset = -offset;
        } else {
            y2 = y1;
        }
        y1 = y;
        return y;
    }
};

// First-order section: y = b0 x + b1 x1 - a1 y1, computed in the coefficients'
// precision and rounded to float. The history keeps the output with zero and
// subnormal values stored as 0; the result is returned as computed.
template <class Coefficient = float>
struct kvsp_first_order_section {
    Coefficient b0{}, b1{}, a1{};
    float x1 = 0.f, y1 = 0.f;

    void clear() { x1 = y1 = 0.f; }

    float process(float x) {
        const float y = static_cast<float>(b0 * x + b1 * x1 - a1 * y1);
        x1 = x;
        y1 = kvsp_flushDenormal(y);
        return y;
    }
};
