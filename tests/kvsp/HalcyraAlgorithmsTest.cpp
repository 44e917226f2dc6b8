/*
 * Tests the two reverb algorithms, AmbienceVerb and HallVerb, from outside through their setters
 * and read-back getters. The checks cover delay capacities and lengths, line gains from reverb
 * time and size, damping from rolloff, and diffusion. Other checks cover whether rate-change
 * history can be heard, how clear behaves, how tails decay without subnormals, and whether block
 * processing matches frame-by-frame processing. The render helper feeds one deterministic
 * impulse-plus-noise sequence, so two verbs given the same settings can be compared with exact
 * equality.
 */
#include "effects/kvsp/kvsp_HalcyraAmbienceVerb.h"
#include "effects/kvsp/kvsp_HalcyraHallVerb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using tarnwick::dsp::halcyra::AmbienceVerb;
using tarnwick::dsp::halcyra::HallVerb;

// Stereo answer of an algorithm to an impulse followed by a little noise.
template <typename Verb>
std::vector<float> render(Verb& verb, int frames) {
    // Left and right samples are interleaved, so the vector ends up holding 2 * frames values.
    std::vector<float> out;
    // A fixed seed and a linear congruential step give the same noise on every call. That is what
    // lets expectRateHistoryInaudible compare two renders with EXPECT_EQ.
    std::uint32_t seed = 7;
    for (int i = 0; i < frames; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // seed >> 8 keeps the top 24 bits, and dividing by 2^24 maps them to [0, 1). Subtracting
        // 0.5 centres the noise on [-0.5, 0.5). After frame 2000 the input is silent, so the tail
        // is heard on its own.
        const float noise = i < 2000 ? float(seed >> 8) / float(1 << 24) - 0.5f : 0.f;
        float l, r;
        // Frame 0 carries a unit impulse in place of the noise.
        verb.process(i == 0 ? 1.f : noise, l, r);
        out.push_back(l);
        out.push_back(r);
    }
    return out;
}

TEST(HalcyraAlgorithms, NetworkLinesAreSizedForTheHighestRateAndLargestSize) {
    AmbienceVerb ambience;
    const long ambienceCapacities[] = {19340, 25638, 34009, 44915};
    for (int k = 0; k < AmbienceVerb::kLines; ++k)
        EXPECT_EQ(ambience.getLineDelay(k).getCapacity(), ambienceCapacities[k]) << k;
    EXPECT_EQ(ambience.getEarlyDelay(0).getCapacity(), 678);  // 1.1 ms: 422 + 256
    EXPECT_EQ(ambience.getOutputDiffuser(1).getCapacity(), 2003);

    HallVerb hall;
    // There are eight hall lines, again with capacities rising with the index.
    const long hallCapacities[] = {16268, 19187, 22566, 26329, 30707, 35852, 41766, 48908};
    for (int k = 0; k < HallVerb::kLines; ++k) EXPECT_EQ(hall.getLineDelay(k).getCapacity(), hallCapacities[k]) << k;
}

// Each case builds a fresh verb, sets the time before the size, and reads the gain of one line.
// The labels give the scale a size01 of 1 produces, namely 2.
TEST(HalcyraAlgorithms, LineGainsFollowTimeAndSize) {
    struct Case {
        const char* label;
        bool isHall;
        float seconds, size01;
        int line;
        // relTol is relative: for example, a want of 1.04e-3 with relTol 0.01 allows ±1.04e-5.
        float want, relTol;
    };
    const Case cases[] = {
        {"ambience shortest line, 0.1 s, size 2", false, 0.1f, 1.f, 0, 1.04e-3f, 0.01f},
        {"ambience longest line, 0.1 s, size 2", false, 0.1f, 1.f, 3, 1.05e-7f, 0.01f},
        {"ambience largest gain in range", false, 9.9f, 0.f, 0, 0.9794f, 1e-4f},
        {"hall largest gain in range", true, 9.9f, 0.f, 0, 0.9856f, 1e-4f},
        {"ambience capped", false, 1000.f, 0.f, 0, 0.997f, 1e-6f},
        {"hall capped", true, 1000.f, 1.f, 7, 0.997f, 1e-6f},
    };
    for (const auto& c : cases) {
        float gain;
        if (c.isHall) {
            HallVerb hall;
            hall.setReverbTime(c.seconds);
            hall.setSize(c.size01);
            gain = hall.getLineGain(c.line);
        } else {
            AmbienceVerb ambience;
            ambience.setReverbTime(c.seconds);
            ambience.setSize(c.size01);
            gain = ambience.getLineGain(c.line);
        }
        EXPECT_NEAR(gain, c.want, c.want * c.relTol) << c.label;
    }
}

// A line length is its base milliseconds times the size scale, minus a modulation allowance, times
// 44.1 samples per ms, truncated. Here (49.7 * 1.25 - 5.9) ms = 56.225 ms, which is about 2479
// samples. The float casts repeat the code's float arithmetic, so the truncation matches exactly.
TEST(HalcyraAlgorithms, LinesTakeTheModulatedDelayOffTheirLength) {
    AmbienceVerb ambience;  // size 1.25 at 44100 Hz
    EXPECT_EQ(ambience.getLineDelay(0).getDelaySamples(), long(float(49.7f * 1.25f - 5.9f) * 44.1f));
    // The early lines feeding a stage diffuser lose its 4.3 ms, down to 0.5 ms.
    ambience.setSize(0.f);
    // At size 0 the scale is 0.6, and 12.72 ms - 4.3 ms = 8.42 ms, which truncates to 371 samples.
    EXPECT_EQ(ambience.getEarlyDelay(11).getDelaySamples(), long(float(21.2f * 0.6f - 4.3f) * 44.1f));
    EXPECT_EQ(ambience.getEarlyDelay(12).getDelaySamples(), long(float(8.9f * 0.6f) * 44.1f));

    HallVerb hall;
    hall.setSize(1.f);
    EXPECT_EQ(hall.getLineDelay(7).getDelaySamples(), long(float(126.7f * 2.f - 7.1f) * 44.1f));
}

TEST(HalcyraAlgorithms, RolloffIsAppliedOnlyWhenItCanDamp) {
    AmbienceVerb ambience;
    HallVerb hall;
    ambience.setRolloff(2);
    hall.setRolloff(2);
    EXPECT_FLOAT_EQ(ambience.getDampingCoefficient(0), 0.0005f);
    EXPECT_FLOAT_EQ(hall.getDampingCoefficient(7), 0.0005f);

    // Changing the rate rescales the coefficient already in place, so no new rolloff call is
    // needed.
    ambience.setAudioSamplingRate(22050.f);  // 0.0005 becomes 0.001
    ambience.setRolloff(0);                  // 0.5 would become 1.0: not applied
    EXPECT_FLOAT_EQ(ambience.getDampingCoefficient(0), 0.001f);
    ambience.setRolloff(1);
    // Rolloff 1 gives 0.4 at 22050 Hz and is applied, because it stays below 1.
    EXPECT_FLOAT_EQ(ambience.getDampingCoefficient(3), 0.4f);
}

// Out-of-range diffusion indices clamp: -3 acts like 0 and 9 like 2. Ambience turns the index into
// a stage count from 2 to 4, and the hall turns it into an input diffusion gain.
TEST(HalcyraAlgorithms, DiffusionSetsStagesOrInputGains) {
    struct Case {
        int index, stages;
        float hallGain;
    };
    const Case cases[] = {{-3, 2, 0.56f}, {0, 2, 0.56f}, {1, 3, 0.70f}, {2, 4, 0.80f}, {9, 4, 0.80f}};
    for (const auto& c : cases) {
        AmbienceVerb ambience;
        HallVerb hall;
        ambience.setDiffusion(c.index);
        hall.setDiffusion(c.index);
        EXPECT_EQ(ambience.getStages(), c.stages) << c.index;
        EXPECT_FLOAT_EQ(hall.getInputDiffusion(), c.hallGain) << c.index;
    }
}

// Setting the rate a verb already runs at, or reaching a rate through
// another one, gives the same sound: same lengths, same channels.
template <typename Verb>
void expectRateHistoryInaudible(const char* label) {
    auto fresh = std::make_unique<Verb>();
    auto reset = std::make_unique<Verb>();
    reset->setAudioSamplingRate(44100.f);
    // The vectors compare element by element with float ==, so every sample must match.
    EXPECT_EQ(render(*fresh, 20000), render(*reset, 20000)) << label << ": rate set again at 44100 Hz";

    auto direct = std::make_unique<Verb>();
    direct->setAudioSamplingRate(48000.f);
    auto roundabout = std::make_unique<Verb>();
    // Going through a very high rate and then a low one must leave no trace once 48 kHz is reached
    // again: no length, position or channel difference.
    roundabout->setAudioSamplingRate(192000.f);
    roundabout->setAudioSamplingRate(22050.f);
    roundabout->setAudioSamplingRate(48000.f);
    EXPECT_EQ(render(*direct, 20000), render(*roundabout, 20000)) << label << ": 48 kHz through other rates";
}

TEST(HalcyraAlgorithms, RateChangesKeepTheSoundAndTheStereoImage) {
    expectRateHistoryInaudible<AmbienceVerb>("ambience");
    expectRateHistoryInaudible<HallVerb>("hall");
}

// 5000 frames of impulse and noise first fill every line.
TEST(HalcyraAlgorithms, ClearSilencesAtOnce) {
    auto ambience = std::make_unique<AmbienceVerb>();
    auto hall = std::make_unique<HallVerb>();
    render(*ambience, 5000);
    render(*hall, 5000);
    ambience->clear();
    hall->clear();
    // After clear, 20000 silent frames must stay under 1e-9 combined. ASSERT stops at the first
    // frame that does not.
    for (int i = 0; i < 20000; ++i) {
        float al, ar, hl, hr;
        ambience->process(0.f, al, ar);
        hall->process(0.f, hl, hr);
        ASSERT_LT(std::fabs(al) + std::fabs(ar) + std::fabs(hl) + std::fabs(hr), 1e-9f) << i;
    }
}

// After a burst the tails fall to the level of the ±1e-12 input dither:
// never into the subnormal range.
TEST(HalcyraAlgorithms, TailsDecayToTheDitherNeverToSubnormals) {
    // A 0.3 s reverb time over 441000 frames, which is 10 s at 44100 Hz, after a 4410-frame burst.
    auto ambience = std::make_unique<AmbienceVerb>();
    auto hall = std::make_unique<HallVerb>();
    ambience->setReverbTime(0.3f);
    hall->setReverbTime(0.3f);
    for (int i = 0; i < 441000; ++i) {
        // (i * 7919) % 200 - 100 gives integers from -100 to 99, so the burst lies in [-1, 0.99].
        // For i below 4410 the product stays well inside int.
        const float x = i < 4410 ? ((i * 7919) % 200 - 100) * 0.01f : 0.f;
        float al, ar, hl, hr;
        ambience->process(x, al, ar);
        hall->process(x, hl, hr);
        // Every output of both verbs is checked on every frame, not just at the end.
        for (float y : {al, ar, hl, hr}) ASSERT_NE(std::fpclassify(y), FP_SUBNORMAL) << i;
        // By frame 400000 the tail has had more than 30 reverb times to fall.
        if (i > 400000) {
            ASSERT_LT(std::fabs(al) + std::fabs(ar), 1e-9f) << i;
            ASSERT_LT(std::fabs(hl) + std::fabs(hr), 1e-9f) << i;
        }
    }
}

// The hall runs its eight lines side by side over a block; that must give,
// bit for bit, what the lines give run one by one frame after frame: at
// several rates and sizes, over every block length (the last ones straddling
// a size change that shrinks the lines under their read and write positions),
// through a burst, its tail and the dither in silence.
TEST(HalcyraAlgorithms, TheHallsBlocksGiveWhatItsFramesGive) {
    struct Case {
        const char* label;
        float rate;
        float size01;
        float time;
        int diffusion;
        int rolloff;
        int block;
    };
    // The block lengths include 1, sizes that do not divide the run evenly, and an 8 kHz case
    // whose time of 30 s lies above the 9.9 s used elsewhere.
    const Case kCases[] = {
        {"48 kHz, largest, one frame", 48000.f, 1.f, 9.9f, 0, 0, 1},
        {"48 kHz, largest, sub-blocks", 48000.f, 1.f, 9.9f, 0, 0, 16},
        {"44.1 kHz, smallest", 44100.f, 0.f, 0.5f, 2, 1, 37},
        {"96 kHz, middle", 96000.f, 0.5f, 3.f, 1, 2, 256},
        {"8 kHz, largest", 8000.f, 1.f, 30.f, 0, 0, 100},
    };
    for (const Case& c : kCases) {
        auto frames = std::make_unique<HallVerb>();
        auto blocks = std::make_unique<HallVerb>();
        // Both verbs get the same settings in the same order, so only the processing path differs.
        for (HallVerb* h : {frames.get(), blocks.get()}) {
            h->setAudioSamplingRate(c.rate);
            h->setSize(c.size01);
            h->setReverbTime(c.time);
            h->setDiffusion(c.diffusion);
            h->setRolloff(c.rolloff);
        }
        const int total = 30000;
        std::vector<float> in(total), l1(total), r1(total), l2(total), r2(total);
        std::uint32_t seed = 99;
        for (int i = 0; i < total; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // Here seed >> 8 is divided by 2^23 and shifted by 1, giving noise in [-1, 1) for the
            // first 6000 frames.
            in[static_cast<std::size_t>(i)] = i < 6000 ? float(seed >> 8) / float(1 << 23) - 1.f : 0.f;
        }
        const int resizeAt = 20000;
        for (int i = 0; i < total; ++i) {
            // The reference shrinks the size to 30 % just before frame 20000.
            if (i == resizeAt) frames->setSize(c.size01 * 0.3f);
            const auto k = static_cast<std::size_t>(i);
            frames->process(in[k], l1[k], r1[k]);
        }
        for (int at = 0; at < total;) {
            if (at == resizeAt) blocks->setSize(c.size01 * 0.3f);
            // A block never crosses resizeAt, so the block path resizes at the same frame. With
            // blocks of 37, the block starting at 19980 ends at 20000 after 20 frames, and the
            // next starts exactly there.
            const int end = std::min(at < resizeAt ? resizeAt : total, at + c.block);
            const auto k = static_cast<std::size_t>(at);
            blocks->processBlock(&in[k], &l2[k], &r2[k], end - at);
            at = end;
        }
        for (std::size_t k = 0; k < l1.size(); ++k) {
            // The check is exact float equality, so any reordering of the sums would fail it.
            ASSERT_EQ(l1[k], l2[k]) << c.label << ", frame " << k;
            ASSERT_EQ(r1[k], r2[k]) << c.label << ", frame " << k;
        }
    }
}

}  // namespace
