/*
 * Derives w = 2 pi f and K = w / tan(pi f / fs) in double precision and builds first-order low-
 * and high-pass coefficients from them. Each subclass recalculate runs the base step first, so w
 * and K are current before it writes b0 and b1. The fifth-order low-pass forwards every setting to
 * its three stages.
 */
#include "dsp/kvsp_filter_butterworth.h"

#include <cmath>
#include <numbers>

kvsp_filter_butterworth::kvsp_filter_butterworth(float frequencyHz) {
    // A near-zero frequency would make the tangent 0 and K undefined, so the frequency already
    // stored is kept instead.
    if (std::fabs(frequencyHz) >= 1e-12f) frequency = frequencyHz;
    computeTransform();
}

void kvsp_filter_butterworth::computeTransform() {
    omega = 2.0 * std::numbers::pi * static_cast<double>(frequency);
    K = omega / std::tan(std::numbers::pi * static_cast<double>(frequency) / static_cast<double>(sampleRate));
}

float kvsp_filter_butterworth::process(float x) {
    return static_cast<float>(section.process<kvsp_denormals::kNone>(x));
}

void kvsp_filter_butterworth_first_order::bypass(bool on) {
    if (on) {
        onePole.b0 = 1.0;
        onePole.b1 = 0.0;
        onePole.a1 = 0.0;
        return;
    }
    // recalculate is virtual, so the low- or high-pass override restores b0 and b1 as well as a1.
    recalculate();
}

void kvsp_filter_butterworth_first_order::recalculate() {
    computeTransform();
    // At 1000 Hz and 44100 Hz, w ≈ 6283 and K ≈ 88050, so a1 ≈ (6283 - 88050) / 94333 ≈ -0.867.
    onePole.a1 = (omega - K) / (K + omega);
}

void kvsp_filter_butterworth_first_order_low_pass::recalculate() {
    kvsp_filter_butterworth_first_order::recalculate();
    // b0 equal to b1 puts the zero at z = -1, so the response falls to zero at half the rate; with
    // the numbers above both are about 0.0666.
    onePole.b0 = onePole.b1 = omega / (K + omega);
}

void kvsp_filter_butterworth_first_order_high_pass::recalculate() {
    kvsp_filter_butterworth_first_order::recalculate();
    // b1 = -b0 puts the zero at z = 1, so DC is blocked.
    onePole.b0 = K / (K + omega);
    onePole.b1 = -K / (K + omega);
}

kvsp_filter_butterworth_fifth_order_low_pass::kvsp_filter_butterworth_fifth_order_low_pass()
    : kvsp_filter(1000.f, 0.707f) {
    stage1.setResonance(0.618f);
    stage2.setResonance(1.618f);
}

void kvsp_filter_butterworth_fifth_order_low_pass::clear() {
    firstOrder.clear();
    stage1.clear();
    stage2.clear();
}

void kvsp_filter_butterworth_fifth_order_low_pass::setFrequency(float f) {
    frequency = f;
    stage1.setFrequency(f);
    stage2.setFrequency(f);
    firstOrder.setFrequency(f);
}

void kvsp_filter_butterworth_fifth_order_low_pass::setAudioSamplingRate(float rate) {
    kvsp_block::setAudioSamplingRate(rate);
    stage1.setAudioSamplingRate(rate);
    stage2.setAudioSamplingRate(rate);
    // The first-order stage takes the rate and new coefficients but keeps its history.
    firstOrder.kvsp_block::setAudioSamplingRate(rate);
    firstOrder.recalculate();
}
