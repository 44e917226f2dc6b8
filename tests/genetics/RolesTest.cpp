/*
 * Tests rolesOf, which works out each operator's role (carrier, modulator or idle), ratio, level,
 * chain depth and FM indices from a Genome's algorithm graph and values. It also tests the helpers
 * around it: the beta/level conversions, the per-generation Scales, the parameter-id predicates,
 * the rounding rules and isInert, which says whether a parameter has no current effect. Each test
 * builds a Genome with withGraph, sets values by id and compares the result with hand-computed
 * numbers.
 */
#include "genetics/Roles.h"

#include "params/ParamIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace tarnwick::genetics {
namespace {

using detail::isInert;

// Every other value stays unset, so rolesOf falls back to its defaults for them.
Genome withGraph(std::uint16_t code) {
    Genome g;
    g.graph = dsp::AlgoGraph::fromCode(code);
    return g;
}

// With no graph and no values, every operator is idle and in ratio mode. -1 for rootCarrier and
// pitchAnchor means no operator qualifies.
TEST(Roles, EmptyGenome) {
    const Roles r = rolesOf(Genome{});
    for (int k = 0; k < 4; ++k) {
        EXPECT_FALSE(r.isCarrier[k]);
        EXPECT_FALSE(r.isModulator[k]);
        EXPECT_TRUE(r.isIdle[k]);
        EXPECT_TRUE(r.ratioMode[k]);
        EXPECT_EQ(r.ratio[k], 1.0) << "mode 0, index 1, offset 0";
        EXPECT_EQ(r.level[k], 0.0);
        EXPECT_EQ(r.chainDepth[k], 0);
        EXPECT_EQ(r.incomingFm[k], 0.0);
    }
    EXPECT_EQ(r.totalLoudness, 0.0);
    EXPECT_EQ(r.rootCarrier, -1);
    EXPECT_EQ(r.pitchAnchor, -1);
}

TEST(Roles, FactoryAlgorithmZeroHasFourCarriers) {
    // Every operator of the graph without edges is heard; with only Op4
    // sounding it is the root carrier.
    Genome g = withGraph(dsp::factoryGraph(0));
    // A level of 100 reads as 1.0, so Op4 alone gives a total loudness of 1.
    g.values[param_id::oscLevel(3)] = 100.0;
    const Roles r = rolesOf(g);
    for (int k = 0; k < 4; ++k) {
        EXPECT_TRUE(r.isCarrier[k]) << k;
        EXPECT_FALSE(r.isIdle[k]) << k;
        EXPECT_EQ(r.chainDepth[k], 0) << k;
    }
    EXPECT_EQ(r.rootCarrier, 3);
    EXPECT_EQ(r.pitchAnchor, 3);
    EXPECT_EQ(r.totalLoudness, 1.0);
}

// Chain depth counts how far a modulator sits above the operator that feeds a carrier: Op2 feeds
// Op4 directly and gets 0, Op1 one step up gets 1. Carriers also read 0.
TEST(Roles, ChainsAndFmIndices) {
    // Op1 -> Op2 -> Op4, Op4 the only carrier; Op3 idle.
    Genome g = withGraph(0x0811);
    g.values[param_id::kCrossMod] = 50.0;
    g.values[param_id::kRegen] = 25.0;
    g.values[param_id::oscLevel(0)] = 100.0;
    g.values[param_id::oscLevel(1)] = 50.0;
    // Levels clamp to 1 on the 0..1 scale, so 150 counts the same as 100.
    g.values[param_id::oscLevel(3)] = 150.0;  // read as 1
    const Roles r = rolesOf(g);
    EXPECT_EQ(r.chainDepth[0], 1);
    EXPECT_EQ(r.chainDepth[1], 0);
    EXPECT_TRUE(r.isIdle[2]);
    EXPECT_TRUE(r.isModulator[0]);
    EXPECT_TRUE(r.isModulator[1]);
    EXPECT_FALSE(r.isModulator[3]);
    const double pi = std::numbers::pi;
    // The expected FM indices grow with level to the power 1.4: full level gives pi, and half
    // level gives pi * 0.5^1.4.
    EXPECT_DOUBLE_EQ(r.fmIndex[0], pi);
    EXPECT_DOUBLE_EQ(r.fmIndex[1], pi * std::pow(0.5, 1.4));
    EXPECT_EQ(r.fmIndex[3], 0.0);
    EXPECT_EQ(r.incomingFm[0], 0.0);
    // The incoming FM of an operator is the sum of the FM indices of the operators that modulate
    // it.
    EXPECT_DOUBLE_EQ(r.incomingFm[1], pi);
    // Op4 also takes 2 * pi * regen as feedback, with regen 25 read as 0.25.
    EXPECT_DOUBLE_EQ(r.incomingFm[3], r.fmIndex[1] + 2.0 * pi * 0.25);
    EXPECT_EQ(r.level[3], 1.0);
    EXPECT_EQ(r.rootCarrier, 3);

    // A longer chain: Op1 -> Op2 -> Op3 -> Op4.
    const Roles chain = rolesOf(withGraph(0x0829));
    EXPECT_EQ(chain.chainDepth[0], 2);
    EXPECT_EQ(chain.chainDepth[1], 1);
    EXPECT_EQ(chain.chainDepth[2], 0);
}

// The root carrier is the loudest carrier; ties go to the lower ratio, then to the lower index.
// The pitch anchor is the lowest-ratio carrier among the ratio-mode carriers that are loud enough.
// The cases show that level 60 qualifies and level 30 does not. A fixed-mode or NaN-mode carrier
// can be root but never anchor.
TEST(Roles, RootCarrierAndPitchAnchor) {
    constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* label;
        double level[4];
        double mode[4];
        double index[4];
        int root;
        int anchor;
    };
    // All four operators are carriers (no edges).
    const Case kCases[] = {
        {"equal loudness: lower ratio wins", {0, 80, 80, 0}, {0, 0, 0, 0}, {1, 2, 1, 1}, 2, 2},
        {"equal loudness and ratio: lower index", {0, 80, 80, 0}, {0, 0, 0, 0}, {1, 3, 3, 1}, 1, 1},
        {"louder wins over lower ratio", {0, 60, 80, 0}, {0, 0, 0, 0}, {1, 1, 4, 1}, 2, 1},
        {"fixed root, ratio anchor", {100, 90, 0, 0}, {2, 0, 0, 0}, {1, 5, 1, 1}, 0, 1},
        {"quiet carriers are no anchor", {100, 30, 0, 0}, {0, 0, 0, 0}, {5, 1, 1, 1}, 0, 0},
        {"only fixed carriers: no anchor", {100, 0, 0, 0}, {2, 0, 0, 0}, {1, 1, 1, 1}, 0, -1},
        {"a NaN mode has no ratio to anchor", {0, 0, 0, 70}, {0, 0, 0, kNan}, {1, 1, 1, 1}, 3, -1},
    };
    for (const auto& c : kCases) {
        Genome g = withGraph(dsp::factoryGraph(0));
        for (int k = 0; k < 4; ++k) {
            g.values[param_id::oscLevel(k)] = c.level[k];
            g.values[param_id::oscFreqMode(k)] = c.mode[k];
            // oscRatio holds a table index, not the ratio itself: index 1 is ratio 1 and index 5
            // is ratio 5.
            g.values[param_id::oscRatio(k)] = c.index[k];
        }
        const Roles r = rolesOf(g);
        EXPECT_EQ(r.rootCarrier, c.root) << c.label;
        EXPECT_EQ(r.pitchAnchor, c.anchor) << c.label;
    }
}

// In mode 0 the ratio is the table entry for the rounded, clamped index. In mode 1 it is the free
// value. In both, the pitch offset in semitones is applied, so +12 doubles and -12 halves: index 2
// with +12 gives 4, and free 1.5 with -12 gives 0.75. Fixed mode has no ratio and leaves ratio
// mode; an unknown mode has no ratio but keeps ratioMode true.
TEST(Roles, PitchRatios) {
    constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* label;
        double mode, index, free, offset;
        double want;  // NaN: no ratio
        bool ratioMode;
    };
    const Case kCases[] = {
        {"index 0 is a half", 0, 0, 7, 0, 0.5, true},
        {"index rounds half away", 0, 2.5, 7, 0, 3.0, true},
        {"index limited to the table", 0, 40, 7, 0, 18.0, true},
        {"index NaN reads as absent", 0, kNan, 7, 0, 1.0, true},
        {"octave offset", 0, 2, 7, 12, 4.0, true},
        {"free ratio", 1, 2, 1.5, -12, 0.75, true},
        {"fixed", 2, 2, 1.5, 0, kNan, false},
        {"unknown mode", 3, 2, 1.5, 0, kNan, true},
    };
    for (const auto& c : kCases) {
        Genome g;
        g.values[param_id::oscFreqMode(1)] = c.mode;
        g.values[param_id::oscRatio(1)] = c.index;
        g.values[param_id::oscFreqFree(1)] = c.free;
        g.values[param_id::oscPitch(1)] = c.offset;
        const Roles r = rolesOf(g);
        if (std::isnan(c.want))
            EXPECT_TRUE(std::isnan(r.ratio[1])) << c.label;
        else
            EXPECT_DOUBLE_EQ(r.ratio[1], c.want) << c.label;
        EXPECT_EQ(r.ratioMode[1], c.ratioMode) << c.label;
    }
}

// levelForBeta inverts betaFor to within 1e-12 for each tested c. Levels outside 0..1 clamp first,
// a beta of zero or less gives level 0, and a large beta saturates at 1.
TEST(Roles, BetaRoundTrip) {
    for (double c : {0.1, 0.5, 1.0})
        for (double l : {0.0, 0.01, 0.3, 0.77, 1.0})
            EXPECT_NEAR(levelForBeta(betaFor(c, l), c), l, 1e-12) << c << " " << l;
    EXPECT_EQ(betaFor(0.5, -0.1), 0.0);
    EXPECT_EQ(betaFor(0.5, 2.0), betaFor(0.5, 1.0));
    EXPECT_EQ(levelForBeta(1.0, 0.0), 0.0);
    EXPECT_EQ(levelForBeta(-1.0, 0.5), 0.0);
    EXPECT_EQ(levelForBeta(100.0, 0.5), 1.0);
}

TEST(Roles, Scales) {
    // Generations below 1 clamp to 1.
    EXPECT_EQ(detail::scalesFor(0), detail::scalesFor(1));
    EXPECT_EQ(detail::scalesFor(-4), detail::scalesFor(1));
    EXPECT_EQ(detail::scalesFor(1), detail::Scales{}) << "the defaults are generation 1";
    const auto s = detail::scalesFor(3);
    EXPECT_EQ(s.minMoves, 17);
    EXPECT_EQ(s.maxMoves, 21);
    EXPECT_EQ(s.minDrifts, 8);
    EXPECT_EQ(s.maxDrifts, 12);
    // The expected values at generation 3 are the scaled caps and counts that the move collection
    // reads later.
    EXPECT_EQ(s.stepExponent, 2.5);
    EXPECT_EQ(s.regenCap, 70.0);
    EXPECT_EQ(s.foldCapMode2, 100.0);
    EXPECT_DOUBLE_EQ(s.familyBoost, 3.2);
    EXPECT_DOUBLE_EQ(s.pitchDepthCap, 0.05);
    const auto late = detail::scalesFor(9);
    EXPECT_EQ(late.detuneCapWide, 50.0);
    EXPECT_EQ(late.detuneCapNarrow, 30.0);
    EXPECT_EQ(late.resonanceCap, 100.0);
    EXPECT_EQ(late.generationReal, 9.0);
}

// opOf maps a contiguous id block to operators 0..3: 2063 is still Op4, and ids outside the block
// give -1. The level, warp and pitch predicates match only their own slot within an operator.
TEST(Roles, IdPredicatesAndRounding) {
    EXPECT_EQ(detail::opName(0), "Op1");
    EXPECT_EQ(detail::opName(3), "Op4");
    struct Case {
        std::uint32_t id;
        int op;
        bool level, warp, pitch;
    };
    constexpr Case kCases[] = {
        {1999, -1, false, false, false},
        {param_id::oscRatio(0), 0, false, false, false},
        {param_id::oscLevel(0), 0, true, false, false},
        {param_id::oscWarp(1), 1, false, true, false},
        {param_id::oscPitch(3), 3, false, false, true},
        {param_id::oscLevel(3), 3, true, false, false},
        {2063, 3, false, false, false},
        {2064, -1, false, false, false},
        {2065, -1, false, false, false},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(detail::opOf(c.id), c.op) << c.id;
        EXPECT_EQ(detail::isOpLevel(c.id), c.level) << c.id;
        EXPECT_EQ(detail::isOpWarp(c.id), c.warp) << c.id;
        EXPECT_EQ(detail::isOpPitch(c.id), c.pitch) << c.id;
    }
    // ratioIndexOf accepts a near match (3.0000005 gives 3) and returns -1 for values not in the
    // table. ratioOfIndex returns 1.0 for out-of-range indices.
    EXPECT_EQ(detail::ratioIndexOf(0.5), 0);
    EXPECT_EQ(detail::ratioIndexOf(3.0000005), 3);
    EXPECT_EQ(detail::ratioIndexOf(18.0), 18);
    EXPECT_EQ(detail::ratioIndexOf(2.5), -1);
    EXPECT_EQ(detail::ratioOfIndex(0), 0.5);
    EXPECT_EQ(detail::ratioOfIndex(7), 7.0);
    EXPECT_EQ(detail::ratioOfIndex(-1), 1.0);
    EXPECT_EQ(detail::ratioOfIndex(19), 1.0);

    constexpr double kInf = std::numeric_limits<double>::infinity();
    // roundsTo rounds halves away from zero and is false for NaN. roundedInt returns its fallback
    // for NaN, infinity, or a value past the int32 range such as 3e9.
    EXPECT_TRUE(detail::roundsTo(2.5, 3.0));
    EXPECT_TRUE(detail::roundsTo(-0.5, -1.0));
    EXPECT_FALSE(detail::roundsTo(std::nan(""), 0.0));
    EXPECT_EQ(detail::roundedInt(-2.5, 0), -3);
    EXPECT_EQ(detail::roundedInt(kInf, 7), 7);
    EXPECT_EQ(detail::roundedInt(std::nan(""), 7), 7);
    EXPECT_EQ(detail::roundedInt(3e9, 7), 7);

    for (int s = 0; s <= 30; ++s) {
        const auto src = static_cast<dsp::ModSource>(s);
        // This pins which raw source numbers count as performable and, of those, which count as
        // latent.
        const bool performable = (s >= 5 && s <= 22) || s == 29;
        EXPECT_EQ(detail::sourceIsPerformable(src), performable) << s;
        EXPECT_EQ(detail::sourceIsLatent(src), performable && s != 5 && s != 6) << s;
    }
}

// Each case sets some values, adds rows from the listed raw sources, and asks whether one id
// currently has no effect. Inertness depends on other state: bypass, frequency mode, an Op4 level
// below 10 for regen, graph edges for cross-mod, mono or poly, sync, whether any row uses the
// source, and the selected effect algorithm.
TEST(Roles, Inertness) {
    struct Case {
        const char* label;
        std::uint32_t id;
        std::vector<std::pair<std::uint32_t, double>> values;
        std::vector<dsp::ModSource> rowSources;
        std::uint16_t graph;
        bool inert;
    };
    const std::uint16_t kAllCarriers = dsp::factoryGraph(0);
    const std::uint16_t kOneToTwo = 0x0E01;  // Op1 -> Op2, Op2..Op4 heard
    const std::vector<Case> kCases = {
        {"effect bypassed", param_id::kBrannockDepth, {{param_id::fxBypass(0), 1.0}}, {}, 0, true},
        {"effect active", param_id::kBrannockDepth, {{param_id::fxBypass(0), 0.0}}, {}, 0, false},
        {"bypass itself", 5000, {{param_id::fxBypass(0), 1.0}}, {}, 0, false},
        {"idle operator", param_id::oscLevel(0), {}, {}, 0x0800, true},
        {"ratio index in Free mode", param_id::oscRatio(1), {{param_id::oscFreqMode(1), 1.0}}, {}, kAllCarriers, true},
        {"free ratio in Free mode", param_id::oscFreqFree(1), {{param_id::oscFreqMode(1), 1.0}}, {}, kAllCarriers, false},
        {"fixed frequency in Ratio mode", param_id::oscFreqFixed(1), {}, {}, kAllCarriers, true},
        {"warp of a modulator", param_id::oscWarp(0), {}, {}, kOneToTwo, false},
        {"regen with a quiet Op4", param_id::kRegen, {{param_id::oscLevel(3), 9.0}}, {}, kAllCarriers, true},
        {"regen with a loud Op4", param_id::kRegen, {{param_id::oscLevel(3), 10.0}}, {}, kAllCarriers, false},
        {"cross-mod without edges", param_id::kCrossMod, {}, {}, kAllCarriers, true},
        {"cross-mod with an edge", param_id::kCrossMod, {}, {}, kOneToTwo, false},
        {"fold mode without fold", param_id::kFoldMode, {{param_id::kFoldAmount, 9.9}}, {}, 0, true},
        {"sub type with sub", param_id::kSubType, {{param_id::kSubLevel, 10.0}}, {}, 0, false},
        {"noise width without noise", param_id::kNoiseWidth, {}, {}, 0, true},
        {"cutoff, filter off", param_id::kFilterFreq, {{param_id::kFilterType, 0.4}}, {}, 0, true},
        {"cutoff, filter on", param_id::kFilterFreq, {{param_id::kFilterType, 1.0}}, {}, 0, false},
        {"glide in poly", param_id::kPortamento, {}, {}, 0, true},
        {"glide in mono", param_id::kPortamento, {{param_id::kVoiceMode, 1.0}}, {}, 0, false},
        {"response with the amplifier", param_id::kOutputResponse, {}, {}, 0, true},
        {"envelope 2 without rows", param_id::envDecay(1), {}, {}, 0, true},
        {"envelope 2 with a row", param_id::envDecay(1), {}, {2}, 0, false},
        {"envelope 1", param_id::envDecay(0), {}, {}, 0, false},
        {"LFO 2 without rows", param_id::lfoSkew(1), {}, {3}, 0, true},
        {"LFO 1 rate while synced", 7000, {{param_id::lfoSync(0), 1.0}}, {3}, 0, true},
        {"LFO 1 division while free", param_id::lfoDivision(0), {}, {3}, 0, true},
        {"LFO 1 division while synced", param_id::lfoDivision(0), {{param_id::lfoSync(0), 1.0}}, {3}, 0, false},
        {"LFO 2 p + 6 while p + 7 off", param_id::lfoPhase(1), {}, {4}, 0, true},
        {"generator 2 through its gate", param_id::funcFall(1), {}, {26}, 0, false},
        {"generator 1 without rows", param_id::funcFall(0), {}, {24}, 0, true},
        {"sequencer without rows", param_id::kSeqLength, {}, {}, 0, true},
        {"sequencer rate while synced", param_id::kSeqRate, {{param_id::kSeqSync, 1.0}}, {28}, 0, true},
        {"sequencer division while free", param_id::kSeqDivision, {}, {27}, 0, true},
        {"delay time while synced", param_id::kEchTimeL, {{param_id::kEchSync, 1.0}}, {}, 0, true},
        {"delay division while free", param_id::kEchDivR, {}, {}, 0, true},
        {"Lunesse chorus id in flanger mode", param_id::kLunChorusRate, {}, {}, 0, true},
        {"Lunesse flanger id in flanger mode", param_id::kLunFlangeRate, {}, {}, 0, false},
        {"Kessan knob 1 at algorithm 0", param_id::kKesKnob1, {}, {}, 0, true},
        {"Kessan knob 2 at algorithm 5", param_id::kKesKnob2, {{param_id::kKesAlgorithm, 5.0}}, {}, 0, true},
        {"Kessan knob 2 at algorithm 4", param_id::kKesKnob2, {{param_id::kKesAlgorithm, 4.0}}, {}, 0, false},
        {"Kessan knob 3 at algorithm 14", param_id::kKesKnob3, {{param_id::kKesAlgorithm, 14.0}}, {}, 0, true},
        {"Kessan knob 3 at algorithm 12", param_id::kKesKnob3, {{param_id::kKesAlgorithm, 12.0}}, {}, 0, false},
        {"phaser A off", param_id::kCvADepth, {}, {}, 0, true},
        {"phaser B on", param_id::kCvBDepth, {{param_id::kCvBActive, 1.0}}, {}, 0, false},
        {"past the effects", 5192, {}, {}, 0, true},
        {"macro", 6000, {}, {}, 0, false},
    };
    for (const auto& c : kCases) {
        Genome g = withGraph(c.graph);
        for (const auto& [id, v] : c.values) g.values[id] = v;
        // Each row targets Op1's level; it only marks its source as used.
        for (auto s : c.rowSources) g.rows.push_back(ModAssignment{s, param_id::oscLevel(0), 0.5});
        EXPECT_EQ(isInert(g, rolesOf(g), c.id), c.inert) << c.label;
    }
}

}  // namespace
}  // namespace tarnwick::genetics
