/*
 * Evaluates one cycle of a morphing waveform from clamped settings. The setters store shape, skew,
 * warp and offset, plus the bipolar forms of skew and warp. getOutputForPhase crossfades
 * neighbouring waveforms by shape, bends the sine phase by skew and bends the result by warp.
 */
#include "engine/FlexibleLfo.h"

#include <cmath>
#include <numbers>

namespace kv {

namespace {

constexpr float kLogThousandth = -6.9077554f;  // ln(0.001)
constexpr float kTwoPi = 2.f * std::numbers::pi_v<float>;

// exp(ln(0.001) y) with y limited to 0..1: 1 at 0, 0.001 at 1.
float decay(float y) {
    y = y > 0.f ? y : 0.f;
    y = y < 1.f ? y : 1.f;
    return std::exp(kLogThousandth * y);
}

// Bends a 0..1 value toward an exponential curve: amount < 0 pulls it up
// toward 1 - e(x), amount > 0 down toward e(1 - x).
float bend(float x, float amount) {
    // At amount -1 the result is exactly 1 - decay(x), at +1 exactly decay(1 - x), and at 0 it is
    // x unchanged.
    if (amount < 0.f) return x + amount * (x - (1.f - decay(x)));
    return x - amount * (x - decay(1.f - x));
}

float clampTo(float x, float lo, float hi) {
    x = x > lo ? x : lo;  // NaN reads as lo
    return x < hi ? x : hi;
}

}  // namespace

void FlexibleLfo::setShape(float shape) { currentShape = clampTo(shape, 0.f, 1.f); }

void FlexibleLfo::setSkew(float skew) {
    currentSkew = clampTo(skew, 0.001f, 0.999f);
    currentBipolarSkew = 2.f * currentSkew - 1.f;
}

// Bipolar form 2 × warp - 1, so 0.75 gives 0.5; negative input gives -1, the same as 0.
void FlexibleLfo::setWarp(float warp) { currentBipolarWarp = warp < 0.f ? -1.f : 2.f * clampTo(warp, 0.f, 1.f) - 1.f; }

void FlexibleLfo::setPhaseOffset(float offset) { currentPhaseOffset = clampTo(offset, 0.f, 1.f); }

float FlexibleLfo::getOutputForPhase(float phase) const {
    const float x = clampTo(phase, 0.f, 1.f);
    const float a = currentShape;
    const float tri = x < currentSkew ? x / currentSkew : (1.f - x) / (1.f - currentSkew);
    float v;
    // Each band's mix weight runs 0..1 across it, so neighbouring bands meet: at shape 0.25 both
    // sides give the raised cosine, and at 0.75 both give the triangle.
    if (a < 0.75f) {
        const float warped = bend(x, currentBipolarSkew);
        const float raisedCosine = (1.f - std::cos(kTwoPi * warped)) * 0.5f;
        if (a < 0.25f) {
            const float s = std::sin(kTwoPi * warped);
            v = (1.f - 4.f * a) * s * s + 4.f * a * raisedCosine;
        } else {
            const float m = 2.f * (a - 0.25f);
            v = (1.f - m) * raisedCosine + m * tri;
        }
    } else {
        const float pulse = x < currentSkew ? 1.f : 0.f;
        const float m = 4.f * (a - 0.75f);
        v = (1.f - m) * tri + m * pulse;
    }
    return bend(v, currentBipolarWarp);
}

}  // namespace kv
