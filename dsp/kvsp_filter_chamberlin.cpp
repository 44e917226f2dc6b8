/*
 * Runs second-order direct-form II sections whose state w1 and w2 hold past values of the
 * intermediate w; the all-pass derives its two coefficients from frequency and resonance.
 */
#include "dsp/kvsp_filter_chamberlin.h"

#include <cmath>
#include <numbers>

float kvsp_filter_chamberlin::process(float x) {
    const float w = a5 * x + a1 * w1 + a2 * w2;
    const float y = a3 * w + a4 * w1 + w2;
    w2 = w1;
    w1 = w;
    return y;
}

kvsp_filter_chamberlin_allpass::kvsp_filter_chamberlin_allpass(float frequencyHz, float resonanceValue) {
    frequency = frequencyHz;
    resonance = resonanceValue;
    a5 = 1.f;
    kvsp_filter_chamberlin_allpass::recalculate();
}

void kvsp_filter_chamberlin_allpass::recalculate() {
    const float theta = std::numbers::pi_v<float> * frequency / sampleRate;
    a1 = 2.f * std::cos(2.f * theta) * std::exp(-theta / resonance);
    a3 = std::exp(-2.f * theta / resonance);
}

float kvsp_filter_chamberlin_allpass::process(float x) {
    const float w = x + a1 * w1 - a3 * w2;
    // The feed-forward terms are the feedback terms in reverse order, which gives unit magnitude
    // at every frequency.
    const float y = a3 * w - a1 * w1 + w2;
    w2 = w1;
    w1 = w;
    return y;
}
