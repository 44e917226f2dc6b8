/*
 * Turns frequency, rate and resonance into cookbook biquad coefficients. computeAngle caches w0
 * with its cosine and sine, and computeAlpha scales the sine; each subclass's computeCoefficients
 * reads those caches, so it must run after them. setCoefficients divides by a0, so the section
 * runs with a0 = 1. The shelves use A and beta in place of alpha.
 */
#include "dsp/kvsp_filter_rbj.h"
#include "dsp/kvsp_numeric.h"

#include <cmath>
#include <numbers>

void kvsp_filter_rbj::computeAngle() {
    const double hz = kvsp_belowNyquist(frequency, sampleRate);
    // At 1000 Hz and 44100 Hz, w0 ≈ 0.14248, cos ≈ 0.98987 and sin ≈ 0.14199.
    w0 = static_cast<float>(2.0 * std::numbers::pi * hz / static_cast<double>(sampleRate));
    cosW0 = std::cos(w0);
    sinW0 = std::sin(w0);
}

void kvsp_filter_rbj::recalculate() {
    computeAngle();
    // At the start Q of 0.707 the factor is sinh(0.7072) ≈ 0.7677, the value of kStartSinhFactor.
    computeAlpha(std::sinh(1.f / (2.f * resonance)));
}

void kvsp_filter_rbj::setCoefficients(float nb0, float nb1, float nb2, float na0, float na1, float na2) {
    section.b0 = nb0 / na0;
    section.b1 = nb1 / na0;
    section.b2 = nb2 / na0;
    section.a1 = na1 / na0;
    section.a2 = na2 / na0;
}

void kvsp_filter_rbj::bypass(bool on) {
    if (on) {
        section.b0 = 1.f;
        section.a1 = section.a2 = section.b1 = section.b2 = 0.f;
        return;
    }
    // Clearing first drops the history gathered while the section passed the input through.
    clear();
    recalculate();
}

// The constructors compute the start coefficients (1000 Hz at 44100 Hz) with
// the start resonance's sinh factor written as a constant.

kvsp_filter_rbj_low_pass::kvsp_filter_rbj_low_pass() {
    computeAngle();
    computeAlpha(kStartSinhFactor);
    computeCoefficients();
}

void kvsp_filter_rbj_low_pass::recalculate() {
    kvsp_filter_rbj::recalculate();
    computeCoefficients();
}

void kvsp_filter_rbj_low_pass::computeCoefficients() {
    const float c = 1.f - cosW0;
    // With the numbers above (alpha ≈ 0.109): b0 ≈ 0.00457, b1 ≈ 0.00913, a1 ≈ -1.7852 and a2 ≈
    // 0.8034; b0 + b1 + b2 equals 1 + a1 + a2, so the DC gain is 1.
    setCoefficients(c / 2.f, c, c / 2.f, 1.f + alpha, -2.f * cosW0, 1.f - alpha);
}

kvsp_filter_rbj_high_pass::kvsp_filter_rbj_high_pass() {
    computeAngle();
    computeAlpha(kStartSinhFactor);
    computeCoefficients();
}

void kvsp_filter_rbj_high_pass::recalculate() {
    kvsp_filter_rbj::recalculate();
    computeCoefficients();
}

void kvsp_filter_rbj_high_pass::computeCoefficients() {
    const float c = 1.f + cosW0;
    // The numerator terms sum to zero, so DC is blocked.
    setCoefficients(c / 2.f, -c, c / 2.f, 1.f + alpha, -2.f * cosW0, 1.f - alpha);
}

kvsp_filter_rbj_band_pass::kvsp_filter_rbj_band_pass() {
    computeAngle();
    computeAlpha(kStartSinhFactor);
    computeCoefficients();
}

void kvsp_filter_rbj_band_pass::recalculate() {
    kvsp_filter_rbj::recalculate();
    computeCoefficients();
}

void kvsp_filter_rbj_band_pass::computeCoefficients() {
    setCoefficients(alpha, 0.f, -alpha, 1.f + alpha, -2.f * cosW0, 1.f - alpha);
}

kvsp_filter_rbj_notch::kvsp_filter_rbj_notch() {
    computeAngle();
    computeAlpha(kStartSinhFactor);
    computeCoefficients();
}

void kvsp_filter_rbj_notch::recalculate() {
    kvsp_filter_rbj::recalculate();
    computeCoefficients();
}

void kvsp_filter_rbj_notch::computeCoefficients() {
    // The numerator 1 - 2 cos w0 z^-1 + z^-2 has its zeros on the unit circle at ±w0, which
    // silences the centre frequency.
    setCoefficients(1.f, -2.f * cosW0, 1.f, 1.f + alpha, -2.f * cosW0, 1.f - alpha);
}

kvsp_filter_rbj_multimode::kvsp_filter_rbj_multimode() {
    computeAngle();
    computeAlpha(kStartSinhFactor);
    computeCoefficients();
}

void kvsp_filter_rbj_multimode::recalculate() {
    kvsp_filter_rbj::recalculate();
    computeCoefficients();
}

void kvsp_filter_rbj_multimode::setResponseMode(responseModes newMode) {
    // Setting the current mode again keeps the history.
    if (newMode == mode) return;
    mode = newMode;
    clear();
    recalculate();
}

void kvsp_filter_rbj_multimode::computeCoefficients() {
    const float a0 = 1.f + alpha;
    const float na1 = -2.f * cosW0;
    const float na2 = 1.f - alpha;
    switch (mode) {
    case kLowPass: {
        const float c = 1.f - cosW0;
        setCoefficients(c / 2.f, c, c / 2.f, a0, na1, na2);
        break;
    }
    case kHighPass: {
        const float c = 1.f + cosW0;
        setCoefficients(c / 2.f, -c, c / 2.f, a0, na1, na2);
        break;
    }
    case kBandPass: setCoefficients(alpha, 0.f, -alpha, a0, na1, na2); break;
    default:
        // A mode outside the three responses leaves the coefficients as they are.
        break;
    }
}

void kvsp_filter_rbj_shelf::setGain(float gainDb) {
    gain = gainDb;
    recalculate();
}

void kvsp_filter_rbj_shelf::setSlope(float s) {
    slope = s;
    recalculate();
}

void kvsp_filter_rbj_shelf::computeShelfTerms() {
    // +6 dB gives A ≈ 1.413, the square root of the amplitude ratio.
    A = std::pow(10.f, gain / 40.f);
    computeAngle();
    // With gain 0 and the default slope of 0.5, A = 1 and beta = sqrt(2 / 0.5) = 2.
    beta = std::sqrt((A * A + 1.f) / slope - (A - 1.f) * (A - 1.f));
}

void kvsp_filter_rbj_shelf::recalculate() {
    computeShelfTerms();
    computeCoefficients();
}

void kvsp_filter_rbj_low_shelf::computeCoefficients() {
    const float ap = A + 1.f;
    const float am = A - 1.f;
    const float bs = beta * sinW0;
    // At A = 1, am = 0 and the numerator equals the denominator, so the shelf is flat.
    setCoefficients(A * ((ap - am * cosW0) + bs), 2.f * A * (am - ap * cosW0), A * ((ap - am * cosW0) - bs),
                    (ap + am * cosW0) + bs, -2.f * (am + ap * cosW0), (ap + am * cosW0) - bs);
}

void kvsp_filter_rbj_high_shelf::computeCoefficients() {
    const float ap = A + 1.f;
    const float am = A - 1.f;
    const float bs = beta * sinW0;
    // As with the low shelf, A = 1 makes the numerator and denominator equal.
    setCoefficients(A * ((ap + am * cosW0) + bs), -2.f * A * (am + ap * cosW0), A * ((ap + am * cosW0) - bs),
                    (ap - am * cosW0) + bs, 2.f * ((am - ap * cosW0)), (ap - am * cosW0) - bs);
}
