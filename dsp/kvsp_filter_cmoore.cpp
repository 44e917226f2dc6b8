/*
 * Places the pole and zero of first-order sections at e^(-pi f T) for chosen frequencies; the
 * shelves first turn gain and corner into separate pole and zero frequencies.
 */
#include "dsp/kvsp_filter_cmoore.h"

#include <cmath>
#include <numbers>

// At 1000 Hz and 44100 Hz this is e^(-0.07124) ≈ 0.931.
float kvsp_filter_cmoore::poleAt(float hz) const { return std::exp(-std::numbers::pi_v<float> * hz * samplePeriod); }

kvsp_filter_cmoore_low_pass::kvsp_filter_cmoore_low_pass() {
    resonance = 0.01f;
    kvsp_filter_cmoore_low_pass::recalculate();
}

void kvsp_filter_cmoore_low_pass::recalculate() {
    const float p = poleAt(frequency);
    a1 = p;
    // b0 + b1 = 1 - p, so the DC gain (b0 + b1) / (1 - a1) is exactly 1.
    b0 = (1.f - p) / 1.12f;
    b1 = 0.12f * b0;
}

kvsp_filter_cmoore_shelf::kvsp_filter_cmoore_shelf() {
    a1 = 1.f;
    b0 = -1.f;
    b1 = 1.f;
}

void kvsp_filter_cmoore_shelf::setGain(float gainDb) {
    gain = gainDb;
    recalculate();
}

void kvsp_filter_cmoore_shelf::computeCorners() {
    const float A = std::pow(10.f, gain / 20.f);
    // At +6 dB (A ≈ 2) the zero sits near 2f; at -6 dB (A ≈ 0.5) the pole moves to near 2f.
    zeroHz = gain < 0.f ? frequency : frequency * A;
    poleHz = gain < 0.f ? frequency / A : frequency;
}

void kvsp_filter_cmoore_shelf::recalculate() {
    computeCorners();
    b1 = poleAt(zeroHz);
}

kvsp_filter_cmoore_low_shelf::kvsp_filter_cmoore_low_shelf() { a1 = b1 = poleAt(1000.f); }

void kvsp_filter_cmoore_low_shelf::recalculate() {
    computeCorners();
    a1 = poleAt(poleHz);
    b1 = poleAt(zeroHz);
}

kvsp_filter_cmoore_high_shelf::kvsp_filter_cmoore_high_shelf() {
    a1 = poleAt(1000.f);
    b0 = 1.f;
    b1 = -a1;
}

void kvsp_filter_cmoore_high_shelf::recalculate() {
    const float A = std::pow(10.f, gain / 20.f);
    poleHz = gain > 0.f ? frequency * A : frequency;
    zeroHz = gain > 0.f ? frequency : frequency / A;
    a1 = poleAt(poleHz);
    const float e = poleAt(zeroHz);
    // b0 + b1 = k (e - 1) = 1 - a1, which keeps the gain at DC equal to 1.
    const float k = (1.f - a1) / (e - 1.f);
    b0 = -k;
    b1 = e * k;
}
