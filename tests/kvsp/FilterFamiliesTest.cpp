/*
 * Tests kvsp filter families at 48 kHz: the Chamberlin section, three all-pass filters, the cmoore
 * low-pass and shelves, Butterworth first-order filters and cascades, and several ladder variants.
 * magnitudeAt measures gain at one frequency from an impulse response, and settle reads the steady
 * output for a constant input. Both start from the filter's current state, so each filter is
 * cleared, or fresh, before every measurement.
 */
#include "dsp/kvsp_filter_all_pass.h"
#include "dsp/kvsp_filter_butterworth.h"
#include "dsp/kvsp_filter_chamberlin.h"
#include "dsp/kvsp_filter_cmoore.h"
#include "dsp/kvsp_filter_ladders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <vector>

namespace {

constexpr float kRate = 48000.f;

// Magnitude at hz from a long impulse response (the filters here are stable
// and decay well within it).
double magnitudeAt(kvsp_block& f, double hz, double rate = kRate, int length = 1 << 15) {
    std::complex<double> sum{};
    for (int n = 0; n < length; ++n) {
        const double y = f.process(n == 0 ? 1.f : 0.f);
        sum += y * std::polar(1.0, -2.0 * std::numbers::pi * hz / rate * n);
    }
    return std::abs(sum);
}

// Settled output for a constant input.
float settle(kvsp_block& f, float x, int samples = 20000) {
    float y = 0.f;
    for (int i = 0; i < samples; ++i) y = f.process(x);
    return y;
}

TEST(ChamberlinSection, OutputsZeroUntilCoefficientsAreSetThenFollowsItsEquation) {
    kvsp_filter_chamberlin section;
    for (float x : {1.f, -0.5f, 0.25f}) EXPECT_EQ(section.process(x), 0.f);
    // With A5 = A3 = 1 and the rest 0, w = x and y = x + w2: the input plus
    // itself two samples earlier (the older state enters y at unit weight).
    section.setCoefficientA5(1.f);
    section.setCoefficientA3(1.f);
    section.clear();
    const float in[] = {1.f, -0.5f, 0.25f, 0.f, 2.f};
    // Tracing y = x + (input two samples back): 1; -0.5; 0.25 + 1 = 1.25; 0 - 0.5 = -0.5; 2 + 0.25
    // = 2.25.
    const float want[] = {1.f, -0.5f, 1.25f, -0.5f, 2.25f};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(section.process(in[i]), want[i]) << i;
}

TEST(AllPassFilters, KeepUnitMagnitudeAtEveryFrequency) {
    kvsp_filter_chamberlin_allpass chamberlin(1200.f, 0.8f);
    chamberlin.setAudioSamplingRate(kRate);
    kvsp_filter_all_pass_one_pole onePole;
    onePole.setAudioSamplingRate(kRate);
    onePole.setFrequency(700.f);
    kvsp_filter_all_pass_two_pole twoPole(3000.f, 400.f);
    twoPole.setAudioSamplingRate(kRate);
    struct Case {
        const char* label;
        kvsp_filter* filter;
    };
    const Case cases[] = {{"chamberlin", &chamberlin}, {"one pole", &onePole}, {"two pole", &twoPole}};
    // Each filter is cleared before each frequency, because magnitudeAt assumes a filter at rest.
    for (const auto& c : cases)
        for (double hz : {50.0, 700.0, 3000.0, 12000.0}) {
            c.filter->clear();
            EXPECT_NEAR(magnitudeAt(*c.filter, hz), 1.0, 1e-3) << c.label << " at " << hz;
        }
}

TEST(AllPassFilters, OnePoleSharesItsCoefficientAndKeepsHistoryOnRateChange) {
    kvsp_filter_all_pass_one_pole a, b;
    a.setAudioSamplingRate(kRate);
    a.setFrequency(2500.f);
    // The expected coefficient is (tan(pi f / fs) - 1) / (tan(pi f / fs) + 1) at f = 2500 Hz.
    const float t = std::tan(std::numbers::pi_v<float> / kRate * 2500.f);
    EXPECT_FLOAT_EQ(a.coefficient(), (t - 1.f) / (t + 1.f));
    b.copyCoefficients(a);
    EXPECT_EQ(b.coefficient(), a.coefficient());
    a.process(1.f);
    // This is the reference second output after an impulse. It is compared with the same sequence
    // when a rate call is made between the two samples.
    const float next = a.process(0.f);
    a.clear();
    a.process(1.f);
    a.setAudioSamplingRate(kRate);
    EXPECT_EQ(a.process(0.f), next) << "the rate call must not clear the history";
}

TEST(CmooreSections, LowPassAndShelvesReachTheirGains) {
    kvsp_filter_cmoore_low_pass lowPass;
    lowPass.setAudioSamplingRate(kRate);
    lowPass.setFrequency(500.f);
    EXPECT_NEAR(settle(lowPass, 0.7f), 0.7f, 1e-5f);

    kvsp_filter_cmoore_high_shelf flat;
    flat.setAudioSamplingRate(kRate);
    flat.setGain(0.f);
    // At 0 dB gain the high shelf must pass each sample within 1e-6, not only once settled.
    for (float x : {0.3f, -1.f, 0.8f, 0.f, 0.125f}) EXPECT_NEAR(flat.process(x), x, 1e-6f);

    // Gains at 0 Hz (settled constant) and at half the rate (alternating input).
    auto nyquist = [](kvsp_filter& f) {
        float y = 0.f;
        // The input alternates +1 and -1, so the settled magnitude is the gain at half the rate.
        for (int i = 0; i < 20000; ++i) y = f.process(i % 2 ? -1.f : 1.f);
        return std::fabs(y);
    };
    struct Case {
        float gainDb;
    };
    for (const Case c : {Case{12.f}, Case{-12.f}}) {
        // A is about 3.98 for +12 dB and 0.251 for -12 dB. The low shelf settles to -A, inverted,
        // at 0 Hz and stays near 1 at half the rate. The high shelf is 1 at 0 Hz and about A at
        // half the rate.
        const float A = std::pow(10.f, c.gainDb / 20.f);
        kvsp_filter_cmoore_low_shelf low;
        low.setAudioSamplingRate(kRate);
        low.setFrequency(100.f);
        low.setGain(c.gainDb);
        EXPECT_NEAR(settle(low, 1.f), -A, 0.03f * A) << "low shelf, inverted, at 0 Hz " << c.gainDb;
        low.clear();
        EXPECT_NEAR(nyquist(low), 1.f, 0.05f) << "low shelf at half the rate " << c.gainDb;

        kvsp_filter_cmoore_high_shelf high;
        high.setAudioSamplingRate(kRate);
        high.setFrequency(3000.f);
        high.setGain(c.gainDb);
        EXPECT_NEAR(settle(high, 1.f), 1.f, 1e-4f) << "high shelf at 0 Hz " << c.gainDb;
        high.clear();
        EXPECT_NEAR(nyquist(high), A, 0.25f * A) << "high shelf at half the rate " << c.gainDb;
    }
}

TEST(ButterworthFirstOrder, CoefficientsFollowTheBilinearTransformAndBypassIsExact) {
    kvsp_filter_butterworth_first_order_low_pass lowPass;
    lowPass.setAudioSamplingRate(kRate);
    const double w = 2.0 * std::numbers::pi * 1000.0;
    // K prewarps 1000 Hz, the only cutoff the expectations allow, since no frequency is set here.
    // b is both b0 and b1 of the low pass, and a1 its feedback coefficient.
    const double K = w / std::tan(std::numbers::pi * 1000.0 / kRate);
    const double b = w / (K + w), a1 = (w - K) / (K + w);
    // The impulse response starts b0, b1 - a1 b0.
    EXPECT_FLOAT_EQ(lowPass.process(1.f), static_cast<float>(b));
    EXPECT_FLOAT_EQ(lowPass.process(0.f), static_cast<float>(b - a1 * b));

    kvsp_filter_butterworth_first_order_high_pass highPass;
    highPass.setAudioSamplingRate(kRate);
    // For the high pass, the first impulse-response sample is K / (K + w).
    EXPECT_FLOAT_EQ(highPass.process(1.f), static_cast<float>(K / (K + w)));

    for (kvsp_filter_butterworth_first_order* f : {static_cast<kvsp_filter_butterworth_first_order*>(&lowPass),
                                                   static_cast<kvsp_filter_butterworth_first_order*>(&highPass)}) {
        f->clear();
        f->bypass(true);
        // Bypass must return the input bit for bit. After bypass is released and the state
        // cleared, a unit input no longer comes out unchanged.
        for (float x : {0.3f, -1.f, 0.77f, 1e-3f}) EXPECT_EQ(f->process(x), x);
        f->bypass(false);
        f->clear();
        EXPECT_NE(f->process(1.f), 1.f);
    }
}

TEST(ButterworthCascades, FifthOrderIsSilentUntilTunedAndEachMeetsItsCutoffGain) {
    // Only the biquads' denormal offsets reach the output of an untuned cascade.
    kvsp_filter_butterworth_fifth_order_low_pass untuned;
    for (float x : {1.f, 0.5f, -1.f}) EXPECT_LT(std::fabs(untuned.process(x)), 1e-9f);

    kvsp_filter_butterworth_fifth_order_low_pass fifth;
    fifth.setAudioSamplingRate(kRate);

    kvsp_filter_butterworth_fourth_order_low_pass fourthLow;
    kvsp_filter_butterworth_fourth_order_high_pass fourthHigh;
    fourthLow.setAudioSamplingRate(kRate);
    fourthHigh.setAudioSamplingRate(kRate);
    struct Case {
        const char* label;
        kvsp_filter* filter;
        double passHz;
        double atCutoff;
    };
    // The stages' Q values act through alpha = sin w0 sinh(1 / 2r), so the
    // cascades sit a little below a textbook -3 dB at the cutoff: the product of
    // the stages' peak magnitudes 1 / (2 sinh(1 / 2r)).
    auto peak = [](double r) { return 1.0 / (2.0 * std::sinh(1.0 / (2.0 * r))); };
    // Each stage contributes 1 / (2 sinh(1 / 2r)); the fifth-order case adds a factor of
    // sqrt(0.5). The pass-band checks use 20 Hz for the low passes and 20 kHz for the high pass,
    // each within 0.01 of unity.
    const Case cases[] = {{"fifth low", &fifth, 20.0, std::sqrt(0.5) * peak(0.618) * peak(1.618)},
                          {"fourth low", &fourthLow, 20.0, peak(0.54) * peak(1.31)},
                          {"fourth high", &fourthHigh, 20000.0, peak(0.54) * peak(1.31)}};
    for (const auto& c : cases) {
        c.filter->setFrequency(2000.f);
        EXPECT_NEAR(magnitudeAt(*c.filter, 2000.0), c.atCutoff, 0.01) << c.label;
        c.filter->clear();
        EXPECT_NEAR(magnitudeAt(*c.filter, c.passHz), 1.0, 0.01) << c.label;
    }
}

TEST(MoogBandpass, PeaksAtUnityAndRecomputesOnlyOnResonanceChange) {
    kvsp_filter_moog_bandpass filter;
    filter.setAudioSamplingRate(kRate);
    filter.setFrequency(1500.f);
    // Gain at the 1500 Hz centre must be 1 within 1e-3.
    EXPECT_NEAR(magnitudeAt(filter, 1500.0), 1.0, 1e-3);
    const float before = filter.coefficientB0();
    // A plain setResonance call must leave B0 unchanged. The normalized call at 1 reads back as
    // 0.95 and must lower B0.
    filter.setResonance(0.2f);
    EXPECT_EQ(filter.coefficientB0(), before);
    filter.setResonanceNormalized(1.f);
    EXPECT_FLOAT_EQ(filter.getResonance(), 0.95f);
    EXPECT_LT(filter.coefficientB0(), before) << "a higher resonance narrows the band";
}

TEST(StilsonMoog, GainTableAnchorsTuningAndModes) {
    // The three entries are fixed anchors, and the loop then requires every entry to be strictly
    // below the previous one.
    EXPECT_FLOAT_EQ(kvsp_filter_stilson_moog::gainTable(0), 0.999969f);
    EXPECT_FLOAT_EQ(kvsp_filter_stilson_moog::gainTable(99), 0.448883f);
    EXPECT_FLOAT_EQ(kvsp_filter_stilson_moog::gainTable(198), 0.25375f);
    for (int i = 1; i < kvsp_filter_stilson_moog::kGainTableSize; ++i)
        ASSERT_LT(kvsp_filter_stilson_moog::gainTable(i), kvsp_filter_stilson_moog::gainTable(i - 1)) << i;

    kvsp_filter_stilson_moog filter;
    filter.setAudioSamplingRate(kRate);
    // A cutoff of kRate / 4 makes fc = 0.5, the cutoff relative to half the rate, in the tuning
    // polynomial the test expects.
    filter.setFrequency(kRate / 4.f);
    const float fc = 0.5f;
    EXPECT_FLOAT_EQ(filter.tuning(), 3.2937f * fc - 0.59515f * fc * fc - 0.69346f * fc * fc * fc - 1.0072f);
    filter.setResonance(1.f);
    EXPECT_GT(filter.feedbackGain(), 0.25f);
    EXPECT_LT(filter.feedbackGain(), 1.f);
    // Below the table's range the lookup stays on its first entry.
    filter.setFrequency(1.f);
    EXPECT_FLOAT_EQ(filter.feedbackGain(), 0.999969f);

    // High-pass is the input minus the low-pass; an unknown mode keeps the choice.
    kvsp_filter_stilson_moog lp, hp;
    lp.setAudioSamplingRate(kRate);
    hp.setAudioSamplingRate(kRate);
    hp.setMode(kvsp_filter_stilson_moog::kHighPass);
    // Mode 3 is rejected, so hp stays high-pass; its output must equal each input minus the
    // matching low-pass output.
    hp.setMode(3);
    for (float x : {0.1f, 0.4f, -0.3f, 0.05f}) EXPECT_FLOAT_EQ(hp.process(x), x - lp.process(x));
}

TEST(KvMoog, ResonanceScaleAndInputLimit) {
    kvsp_filter_kv_moog a, b;
    a.setResonance(10.f);
    // A resonance of 10 reads back as 4, and b is given the same setting so both filters are tuned
    // alike.
    EXPECT_EQ(a.getResonance(), 4.f);
    b.setResonance(10.f);
    for (kvsp_filter_kv_moog* f : {&a, &b}) {
        f->setAudioSamplingRate(kRate);
        f->setFrequency(800.f);
    }
    // Both inputs drive the inner sum past 0.99, so both read as 0.99.
    for (int i = 0; i < 200; ++i) ASSERT_EQ(a.process(2.f), b.process(50.f)) << i;
}

TEST(Ms20LowPass, FeedbackOnlyFromNormalizedResonanceAndUnityAtDc) {
    kvsp_filter_ms20_lp filter;
    filter.setAudioSamplingRate(kRate);
    filter.setFrequency(1000.f);
    filter.setResonance(1.f);
    // setResonance(1) leaves the feedback at 0, so the filter settles to unity at 0 Hz. Only the
    // normalized call at 1 sets it, to 2.5.
    EXPECT_EQ(filter.feedbackAmount(), 0.f);
    EXPECT_NEAR(settle(filter, 0.4f), 0.4f, 1e-5f);
    filter.setResonanceNormalized(1.f);
    EXPECT_EQ(filter.feedbackAmount(), 2.5f);
}

}  // namespace
