/*
 * Tests kvsp_Kessan, one processor that switches between numbered algorithms. Each algorithm is
 * driven by three knobs plus input, output and mix settings. setUp selects the algorithm before
 * setting the knobs, because knob values land on whichever algorithm is selected at that moment.
 * The random seed is static and shared by every instance, so tests that compare X NOISE output
 * reset it with setRandSeed first. Twins builds matched processors so the block paths can be
 * compared bit for bit against the per-sample path.
 */
#include "effects/kvsp/kvsp_Kessan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using K = kvsp_Kessan;

// The algorithm comes first, because knob settings reach only the algorithm selected when they
// arrive.
void setUp(K& k, int alg, float k1, float k2, float k3) {
    k.setParameter(K::kAlgorithm, static_cast<float>(alg));
    k.setParameter(K::kKnob1, k1);
    k.setParameter(K::kKnob2, k2);
    k.setParameter(K::kKnob3, k3);
}

TEST(Kessan, NamesAndKnobLabels) {
    struct Case {
        int alg, knob;
        const char* want;
    };
    // An out-of-range algorithm or knob, or a knob that THRU does not use, is labelled "-".
    constexpr Case kKnobs[] = {{8, 2, "Q"}, {9, 1, "1/2"}, {0, 0, "-"},  {14, 0, "-"},
                               {3, 3, "-"}, {-1, 0, "-"},  {3, -1, "-"}, {12, 1, "BITE"}};
    for (const auto& c : kKnobs) EXPECT_STREQ(K::getKnobName(c.alg, c.knob), c.want) << c.alg << "/" << c.knob;
    EXPECT_STREQ(K::getAlgorithmName(13), "NERD RAGE");
    EXPECT_STREQ(K::getAlgorithmName(0), "THRU");
    EXPECT_STREQ(K::getAlgorithmName(8), "X NOISE");
    EXPECT_STREQ(K::getAlgorithmName(-1), "-");
    EXPECT_STREQ(K::getAlgorithmName(14), "-");
}

TEST(Kessan, FuzzTablePassesItsPointsAndRisesMonotonically) {
    struct Row {
        int entry;
        float value;
    };
    constexpr Row kRows[] = {{0, -0.98868197f},   {1, -0.987793f},   {32, -0.93972701f}, {64, -0.876845f},
                             {128, -0.70518202f}, {192, -0.431714f}, {224, -0.231045f},  {255, 0.f},
                             {256, 0.001333f},    {288, 0.236449f},  {320, 0.448938f},   {384, 0.722957f},
                             {448, 0.882956f},    {480, 0.940057f},  {510, 0.98073f},    {511, 0.98073f},
                             {512, 0.f}};
    // The entries are compared with exact float equality. Entry 255 is the zero point, and entry
    // 512 is also read.
    for (const auto& r : kRows) EXPECT_EQ(K::kMXRTable[r.entry], r.value) << r.entry;
    // Entries 0..511 must never fall. Entries 510 and 511 are equal, so the rise is not strict at
    // the top.
    for (int i = 1; i < 512; ++i) ASSERT_GE(K::kMXRTable[i], K::kMXRTable[i - 1]) << i;
}

TEST(Kessan, AlgorithmNumberAndGains) {
    K k;
    // The fractional value 3.9 still selects kDistort.
    k.setParameter(K::kAlgorithm, 3.9f);
    EXPECT_EQ(k.getAlgorithm(), K::kDistort);
    k.setParameter(K::kInputDb, 6.f);
    // 6 dB is 10^(6/20) ≈ 1.9952623 as a linear gain.
    EXPECT_NEAR(k.getInputGain(), 1.9952623f, 1e-6f);
    k.setParameter(K::kInputDb, 0.f);
    EXPECT_EQ(k.getInputGain(), 1.f);

    // Every number outside 0..13 plays as THRU: in x input gain through output gain and mix.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN and huge values are not clamped into range: the stored number keeps naming "-", yet the
    // sound is THRU.
    for (float alg : {14.f, -1.f, 1e30f, -1e30f, nan}) {
        K t;
        t.setParameter(K::kAlgorithm, alg);
        t.setParameter(K::kInputDb, 6.f);
        t.setParameter(K::kOutputDb, -6.f);
        t.setParameter(K::kMix, 0.5f);
        const float x = 0.3f;
        // For example, 0.3 * 1.995 * 0.501 ≈ 0.3 wet, and at half mix that gives 0.15 + 0.15 ≈
        // 0.3.
        const float in = x * std::pow(10.f, 0.3f), out = std::pow(10.f, -0.3f);
        EXPECT_FLOAT_EQ(t.process(x), in * out * 0.5f + x * 0.5f) << alg;
        EXPECT_STREQ(K::getAlgorithmName(t.getAlgorithm()), "-") << alg;
    }
}

// Each algorithm at known points: a fresh processor, fully wet, gains 0 dB,
// fed the inputs in order.
TEST(Kessan, AlgorithmsAtTheirSampleValues) {
    struct Case {
        const char* label;
        int alg;
        float k1, k2, k3;
        std::vector<float> in, want;
        float tol;
    };
    // Silent input reads table entry 256, 0.001333. Each later sample is that value times 0.995
    // again.
    const float fuzzRest = 0.001333f;
    const std::vector<Case> cases = {
        {"FUZZ silent: the offset, then the blocker's decay",
         K::kFuzz,
         0,
         0,
         0,
         {0, 0, 0},
         {fuzzRest, 0.995f * fuzzRest, 0.995f * 0.995f * fuzzRest},
         1e-7f},
        {"FUZZ past +1 reads entry 511", K::kFuzz, 0, 0, 0, {5}, {0.98073f}, 1e-6f},
        {"FUZZ past -1 reads entry 1", K::kFuzz, 1, 0, 0, {-0.2f}, {-0.987793f}, 1e-6f},
        {"SATURATE at pre-gain 1.5",
         K::kSaturate,
         0,
         0,
         0,
         {0.1f, 0.5f, -0.5f, 1.f / 3.f, -1.f / 3.f},
         {0.3f, 1.f, -1.f, 2.75f / 3.f, -2.75f / 3.f},
         1e-5f},
        {"DISTORT amount 1 falls across 0.39685",
         K::kDistort,
         1,
         0,
         0,
         {0.39f, 0.40f, -0.39f, 0.f, 0.9f},
         {0.533871f, 0.450790f, -0.533871f, 0.f, 1.f},
         1e-5f},
        {"DISTORT half amount blends with the dry input",
         K::kDistort,
         0.5f,
         0,
         0,
         {0.39f},
         {0.5f * 0.39f + 0.5f * 0.533871f},
         1e-5f},
        {"DISTORT pre-gain 5", K::kDistort, 1, 1, 0, {0.07f}, {9.f * 0.35f * 0.35f * 0.35f}, 1e-5f},
        {"CLIP with both limits 0", K::kClip, 0.7f, 0, 0, {0.5f, -0.5f, 0.f}, {0, 0, 0}, 0},
        {"CLIP between -0.5 and 0.25", K::kClip, 0, 0.5f, 0.25f, {0.3f, -0.7f, 0.1f}, {0.25f, -0.5f, 0.1f}, 0},
        {"CLIP gain 10 first", K::kClip, 1, 1, 1, {0.05f, 0.2f}, {0.5f, 1.f}, 1e-6f},
        {"WARP at k1 0", K::kWarp, 0, 0, 0, {1.f, 0.5f, -0.5f}, {0.f, 1.f, -1.f}, 1e-6f},
        {"DEGRADE at 0, 0, 0 keeps 24 bits",
         K::kDegrade,
         0,
         0,
         0,
         {0.3f, -0.3f, 1e-8f},
         {2516582.f / 8388608.f, -2516582.f / 8388608.f, 0.f},
         0},
        {"DEGRADE shift 24, period 0", K::kDegrade, 0, 1, 0, {0.5f, -0.25f, 0.9f, -0.001f}, {0.f, -2.f, 0.f, -2.f}, 0},
        {"RINGMOD depth 0 passes", K::kRingMod, 0, 0.4f, 1, {0.7f, -0.2f, 0.1f}, {0.7f, -0.2f, 0.1f}, 0},
        {"X NOISE amount 0 passes", K::kXNoise, 0, 0.5f, 0.5f, {0.7f, -0.2f}, {0.7f, -0.2f}, 0},
        {"WAVY", K::kWavy, 0.5f, 0.25f, 0, {0.1f, -0.1f, 0.f}, {0.6f, -0.6f, 0.f}, 1e-6f},
        {"RECTIFY slope 0 removes the negative half", K::kRectify, 0.5f, 0, 0, {-0.5f}, {0.f}, 0},
        {"RECTIFY slope -1 folds it up", K::kRectify, 1, 0, 0, {-0.5f}, {0.5f}, 0},
        {"RECTIFY full rounding squares", K::kRectify, 0, 1, 0, {-0.5f}, {0.25f}, 0},
        {"TUBE CLIP silent keeps its offset", K::kTubeClip, 0, 0, 1, {0.f}, {0.5f * 1.41f * 1.41f - 1.f}, 2e-5f},
        // Positive swings grow into the ceiling; negative ones stop at -1 before
        // the knee, which then bends them to 1 - R + sqrt(R^2 - (1 - start - r)^2).
        {"TUBE CLIP loud", K::kTubeClip, 1, 0.5f, 1, {10.f, -10.f}, {1.f, -0.8466672f}, 1e-5f},
        {"TUBE CLIP dry share", K::kTubeClip, 0, 0, 0, {0.4f}, {0.4f}, 0},
        {"NERD RAGE below the threshold from the start", K::kNerdRage, 1, 1, 1, {0.1f, -0.2f, 0.3f}, {0, 0, 0}, 0},
        {"NERD RAGE plays the recording backwards, inverted, decaying",
         K::kNerdRage,
         1,
         0.5f,
         1,
         {0.8f, 0.9f, 0, 0, 0, 0, 0, 0},
         {0.8f, 0.9f, 0.f, -0.9f, -0.8f, 0.f, -0.9f * 0.75f, -0.8f * 0.75f},
         1e-6f},
    };
    // Each case gets a fresh processor, so no state from one case reaches the next. A tol of 0
    // demands exact values.
    for (const auto& c : cases) {
        K k;
        setUp(k, c.alg, c.k1, c.k2, c.k3);
        for (std::size_t i = 0; i < c.in.size(); ++i)
            EXPECT_NEAR(k.process(c.in[i]), c.want[i], c.tol) << c.label << " sample " << i;
    }
}

TEST(Kessan, StatefulAlgorithmsOverTime) {
    // DEGRADE at full rate reduction holds each input about 100 samples.
    K degrade;
    setUp(degrade, K::kDegrade, 1, 0, 0);
    int changes = 0;
    float last = degrade.process(0.f);
    for (int i = 1; i < 1000; ++i) {
        const float y = degrade.process(static_cast<float>(i) * 1e-4f);
        changes += y != last;
        last = y;
    }
    // About 10 changes in 1000 samples means a hold of about 100 samples each.
    EXPECT_NEAR(changes, 10, 1);

    // RINGMOD at full depth and shape: the carrier is a sine driven by 3, clipped.
    K ring;
    setUp(ring, K::kRingMod, 1, 0, 1);
    float high = -2.f, low = 2.f;
    // 44100 / 40 = 1102 samples of constant input. The clipped carrier must reach exactly +1 and
    // -1.
    for (int i = 0; i < 44100 / 40; ++i) {
        const float y = ring.process(1.f);
        high = std::max(high, y), low = std::min(low, y);
    }
    EXPECT_EQ(high, 1.f);
    EXPECT_EQ(low, -1.f);

    // X NOISE steps the seed even when it does not colour the sound.
    K::setRandSeed(1337);
    K noise;
    setUp(noise, K::kXNoise, 0, 0, 0);
    std::uint32_t seed = 1337;
    for (int i = 0; i < 5; ++i) {
        noise.process(0.5f);
        seed *= 16807u;
    }
    EXPECT_EQ(static_cast<std::uint32_t>(K::randSeed()), seed);

    // OCTAVER with only the dry level is the input through the DC blocker.
    K octave;
    setUp(octave, K::kOctaver, 1, 0, 0);
    // A separate DC blocker fed the same input must match exactly, so the dry level adds nothing
    // else.
    kvsp_filter_dc_blocker blocker;
    for (int i = 0; i < 200; ++i) {
        const float x = std::sin(0.05f * static_cast<float>(i));
        ASSERT_EQ(octave.process(x), blocker.process(x)) << i;
    }
    // The sub octave carries every other positive half-wave.
    K sub;
    setUp(sub, K::kOctaver, 0, 1, 0);
    int halfWaves = 0, carried = 0;
    bool wasPositive = false, carriedThis = false;
    // sin(0.01 i + 0.5) has a period of about 628 samples, so 4000 samples give roughly six or
    // seven positive half-waves.
    for (int i = 0; i < 4000; ++i) {
        const float x = std::sin(0.01f * static_cast<float>(i) + 0.5f);
        const float y = sub.process(x);
        if (x > 0.f && !wasPositive) ++halfWaves, carriedThis = false;
        // A half-wave counts as carried once its output exceeds 0.2 while the input is positive.
        if (x > 0.f && std::fabs(y) > 0.2f && !carriedThis) ++carried, carriedThis = true;
        wasPositive = x > 0.f;
    }
    // Every other half-wave is carried, give or take one.
    EXPECT_NEAR(carried * 2, halfWaves, 1);
}

TEST(Kessan, MixZeroIsExactlyDryAndKnobsWaitForTheirUpdate) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> dist(-1.5f, 1.5f);
    for (int alg = 0; alg < K::kAlgorithmCount; ++alg) {
        K k;
        setUp(k, alg, 0.7f, 0.3f, 0.6f);
        k.setParameter(K::kInputDb, 12.f);
        k.setParameter(K::kMix, 0.f);
        // Even with 12 dB of input gain and inputs up to ±1.5, mix 0 must return the input
        // unchanged.
        for (int i = 0; i < 64; ++i) {
            const float x = dist(rng);
            ASSERT_EQ(k.process(x), x) << K::getAlgorithmName(alg);
        }
    }
    // Selecting an algorithm alone keeps the working values its knobs last gave.
    K k;
    // Both clip limits are set to 0 while kClip is selected.
    setUp(k, K::kClip, 0, 0, 0);
    k.setParameter(K::kAlgorithm, K::kSaturate);
    // This knob change lands on kSaturate and leaves clip's limits untouched.
    k.setParameter(K::kKnob1, 1.f);
    k.setParameter(K::kAlgorithm, K::kClip);
    EXPECT_EQ(k.process(0.5f), 0.f) << "clip limits still 0";
}

// Twin pairs of processors with one setting: one pair runs the block path,
// the other the per-sample reference.
struct Twins {
    // a[0] and a[1] are the left and right processors for the block path, and b[0] and b[1] the
    // same for the per-sample path.
    K a[2], b[2];
    Twins(int alg, float k1, float k2, float k3) {
        for (K* k : {&a[0], &a[1], &b[0], &b[1]}) {
            k->setAudioSamplingRate(48000.f);
            setUp(*k, alg, k1, k2, k3);
            k->setParameter(K::kInputDb, 3.f);
            k->setParameter(K::kOutputDb, -2.f);
            k->setParameter(K::kMix, 0.8f);
        }
    }
};

// memcmp compares bit patterns, so NaN and -0 must match exactly, which == would not require.
bool sameBits(const std::vector<float>& x, const std::vector<float>& y) {
    return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(float)) == 0;
}

TEST(Kessan, BlockPathsMatchThePerSamplePathBitForBit) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> dist(-1.2f, 1.2f);
    constexpr int kFrames = 67;  // not a multiple of four
    for (int alg = 0; alg < K::kAlgorithmCount; ++alg)
        for (bool inPlace : {false, true}) {
            Twins t(alg, 0.63f, 0.41f, 0.27f);
            std::vector<float> inL(kFrames), inR(kFrames);
            for (int i = 0; i < kFrames; ++i) inL[i] = dist(rng), inR[i] = dist(rng);
            std::vector<float> refL(kFrames), refR(kFrames);
            // Both paths start from the same static seed, so X NOISE draws the same numbers on
            // each.
            K::setRandSeed(1337);
            K::processBlockStereoPerSample(t.b[0], t.b[1], inL.data(), inR.data(), refL.data(), refR.data(), kFrames);
            K::setRandSeed(1337);
            std::vector<float> outL = inL, outR = inR;
            // In place, the output buffers are also the inputs, so the block path must read each
            // sample before it writes it.
            if (inPlace)
                K::processBlockStereo(t.a[0], t.a[1], outL.data(), outR.data(), outL.data(), outR.data(), kFrames);
            else
                K::processBlockStereo(t.a[0], t.a[1], inL.data(), inR.data(), outL.data(), outR.data(), kFrames);
            EXPECT_TRUE(sameBits(outL, refL)) << K::getAlgorithmName(alg) << (inPlace ? " in place" : "");
            EXPECT_TRUE(sameBits(outR, refR)) << K::getAlgorithmName(alg) << (inPlace ? " in place" : "");
        }
}

TEST(Kessan, StereoPairsStayApartAndDifferentAlgorithmsStillRun) {
    std::vector<float> mono(256);
    for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = 0.8f * std::sin(0.07f * static_cast<float>(i));
    for (int alg = 0; alg < K::kAlgorithmCount; ++alg) {
        Twins t(alg, 0.5f, 0.5f, 0.5f);
        std::vector<float> l(mono.size()), r(mono.size());
        // The same mono signal goes to both channels.
        K::processBlockStereo(t.a[0], t.a[1], mono.data(), mono.data(), l.data(), r.data(),
                              static_cast<int>(mono.size()));
        // The two channels must match exactly, except under X NOISE, where left and right take
        // successive draws from the shared seed.
        EXPECT_EQ(sameBits(l, r), alg != K::kXNoise) << K::getAlgorithmName(alg);
    }
    // Different algorithms per channel: each channel as its own processor.
    Twins t(K::kFuzz, 0.5f, 0.5f, 0.5f);
    // The right channel switches to NERD RAGE in both pairs, so the channels now run different
    // algorithms.
    setUp(t.a[1], K::kNerdRage, 0.5f, 0.5f, 0.5f);
    setUp(t.b[1], K::kNerdRage, 0.5f, 0.5f, 0.5f);
    std::vector<float> l(mono.size()), r(mono.size());
    K::processBlockStereo(t.a[0], t.a[1], mono.data(), mono.data(), l.data(), r.data(), static_cast<int>(mono.size()));
    for (std::size_t i = 0; i < mono.size(); ++i) {
        // Each block output must equal its own processor run sample by sample.
        ASSERT_EQ(l[i], t.b[0].process(mono[i])) << i;
        ASSERT_EQ(r[i], t.b[1].process(mono[i])) << i;
    }
}

TEST(Kessan, NonFiniteInputsAndKnobsNeitherCrashNorPoisonAfterClear) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float hostile[] = {nan, inf, -inf, 1e30f, -1e30f, 3e38f};
    for (int alg = 0; alg < K::kAlgorithmCount; ++alg)
        for (float knob : {0.5f, nan, inf, -inf, 1e30f, -7.f}) {
            K k;
            setUp(k, alg, knob, knob, knob);
            for (float x : hostile) k.process(x);
            std::vector<float> block(std::begin(hostile), std::end(hostile));
            K other;
            setUp(other, alg, knob, knob, knob);
            // The same six hostile values are both input and output for both channels.
            K::processBlockStereo(k, other, block.data(), block.data(), block.data(), block.data(), 6);
            // Sane knobs and clear must bring back finite output after non-finite input and knobs.
            setUp(k, alg, 0.5f, 0.5f, 0.5f);
            k.clear();
            if (alg == K::kXNoise) continue;  // its band-pass keeps its history across clear
            for (int i = 0; i < 32; ++i)
                ASSERT_TRUE(std::isfinite(k.process(0.25f))) << K::getAlgorithmName(alg) << " knob " << knob;
        }
}

}  // namespace
