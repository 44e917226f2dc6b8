/*
 * Checks the three-band stereo compressor: the low band's static gain curve, the up and down
 * shares, the time knob's mapping to attack and release, crossover recombination at depth zero,
 * the soft clip curve, clearing and meter reset, and equality between block and single-frame
 * processing. A Fixture holds one compressor at 48 kHz and holds a constant input for a given
 * number of frames. Test levels are divided by kDrive so that the band level after the drive lands
 * on a chosen dB value. Reference outputs come either from the same RBJ crossover filters run by
 * hand, or from the compressor's own single-frame path, compared bit for bit.
 */
#include "effects/kvsp/kvsp_multiband_ott_stereo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

namespace {

using Ott = kvsp_multiband_ott_stereo;
constexpr float kRate = 48000.f;
constexpr float kDrive = 1.8197008f;

struct Fixture {
    Ott ott;
    // The sample rate is set before any processing, so the filters and envelopes are built for 48
    // kHz.
    Fixture() { ott.setAudioSamplingRate(kRate); }
    // Runs a constant stereo input and answers the last output frame.
    std::pair<float, float> hold(float l, float r, int frames) {
        float a = 0.f, b = 0.f;
        for (int i = 0; i < frames; ++i) {
            // `processStereo` works in place, so the inputs are reset on every frame.
            a = l, b = r;
            ott.processStereo(a, b);
        }
        return {a, b};
    }
};

TEST(MultibandCompressor, StaticGainsOfTheLowBandFollowThresholdAndRatios) {
    // A constant input lives in the low band only. The band's level is the
    // input times the drive; the upper lanes hear silence.
    struct Case {
        const char* label;
        float levelDb;  // after the drive
        float wantGainDb;
    };
    constexpr Case kCases[] = {
        {"40 dB under: (4 - 1) / 4 of 40 dB up", -70.f, 30.f},
        {"10 dB over: 66.7 : 1 down", -20.f, -10.f * (1.f - 1.f / 66.7f)},
        {"at the threshold", -30.f, 0.f},
        {"5 dB under", -35.f, 3.75f},
    };
    for (const auto& c : kCases) {
        Fixture f;
        // Worked: -30 dB is 0.031623, and dividing by 1.8197 gives an input of 0.017378.
        const float in = std::pow(10.f, c.levelDb / 20.f) / kDrive;
        const auto [l, r] = f.hold(in, in, 48000);
        EXPECT_NEAR(f.ott.lowGainMeters()[2], c.wantGainDb, 0.02f) << c.label;
        EXPECT_NEAR(f.ott.lowGainMeters()[3], c.wantGainDb, 0.02f) << c.label;
        // The expected output is the band level times the static gain times a fixed output factor,
        // within 0.3 %.
        const float want = in * kDrive * std::pow(10.f, c.wantGainDb / 20.f) * 3.2734072f;
        EXPECT_NEAR(l, want, 3e-3f * want) << c.label;
        EXPECT_EQ(l, r) << c.label;
        // Silence reads as -100 dB: 70 dB under the threshold, boosted by 52.5 dB.
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(f.ott.upperGainMeters()[k], 52.5f) << c.label << " lane " << k;
    }
}

TEST(MultibandCompressor, DownAndUpSharesScaleTheirSlopes) {
    Fixture f;
    f.ott.setUp(0.f);
    // Only the left channel carries the signal. Meter 2 is still checked for zero boost once the
    // up share is 0.
    f.hold(std::pow(10.f, -70.f / 20.f) / kDrive, 0.f, 48000);
    EXPECT_NEAR(f.ott.lowGainMeters()[2], 0.f, 1e-4f) << "no upward share, no boost";
    f.ott.setDown(0.f);
    f.ott.setUp(1.f);
    f.hold(std::pow(10.f, -20.f / 20.f) / kDrive, 0.f, 48000);
    EXPECT_NEAR(f.ott.lowGainMeters()[2], 0.f, 1e-4f) << "no downward share, no reduction";
}

TEST(MultibandCompressor, TimeKnobMapsOntoEveryBandsCoefficients) {
    struct Case {
        float x, scale;
    };
    // The knob is clamped to 0..1. The scale runs linearly from 0.1 to 1 over 0..0.5 (0.55 at
    // 0.25), then from 1 to 8 over 0.5..1 (4.5 at 0.75).
    constexpr Case kCases[] = {{-1.f, 0.1f},  {0.f, 0.1f}, {0.25f, 0.55f}, {0.5f, 1.f},
                               {0.75f, 4.5f}, {1.f, 8.f},  {3.f, 8.f}};
    constexpr float kAttackMs[] = {3.f, 2.f, 1.f};
    constexpr float kReleaseMs[] = {80.f, 60.f, 40.f};
    for (const auto& c : kCases) {
        Fixture f;
        f.ott.setTime(c.x);
        for (int b = 0; b < 3; ++b) {
            const auto& band = f.ott.band(static_cast<Ott::BandIndex>(b));
            EXPECT_FLOAT_EQ(band.timeScale, c.scale) << c.x;
            // 48 samples per ms at 48 kHz. Band 0 at scale 1 gives 1 - exp(-2.2/144).
            EXPECT_NEAR(band.attackCoef, 1.0 - std::exp(-2.2 / (kAttackMs[b] * c.scale * 48.0)), 1e-6) << c.x;
            EXPECT_NEAR(band.releaseCoef, 1.0 - std::exp(-2.2 / (kReleaseMs[b] * c.scale * 48.0)), 1e-6) << c.x;
        }
    }
}

TEST(MultibandCompressor, AtDepthZeroTheOutputIsThePlainSumOfTheBands) {
    Fixture f;
    f.ott.setDepth(0.f);
    // The same crossovers run sample by sample as the reference.
    kvsp_filter_rbj_low_pass lowLp[2], highLp[2];
    kvsp_filter_rbj_high_pass lowHp[2], highHp[2];
    for (int i = 0; i < 2; ++i) {
        for (kvsp_filter* filter : {static_cast<kvsp_filter*>(&lowLp[i]), static_cast<kvsp_filter*>(&lowHp[i]),
                                    static_cast<kvsp_filter*>(&highLp[i]), static_cast<kvsp_filter*>(&highHp[i])})
            filter->setAudioSamplingRate(kRate);
        lowLp[i].setFrequency(Ott::kLowSplitHz);
        lowHp[i].setFrequency(Ott::kLowSplitHz);
        highLp[i].setFrequency(Ott::kHighSplitHz);
        highHp[i].setFrequency(Ott::kHighSplitHz);
    }
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> dist(-0.25f, 0.25f);
    for (int n = 0; n < 4000; ++n) {
        const float x = dist(rng);
        // Each split is two cascaded biquads. The mid and high bands are both cut from the low
        // split's high-pass output.
        const float low = lowLp[1].process(lowLp[0].process(x));
        const float above = lowHp[1].process(lowHp[0].process(x));
        const float high = highHp[1].process(highHp[0].process(above));
        const float mid = highLp[1].process(highLp[0].process(above));
        float l = x, r = x;
        f.ott.processStereo(l, r);
        const float want = high + mid + low;
        // softClip leaves 0.9 unchanged, so a reference below 0.9 must come through the compressor
        // exactly.
        ASSERT_LT(std::fabs(want), 0.9f);
        ASSERT_EQ(l, want) << n;
        ASSERT_EQ(r, want) << n;
    }
}

TEST(MultibandCompressor, CrossoverSumDipsAsItsBiquadsGive) {
    // The taps' Q of 0.707 acts through sinh, a little under Butterworth, so
    // the recombined bands dip slightly around each split.
    Ott::LpTap lp;
    Ott::HpTap hp;
    lp.setAudioSamplingRate(kRate);
    hp.setAudioSamplingRate(kRate);
    // The biquad's transfer function evaluated at z1 = z^-1 on the unit circle.
    auto response = [](const kvsp_filter_rbj& filter, std::complex<double> z1) {
        const auto k = filter.coefficients();
        const double b0 = k.b0, b1 = k.b1, b2 = k.b2, a1 = k.a1, a2 = k.a2;
        return (b0 + b1 * z1 + b2 * z1 * z1) / (1.0 + a1 * z1 + a2 * z1 * z1);
    };
    for (double split : {double(Ott::kLowSplitHz), double(Ott::kHighSplitHz)}) {
        const auto z1 = std::polar(1.0, -2.0 * std::numbers::pi * split / kRate);
        auto at = [&](float hz) {
            lp.setFrequency(hz);
            hp.setFrequency(hz);
            return std::pair{response(lp, z1), response(hp, z1)};
        };
        const auto [lowL, lowH] = at(Ott::kLowSplitHz);
        const auto [highL, highH] = at(Ott::kHighSplitHz);
        // Each tap runs twice, hence the squares. The high split acts only on the low split's
        // high-pass path.
        const double want = std::abs(lowH * lowH * (highH * highH + highL * highL) + lowL * lowL);

        Fixture f;
        f.ott.setDepth(0.f);
        const double w = 2.0 * std::numbers::pi * split / kRate;
        std::complex<double> acc{};
        const int settleFrames = 48000, measureFrames = 96000;
        for (int n = 0; n < settleFrames + measureFrames; ++n) {
            float l = 0.5f * static_cast<float>(std::sin(w * n)), r = l;
            f.ott.processStereo(l, r);
            if (n >= settleFrames) acc += double(l) * std::polar(1.0, -w * n);
        }
        // 2|acc|/N is the amplitude at the test frequency. Dividing by the 0.5 input amplitude
        // gives the gain.
        const double got = 2.0 * std::abs(acc) / measureFrames / 0.5;
        EXPECT_NEAR(got, want, 2e-3) << split;
        EXPECT_LT(got, 0.99) << split;
        EXPECT_GT(got, 0.8) << split;
    }
}

TEST(MultibandCompressor, SoftClipApproachesOneAndNeverPassesIt) {
    struct Case {
        float in, want, tol;
    };
    // Up to 0.9 the clip is the identity. At 1 it gives 0.963212, and by 2 it is within 2e-6 of 1.
    constexpr Case kCases[] = {{0.5f, 0.5f, 0.f},       {0.9f, 0.9f, 0.f},         {-0.9f, -0.9f, 0.f},
                               {2.f, 0.999998f, 1e-6f}, {-2.f, -0.999998f, 1e-6f}, {1.f, 0.963212f, 1e-5f}};
    for (const auto& c : kCases) EXPECT_NEAR(Ott::softClip(c.in), c.want, c.tol) << c.in;
    float previous = 0.f;
    for (float y = 0.f; y < 50.f; y += 0.01f) {
        const float out = Ott::softClip(y);
        ASSERT_LE(out, 1.f) << y;  // in single precision the limit is reached from about 2.4 on
        // The curve must never fall as the input rises.
        ASSERT_GE(out, previous) << y;
        previous = out;
    }
}

TEST(MultibandCompressor, ClearZeroesEnvelopesButKeepsMeters) {
    Fixture f;
    f.hold(0.3f, 0.3f, 4000);
    const float meter = f.ott.lowGainMeters()[2];
    f.ott.clear();
    // `clear` leaves the meters untouched.
    EXPECT_EQ(f.ott.lowGainMeters()[2], meter);
    // From a zero envelope the first frame reads the level as nearly silence.
    f.hold(0.3f, 0.3f, 1);
    // After `clear` the envelope starts from zero, so the level reads low and the gain meter shows
    // more boost than before.
    EXPECT_GT(f.ott.lowGainMeters()[2], meter);
    f.ott.resetUpperGainMeters();
    for (float m : f.ott.upperGainMeters()) EXPECT_EQ(m, 0.f);
}

// A block runs in stages over many frames at once; it must give what the same
// frames give one by one, bit for bit, whatever the block lengths (shorter and
// longer than the stretch the stages work through), meters included.
TEST(MultibandCompressor, BlocksGiveWhatSingleFramesGive) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1.f, 1.f);
    std::vector<float> left(4000), right(4000);
    for (std::size_t i = 0; i < left.size(); ++i) {
        // Loud, quiet and silent stretches, so every lane compresses, boosts
        // and reads silence.
        const float level = i < 1500 ? 1.2f : i < 2500 ? 0.002f : i < 3000 ? 0.f : 0.4f;
        left[i] = level * noise(random);
        right[i] = level * (0.5f * noise(random) + 0.3f);
    }
    // Block lengths on both sides of 32 (31, 32, 33) plus the whole buffer test partial and exact
    // stage stretches.
    for (int block : {1, 5, 16, 31, 32, 33, 100, 4000}) {
        Fixture frames, blocks;
        for (Fixture* f : {&frames, &blocks}) f->ott.setInputGain(1.4f);
        std::vector<float> l1 = left, r1 = right, l2 = left, r2 = right;
        for (std::size_t i = 0; i < l1.size(); ++i) frames.ott.processStereo(l1[i], r1[i]);
        for (std::size_t at = 0; at < l2.size(); at += static_cast<std::size_t>(block)) {
            const int n = std::min(block, static_cast<int>(l2.size() - at));
            blocks.ott.processStereoBlock(&l2[at], &r2[at], n);
        }
        for (std::size_t i = 0; i < l1.size(); ++i) {
            ASSERT_EQ(l1[i], l2[i]) << "block " << block << ", frame " << i;
            ASSERT_EQ(r1[i], r2[i]) << "block " << block << ", frame " << i;
        }
        // The meters must also match after the run, not only the samples.
        EXPECT_EQ(frames.ott.upperGainMeters(), blocks.ott.upperGainMeters()) << "block " << block;
        EXPECT_EQ(frames.ott.lowGainMeters(), blocks.ott.lowGainMeters()) << "block " << block;
    }
}

}  // namespace
