/*
 * Designs all-pass coefficients from the tangent of pi times a frequency over the rate. The
 * two-pole form writes a biquad whose numerator is its denominator reversed, so the gain stays
 * one.
 */
#include "dsp/kvsp_filter_all_pass.h"

#include <cmath>
#include <numbers>

kvsp_filter_all_pass::kvsp_filter_all_pass(float frequencyHz, float bandwidthHz) : bandwidth(bandwidthHz) {
    if (std::fabs(frequencyHz) >= 1e-12f) frequency = frequencyHz;
}

void kvsp_filter_all_pass::setBandwidth(float hz) {
    if (!differs(bandwidth, hz)) return;
    bandwidth = hz;
    recalculate();
}

kvsp_filter_all_pass_one_pole::kvsp_filter_all_pass_one_pole() : kvsp_filter_all_pass(1000.f, 1.f) {
    piOverRate = std::numbers::pi_v<float> / sampleRate;
    kvsp_filter_all_pass_one_pole::recalculate();
}

void kvsp_filter_all_pass_one_pole::setAudioSamplingRate(float rate) {
    // Goes to the block base directly, so here a rate change keeps the history.
    kvsp_block::setAudioSamplingRate(rate);
    piOverRate = std::numbers::pi_v<float> / rate;
    recalculate();
}

void kvsp_filter_all_pass_one_pole::recalculate() {
    const float t = std::tan(piOverRate * frequency);
    // At 1000 Hz and 44100 Hz, t is about 0.0714 and c about -0.867; at a quarter of the rate c is
    // 0.
    c = (t - 1.f) / (t + 1.f);
}

kvsp_filter_all_pass_two_pole::kvsp_filter_all_pass_two_pole(float frequencyHz, float bandwidthHz)
    : kvsp_filter_all_pass(frequencyHz, bandwidthHz) {
    kvsp_filter_all_pass_two_pole::recalculate();
}

void kvsp_filter_all_pass_two_pole::recalculate() {
    const float t = std::tan(std::numbers::pi_v<float> * bandwidth / sampleRate);
    const float c = (t - 1.f) / (t + 1.f);
    const float d = -std::cos(2.f * std::numbers::pi_v<float> * frequency / sampleRate);
    section.b0 = -c;
    section.b1 = d * (1.f - c);
    section.b2 = 1.f;
    section.a1 = d * (1.f - c);
    section.a2 = -c;
}
