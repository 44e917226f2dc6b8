/*
 * Tests kvsp_Corviel, a stereo processor built from two phasers and their sweep generators. The
 * Phasor tests cover its frequency table, how a sweep position sets the centre frequency and the
 * stage coefficients, the plain all-pass cascade and the fade to an exact bypass. The processor
 * tests cover generator rates, bit-identity between the block and frame paths, the in and out
 * filters, host-rate scaling, routing, sweep sources and extreme settings. The helpers noise,
 * prepared and run supply seeded input, the phaser slot's starting state and chunked processing.
 * Most tests that compare exact floats first hold probe::FlushToZero.
 */
#include "effects/kvsp/kvsp_Corviel.h"

#include "tests/kvsp/SignalProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Phasor = kvsp_Corviel::Phasor;

// Seeded uniform noise in [-1, 1). Equal seeds give equal buffers, so copies of one processor can
// be fed identical input.
std::vector<float> noise(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.f, 1.f);
    std::vector<float> v(n);
    for (auto& x : v) x = dist(rng);
    return v;
}

// The processor as the phaser slot prepares it: gen1 from its rate, A follows
// gen1, manual position -1.
kvsp_Corviel prepared(float rate) {
    kvsp_Corviel c;
    c.setAudioSamplingRate(rate);
    c.setParameter(17, 0.f);
    c.setParameter(1, 1.f);
    c.setParameter(9, 1.f);
    // Returned by value, so tests can set more parameters and then copy the processor into a
    // second, identical state.
    return c;
}

// Processes the whole buffers in chunks of block frames, with a shorter last chunk. Only l's
// length is used, so r must be at least as long.
void run(kvsp_Corviel& c, const std::vector<float>& l, const std::vector<float>& r, std::vector<float>& outL,
         std::vector<float>& outR, int block) {
    outL.resize(l.size());
    outR.resize(l.size());
    for (size_t i = 0; i < l.size(); i += size_t(block)) {
        const int n = int(std::min(size_t(block), l.size() - i));
        c.processStereoBlock(l.data() + i, r.data() + i, outL.data() + i, outR.data() + i, n);
    }
}

// The first 4000 entries must equal the quartic evaluated in double and rounded to float. At a =
// 0.5 (index 2000) it gives 216.506 + 1858.771 - 2183.195 + 4893.814 - 1435.063 = 3350.834 Hz.
// Index 4000 is checked only loosely below.
TEST(CorvielPhasor, FrequencyTableFollowsTheSweepCurve) {
    const Phasor p;
    for (int k = 0; k < 4000; ++k) {
        const double a = k / 4000.0;
        const double f =
            216.50643 + 3717.5425 * a - 8732.7785 * a * a + 39150.513 * a * a * a - 22961.01 * a * a * a * a;
        ASSERT_EQ(p.frequencyTable[k], float(f)) << k;
    }
    struct Case {
        int index;
        float hz;
    };
    constexpr Case kCases[] = {
        {0, 216.50643f}, {1000, 1122.1f}, {2000, 3350.834f}, {3000, 7344.1f}, {4000, 11390.7734375f},
    };
    for (const auto& c : kCases) EXPECT_NEAR(p.frequencyTable[c.index], c.hz, 0.05f) << c.index;
}

TEST(CorvielPhasor, SweepPositionSetsCentreAndEveryCoefficient) {
    struct Case {
        float position, hz;
    };
    // Position 0 lands on the table's middle entry, index 2000 at 3350.834 Hz. Positions of ±0.999
    // land near the two ends.
    constexpr Case kCases[] = {{0.f, 3350.834f}, {-0.999f, 218.4f}, {0.999f, 11384.8f}};
    for (const auto& c : kCases) {
        Phasor p;
        p.setModulation(c.position);
        EXPECT_NEAR(p.frequency, c.hz, 0.1f) << c.position;
        // Every stage shares one first-order all-pass coefficient taken at a fixed 44100 Hz. At
        // 3350.834 Hz, t is about 0.243, which gives a coefficient of about -0.609.
        const float t = std::tan(float(std::numbers::pi) * p.frequency / 44100.f);
        for (const auto& stage : p.stages) EXPECT_NEAR(stage.coefficient, (t - 1.f) / (t + 1.f), 1e-6f) << c.position;
    }
}

TEST(CorvielPhasor, PlainCascadeOfAllPassSectionsWithoutFeedback) {
    // With regen 0 and mix 1 before the output low-pass, the chain is six equal
    // first-order all-passes y = a x + x1 - a y1.
    Phasor p;
    p.setModulation(0.3f);
    // Setting both the target and the smoother state to 1 skips the fade, so the chain counts
    // fully from the first sample.
    p.mixTarget = 1.f;
    p.mixSmoother.state = 1.f;
    const float a = p.stages[0].coefficient;
    const auto in = noise(256, 7);
    std::array<float, 6> x1{}, y1{};
    for (float x : in) {
        p.process(x);
        float u = x;
        for (int s = 0; s < 6; ++s) {
            const float y = a * u + x1[s] - a * y1[s];
            x1[s] = u, y1[s] = y, u = y;
        }
        // Exact equality requires the reference loop to repeat the processor's float operations in
        // the same order.
        ASSERT_EQ(p.lastChainOutput, u);
    }
}

TEST(CorvielPhasor, OffAndFadedPassesInputBitForBitAndRestartsFromSilence) {
    // Held for the whole test so tiny values flush to zero, as the exact-zero fade and the bit
    // comparisons assume.
    probe::FlushToZero ftz;
    const auto in = noise(60000, 3);
    Phasor p;
    p.setAudioSamplingRate(48000.f);
    p.regen = 0.45f;
    for (int i = 0; i < 4000; ++i) p.process(in[i]);

    p.mixTarget = 0.f;
    EXPECT_NE(p.process(in[4000]), in[4000]) << "still blending while the fade runs";
    size_t faded = 4001;
    while (faded < in.size() && p.mixSmoother.state != 0.f) p.process(in[faded++]);
    ASSERT_LT(faded, size_t(50000)) << "the 10 ms fade reaches exactly zero";
    for (size_t i = faded; i < faded + 1000; ++i)
        ASSERT_EQ(std::bit_cast<std::uint32_t>(p.process(in[i])), std::bit_cast<std::uint32_t>(in[i])) << i;
    EXPECT_TRUE(p.needsReset);

    // Switched on again it starts from silence, like a fresh phaser.
    Phasor fresh;
    fresh.setAudioSamplingRate(48000.f);
    fresh.regen = 0.45f;
    p.mixTarget = 0.5f;
    // Both phasers get identical input from index 0, so any delay or feedback state left over in p
    // would show up as a mismatch.
    for (size_t i = 0; i < 2000; ++i) ASSERT_EQ(p.process(in[i]), fresh.process(in[i])) << i;
}

TEST(CorvielPhasor, SweepShapes) {
    kvsp_Corviel::SweepLFO lfo;
    // At step 0.01, a rate of 0.8 gives 1 / (0.8 × 0.01) = 125 steps per cycle.
    lfo.setFrequency(0.8f, 0.01f);  // 125 steps per cycle
    lfo.sineShape = 1;
    float lo = 0.f, hi = -1.f;
    for (int i = 0; i < 500; ++i) {
        const float v = lfo.process();
        lo = std::min(lo, v), hi = std::max(hi, v);
    }
    EXPECT_LE(hi, 0.f) << "the triangle never rises above 0";
    EXPECT_NEAR(hi, 0.f, 0.02f);
    EXPECT_NEAR(lo, -1.f, 0.02f);

    // For the square shape the phase is reset, then steps 0 to 59 must read 1 and steps 64 to 119
    // must read -1. Steps near the 62.5-step half cycle and near the cycle's end are left
    // unchecked.
    lfo.sineShape = 0;
    lfo.phase = 0.f;
    for (int i = 0; i < 125; ++i) {
        const float v = lfo.process();
        if (i < 60 || (i > 63 && i < 120)) {
            ASSERT_EQ(v, i < 60 ? 1.f : -1.f) << i;
        }
    }
}

TEST(Corviel, GeneratorRatesFollowTheCubicCurve) {
    // The generators step once per 8 samples; their stored frequency is 8
    // times the sweep rate.
    struct Case {
        float rate, sweepHz;
    };
    // Rate 1 maps to 0.01 Hz and rate 10 to about 19.7 Hz. Each is checked to within 0.5 percent.
    constexpr Case kCases[] = {{1.f, 0.01f}, {1.63f, 0.0168f}, {2.65f, 0.1313f}, {10.f, 19.693f}};
    auto c = prepared(48000.f);
    for (const auto& k : kCases) {
        c.setParameter(0, k.rate);
        c.setParameter(3, k.rate);
        // Dividing by 8 turns the stored frequency back into the sweep rate.
        EXPECT_NEAR(c.generator(0).frequency / 8.f, k.sweepHz, k.sweepHz * 5e-3f) << k.rate;
        EXPECT_NEAR(c.generator(1).frequency / 8.f, k.sweepHz, k.sweepHz * 5e-3f) << k.rate;
        // The increment is the stored frequency divided by the host rate.
        EXPECT_FLOAT_EQ(c.generator(0).increment, c.generator(0).frequency / 48000.f);
    }
}

TEST(Corviel, TwoLanePathIsBitIdenticalToFramePath) {
    struct Case {
        const char* label;
        float routing, stagesA, stagesB, regenA, regenB, shape1, shape2, sourceB, direction;
    };
    constexpr Case kCases[] = {
        {"parallel, six stages", 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"parallel, twelve and six, feedback", 0, 1, 0, 10, 4, 1, 0, 1, 1},
        {"right input, six and twelve", 2, 0, 1, 3, 10, 0, 1, 0, 0},
        {"right input, twelve each, manual B", 2, 1, 1, 7, 7, 1, 1, 2, 1},
        {"series, twelve each, feedback", 1, 1, 1, 7, 10, 0, 1, 1, 0},
        {"series, six and twelve", 1, 0, 1, 0, 3, 1, 0, 0, 1},
        {"series, twelve and six, manual B", 1, 1, 0, 10, 0, 1, 1, 2, 1},
    };
    const auto left = noise(4096, 11), right = noise(4096, 12);
    for (const auto& k : kCases) {
        auto lanes = prepared(48000.f);
        for (auto [i, v] : {std::pair{12, k.routing},
                            {6, k.stagesA},
                            {11, k.stagesB},
                            {8, k.regenA},
                            {14, k.regenB},
                            {2, k.shape1},
                            {4, k.shape2},
                            {15, k.sourceB},
                            {16, k.direction},
                            {0, 10.f},
                            {3, 7.f},
                            {7, 10.f},
                            {13, 6.f},
                            {5, 1.f},
                            {10, 1.f}})
            lanes.setParameter(i, v);
        // Copied after every parameter is set, so both processors start from one state.
        kvsp_Corviel frames = lanes;
        // Each case must be one where lanesApply holds, so the block path is compared against
        // processStereoFrames.
        ASSERT_TRUE(lanes.lanesApply()) << k.label;

        std::vector<float> laneL(left.size()), laneR(left.size()), frameL(left.size()), frameR(left.size());
        // Odd block sizes: ticks fall mid-block; single frames: a block's
        // first frame is its last.
        const size_t block = k.routing == 1 && k.stagesB == 0 ? 1 : 13;
        for (size_t i = 0; i < left.size(); i += block) {
            const int n = int(std::min(block, left.size() - i));
            lanes.processStereoBlock(&left[i], &right[i], &laneL[i], &laneR[i], n);
            frames.processStereoFrames(&left[i], &right[i], &frameL[i], &frameR[i], n);
        }
        // memcmp compares bytes, which is stricter than float equality.
        EXPECT_EQ(std::memcmp(laneL.data(), frameL.data(), left.size() * sizeof(float)), 0) << k.label;
        EXPECT_EQ(std::memcmp(laneR.data(), frameR.data(), left.size() * sizeof(float)), 0) << k.label;
        EXPECT_EQ(lanes.getSweep(0), frames.getSweep(0)) << k.label;
        EXPECT_EQ(lanes.getSweep(1), frames.getSweep(1)) << k.label;
    }
}

TEST(Corviel, BothPhasersOffLeavesOnlyTheInAndOutFilters) {
    probe::FlushToZero ftz;
    auto c = prepared(48000.f);
    // These are independent reference filters: a 20 Hz filter followed by an 18 kHz one. With both
    // phasers off, each left output sample must equal exactly that chain.
    kvsp_Corviel::Rbj hp(20.f, true), lp(18000.f, false);
    const auto in = noise(2048, 5);
    std::vector<float> outL(in.size()), outR(in.size());
    c.processStereoBlock(in.data(), in.data(), outL.data(), outR.data(), int(in.size()));
    for (size_t i = 0; i < in.size(); ++i) ASSERT_EQ(outL[i], lp.process(hp.process(in[i]))) << i;
}

TEST(Corviel, NotchesMoveWithTheHostRate) {
    // Filters keep their 44.1 kHz design, so the notch at sweep position 0
    // (centre 3350.8 Hz at 44.1 kHz) sits 96/44.1 times higher at 96 kHz.
    probe::FlushToZero ftz;
    auto notchAt = [](float rate) {
        auto c = prepared(rate);
        c.setParameter(5, 1.f);  // A on, six stages, depth 0: held at position 0
        c.setParameter(7, 0.f);
        std::vector<float> zeros(size_t(rate * 1.5f), 0.f), l, r;
        run(c, zeros, zeros, l, r, 64);
        std::vector<float> impulse(16384, 0.f);
        impulse[0] = 1.f;
        run(c, impulse, impulse, l, r, 64);
        const double scale = rate / 44100.0;
        // The 2500 to 4500 Hz window scales with the rate. At 96 kHz the expected notch is 3350.8
        // × 96000 / 44100 ≈ 7294 Hz, inside a window of 5442 to 9796 Hz.
        return probe::deepestNotch(l, 2500.0 * scale, 4500.0 * scale, rate);
    };
    const double at44 = notchAt(44100.f), at96 = notchAt(96000.f);
    EXPECT_NEAR(at44, 3350.8, 3350.8 * 0.02) << "the output low-pass pulls the notch slightly";
    EXPECT_NEAR(at96 / at44, 96000.0 / 44100.0, 1e-3);
}

TEST(Corviel, RoutingAndSweepSources) {
    probe::FlushToZero ftz;
    const auto left = noise(14400, 21), right = noise(14400, 22), other = noise(14400, 23);

    // Series: the right output is a second phasing of the left input.
    auto series = prepared(48000.f);
    for (auto [i, v] : {std::pair{12, 1.f}, {5, 1.f}, {10, 1.f}}) series.setParameter(i, v);
    // The copy gets a different right input. Byte-identical right outputs show that series routing
    // ignores the right input.
    kvsp_Corviel series2 = series;
    std::vector<float> l1, r1, l2, r2;
    run(series, left, right, l1, r1, 32);
    run(series2, left, other, l2, r2, 32);
    EXPECT_EQ(std::memcmp(r1.data(), r2.data(), r1.size() * sizeof(float)), 0);

    // B's held positions by source and direction (manual position -1).
    struct Case {
        float source, direction, sweepB;
    };
    // With source 2, direction 1 holds B at -0.999 and direction 0 holds it at 0.999. Source 3
    // holds B at 0.
    constexpr Case kCases[] = {{2, 1, -0.999f}, {2, 0, 0.999f}, {3, 1, 0.f}};
    for (const auto& k : kCases) {
        auto c = prepared(48000.f);
        for (auto [i, v] : {std::pair{15, k.source}, {16, k.direction}, {13, 10.f}, {10, 1.f}}) c.setParameter(i, v);
        run(c, left, right, l1, r1, 32);
        EXPECT_NEAR(c.getSweep(1), k.sweepB, 1e-4f) << k.source << " " << k.direction;
        // clear returns B's sweep to 0.
        c.clear();
        EXPECT_EQ(c.getSweep(1), 0.f);
    }
}

TEST(Corviel, SweepRangesByShapeAndMirroredB) {
    auto c = prepared(48000.f);
    // Fast triangle on gen1, equal depths, B mirrored on gen1.
    for (auto [i, v] : {std::pair{0, 5.f}, {2, 1.f}, {7, 10.f}, {13, 10.f}, {15, 0.f}, {16, 0.f}}) c.setParameter(i, v);
    const auto in = noise(48000, 31);
    float lo = 0.f, hi = -1.f;
    std::vector<float> l(8), r(8);
    for (size_t i = 0; i < in.size(); i += 8) {
        c.processStereoBlock(&in[i], &in[i], l.data(), r.data(), 8);
        lo = std::min(lo, c.getSweep(0)), hi = std::max(hi, c.getSweep(0));
        // Checked after every 8-frame block: B is always the exact negation of A.
        ASSERT_EQ(c.getSweep(1), -c.getSweep(0)) << i;
    }
    // The triangle stays between -0.999 and 0 and covers most of that range within one second.
    EXPECT_LE(hi, 0.f);
    EXPECT_LT(lo, -0.9f);
    EXPECT_GE(lo, -0.999f);
}

TEST(Corviel, ExtremeSettingsNeitherHangNorLeaveTheTable) {
    // Far outside what the phaser slot passes: rates that would wrap the
    // generators forever, depths that would index past the frequency table,
    // routings beyond int. Non-finite values are ignored.
    auto c = prepared(48000.f);
    for (auto [i, v] : {std::pair{0, 1e30f},
                        {3, -1e30f},
                        {7, 1e6f},
                        {13, -1e6f},
                        {12, 1e30f},
                        {15, -1e30f},
                        {5, 1.f},
                        {10, 1.f},
                        {8, std::nanf("")},
                        {14, INFINITY}})
        c.setParameter(i, v);
    // Non-finite values are ignored, so these two parameters keep their earlier value, 0 here.
    EXPECT_EQ(c.getParameter(8), 0.f);
    EXPECT_EQ(c.getParameter(14), 0.f);
    const auto in = noise(4800, 41);
    std::vector<float> l, r;
    run(c, in, in, l, r, 16);
    // Every output sample must stay finite despite the extreme rates, depths and routings.
    for (size_t i = 0; i < l.size(); ++i) ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << i;
    for (int which : {0, 1}) {
        // Each phaser's frequency must stay clamped between the first and last entries of its
        // table.
        EXPECT_GE(c.phaser(which).frequency, c.phaser(which).frequencyTable.front());
        EXPECT_LE(c.phaser(which).frequency, c.phaser(which).frequencyTable.back());
    }
}

}  // namespace
