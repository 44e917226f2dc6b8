/*
 * These tests check the RBJ biquad family against a double-precision cookbook reference.
 * `cookbook` computes the normalized coefficients for a kind index, `make` builds the matching
 * filter, and `expectNear` and `sameBits` compare results within a tolerance or bit for bit.
 * Together they cover the coefficients across frequency, resonance, rate, gain and slope, plus
 * setter short-cuts and the exact summation order. They also cover the alternating offset on the
 * older output, bypass, subnormal protection, normalized resonance ranges and switching of the
 * multimode response.
 */
#include "dsp/kvsp_filter_rbj.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace {

using Coefs = kvsp_filter_rbj::Coefficients;

// The cookbook in double precision, as the reference for the float code.
Coefs cookbook(int kind, double f, double q, double rate, double gainDb = 0.0, double s = 0.5) {
    // Angular frequency in radians per sample: 1000 Hz at 44100 gives about 0.1425.
    const double w = 2.0 * std::numbers::pi * f / rate;
    const double c = std::cos(w), sn = std::sin(w);
    // Alpha is sin(w) times sinh(1/(2q)), not the plain sin(w)/(2q). At q 0.707, sinh gives about
    // 0.767 against 0.707, so the 2e-6 tolerances hold the filter to this exact form.
    const double al = sn * std::sinh(1.0 / (2.0 * q));
    double b0 = 0, b1 = 0, b2 = 0, a0 = 1 + al, a1 = -2 * c, a2 = 1 - al;
    // A is the square root of the linear gain, hence the division by 40: 6 dB gives about 1.413.
    const double A = std::pow(10.0, gainDb / 40.0);
    // Shelf term from the slope. At s = 1, (A²+1) − (A−1)² is 2A, so be is sqrt(2A). Non-shelf
    // kinds never read it.
    const double be = std::sqrt((A * A + 1) / s - (A - 1) * (A - 1));
    // Kind indices match `make` and `kKindNames`, from 0 (low-pass) to 5 (high shelf). Any other
    // kind leaves b0, b1 and b2 at zero.
    switch (kind) {
    case 0: b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2; break;
    case 1: b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2; break;
    case 2: b0 = al, b1 = 0, b2 = -al; break;
    case 3: b0 = 1, b1 = -2 * c, b2 = 1; break;
    // Shelves replace the alpha-based denominator: a0, a1 and a2 come from A, be and the cosine,
    // and q plays no part.
    case 4:
        b0 = A * ((A + 1) - (A - 1) * c + be * sn), b1 = 2 * A * ((A - 1) - (A + 1) * c);
        b2 = A * ((A + 1) - (A - 1) * c - be * sn), a0 = (A + 1) + (A - 1) * c + be * sn;
        a1 = -2 * ((A - 1) + (A + 1) * c), a2 = (A + 1) + (A - 1) * c - be * sn;
        break;
    case 5:
        b0 = A * ((A + 1) + (A - 1) * c + be * sn), b1 = -2 * A * ((A - 1) + (A + 1) * c);
        b2 = A * ((A + 1) + (A - 1) * c - be * sn), a0 = (A + 1) - (A - 1) * c + be * sn;
        a1 = 2 * ((A - 1) - (A + 1) * c), a2 = (A + 1) - (A - 1) * c - be * sn;
        break;
    }
    // Every term is divided by a0 so the implied leading denominator term is 1. The values are
    // narrowed to float in the Coefficients member order a1, a2, b0, b1, b2.
    return {float(a1 / a0), float(a2 / a0), float(b0 / a0), float(b1 / a0), float(b2 / a0)};
}

// Absolute tolerance per coefficient; the label names the kind or setting in a failure.
void expectNear(const Coefs& got, const Coefs& want, float tol, const std::string& label) {
    EXPECT_NEAR(got.a1, want.a1, tol) << label;
    EXPECT_NEAR(got.a2, want.a2, tol) << label;
    EXPECT_NEAR(got.b0, want.b0, tol) << label;
    EXPECT_NEAR(got.b1, want.b1, tol) << label;
    EXPECT_NEAR(got.b2, want.b2, tol) << label;
}

// Any kind of 5 or more, and any negative kind, falls to the high shelf.
std::unique_ptr<kvsp_filter_rbj> make(int kind) {
    switch (kind) {
    case 0: return std::make_unique<kvsp_filter_rbj_low_pass>();
    case 1: return std::make_unique<kvsp_filter_rbj_high_pass>();
    case 2: return std::make_unique<kvsp_filter_rbj_band_pass>();
    case 3: return std::make_unique<kvsp_filter_rbj_notch>();
    case 4: return std::make_unique<kvsp_filter_rbj_low_shelf>();
    default: return std::make_unique<kvsp_filter_rbj_high_shelf>();
    }
}

constexpr const char* kKindNames[] = {"low-pass", "high-pass", "band-pass", "notch", "low shelf", "high shelf"};

// Exact equality, so a recalculation that moves a coefficient by one ulp counts as a change.
bool sameBits(const Coefs& a, const Coefs& b) {
    return a.a1 == b.a1 && a.a2 == b.a2 && a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2;
}

// The base block passes samples through unchanged, including when the input and output pointers
// are the same.
TEST(KvspBlock, PassesInputAndCopiesVectorsAlsoInPlace) {
    kvsp_block block;
    EXPECT_EQ(block.process(-0.25f), -0.25f);
    std::vector<float> in{1.f, -2.f, 3.5f, 0.f}, out(4, 9.f);
    block.processVector(in.data(), out.data(), 4);
    EXPECT_EQ(out, in);
    block.processVector(in.data(), in.data(), 4);
    EXPECT_EQ(out, in);
}

// A fresh filter starts at 1000 Hz, q 0.707 and 44100 Hz.
TEST(RbjFilter, StartCoefficientsMatchTheCookbookAt44100) {
    for (int kind = 0; kind < 6; ++kind)
        expectNear(make(kind)->coefficients(), cookbook(kind, 1000, 0.707, 44100), 2e-6f, kKindNames[kind]);
}

TEST(RbjFilter, CoefficientsFollowFrequencyResonanceAndRate) {
    struct Case {
        float f, q, rate;
    };
    // The loop covers kinds 0 to 3 only; the shelves are checked with gain and slope in the next
    // test.
    constexpr Case kCases[] = {{80, 0.5f, 48000}, {1000, 0.707f, 96000}, {5000, 4, 44100}, {15000, 1.5f, 48000}};
    for (int kind = 0; kind < 4; ++kind)
        for (const auto& c : kCases) {
            auto filter = make(kind);
            filter->setAudioSamplingRate(c.rate);
            filter->setFrequency(c.f);
            filter->setResonance(c.q);
            expectNear(filter->coefficients(), cookbook(kind, c.f, c.q, c.rate), 2e-5f,
                       std::string(kKindNames[kind]) + " at " + std::to_string(c.f));
        }
}

TEST(RbjFilter, ShelvesReachTheirGainAtTheEnds) {
    // Magnitude at 0 Hz and at half the rate straight from the coefficients.
    auto dc = [](Coefs k) { return (k.b0 + k.b1 + k.b2) / (1.f + k.a1 + k.a2); };
    // H(z) at z = 1 sums the coefficients, and at z = −1 the odd terms change sign.
    auto nyq = [](Coefs k) { return (k.b0 - k.b1 + k.b2) / (1.f - k.a1 + k.a2); };
    for (float gainDb : {-18.f, -6.f, 0.f, 6.f, 12.f}) {
        // Decibels to linear amplitude: −6 dB gives about 0.501, 12 dB about 3.98.
        const float linear = std::pow(10.f, gainDb / 20.f);
        kvsp_filter_rbj_low_shelf low;
        kvsp_filter_rbj_high_shelf high;
        for (kvsp_filter_rbj_shelf* s :
             {static_cast<kvsp_filter_rbj_shelf*>(&low), static_cast<kvsp_filter_rbj_shelf*>(&high)}) {
            s->setAudioSamplingRate(48000);
            s->setFrequency(2000);
            s->setSlope(1.f);
            s->setGain(gainDb);
        }
        // The tolerance scales with the expected gain, so −18 dB (about 0.126) is not checked more
        // loosely than 0 dB.
        EXPECT_NEAR(dc(low.coefficients()), linear, 1e-3f * linear) << gainDb;
        EXPECT_NEAR(nyq(low.coefficients()), 1.f, 1e-3f) << gainDb;
        EXPECT_NEAR(dc(high.coefficients()), 1.f, 1e-3f) << gainDb;
        EXPECT_NEAR(nyq(high.coefficients()), linear, 1e-3f * linear) << gainDb;
        // The slope 1 is passed as s; the q argument has no effect on the shelf branches.
        expectNear(low.coefficients(), cookbook(4, 2000, 1, 48000, gainDb, 1.0), 2e-5f, "low shelf");
        expectNear(high.coefficients(), cookbook(5, 2000, 1, 48000, gainDb, 1.0), 2e-5f, "high shelf");
    }
}

TEST(RbjFilter, SumsInTheFixedOrderAndOffsetsOnlyTheOlderOutput) {
    kvsp_filter_rbj_band_pass filter;
    filter.setAudioSamplingRate(48000);
    filter.setFrequency(3100);
    filter.setResonance(2.3f);
    const Coefs k = filter.coefficients();
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-1.f, 1.f);
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0, d = 1e-12f;
    for (int i = 0; i < 2000; ++i) {
        const float x = dist(rng);
        // ASSERT_EQ needs identical rounding, so the grouping must match the filter's own order:
        // the b terms left to right, then the two a terms subtracted.
        const float want = ((k.b0 * x + k.b1 * x1) + k.b2 * x2) - k.a1 * y1 - k.a2 * y2;
        const float got = filter.process(x);
        ASSERT_EQ(got, want) << "sample " << i;
        // The older output is the previous output plus d, and d flips sign every sample. The first
        // stored offset is +1e-12, the next −1e-12, and so on.
        x2 = x1, x1 = x, y2 = y1 + d, y1 = want, d = -d;
        ASSERT_EQ(filter.olderOutput(), y2) << "sample " << i;
    }
    // Without the offset the older output is the plain previous output.
    const float prev = filter.lastOutput();
    // This path updates the history with no offset, so the older output is the previous output
    // exactly.
    filter.processIgnoreDenormals(0.5f);
    EXPECT_EQ(filter.olderOutput(), prev);
}

TEST(RbjFilter, SettersIgnoreUnchangedValues) {
    // The constructor writes alpha's factor as a rounded constant, so any
    // recalculation at the same settings moves the coefficients by a few ulps.
    kvsp_filter_rbj_low_pass filter;
    const Coefs start = filter.coefficients();
    filter.setFrequency(1000.f);
    filter.setResonance(0.707f);
    // Setting the current values again must not recompute, or the rounded start constant would be
    // replaced.
    EXPECT_TRUE(sameBits(filter.coefficients(), start));
    filter.setFrequency(1000.5f);
    EXPECT_FALSE(sameBits(filter.coefficients(), start));
    expectNear(filter.coefficients(), cookbook(0, 1000.5, 0.707, 44100), 2e-6f, "1000.5 Hz");
}

TEST(RbjFilter, RateChangeClearsHistoryAndRecomputes) {
    kvsp_filter_rbj_high_pass filter;
    // Ten samples of 0.9 leave non-zero history for the rate change to clear.
    for (int i = 0; i < 10; ++i) filter.process(0.9f);
    filter.setAudioSamplingRate(48000);
    EXPECT_EQ(filter.lastOutput(), 0.f);
    EXPECT_EQ(filter.olderOutput(), 0.f);
    expectNear(filter.coefficients(), cookbook(1, 1000, 0.707, 48000), 2e-6f, "48 kHz");
}

TEST(RbjFilter, BypassPassesExactlyAndRestoresOnRelease) {
    for (int kind = 0; kind < 6; ++kind) {
        auto filter = make(kind);
        filter->setAudioSamplingRate(48000);
        filter->setFrequency(700);
        const Coefs normal = filter->coefficients();
        // Running a sine first gives the filter history, so clearing it on release can be seen.
        for (int i = 0; i < 50; ++i) filter->process(std::sin(0.3f * float(i)));
        filter->bypass(true);
        for (int i = 0; i < 50; ++i) {
            const float x = std::cos(0.17f * float(i)) * 3.f;
            // Bypass must give the input bit for bit, not only approximately.
            ASSERT_EQ(filter->process(x), x) << kKindNames[kind] << " sample " << i;
        }
        filter->bypass(false);
        EXPECT_TRUE(sameBits(filter->coefficients(), normal)) << kKindNames[kind];
        EXPECT_EQ(filter->lastOutput(), 0.f) << kKindNames[kind];
        EXPECT_EQ(filter->olderOutput(), 0.f) << kKindNames[kind];
    }
}

TEST(RbjFilter, NoSubnormalStateAfterLoudSignalThenSilence) {
    // Deliberately without flush-to-zero: the offset alone must protect.
    for (int kind = 0; kind < 6; ++kind) {
        auto filter = make(kind);
        filter->setAudioSamplingRate(44100);
        filter->setFrequency(200);
        filter->setResonance(8.f);
        // A ±30 square wave with a 50-sample period drives the high-resonance filter hard before
        // 200000 samples of silence.
        for (int i = 0; i < 4000; ++i) filter->process(i % 50 < 25 ? 30.f : -30.f);
        for (int i = 0; i < 200000; ++i) {
            filter->process(0.f);
            ASSERT_NE(std::fpclassify(filter->lastOutput()), FP_SUBNORMAL) << kKindNames[kind] << " sample " << i;
            ASSERT_NE(std::fpclassify(filter->olderOutput()), FP_SUBNORMAL) << kKindNames[kind] << " sample " << i;
        }
    }
}

TEST(RbjFilter, NormalizedResonanceRanges) {
    struct Case {
        int kind;
        float want;
    };
    // At 0.5, the normalized resonance maps to a per-kind value: 6 for the pass and shelf kinds,
    // 4.5 for band-pass and 2.2 for notch.
    constexpr Case kCases[] = {{0, 6.f}, {1, 6.f}, {2, 4.5f}, {3, 2.2f}, {4, 6.f}, {5, 6.f}};
    for (const auto& c : kCases) {
        auto filter = make(c.kind);
        filter->setResonanceNormalized(0.5f);
        EXPECT_FLOAT_EQ(filter->getResonance(), c.want) << kKindNames[c.kind];
    }
}

TEST(RbjFilter, MultimodeSwitchesResponseAndClearsOnlyOnChange) {
    kvsp_filter_rbj_multimode filter;
    filter.setAudioSamplingRate(48000);
    filter.setFrequency(2500);
    filter.setResonance(1.2f);
    using M = kvsp_filter_rbj_multimode;
    constexpr struct {
        M::responseModes mode;
        int kind;
    } kModes[] = {{M::kHighPass, 1}, {M::kBandPass, 2}, {M::kLowPass, 0}};
    for (const auto& m : kModes) {
        // Two samples fill the history so that a mode change can be seen to clear it.
        filter.process(0.7f);
        filter.process(0.2f);
        filter.setResponseMode(m.mode);
        EXPECT_EQ(filter.lastOutput(), 0.f);
        expectNear(filter.coefficients(), cookbook(m.kind, 2500, 1.2, 48000), 2e-5f, kKindNames[m.kind]);
        filter.process(0.5f);
        const float kept = filter.lastOutput();
        // Selecting the mode already active keeps both the history and the coefficients.
        filter.setResponseMode(m.mode);
        EXPECT_EQ(filter.lastOutput(), kept) << "same mode keeps the history";
    }
    // A value outside the three responses leaves the coefficients alone.
    const Coefs before = filter.coefficients();
    filter.setResponseMode(static_cast<M::responseModes>(7));
    // After an unknown mode, even a frequency change leaves the coefficients bit for bit as
    // before.
    filter.setFrequency(9000);
    EXPECT_TRUE(sameBits(filter.coefficients(), before));
}

}  // namespace
