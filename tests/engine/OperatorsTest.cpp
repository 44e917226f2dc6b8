#include "engine/Operators.h"
#include "engine/PhaseLanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace tarnwick::dsp {
namespace {

constexpr double kPi = std::numbers::pi;

// The operators' sine against the library's, in double: the quarter-cycle
// polynomial at every 61st float in [0, 1] (an odd stride, so every residue of
// the low mantissa bits comes up; every float measures 2.0e-7 at worst), and
// the whole cycle through warpOsc at 2^22 phases. The old table sine was off by
// up to 3.5e-7.
TEST(Sine, WithinItsBoundOverTheWholeRange) {
    double worstQuarter = 0.0;
    std::uint32_t top;
    const float one = 1.f;
    std::memcpy(&top, &one, sizeof(top));
    for (std::uint32_t bits = 0; bits <= top; bits += 61) {
        float f;
        std::memcpy(&f, &bits, sizeof(f));
        worstQuarter = std::max(worstQuarter, std::fabs(detail::sineQuarterAt(f) - std::sin(kPi / 2 * f)));
    }
    EXPECT_EQ(detail::sineQuarterAt(0.f), 0.f);
    EXPECT_EQ(detail::sineQuarterAt(1.f), 1.f);
    double worstCycle = 0.0;
    for (std::uint32_t i = 0; i < (1u << 22); ++i) {
        const float phase = static_cast<float>(i) / static_cast<float>(1u << 22);
        worstCycle = std::max(worstCycle, std::fabs(warpOsc(phase, 0.f) - std::sin(2.0 * kPi * phase)));
    }
    EXPECT_LT(worstQuarter, 2.1e-7);
    EXPECT_LT(worstCycle, 2.1e-7);
    std::printf("sine: quarter within %.3g, whole cycle within %.3g\n", worstQuarter, worstCycle);
}

TEST(WarpOsc, ShapesAcrossTheCycle) {
    for (int i = 0; i <= 1000; ++i) {
        const double p = i / 1000.0;
        const float phase = static_cast<float>(p);
        // warp 0: the sine.
        ASSERT_NEAR(warpOsc(phase, 0.f), std::sin(2 * kPi * p), 2e-6) << p;
        // warp -1: a triangle with peak 1 at a quarter cycle.
        const double tri = p < 0.25 ? 4 * p : p < 0.75 ? 2 - 4 * p : 4 * p - 4;
        ASSERT_NEAR(warpOsc(phase, -1.f), tri, 2e-5) << p;
        // warp +1: the sine of a sine over each quarter.
        const double q = std::fmod(4 * p, 1.0);
        const int quarter = static_cast<int>(4 * p);
        const double f = (quarter & 1) ? 1 - q : q;
        const double pulse = std::sin(kPi / 2 * std::sin(kPi / 2 * f)) * ((quarter & 2) ? -1 : 1);
        ASSERT_NEAR(warpOsc(phase, 1.f), pulse, 2e-5) << p;
    }
    struct Case {
        const char* label;
        float phase, warp, want;
    };
    const Case kCases[] = {
        {"peak", 0.25f, 0.f, 1.f},
        {"trough", 0.75f, 0.f, -1.f},
        {"wrap point", 1.f, 0.f, 0.f},
        {"triangle peak", 0.25f, -1.f, 1.f},
        {"half triangle", 0.125f, -0.5f, 0.6087614f},
        {"eighth, pulse", 0.125f, 1.f, 0.8960189f},
        {"below range clamps", -3.f, 0.f, 0.f},
        {"NaN phase", std::nanf(""), 0.3f, 0.f},
    };
    for (const auto& c : kCases) EXPECT_NEAR(warpOsc(c.phase, c.warp), c.want, 2e-5) << c.label;
}

TEST(Fold, Cases) {
    struct Case {
        const char* label;
        float x;
        Fold kind;
        float amount, want;
    };
    constexpr Case kCases[] = {
        {"amount 0 leaves the carrier", 0.9f, Fold::kSoftClip, 0.f, 0.9f},
        {"negative amount leaves it", 0.9f, Fold::kSymmetric, -1.f, 0.9f},
        {"soft clip, e = 2 saturates", 0.5f, Fold::kSoftClip, 1.f, 1.f},
        {"soft clip, e = -2", -0.5f, Fold::kSoftClip, 1.f, -1.f},
        {"soft clip, e = 0.5", 0.2f, Fold::kSoftClip, 0.5f, 0.2f + 0.5f * (1.5f * (0.5f - 0.125f / 3.f) - 0.2f)},
        {"symmetric, identity inside", 0.4f, Fold::kSymmetric, 0.25f, 0.475f},
        {"symmetric, e = 2 reflects to 0", 0.5f, Fold::kSymmetric, 1.f, 0.f},
        {"symmetric, e = 3 reflects to -1", 0.75f, Fold::kSymmetric, 1.f, -1.f},
        {"symmetric, e = -3 reflects to 1", -0.75f, Fold::kSymmetric, 1.f, 1.f},
        {"asymmetric, positive as symmetric", 0.75f, Fold::kAsymmetric, 1.f, -1.f},
        {"asymmetric, e = -0.5 at the threshold", -0.125f, Fold::kAsymmetric, 1.f, -0.5f},
        {"asymmetric, e = -1 folds back to 0", -0.25f, Fold::kAsymmetric, 1.f, 0.f},
    };
    for (const auto& c : kCases) EXPECT_NEAR(fold(c.x, c.kind, c.amount), c.want, 1e-6f) << c.label;
}

TEST(CarrierGains, SpreadFansCarriersAcrossTheField) {
    constexpr float r2 = 1.41421356f;
    struct Case {
        const char* label;
        std::uint16_t graph;
        float spread;
        float left[4], right[4];
    };
    const float c8 = static_cast<float>(std::cos(kPi / 8) * std::numbers::sqrt2);
    const float s8 = static_cast<float>(std::sin(kPi / 8) * std::numbers::sqrt2);
    const Case kCases[] = {
        {"four carriers", 0xF00, 1.f, {r2, 1.2247449f, 0.70710677f, 0.f}, {0.f, 0.70710677f, 1.2247449f, r2}},
        {"three carriers (2, 3, 4)", 0xE01, 1.f, {1.f, r2, 1.f, 0.f}, {1.f, 0.f, 1.f, r2}},
        {"two carriers (2, 4)", 0xA21, 1.f, {1.f, r2, 1.f, 0.f}, {1.f, 0.f, 1.f, r2}},
        {"two carriers, half spread", 0xC19, 0.5f, {1.f, 1.f, c8, s8}, {1.f, 1.f, s8, c8}},
        {"one carrier ignores spread", 0x829, 1.f, {1.f, 1.f, 1.f, 1.f}, {1.f, 1.f, 1.f, 1.f}},
        {"no spread", 0xF00, 0.f, {1.f, 1.f, 1.f, 1.f}, {1.f, 1.f, 1.f, 1.f}},
    };
    for (const auto& c : kCases) {
        float l[4], r[4];
        carrierGains(AlgoGraph::fromCode(c.graph), c.spread, l, r);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(l[i], c.left[i], 1e-6f) << c.label << " op " << i + 1;
            EXPECT_NEAR(r[i], c.right[i], 1e-6f) << c.label << " op " << i + 1;
        }
    }
}

TEST(EvalOps, ModulationFollowsTheGraph) {
    struct Case {
        const char* label;
        std::uint16_t graph;
        float crossMod, regen;
        float want[4];
    };
    // Operator 1 starts at a quarter cycle (output 1) at level 0.5; every
    // other operator at phase 0 (output 0 unless modulated). With cross-mod
    // 0.5 an edge from operator 1 moves its target by a quarter cycle.
    const Case kCases[] = {
        {"no edges", 0xF00, 0.5f, 0.f, {1.f, 0.f, 0.f, 0.f}},
        {"1>2", 0xE01, 0.5f, 0.f, {1.f, 1.f, 0.f, 0.f}},
        {"1>2 1>3 1>4", 0xE07, 0.5f, 0.f, {1.f, 1.f, 1.f, 1.f}},
        {"1>2 2>3: 2 sits at 0 level", 0xC19, 0.5f, 0.f, {1.f, 1.f, 0.f, 0.f}},
        {"cross-mod 0 cuts every edge", 0xE07, 0.f, 0.f, {1.f, 0.f, 0.f, 0.f}},
        {"regeneration from op 4's history", 0xF00, 0.f, 0.25f, {1.f, 0.f, 0.f, 1.f}},
    };
    for (const auto& c : kCases) {
        Op ops[4];
        ops[0].phase = 1u << 30;
        ops[0].level = 0.5f;
        ops[3].level = 1.f;
        ops[3].previous = ops[3].beforePrevious = 1.f;
        for (auto& op : ops) op.increment = 1000;
        float outs[4];
        const float last = evalOps(ops, AlgoGraph::fromCode(c.graph), c.crossMod, outs, c.regen);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(outs[i], c.want[i], 1e-6f) << c.label << " op " << i + 1;
        EXPECT_EQ(last, outs[3]);
        EXPECT_EQ(ops[0].phase, (1u << 30) + 1000u) << c.label;
        EXPECT_EQ(ops[3].previous, outs[3]);
        EXPECT_EQ(ops[3].beforePrevious, 1.f);
    }
}

TEST(PhaseArithmetic, RoundsHalfAwayAndWraps) {
    struct Case {
        double x;
        std::uint32_t want;
    };
    const Case kCases[] = {
        {0.5, 1u},
        {-0.5, 0xFFFFFFFFu},
        {1.49, 1u},
        {4294967296.0, 0u},
        {4294967297.0, 1u},
        {-1.0, 0xFFFFFFFFu},
        {2.0e10, static_cast<std::uint32_t>(20000000000ull)},
        {std::nan(""), 0u},
        {HUGE_VAL, 0u},
        {-HUGE_VAL, 0u},
    };
    for (const auto& c : kCases) EXPECT_EQ(wrapIncrement(c.x), c.want) << c.x;
    // The written-out rounding against the library's llround, halves and their
    // neighbours included, up to 2^62.
    for (double scale = 1.0; scale < 0x1p62; scale *= 1.7)
        for (const double frac : {0.0, 0.25, 0.5, 0.75, 1.5, 2.5}) {
            for (const double x :
                 {scale + frac, std::nextafter(scale + frac, 0.0), std::nextafter(scale + frac, 1e300)})
                for (const double v : {x, -x})
                    ASSERT_EQ(wrapIncrement(v), static_cast<std::uint32_t>(std::llround(v))) << v;
        }
    EXPECT_EQ(roundToPhase(0.5f), 1u);
    EXPECT_EQ(roundToPhase(-0.5f), 0xFFFFFFFFu);
    EXPECT_EQ(roundToPhase(kTwoPow32), 0u);
    EXPECT_EQ(roundToPhase(-kTwoPow32), 0u);
    EXPECT_EQ(roundToPhase(std::nanf("")), 0u);  // -2^40 wraps to 0
    EXPECT_EQ(roundToPhase(INFINITY), 0u);
}

// The block kernel against the sample-by-sample reference, bit for bit, over
// every factory graph, warp direction, fold kind, level ramps, feedback and
// block lengths that cross the kernel's internal chunk.
TEST(RenderOperators, MatchesReferenceExactly) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::uint32_t> anyPhase;
    std::uniform_real_distribution<float> unit(0.f, 1.f);
    const float warps[] = {0.f, -0.7f, 0.6f, -1.f, 1.f};
    const int lengths[] = {1, 16, 37, 128, 300};
    for (int g = 0; g < kNumFactoryGraphs; ++g) {
        for (int variant = 0; variant < 12; ++variant) {
            OpBank a{};
            for (int i = 0; i < 4; ++i) {
                a[i].phase = anyPhase(rng);
                a[i].increment = anyPhase(rng) >> (4 + i * 3);
                a[i].level = unit(rng);
                a[i].warp = warps[(variant + i) % 5];
            }
            OpBank b = a;
            OpBlockParams p;
            p.graph = AlgoGraph::fromCode(factoryGraph(g));
            p.crossMod = unit(rng);
            p.regen = (variant % 3 == 0) ? 0.f : unit(rng);
            p.foldKind = foldFromInt(variant % 3);
            p.foldAmount = (variant % 4 == 1) ? 0.f : unit(rng);
            carrierGains(p.graph, unit(rng), p.gainL.data(), p.gainR.data());
            for (int block = 0; block < 3; ++block) {
                const int frames = lengths[(variant + block) % 5];
                for (int i = 0; i < 4; ++i) p.targetLevel[i] = (variant % 2) ? a[i].level : unit(rng);
                std::vector<float> la(frames), ra(frames), lb(frames), rb(frames);
                renderOperators(a, p, frames, la.data(), ra.data());
                renderOperatorsReference(b, p, frames, lb.data(), rb.data());
                const std::string where =
                    describe(p.graph) + " variant " + std::to_string(variant) + " block " + std::to_string(block);
                ASSERT_EQ(0, std::memcmp(la.data(), lb.data(), sizeof(float) * frames)) << where;
                ASSERT_EQ(0, std::memcmp(ra.data(), rb.data(), sizeof(float) * frames)) << where;
                ASSERT_EQ(0, std::memcmp(a.data(), b.data(), sizeof(a))) << where;
            }
        }
    }
}

// Renders frames samples of every bank through the staged kernel (prepared,
// run side by side, operator 4's feedback together, finished) and checks each
// bank against renderOperators on a copy of it, outputs and state bit for bit.
// The banks' block states are those given, as left by any earlier block.
void expectStagedMatchesAlone(std::vector<OpBank>& together, const std::vector<OpBlockParams>& params, int frames,
                              const std::string& what, std::vector<OpBlockState>& states) {
    std::vector<OpBank> alone = together;
    const std::size_t count = together.size();
    std::vector<std::vector<float>> l1(count, std::vector<float>(static_cast<std::size_t>(frames))), r1 = l1, l2 = l1,
                                                                                                     r2 = l1;
    std::vector<OpBank*> banks;
    std::vector<OpBlockState*> statePointers;
    for (std::size_t v = 0; v < count; ++v) {
        prepareOperators(together[v], params[v], frames, l1[v].data(), r1[v].data(), states[v]);
        banks.push_back(&together[v]);
        statePointers.push_back(&states[v]);
    }
    auto scratch = std::make_unique<OperatorLanes>();
    beginOperatorsTogether(banks.data(), statePointers.data(), static_cast<int>(count), *scratch);
    std::vector<OpBank*> waitingBanks;
    std::vector<OpBlockState*> waitingStates;
    for (std::size_t v = 0; v < count; ++v) {
        if (!states[v].hasFeedback) continue;
        waitingBanks.push_back(&together[v]);
        waitingStates.push_back(&states[v]);
    }
    runFeedbackTogether(waitingBanks.data(), waitingStates.data(), static_cast<int>(waitingBanks.size()));
    for (std::size_t v = 0; v < count; ++v) {
        finishOperators(together[v], states[v]);
        renderOperators(alone[v], params[v], frames, l2[v].data(), r2[v].data());
        const std::string where = what + ", bank " + std::to_string(v);
        ASSERT_EQ(l1[v], l2[v]) << where;
        ASSERT_EQ(r1[v], r2[v]) << where;
        ASSERT_EQ(0, std::memcmp(&together[v], &alone[v], sizeof(OpBank))) << where;
    }
}

// The same from fresh block states.
void expectStagedMatchesAlone(std::vector<OpBank>& together, const std::vector<OpBlockParams>& params, int frames,
                              const std::string& what) {
    std::vector<OpBlockState> states(together.size());
    expectStagedMatchesAlone(together, params, frames, what, states);
}

// The staged kernel with operator 4's feedback run for several banks side by
// side gives what renderOperators gives for each bank on its own: banks with
// warps of every direction, their own levels, ramps and regeneration. Faint
// banks (operator 4 at level 2^-10, full regeneration) put the regeneration's
// phase step on many exact halves, which must round away from zero.
TEST(RenderOperators, FeedbackTogetherMatchesEachBankAlone) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<std::uint32_t> anyPhase;
    std::uniform_real_distribution<float> unit(0.f, 1.f);
    const float warps[] = {0.f, -0.7f, 0.6f, 1.f, -1.f};
    struct Case {
        int count;
        bool faint;
    };
    for (const auto [count, faint] : {Case{1, false}, Case{3, false}, Case{8, false}, Case{11, false}, Case{8, true}}) {
        std::vector<OpBank> together(static_cast<std::size_t>(count));
        std::vector<OpBlockParams> params(static_cast<std::size_t>(count));
        for (int v = 0; v < count; ++v) {
            OpBank& b = together[static_cast<std::size_t>(v)];
            for (int i = 0; i < 4; ++i) {
                b[i].phase = anyPhase(rng);
                b[i].increment = anyPhase(rng) >> (5 + i);
                b[i].level = unit(rng);
                b[i].warp = warps[(v + i) % 5];
                b[i].previous = unit(rng) - 0.5f;
            }
            OpBlockParams& p = params[static_cast<std::size_t>(v)];
            p.graph = AlgoGraph::fromCode(v % 2 ? 0xF3F : factoryGraph(v % kNumFactoryGraphs));
            p.crossMod = unit(rng);
            p.regen = v == 2 ? 0.f : unit(rng);
            p.foldKind = foldFromInt(v % 3);
            p.foldAmount = unit(rng);
            for (int i = 0; i < 4; ++i) p.targetLevel[i] = v % 3 ? unit(rng) : b[i].level;
            if (faint) {
                b[3].level = p.targetLevel[3] = 0x1p-10f;
                p.regen = 1.f;
            }
        }
        constexpr int kFrames = 61;  // not a multiple of eight: the last samples run one by one
        ASSERT_NO_FATAL_FAILURE(expectStagedMatchesAlone(together, params, kFrames,
                                                         std::to_string(count) + (faint ? " faint" : "") + " banks"));
    }
}

// The vector kernels' phase conversions give the scalar results lane by lane:
// quarters of every kind of u32 (exact, rounded, halves), and the
// regeneration's phase step for random products and for many exact halves,
// which round away from zero (nearest-even would differ in half of them).
TEST(PhaseLanes, MatchTheScalarConversions) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<std::uint32_t> anyPhase;
    std::uniform_real_distribution<float> unit(0.f, 1.f);
    std::vector<std::uint32_t> phases = {0u,         1u,          0xFFFFu,     0x10000u,    0xFFFFFFu,  0x1000001u,
                                         0x1000003u, 0x80000000u, 0xFFFFFF7Fu, 0xFFFFFF80u, 0xFFFFFFFFu};
    for (int k = 0; k < 4000; ++k) phases.push_back(anyPhase(rng));
    for (std::size_t k = 0; k + 8 <= phases.size(); ++k) {
        lanes::v8u in;
        for (int l = 0; l < 8; ++l) in[l] = phases[k + static_cast<std::size_t>(l)];
        const lanes::v8f out = lanes::quarters(in);
        for (int l = 0; l < 8; ++l)
            ASSERT_EQ(out[l], static_cast<float>(in[l]) * (kTwoPowMinus32 * 4.f)) << std::hex << in[l];
    }
    struct Inputs {
        float level, sum, regen;
    };
    std::vector<Inputs> inputs;
    // level 2^-10 and full regeneration: sum x 2^21 is a half for every sum
    // of 2 (mod 4) x 2^-23, of either sign.
    for (int j = -(1 << 20); j <= (1 << 20); j += 4093)
        inputs.push_back({0x1p-10f, static_cast<float>(4 * j + 2) * 0x1p-23f, 1.f});
    for (int k = 0; k < 20000; ++k)
        inputs.push_back({unit(rng), 2.f * unit(rng) - 1.f + 2.f * unit(rng) - 1.f, k % 7 ? unit(rng) : 1.f});
    inputs.push_back({1.f, 2.f, 1.f});
    inputs.push_back({1.f, -2.f, 1.f});
    inputs.push_back({0.f, 1.f, 1.f});
    int halves = 0;
    for (std::size_t k = 0; k < inputs.size(); k += 8) {
        lanes::v8f level{}, sum{}, regen{};
        for (std::size_t l = 0; l < 8 && k + l < inputs.size(); ++l) {
            level[l] = inputs[k + l].level;
            sum[l] = inputs[k + l].sum;
            regen[l] = inputs[k + l].regen;
        }
        const lanes::v8u out = lanes::regenPhase(level, sum, regen);
        for (int l = 0; l < 8; ++l) {
            const float product = level[l] * (sum[l] * 0.5f) * regen[l] * kTwoPow32;
            halves += std::fabs(product - std::trunc(product)) == 0.5f;
            ASSERT_EQ(out[l], roundToPhase(product)) << level[l] << " x " << sum[l] << " x " << regen[l];
        }
    }
    EXPECT_GT(halves, 100);
}

// Banks run side by side, a bank to a vector lane, give what each bank gives
// on its own, bit for bit: groups that share graph, warp directions and fold
// (full, partial, past eight banks, below the least worth a group), banks that
// differ, level holds and ramps, with and without operator 4's feedback, chunk
// lengths that are and are not a multiple of eight, and chunks too long for
// the lanes.
TEST(RenderOperators, BanksSideBySideMatchEachBankAlone) {
    struct Case {
        int count;
        int frames;
        bool alike;     // one graph, warp and fold for every bank
        bool feedback;  // regeneration in every bank
    };
    const Case cases[] = {
        {8, 16, true, false}, {8, 11, true, false},  {8, 32, true, true},  {11, 16, true, false},
        {3, 16, true, false}, {8, 16, false, false}, {8, 13, false, true}, {8, 61, true, false},
    };
    std::mt19937 rng(23);
    std::uniform_int_distribution<std::uint32_t> anyPhase;
    std::uniform_real_distribution<float> unit(0.f, 1.f);
    const float warps[] = {0.f, -0.7f, 0.6f};
    for (const Case& c : cases) {
        for (int variant = 0; variant < 6; ++variant) {
            const auto count = static_cast<std::size_t>(c.count);
            std::vector<OpBank> together(count);
            std::vector<OpBlockParams> params(count);
            for (std::size_t v = 0; v < count; ++v) {
                const int shape = c.alike ? variant : variant + static_cast<int>(v % 3);
                OpBank& b = together[v];
                for (int i = 0; i < 4; ++i) {
                    b[i].phase = anyPhase(rng);
                    b[i].increment = anyPhase(rng) >> (4 + i);
                    b[i].level = unit(rng);
                    b[i].warp = warps[(shape + i) % 3] * (0.5f + unit(rng) * 0.5f);
                    b[i].previous = unit(rng) - 0.5f;
                    b[i].beforePrevious = unit(rng) - 0.5f;
                }
                OpBlockParams& p = params[v];
                p.graph = AlgoGraph::fromCode(shape % 2 ? 0xF3F : factoryGraph(shape % kNumFactoryGraphs));
                p.crossMod = unit(rng);
                p.regen = c.feedback ? unit(rng) : 0.f;
                p.foldKind = foldFromInt(shape % 3);
                p.foldAmount = shape % 4 == 1 ? 0.f : unit(rng);
                carrierGains(p.graph, unit(rng), p.gainL.data(), p.gainR.data());
                // Some banks hold their levels, some ramp.
                for (int i = 0; i < 4; ++i) p.targetLevel[i] = (v + variant) % 3 ? unit(rng) : b[i].level;
            }
            ASSERT_NO_FATAL_FAILURE(expectStagedMatchesAlone(together, params, c.frames,
                                                             std::to_string(c.count) + " banks of " +
                                                                 std::to_string(c.frames) + " frames, variant " +
                                                                 std::to_string(variant)));
        }
    }
}

// A voice's block state outlives its block: the next block, of another
// algorithm, finds the modulation sums of the last one still there. Banks that
// ran a block with operator 4 modulated by all three others, then a block in
// which operator 4 feeds back and nothing else modulates it, give what each
// gives alone in both blocks, side by side in lanes and bank by bank.
TEST(RenderOperators, SideBySideAfterAnotherAlgorithmMatchEachBankAlone) {
    // Operator 4 unmodulated: no edges; 1>2; 1>2, 1>3, 2>3 heard through 3 and 4.
    const std::uint16_t unmodulatedFourth[] = {factoryGraph(0), factoryGraph(1), 0xC0B};
    std::mt19937 rng(31);
    std::uniform_int_distribution<std::uint32_t> anyPhase;
    std::uniform_real_distribution<float> unit(0.25f, 1.f);
    for (const int count : {8, 3}) {
        for (const std::uint16_t graph : unmodulatedFourth) {
            const auto size = static_cast<std::size_t>(count);
            std::vector<OpBank> banks(size);
            std::vector<OpBlockParams> params(size);
            for (std::size_t v = 0; v < size; ++v) {
                for (int i = 0; i < 4; ++i) {
                    banks[v][i].phase = anyPhase(rng);
                    banks[v][i].increment = anyPhase(rng) >> (4 + i);
                    banks[v][i].level = unit(rng);
                }
                params[v].graph = AlgoGraph::fromCode(factoryGraph(6));  // 1>4, 2>4, 3>4
                params[v].crossMod = unit(rng);
                params[v].regen = unit(rng);
                for (int i = 0; i < 4; ++i) params[v].targetLevel[i] = banks[v][i].level;
            }
            constexpr int kFrames = 16;
            std::vector<OpBlockState> states(size);
            const std::string what = std::to_string(count) + " banks, then " + describe(AlgoGraph::fromCode(graph));
            ASSERT_NO_FATAL_FAILURE(expectStagedMatchesAlone(banks, params, kFrames, what + ", first block", states));
            for (OpBlockParams& p : params) p.graph = AlgoGraph::fromCode(graph);
            ASSERT_NO_FATAL_FAILURE(expectStagedMatchesAlone(banks, params, kFrames, what, states));
        }
    }
}

// Everything at its extreme: top key with the largest ratio at 48 kHz (an
// increment beyond 2^32), full level, cross-mod and regeneration, full fold of
// each kind, both warp ends. The output stays finite and bounded.
TEST(RenderOperators, ExtremesStayFinite) {
    const double increment = std::exp2((127 - 69) / 12.0) * 440.0 * 18.0 * 4294967296.0 / 48000.0;
    ASSERT_GT(increment, 4294967296.0);
    for (int g = 0; g < kNumFactoryGraphs; ++g) {
        for (int kind = 0; kind < 3; ++kind) {
            for (float warp : {-1.f, 0.f, 1.f}) {
                OpBank ops{};
                for (int i = 0; i < 4; ++i) {
                    ops[i].increment = wrapIncrement(increment * (i + 1));
                    ops[i].level = 1.f;
                    ops[i].warp = warp;
                }
                OpBlockParams p;
                p.graph = AlgoGraph::fromCode(factoryGraph(g));
                p.crossMod = 1.f;
                p.regen = 1.f;
                p.foldKind = foldFromInt(kind);
                p.foldAmount = 1.f;
                p.targetLevel = {1.f, 1.f, 1.f, 1.f};
                carrierGains(p.graph, 1.f, p.gainL.data(), p.gainR.data());
                float left[128], right[128];
                for (int block = 0; block < 40; ++block) {
                    renderOperators(ops, p, 128, left, right);
                    for (int n = 0; n < 128; ++n) {
                        ASSERT_TRUE(std::isfinite(left[n]) && std::isfinite(right[n])) << describe(p.graph);
                        ASSERT_LE(std::fabs(left[n]), 4 * 1.5f) << describe(p.graph);
                        ASSERT_LE(std::fabs(right[n]), 4 * 1.5f) << describe(p.graph);
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace tarnwick::dsp
