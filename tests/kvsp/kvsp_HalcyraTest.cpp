#include "effects/kvsp/kvsp_Halcyra.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Settings {
    int algorithm = kvsp_Halcyra::kPlate;
    float preDelayMs = 0.f;
    float time = 5.f;
    float size = 50.f;
    float contourLow = 1.f;
    float contourHigh = 2.f;
    float rolloff = 0.f;
    float diffusion = 0.f;
    float mix = 1.f;
};

void apply(kvsp_Halcyra& verb, const Settings& s) {
    verb.setParameter(kvsp_Halcyra::kAlgorithm, float(s.algorithm));
    verb.setParameter(kvsp_Halcyra::kPreDelay, s.preDelayMs);
    verb.setParameter(kvsp_Halcyra::kTime, s.time);
    verb.setParameter(kvsp_Halcyra::kSize, s.size);
    verb.setParameter(kvsp_Halcyra::kContourLow, s.contourLow);
    verb.setParameter(kvsp_Halcyra::kContourHigh, s.contourHigh);
    verb.setParameter(kvsp_Halcyra::kRolloff, s.rolloff);
    verb.setParameter(kvsp_Halcyra::kDiffusion, s.diffusion);
    verb.setParameter(kvsp_Halcyra::kMix, s.mix);
}

// Prepared as the effect wrapper prepares it.
std::unique_ptr<kvsp_Halcyra> makeReverb(float rate, const Settings& s = {}) {
    auto verb = std::make_unique<kvsp_Halcyra>();
    verb->setAudioSamplingRate(rate);
    verb->setParameter(kvsp_Halcyra::kGain, 0.f);
    verb->setParameter(kvsp_Halcyra::kMuteInput, 0.f);
    verb->setParameter(kvsp_Halcyra::kMuteWet, 0.f);
    apply(*verb, s);
    return verb;
}

// A fixed, seeded uniform noise in [-1, 1).
struct Noise {
    std::uint32_t seed = 12345;
    float next() {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1 << 23) - 1.f;
    }
};

struct Stereo {
    std::vector<float> left, right;
};

// An impulse, then `noiseFrames` of noise at a quarter of full scale, then
// silence, in blocks of 16 frames.
Stereo render(kvsp_Halcyra& verb, int frames, int noiseFrames = 0) {
    Stereo out{std::vector<float>(std::size_t(frames)), std::vector<float>(std::size_t(frames))};
    Noise noise;
    std::vector<float> in(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) in[std::size_t(i)] = i == 0 ? 1.f : i < noiseFrames ? 0.25f * noise.next() : 0.f;
    for (int start = 0; start < frames; start += 16) {
        const int n = std::min(16, frames - start);
        verb.processStereoBlock(&in[std::size_t(start)], &in[std::size_t(start)], &out.left[std::size_t(start)],
                                &out.right[std::size_t(start)], n);
    }
    return out;
}

TEST(Halcyra, AlgorithmNames) {
    EXPECT_STREQ(kvsp_Halcyra::getAlgorithmName(0), "Plate");
    EXPECT_STREQ(kvsp_Halcyra::getAlgorithmName(1), "Ambience");
    EXPECT_STREQ(kvsp_Halcyra::getAlgorithmName(2), "Hall");
    EXPECT_STREQ(kvsp_Halcyra::getAlgorithmName(3), "");
    EXPECT_STREQ(kvsp_Halcyra::getAlgorithmName(-1), "");
}

TEST(Halcyra, MixGivesDryAndWetOnAParabola) {
    struct Case {
        float mix, dry, wet;
    };
    const Case cases[] = {{0.f, 1.f, 0.f}, {0.5f, 0.75f, 0.75f}, {1.f, 0.f, 1.f}, {0.25f, 0.9375f, 0.4375f}};
    auto verb = std::make_unique<kvsp_Halcyra>();
    for (const auto& c : cases) {
        verb->setParameter(kvsp_Halcyra::kMix, c.mix);
        EXPECT_FLOAT_EQ(verb->getDryLevel(), c.dry) << c.mix;
        EXPECT_FLOAT_EQ(verb->getWetLevel(), c.wet) << c.mix;
        EXPECT_FLOAT_EQ(verb->getDryLag().target, c.dry) << c.mix;
        EXPECT_FLOAT_EQ(verb->getWetLag().target, c.wet) << c.mix;
    }
}

TEST(Halcyra, GainAndMutesSetTheSmootherTargets) {
    auto verb = std::make_unique<kvsp_Halcyra>();
    verb->setParameter(kvsp_Halcyra::kMix, 0.5f);
    verb->setParameter(kvsp_Halcyra::kGain, -6.f);
    EXPECT_NEAR(verb->getGainLag().target, 0.501187f, 1e-6f);

    verb->setParameter(kvsp_Halcyra::kMuteInput, 0.6f);
    EXPECT_NEAR(verb->getGainLag().target, 0.501187e-12f, 1e-18f);
    EXPECT_FLOAT_EQ(verb->getDryLag().target, 0.75e-12f);
    EXPECT_FLOAT_EQ(verb->getWetLag().target, 0.75f);

    verb->setParameter(kvsp_Halcyra::kMuteInput, 0.5f);  // not above 0.5: off
    verb->setParameter(kvsp_Halcyra::kMuteWet, 1.f);
    EXPECT_NEAR(verb->getGainLag().target, 0.501187f, 1e-6f);
    EXPECT_FLOAT_EQ(verb->getWetLag().target, 0.75e-12f);
}

TEST(Halcyra, MutedInputLetsTheTailRingOn) {
    auto verb = makeReverb(48000.f, {.algorithm = kvsp_Halcyra::kHall, .mix = 0.5f});
    render(*verb, 4800, 4800);
    verb->setParameter(kvsp_Halcyra::kMuteInput, 1.f);
    const auto tail = render(*verb, 9600, 9600);  // noise keeps coming, unheard
    double late = 0.0;
    for (std::size_t i = 4800; i < 9600; ++i) late = std::max(late, double(std::fabs(tail.left[i])));
    EXPECT_GT(late, 1e-3);

    verb->setParameter(kvsp_Halcyra::kMuteWet, 1.f);
    const auto muted = render(*verb, 4800, 4800);
    EXPECT_LT(std::fabs(muted.left.back()) + std::fabs(muted.right.back()), 1e-9f);
}

TEST(Halcyra, IndexSettingsRoundHalfUpWithinTheirRange) {
    struct Case {
        float value, lowDb;
    };
    const Case cases[] = {
        {0.49f, -6.f},
        {0.5f, 0.f},
        {1.49f, 0.f},
        {1.5f, 6.f},
        {7.f, 6.f},
        {-1.f, -6.f},
        {std::numeric_limits<float>::quiet_NaN(), -6.f},
        {std::numeric_limits<float>::infinity(), 6.f},
    };
    for (const auto& c : cases) {
        auto verb = std::make_unique<kvsp_Halcyra>();
        verb->setParameter(kvsp_Halcyra::kContourLow, c.value);
        EXPECT_EQ(verb->getLowShelf().getGain(), c.lowDb) << c.value;
    }
    auto verb = std::make_unique<kvsp_Halcyra>();
    verb->setParameter(kvsp_Halcyra::kContourHigh, 0.2f);
    EXPECT_EQ(verb->getHighShelf().getGain(), -12.f);
    verb->setParameter(kvsp_Halcyra::kDiffusion, 2.2f);
    EXPECT_FLOAT_EQ(verb->getTankAllpassA().getCoefficient(), 0.80f);
    EXPECT_EQ(verb->getAmbience().getStages(), 4);
    EXPECT_FLOAT_EQ(verb->getHall().getInputDiffusion(), 0.80f);
    verb->setParameter(12, 1.f);  // unknown: ignored
    verb->setParameter(-1, 1.f);
}

TEST(Halcyra, AlgorithmChangesTakeEffectAtTheNextBlock) {
    auto verb = std::make_unique<kvsp_Halcyra>();
    EXPECT_EQ(verb->getAlgorithm(), kvsp_Halcyra::kPlate);
    EXPECT_FALSE(verb->isFlushPending());
    verb->setParameter(kvsp_Halcyra::kAlgorithm, 1.4f);
    EXPECT_EQ(verb->getAlgorithm(), kvsp_Halcyra::kAmbience);
    EXPECT_TRUE(verb->isFlushPending());
    verb->processStereoBlock(nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_FALSE(verb->isFlushPending());
    verb->setParameter(kvsp_Halcyra::kAlgorithm, 1.2f);
    EXPECT_FALSE(verb->isFlushPending());
}

// Coming back to an algorithm starts it from silence, not from the tail it
// had when it was left.
TEST(Halcyra, ASelectedAlgorithmStartsSilent) {
    for (int which : {kvsp_Halcyra::kPlate, kvsp_Halcyra::kAmbience, kvsp_Halcyra::kHall}) {
        auto verb = makeReverb(48000.f, {.algorithm = which, .time = 9.9f});
        render(*verb, 9600, 9600);
        verb->setParameter(kvsp_Halcyra::kAlgorithm, float((which + 1) % 3));
        render(*verb, 160);
        verb->setParameter(kvsp_Halcyra::kAlgorithm, float(which));
        std::vector<float> zeros(480, 0.f), left(480), right(480);
        verb->processStereoBlock(zeros.data(), zeros.data(), left.data(), right.data(), 480);
        for (std::size_t i = 0; i < zeros.size(); ++i)
            ASSERT_LT(std::fabs(left[i]) + std::fabs(right[i]), 1e-9f) << which << " at " << i;
    }
}

TEST(Halcyra, PlateDecayAndTankDiffusionFollowTheTime) {
    struct Case {
        float seconds, decay, diffusion;
    };
    const Case cases[] = {
        {0.1f, 0.f, 0.25f},  // no recirculation; diffusion at its floor
        {2.f, 0.11051f, 0.26051f},
        {5.f, 0.285f, 0.435f},
        {9.9f, 0.57f, 0.5f},  // diffusion at its ceiling
    };
    for (const auto& c : cases) {
        auto verb = std::make_unique<kvsp_Halcyra>();
        verb->setParameter(kvsp_Halcyra::kTime, c.seconds);
        EXPECT_NEAR(verb->getPlateDecay(), c.decay, 1e-5f) << c.seconds;
        EXPECT_NEAR(verb->getTankDiffuserA().getCoefficient(), c.diffusion, 1e-5f) << c.seconds;
        EXPECT_NEAR(verb->getTankDiffuserB().getCoefficient(), c.diffusion, 1e-5f) << c.seconds;
    }
}

TEST(Halcyra, RolloffDampsThePlateOnlyWhenItCan) {
    auto verb = makeReverb(44100.f, {.rolloff = 2.f});
    EXPECT_FLOAT_EQ(verb->getPlateDampingCoefficient(), 0.0005f);
    verb->setAudioSamplingRate(22050.f);  // not recomputed by a rate change
    EXPECT_FLOAT_EQ(verb->getPlateDampingCoefficient(), 0.0005f);
    verb->setParameter(kvsp_Halcyra::kRolloff, 0.f);  // 1.0 at 22050 Hz: not applied
    EXPECT_FLOAT_EQ(verb->getPlateDampingCoefficient(), 0.0005f);
    verb->setParameter(kvsp_Halcyra::kRolloff, 1.f);
    EXPECT_FLOAT_EQ(verb->getPlateDampingCoefficient(), 0.4f);
}

TEST(Halcyra, PreDelayIsTruncatedAndLimitedToItsLine) {
    struct Case {
        float rate, ms;
        long samples;
    };
    const Case cases[] = {
        {44100.f, 0.f, 0},   {44100.f, 10.f, 441},   {48000.f, 100.5f, 4824},
        {48000.f, 0.01f, 0}, {44100.f, 200.f, 8820}, {44100.f, 1000.f, 8823},  // capacity 8824 after the rate call
    };
    for (const auto& c : cases) {
        auto verb = makeReverb(c.rate, {.preDelayMs = c.ms});
        EXPECT_EQ(verb->getPreDelay().getDelaySamples(), c.samples) << c.ms << " ms at " << c.rate;
    }
}

TEST(Halcyra, LevelsFadeInAfterClear) {
    auto verb = makeReverb(48000.f, {.mix = 0.f});
    render(*verb, 4800, 4800);
    verb->clear();
    std::vector<float> ones(4800, 1.f), left(4800), right(4800);
    verb->processStereoBlock(ones.data(), ones.data(), left.data(), right.data(), 4800);
    EXPECT_LT(left[0], 1e-3f);
    for (std::size_t i = 1; i < left.size(); ++i) ASSERT_GE(left[i], left[i - 1]) << i;
    EXPECT_NEAR(left[240], 0.40f, 0.01f);  // 5 ms: (1 - 1/e)^2 from gain and dry level
    // The float step stalls a few ulps short of its target.
    EXPECT_NEAR(left.back(), 1.f, 1e-4f);
}

// clear() empties both halves of the plate's tank: after a long loud run,
// silence gives exactly 0 until the dither could reach the first tap, and
// only the dither's trace (far below audibility) after that, on both outputs.
// Smallest size and longest time, so every line is short and nothing decays.
TEST(Halcyra, PlateForgetsEverythingOnClear) {
    constexpr float kRate = 48000.f;
    auto verb = makeReverb(kRate, {.time = 9.9f, .size = 1.f});
    render(*verb, 48000, 48000);
    verb->clear();
    // The earliest tap: 8.94 W ms into half B's long delay, W = 0.8 x 0.7 at size 1.
    const int firstTap = int(8.94 * 0.8 * 0.7 * kRate / 1000.0);
    std::vector<float> zeros(std::size_t(kRate), 0.f), left(zeros.size()), right(zeros.size());
    for (std::size_t at = 0; at < zeros.size(); at += 16)
        verb->processStereoBlock(&zeros[at], &zeros[at], &left[at], &right[at], 16);
    for (int i = 0; i < int(zeros.size()); ++i) {
        if (i < firstTap) {
            ASSERT_EQ(left[std::size_t(i)], 0.f) << "half B (left) at " << i;
            ASSERT_EQ(right[std::size_t(i)], 0.f) << "half A (right) at " << i;
        }
        ASSERT_LT(std::fabs(left[std::size_t(i)]), 1e-9f) << "half B (left) at " << i;
        ASSERT_LT(std::fabs(right[std::size_t(i)]), 1e-9f) << "half A (right) at " << i;
    }
}

TEST(Halcyra, InPlaceProcessingMatchesSeparateBuffers) {
    for (int which : {kvsp_Halcyra::kPlate, kvsp_Halcyra::kAmbience, kvsp_Halcyra::kHall}) {
        auto a = makeReverb(48000.f, {.algorithm = which, .mix = 0.5f});
        auto b = makeReverb(48000.f, {.algorithm = which, .mix = 0.5f});
        Noise noise;
        std::vector<float> l(64), r(64), outL(64), outR(64);
        for (int block = 0; block < 200; ++block) {
            for (std::size_t i = 0; i < 64; ++i) {
                l[i] = noise.next();
                r[i] = noise.next();
            }
            a->processStereoBlock(l.data(), r.data(), outL.data(), outR.data(), 64);
            b->processStereoBlock(l.data(), r.data(), l.data(), r.data(), 64);
            ASSERT_EQ(outL, l) << which;
            ASSERT_EQ(outR, r) << which;
        }
    }
}

// The earliest plate taps: 8.94 W ms into half B's long delay on the left,
// 11.9 W ms into half A's on the right, W = 0.8 V from the size; nothing
// else holds the impulse back but the pre-delay.
TEST(Halcyra, PlateImpulseReachesTheEarliestTapsFirst) {
    struct Case {
        float rate, size, preDelayMs;
    };
    const Case cases[] = {
        {44100.f, 1.f, 0.f}, {48000.f, 50.f, 0.f}, {96000.f, 99.f, 0.f}, {192000.f, 20.f, 0.f}, {48000.f, 50.f, 10.f}};
    for (const auto& c : cases) {
        auto verb = makeReverb(c.rate, {.preDelayMs = c.preDelayMs, .size = c.size});
        // Let the gain and wet levels rise first; silence leaves only the
        // 1e-12 dither in the tank.
        std::vector<float> silence(std::size_t(c.rate * 0.1f), 0.f);
        verb->processStereoBlock(silence.data(), silence.data(), silence.data(), silence.data(), int(silence.size()));
        const double s = (c.size - 1.0) / 98.0;
        const double w = 0.8 * ((2.25 * s + 0.25) * 2.4 + 0.1);
        const long pre = std::lround(c.preDelayMs * c.rate / 1000.0);
        const long wantLeft = pre + std::lround(8.94 * w * c.rate / 1000.0);
        const long wantRight = pre + std::lround(11.9 * w * c.rate / 1000.0);
        const auto out = render(*verb, int(wantRight) + 100);
        auto first = [](const std::vector<float>& v) {
            for (std::size_t i = 0; i < v.size(); ++i)
                if (std::fabs(v[i]) > 1e-6f) return long(i);
            return -1L;
        };
        const std::string label = std::to_string(c.rate) + " Hz, size " + std::to_string(c.size);
        EXPECT_EQ(first(out.left), wantLeft) << label;
        EXPECT_EQ(first(out.right), wantRight) << label;
    }
}

// The same settings give the same sound whatever sizes and rates came
// before: every length is derived from the current setting and rate.
TEST(Halcyra, SoundDoesNotDependOnEarlierSizesAndRates) {
    for (int which : {kvsp_Halcyra::kPlate, kvsp_Halcyra::kAmbience, kvsp_Halcyra::kHall}) {
        const Settings settings{.algorithm = which, .time = 3.f, .size = 50.f};
        auto direct = makeReverb(48000.f, settings);

        auto wandering = std::make_unique<kvsp_Halcyra>();
        wandering->setParameter(kvsp_Halcyra::kSize, 99.f);
        wandering->setAudioSamplingRate(192000.f);
        wandering->setParameter(kvsp_Halcyra::kSize, 1.f);
        wandering->setAudioSamplingRate(44100.f);
        wandering->setParameter(kvsp_Halcyra::kSize, 77.f);
        wandering->setAudioSamplingRate(48000.f);
        apply(*wandering, settings);

        const auto a = render(*direct, 48000, 2000);
        const auto b = render(*wandering, 48000, 2000);
        EXPECT_EQ(a.left, b.left) << which;
        EXPECT_EQ(a.right, b.right) << which;

        // Preparing at the rate a fresh processor already has changes nothing,
        // the stereo image included.
        auto fresh = std::make_unique<kvsp_Halcyra>();
        auto prepared = std::make_unique<kvsp_Halcyra>();
        prepared->setAudioSamplingRate(44100.f);
        apply(*fresh, settings);
        apply(*prepared, settings);
        const auto c = render(*fresh, 20000, 2000);
        const auto d = render(*prepared, 20000, 2000);
        EXPECT_EQ(c.left, d.left) << which;
        EXPECT_EQ(c.right, d.right) << which;
    }
}

// Sizes and times swept while the reverb runs, at the highest host rate:
// every line and tap stays inside its buffer.
TEST(Halcyra, SweepingSizeAndTimeWhileRunning) {
    for (int which : {kvsp_Halcyra::kPlate, kvsp_Halcyra::kAmbience, kvsp_Halcyra::kHall}) {
        auto verb = makeReverb(768000.f, {.algorithm = which});
        Noise noise;
        float l[16], r[16];
        for (int block = 0; block < 4000; ++block) {
            const float phase = float(block % 400) / 399.f;
            verb->setParameter(kvsp_Halcyra::kSize, block % 800 < 400 ? 1.f + 98.f * phase : 99.f - 98.f * phase);
            verb->setParameter(kvsp_Halcyra::kTime, 0.1f + 9.8f * phase);
            verb->setParameter(kvsp_Halcyra::kPreDelay, 200.f * phase);
            for (int i = 0; i < 16; ++i) l[i] = r[i] = noise.next();
            verb->processStereoBlock(l, r, l, r, 16);
            for (int i = 0; i < 16; ++i) ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << which;
        }
        EXPECT_GE(verb->getTankDiffuserB().getCapacity(), verb->getTankDiffuserB().getLength());
        EXPECT_EQ(verb->getTankDelayB1().getTapSamples(0),
                  std::lround(8.94 * 0.8 * ((2.25 * (verb->getPlateSize() - 1.0) / 98.0 + 0.25) * 2.4 + 0.1) * 768.0));
    }
}

// Sixty seconds of full-scale noise at the longest time, the largest size,
// the brightest rolloff, the densest diffusion and the strongest contour
// (thirty at 192 kHz: still three times the decay time, and half the run
// time). Flush-to-zero stays off (the processing loop would set it) so that
// any subnormal the reverb made itself would show.
// GCC says __SANITIZE_ADDRESS__ under AddressSanitizer, clang only __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define HALCYRA_INSTRUMENTED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HALCYRA_INSTRUMENTED 1
#endif
#endif
float noiseSeconds(float rate) {
#if defined(__OPTIMIZE__) && !defined(HALCYRA_INSTRUMENTED)
    return rate > 400000.f ? 4.f : rate > 100000.f ? 30.f : 60.f;
#else
    (void)rate;
    return 5.f;  // unoptimised or instrumented builds: a shorter run
#endif
}

class HalcyraNoise : public ::testing::TestWithParam<std::tuple<int, float>> {};

TEST_P(HalcyraNoise, StaysFiniteBoundedAndNormal) {
    const auto [which, rate] = GetParam();
    auto verb = makeReverb(rate, {.algorithm = which,
                                  .preDelayMs = 200.f,
                                  .time = 9.9f,
                                  .size = 99.f,
                                  .contourLow = 2.f,
                                  .contourHigh = 2.f,
                                  .rolloff = 2.f,
                                  .diffusion = 2.f});
    const long frames = long(noiseSeconds(rate) * rate);
    Noise noise;
    float l[16], r[16], outL[16], outR[16];
    float peak = 0.f;
    for (long start = 0; start < frames; start += 16) {
        for (int i = 0; i < 16; ++i) {
            l[i] = noise.next();
            r[i] = noise.next();
        }
        verb->processStereoBlock(l, r, outL, outR, 16);
        for (int i = 0; i < 16; ++i) {
            for (float y : {outL[i], outR[i]}) {
                ASSERT_TRUE(std::isfinite(y)) << start + i;
                ASSERT_NE(std::fpclassify(y), FP_SUBNORMAL) << start + i;
                peak = std::max(peak, std::fabs(y));
            }
        }
    }
    EXPECT_LT(peak, 8.f);
    EXPECT_GT(peak, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(EveryAlgorithmAndRate, HalcyraNoise,
                         ::testing::Combine(::testing::Values(kvsp_Halcyra::kPlate, kvsp_Halcyra::kAmbience,
                                                              kvsp_Halcyra::kHall),
                                            ::testing::Values(44100.f, 48000.f, 96000.f, 192000.f, 768000.f)),
                         [](const auto& info) {
                             return std::string(kvsp_Halcyra::getAlgorithmName(std::get<0>(info.param))) +
                                    std::to_string(int(std::get<1>(info.param)));
                         });

}  // namespace
