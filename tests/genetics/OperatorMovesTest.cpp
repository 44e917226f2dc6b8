// Operator moves: offers by role, the ratio candidate tables, and what each
// move writes for given raw draws.
#include "genetics/OperatorMoves.h"

#include "SectionFixture.h"
#include "params/ParamIds.h"

#include <cmath>

namespace tarnwick::genetics::detail {
namespace {

using namespace testing;

// Graph codes: edge bits | carrier bits << 8.
constexpr std::uint16_t kAllCarriers = 0x0F00;  // factory 0
constexpr std::uint16_t kOneToTwo = 0x0E01;     // factory 1: Op1 -> Op2, carriers 2, 3, 4
constexpr std::uint16_t kOnlyOp4 = 0x0800;      // no edges, Op4 alone: Op1..Op3 idle
constexpr std::uint16_t kPair = 0x0201;         // Op1 -> Op2, Op2 alone heard: Op3, Op4 idle

class OperatorMoves : public SectionTest {};

// Checks which heard carrier an operator's signal reaches: the result is that carrier's index, or
// -1 when the path ends at an operator that is neither heard nor modulating anything.
TEST_F(OperatorMoves, CarrierFedBy) {
    struct Case {
        std::uint16_t graph;
        int op;
        int want;
    };
    // When an operator has several outgoing edges, the edges are searched depth first in order. In
    // the last case Op2's branch finds Op4 before Op3 is ever reached.
    const Case kCases[] = {
        {kOneToTwo, 0, 1}, {kOneToTwo, 1, -1},  // a carrier that modulates nothing
        {0x0829, 0, 3},                         // 1>2>3>4, only Op4 heard: through the chain
        {0x0801, 0, -1},                        // 1>2, Op2 neither heard nor modulating
        {0x0C13, 0, 3},                         // 1>2, 1>3, 2>4: Op2 comes first and leads to Op4 before Op3 is visited
    };
    // The third argument is the starting depth, so each case here starts the search from depth 0.
    for (const auto& c : kCases)
        EXPECT_EQ(carrierFedBy(dsp::AlgoGraph::fromCode(c.graph), c.op, 0), c.want) << std::hex << c.graph;
    // In the chain 1>2>3>4, Op4 is three steps from Op1. Starting at depth 5 leaves no room to
    // walk even one step, so the result is -1.
    EXPECT_EQ(carrierFedBy(dsp::AlgoGraph::fromCode(0x0829), 0, 5), -1) << "past depth 4";
}

// Op1 modulates Op2 at level 50. Op2 is heard at 80, and Op3 and Op4 are silent carriers, so the
// offer list mixes modulator moves with "in" moves for the silent carriers.
TEST_F(OperatorMoves, ModulatorAndQuietCarriers) {
    const Genome g = patch(kOneToTwo, {{param_id::oscLevel(0), 50},
                                       {param_id::oscLevel(1), 80},
                                       {param_id::oscLevel(2), 0},
                                       {param_id::oscLevel(3), 0},
                                       {param_id::kCrossMod, 50}});
    // Offers are grouped by operator in index order. Op2 is the only audible carrier and offers
    // nothing but its warp, just like the anchor Op1 in LoudCarriers. The "in" offers for a silent
    // carrier list its level, ratio and pitch ids together.
    const std::vector<Offer> want = {
        {"Op1 FM +", 4, true, 0, {param_id::oscLevel(0)}},
        {"Op1 FM -", 3, true, 0, {param_id::oscLevel(0)}},
        {"Warp 1", 2, true, 0, {param_id::oscWarp(0)}},
        {"Op1 beat", 1, true, 0, {param_id::oscPitch(0)}},
        {"Op1 ratio", 4, true, 0, {param_id::oscRatio(0)}},
        {"Op1 inharmonic", 1, true, family::kInharmonic, {param_id::oscFreqMode(0), param_id::oscFreqFree(0)}},
        {"Warp 2", 3, true, 0, {param_id::oscWarp(1)}},
        {"Op3 in", 3, true, 0, {param_id::oscLevel(2), param_id::oscRatio(2), param_id::oscPitch(2)}},
        {"Op4 in", 3, true, 0, {param_id::oscLevel(3), 2048, param_id::oscPitch(3)}},
    };
    // offersOf compares labels, weights, the flag, the family and the written ids together, so any
    // change in order or weight fails here.
    EXPECT_EQ(offersOf(operatorMoves, g), want);
}

TEST_F(OperatorMoves, OffersByRole) {
    // Each case is a label, a patch and the exact ordered labels expected from it. The thresholds
    // sit on both sides of a limit: cross-mod 9.9 against 10, ratio 6 against 7, and sub level 10.
    const LabelCase kCases[] = {
        {"idle operators offer nothing",
         patch(kOnlyOp4, {{param_id::oscLevel(0), 100}, {param_id::oscLevel(1), 100}, {param_id::oscLevel(3), 100}}),
         {"Warp 4"}},
        {"cross-mod below 0.1: the modulator is silent as such",
         patch(kPair, {{param_id::oscLevel(0), 50}, {param_id::oscLevel(1), 80}, {param_id::kCrossMod, 9.9}}),
         {"Warp 2"}},
        {"a modulator that is also heard offers both groups and both warps",
         patch(0x0B01, {{param_id::oscLevel(0), 50}, {param_id::oscLevel(1), 80}, {param_id::kCrossMod, 10}}),
         {"Op1 FM +", "Op1 FM -", "Warp 1", "Op1 beat", "Warp 1", "Op1 ratio", "Op1 inharmonic", "Warp 2", "Op2 out",
          "Op2 ratio", "Op4 in", "Op2 unison beat"}},
        {"a silent modulator feeding a silent carrier",
         patch(kPair, {{param_id::oscLevel(0), 4}, {param_id::oscLevel(1), 10}, {param_id::kCrossMod, 50}}),
         {"Op1 FM in", "Op1 beat", "Op1 ratio", "Op1 inharmonic"}},
        {"FM out needs another deep modulator",
         patch(0x0C0B, {{param_id::oscLevel(0), 50},
                        {param_id::oscLevel(1), 50},
                        {param_id::kCrossMod, 50},
                        {param_id::oscLevel(2), 100}}),
         {"Op1 FM +", "Op1 FM -", "Op1 FM out", "Warp 1", "Op1 beat", "Op1 ratio", "Op1 inharmonic", "Op2 FM +",
          "Op2 FM -", "Op2 FM out", "Warp 2", "Op2 beat", "Op2 ratio", "Op2 inharmonic", "Warp 3", "Op4 in"}},
        {"no modulator warp above ratio 6",
         patch(kPair, {{param_id::oscRatio(0), 7},
                       {param_id::oscLevel(0), 50},
                       {param_id::oscLevel(1), 80},
                       {param_id::kCrossMod, 50}}),
         {"Op1 FM +", "Op1 FM -", "Op1 beat", "Op1 ratio", "Op1 inharmonic", "Warp 2"}},
        {"no modulator warp or inharmonic into a deeply modulated carrier",
         patch(kPair, {{param_id::oscLevel(0), 80}, {param_id::oscLevel(1), 80}, {param_id::kCrossMod, 100}}),
         {"Op1 FM +", "Op1 FM -", "Op1 beat", "Op1 ratio", "Warp 2"}},
        {"an active sub keeps Op1 off beat and inharmonic",
         patch(kPair, {{param_id::oscLevel(0), 50},
                       {param_id::oscLevel(1), 80},
                       {param_id::kCrossMod, 50},
                       {param_id::kSubLevel, 10}}),
         {"Op1 FM +", "Op1 FM -", "Warp 1", "Op1 ratio", "Warp 2"}},
        {"a detuned modulator gets no beat",
         patch(kPair, {{param_id::oscLevel(0), 50},
                       {param_id::oscPitch(0), 0.5},
                       {param_id::oscLevel(1), 80},
                       {param_id::kCrossMod, 50}}),
         {"Op1 FM +", "Op1 FM -", "Warp 1", "Op1 ratio", "Op1 inharmonic", "Warp 2"}},
        {"fixed: octave only",
         patch(kPair, {{param_id::oscLevel(0), 50},
                       {param_id::oscFreqMode(0), 2},
                       {param_id::oscLevel(1), 80},
                       {param_id::kCrossMod, 50}}),
         {"Op1 FM +", "Op1 FM -", "Warp 1", "Op1 octave", "Warp 2"}},
        {"free on a harmonic: small fine",
         patch(kPair, {{param_id::oscLevel(0), 50},
                       {param_id::oscFreqMode(0), 1},
                       {param_id::oscFreqFree(0), 3.01},
                       {param_id::oscLevel(1), 80},
                       {param_id::kCrossMod, 50}}),
         {"Op1 FM +", "Op1 FM -", "Warp 1", "Op1 beat", "Op1 fine", "Warp 2"}},
        {"free off a harmonic: large fine and harmonic",
         patch(kPair, {{param_id::oscLevel(0), 50},
                       {param_id::oscFreqMode(0), 1},
                       {param_id::oscFreqFree(0), 3.03},
                       {param_id::oscLevel(1), 80},
                       {param_id::kCrossMod, 50}}),
         {"Op1 FM +", "Op1 FM -", "Warp 1", "Op1 beat", "Op1 fine", "Op1 harmonic", "Warp 2"}},
    };
    // Labels are compared case by case; the case name is the message shown on a mismatch.
    expectLabels(operatorMoves, kCases);
}

// With every operator a carrier, none modulates. Op1 and Op2 share ratio 1 and Op4 sits at ratio
// 2, so only Op2 gets a unison beat.
TEST_F(OperatorMoves, LoudCarriers) {
    // Op1 and Op2 on ratio 1 (Op1 the anchor), Op3 silent, Op4 on ratio 2.
    const Genome g = patch(kAllCarriers, {{param_id::oscLevel(0), 100},
                                          {param_id::oscLevel(1), 100},
                                          {param_id::oscLevel(2), 0},
                                          {param_id::oscRatio(3), 2},
                                          {param_id::oscLevel(3), 50}});
    // Op1, as the anchor, offers only its warp. There are three audible carriers, Op1, Op2 and
    // Op4, and the level trades run over each ordered pair: six offers, each of weight 1, with the
    // raised operator's id listed first.
    const std::vector<Offer> want = {
        {"Warp 1", 3, true, 0, {param_id::oscWarp(0)}},
        {"Warp 2", 3, true, 0, {param_id::oscWarp(1)}},
        {"Op2 out", 1, true, 0, {param_id::oscLevel(1)}},
        {"Op2 ratio", 2, true, 0, {param_id::oscRatio(1)}},
        {"Op3 in", 3, true, 0, {param_id::oscLevel(2), param_id::oscRatio(2), param_id::oscPitch(2)}},
        {"Warp 4", 3, true, 0, {param_id::oscWarp(3)}},
        {"Op4 out", 1, true, 0, {param_id::oscLevel(3)}},
        {"Op4 ratio", 2, true, 0, {param_id::oscRatio(3)}},
        {"Op2 unison beat", 1.5, true, family::kInharmonic, {param_id::oscFreqMode(1), param_id::oscFreqFree(1)}},
        {"Op1 up, Op2 down", 1, true, 0, {param_id::oscLevel(0), param_id::oscLevel(1)}},
        {"Op1 up, Op4 down", 1, true, 0, {param_id::oscLevel(0), param_id::oscLevel(3)}},
        {"Op2 up, Op1 down", 1, true, 0, {param_id::oscLevel(1), param_id::oscLevel(0)}},
        {"Op2 up, Op4 down", 1, true, 0, {param_id::oscLevel(1), param_id::oscLevel(3)}},
        {"Op4 up, Op1 down", 1, true, 0, {param_id::oscLevel(3), param_id::oscLevel(0)}},
        {"Op4 up, Op2 down", 1, true, 0, {param_id::oscLevel(3), param_id::oscLevel(1)}},
    };
    // Silent Op3 appears only through its "in" offer, and it takes part in no level trade.
    EXPECT_EQ(offersOf(operatorMoves, g), want);
}

TEST_F(OperatorMoves, UnisonBeatPicksTheOperatorThatIsNotTheAnchor) {
    // The beats field holds only the labels that end in "unison beat", in offer order. An empty
    // list means no unison-beat move may be offered.
    struct Case {
        const char* what;
        Genome genome;
        std::vector<std::string> beats;
    };
    // Op1 too quiet to anchor (loudness below a quarter of Op2's) but loud.
    const Case kCases[] = {
        {"the anchor is the later one",
         patch(0x0300, {{param_id::oscLevel(0), 20}, {param_id::oscLevel(1), 100}}),
         {"Op1 unison beat"}},
        {"but not Op1 with an active sub",
         patch(0x0300, {{param_id::oscLevel(0), 20}, {param_id::oscLevel(1), 100}, {param_id::kSubLevel, 10}}),
         {}},
        {"the beating operator must be in ratio mode",
         patch(0x0300, {{param_id::oscLevel(0), 100}, {param_id::oscLevel(1), 100}, {param_id::oscFreqMode(1), 1}}),
         {}},
        {"different ratios",
         patch(0x0300, {{param_id::oscLevel(0), 100}, {param_id::oscRatio(1), 2}, {param_id::oscLevel(1), 100}}),
         {}},
    };
    // collect builds the moves and labelsOf reduces them to labels, so every other move is
    // filtered out before comparing.
    for (const auto& c : kCases) {
        std::vector<std::string> beats;
        for (const auto& label : labelsOf(collect(operatorMoves, c.genome)))
            if (label.ends_with("unison beat")) beats.push_back(label);
        EXPECT_EQ(beats, c.beats) << c.what;
    }
}

// Each candidate is a ratio and a weight. incoming is the depth of the carrier being fed, and
// skipSteps drops every entry after the first two, as the case with an active sub on Op1 shows.
TEST(RatioCandidates, Modulator) {
    struct Case {
        const char* what;
        double q;
        double incoming;
        bool skipSteps;
        std::vector<RatioCandidate> want;
    };
    // For ratio 1 the weights sum to 12, and ratio 2 appears three times with weights 4, 3 and 1.
    // Because these repeats are kept apart, their pulls add up to 8 of the 12.
    const Case kCases[] = {
        {"ratio 9, deep carrier: nothing of 8 or more", 9, 2.5, false, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {"ratio 9, index 2: high ratios at half weight",
         9,
         2,
         false,
         {{18, 2}, {10, 1}, {8, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {"ratio 1: repeats stay separate", 1, 0, false, {{2, 4}, {0.5, 2}, {2, 3}, {2, 1}, {3, 1}, {4, 1}}},
        {"ratio 1 with an active sub on Op1", 1, 0, true, {{2, 4}, {0.5, 2}}},
        {"ratio 4: 8 at half weight, 4 falls away",
         4,
         0,
         false,
         {{8, 2}, {2, 4}, {5, 3}, {3, 3}, {1, 1}, {2, 1}, {3, 1}}},
        {"ratio 0.5: 0.25 and 1.5 are not in the table", 0.5, 0, false, {{1, 4}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
    };
    // The table is compared in full, order included, because the roulette walks the entries in
    // this order.
    for (const auto& c : kCases) EXPECT_EQ(modulatorRatioCandidates(c.q, c.incoming, c.skipSteps), c.want) << c.what;
}

// Carrier tables take only octaves and other multiples of q. Boldness raises the weight of the
// non-octave multiple: for q = 2, ratio 6 goes from weight 2 to weight 3 when boldness goes from 1
// to 2.
TEST(RatioCandidates, Carrier) {
    struct Case {
        double q;
        double boldness;
        std::vector<RatioCandidate> want;
    };
    // Any multiple above 8 is dropped, and so is any value that is not in the ratio table. For q =
    // 5 both limits apply at once, which leaves an empty table.
    const Case kCases[] = {
        {2, 1, {{4, 4}, {1, 4}, {6, 2}}},
        {2, 2, {{4, 4}, {1, 4}, {6, 3}}},
        {4, 1, {{8, 2}, {2, 4}}},  // 12 is above 8
        {5, 1, {}},                // 10 above 8, 2.5 not in the table, not an octave
        {1, 1, {{2, 4}, {0.5, 4}, {3, 2}}},
        {3, 1, {{6, 4}}},  // 1.5 not in the table
    };
    for (const auto& c : kCases) EXPECT_EQ(carrierRatioCandidates(c.q, c.boldness), c.want) << c.q;
}

// Each case names a genome, a move label, the raw draws fed to it in order, and the exact
// parameter values it must write.
TEST_F(OperatorMoves, ScriptedDraws) {
    const double e = 1.5;  // generation 1
    // modulator is the shared base for the FM, warp, beat, ratio and inharmonic cases. Its warp of
    // 60 lies under the cap of 70 that the warp case checks.
    const Genome modulator = patch(kOneToTwo, {{param_id::oscRatio(0), 1},
                                               {param_id::oscLevel(0), 50},
                                               {param_id::oscWarp(0), 60},
                                               {param_id::oscLevel(1), 80},
                                               {param_id::kCrossMod, 50}});
    const Genome quiet =
        patch(kOneToTwo, {{param_id::oscLevel(0), 4}, {param_id::oscLevel(1), 10}, {param_id::kCrossMod, 50}});
    // In chained, Op1 sits at the head of 1>2>3>4 and only Op4 is heard. FM in therefore aims
    // lower, at 0.6 of the target index used for a direct carrier.
    const Genome chained = patch(0x0829, {{param_id::oscLevel(0), 4},
                                          {param_id::oscLevel(1), 50},
                                          {param_id::oscLevel(2), 50},
                                          {param_id::oscLevel(3), 50},
                                          {param_id::kCrossMod, 50}});
    // carriers matches LoudCarriers except that Op1's warp is 100. The "jumps elsewhere" case
    // needs that value.
    const Genome carriers = patch(kAllCarriers, {{param_id::oscLevel(0), 100},
                                                 {param_id::oscWarp(0), 100},
                                                 {param_id::oscLevel(1), 100},
                                                 {param_id::oscLevel(2), 0},
                                                 {param_id::oscRatio(3), 2},
                                                 {param_id::oscLevel(3), 50}});
    const Genome fixedMod = patch(kOneToTwo, {{param_id::oscLevel(0), 50},
                                              {param_id::oscFreqMode(0), 2},
                                              {param_id::oscFreqFixed(0), 5000},
                                              {param_id::oscLevel(1), 80},
                                              {param_id::kCrossMod, 50}});
    const Genome fixedCarrier =
        patch(kAllCarriers,
              {{param_id::oscLevel(0), 100}, {param_id::oscFreqMode(0), 2}, {param_id::oscFreqFixed(0), 1000}});
    const Genome freeMod = patch(kOneToTwo, {{param_id::oscLevel(0), 50},
                                             {param_id::oscFreqMode(0), 1},
                                             {param_id::oscFreqFree(0), 3.03},
                                             {param_id::oscLevel(1), 80},
                                             {param_id::kCrossMod, 50}});
    const Genome freeHalf = patch(kOneToTwo, {{param_id::oscLevel(0), 50},
                                              {param_id::oscFreqMode(0), 1},
                                              {param_id::oscFreqFree(0), 0.5},
                                              {param_id::oscLevel(1), 80},
                                              {param_id::kCrossMod, 50}});
    // In traded, two equal carriers at 50 let the loudness-preserving trade be worked out by hand
    // in nb.
    const Genome traded = patch(kAllCarriers, {{param_id::oscLevel(0), 50}, {param_id::oscLevel(1), 50}});
    const Genome full = patch(kAllCarriers, {{param_id::oscLevel(0), 100}, {param_id::oscLevel(1), 50}});
    // With ratio 5, Op2 has an empty carrier table, so its ratio move writes its own value back
    // without drawing.
    const Genome ratio5 =
        patch(kAllCarriers, {{param_id::oscLevel(0), 100}, {param_id::oscRatio(1), 5}, {param_id::oscLevel(1), 100}});
    const double half = 0.5;
    // na raises Op1 by 15 percent, from 0.5 to 0.575. nb keeps the sum of level^1.4 fixed: (2 ×
    // 0.5^1.4 − 0.575^1.4)^(1/1.4) is about 0.42, so Op2 falls to about 42.
    const double la = 0.5, lb = 0.5, na = 1.15 * la;
    const double nb = std::pow(std::pow(la, 1.4) + std::pow(lb, 1.4) - std::pow(na, 1.4), 1.0 / 1.4);
    // From the top, Op1 cannot rise past 100. Op2's value works out to (0.5^1.4)^(1/1.4) = 0.5, so
    // it stays at 50 and the trade leaves both levels as they were.
    const double lbFull = std::pow(std::pow(0.5, 1.4), 1.0 / 1.4);

    // The FM + expectation is 50 × 1.25^(1.5/1.4). The level therefore moves by the index factor
    // raised to 1/1.4. FM − takes the middle of U(1.25, 1.6), which is 1.425, and divides by it.
    // For ratio roulette, 0.6 of the total weight 12 is 7.2, which lands in the third entry
    // (cumulative 6 to 9), ratio 2.
    const DrawCase kCases[] = {
        {"FM + scales the index by U(1.25, 1.6)^E",
         &modulator,
         "Op1 FM +",
         {at(0)},
         {{param_id::oscLevel(0), 100 * half * std::pow(1.25, e / 1.4)}}},
        {"FM - divides it",
         &modulator,
         "Op1 FM -",
         {at(0.5)},
         {{param_id::oscLevel(0), 100 * half * std::pow(1.425, -e / 1.4)}}},
        {"FM in raises the silent carrier it feeds",
         &quiet,
         "Op1 FM in",
         {at(0.5), at(0.25)},
         {{param_id::oscLevel(0), 100 * levelForBeta(1.55, 0.5)}, {param_id::oscLevel(1), 35}}},
        {"FM in deep in a chain aims lower",
         &chained,
         "Op1 FM in",
         {at(0.5)},
         {{param_id::oscLevel(0), 100 * levelForBeta(1.55 * 0.6, 0.5)}}},
        {"modulator warp: sign, magnitude, within 70",
         &modulator,
         "Warp 1",
         {at(0.25), at(0.5)},
         {{param_id::oscWarp(0), 70}}},
        {"beat replaces the offset", &modulator, "Op1 beat", {at(0.5), at(0.5)}, {{param_id::oscPitch(0), -0.15 * e}}},
        {"carrier warp steps", &carriers, "Warp 2", {at(0.5), at(0.75), at(0)}, {{param_id::oscWarp(1), -15 * e}}},
        {"carrier warp jumps", &carriers, "Warp 2", {at(0.25), 2}, {{param_id::oscWarp(1), 100}}},
        {"carrier warp jumps elsewhere from where it is",
         &carriers,
         "Warp 1",
         {at(0.25), 3, 2, 1},
         {{param_id::oscWarp(0), 0}}},
        {"in takes a multiple of the anchor's ratio",
         &carriers,
         "Op3 in",
         {at(0.95), at(0.5)},
         {{param_id::oscRatio(2), 4}, {param_id::oscPitch(2), 0}, {param_id::oscLevel(2), 25}}},
        {"in: half the anchor",
         &carriers,
         "Op3 in",
         {at(0.8), at(0)},
         {{param_id::oscRatio(2), 0}, {param_id::oscPitch(2), 0}, {param_id::oscLevel(2), 15}}},
        {"ratio roulette picks by weight", &modulator, "Op1 ratio", {at(0.6)}, {{param_id::oscRatio(0), 2}}},
        {"ratio without candidates writes its index back", &ratio5, "Op2 ratio", {}, {{param_id::oscRatio(1), 5}}},
        {"octave on a modulator at 5000 halves without a draw",
         &fixedMod,
         "Op1 octave",
         {},
         {{param_id::oscFreqFixed(0), 2500}}},
        {"octave on a carrier draws its direction",
         &fixedCarrier,
         "Op1 octave",
         {at(0.25)},
         {{param_id::oscFreqFixed(0), 2000}}},
        {"large fine: factor, then direction",
         &freeMod,
         "Op1 fine",
         {at(0), at(0.75)},
         {{param_id::oscFreqFree(0), 3.03 / std::pow(1.02, e)}}},
        {"harmonic snaps", &freeMod, "Op1 harmonic", {}, {{param_id::oscFreqFree(0), 3}}},
        {"0.5 is not on a harmonic: it snaps to 1", &freeHalf, "Op1 harmonic", {}, {{param_id::oscFreqFree(0), 1}}},
        {"inharmonic redraws a pick past 5",
         &modulator,
         "Op1 inharmonic",
         {7, 2},
         {{param_id::oscFreqMode(0), 1}, {param_id::oscFreqFree(0), 2.76}}},
        {"unison beat",
         &carriers,
         "Op2 unison beat",
         {at(0), at(0)},
         {{param_id::oscFreqMode(1), 1}, {param_id::oscFreqFree(1), 1.002}}},
        {"level trade keeps the summed loudness",
         &traded,
         "Op1 up, Op2 down",
         {at(0)},
         {{param_id::oscLevel(0), 100 * na}, {param_id::oscLevel(1), 100 * nb}}},
        {"level trade from the top changes nothing",
         &full,
         "Op1 up, Op2 down",
         {at(0.5)},
         {{param_id::oscLevel(0), 100}, {param_id::oscLevel(1), 100 * lbFull}}},
    };
    // expectDraws runs each case's move with exactly its scripted draws and compares the written
    // values.
    expectDraws(operatorMoves, kCases);
}

// The move is built while Op2 sits at 10. Op2 is then raised to 15 before the move is applied, and
// FM in must then write only Op1's level.
TEST_F(OperatorMoves, FmInLeavesACarrierThatWasRaisedMeanwhile) {
    const Genome quiet =
        patch(kOneToTwo, {{param_id::oscLevel(0), 4}, {param_id::oscLevel(1), 10}, {param_id::kCrossMod, 50}});
    const Move move = moveOf(operatorMoves, quiet, "Op1 FM in");
    // Both ids are declared at offer time, even though the later write skips Op2.
    EXPECT_EQ(move.ids, (std::vector<std::uint32_t>{param_id::oscLevel(0), param_id::oscLevel(1)}));
    Genome raised = quiet;
    raised.values[param_id::oscLevel(1)] = 15;
    // Only one draw is scripted, because the draw that would set the carrier level is never taken
    // once the carrier is no longer quiet.
    expectWrites(applyScripted(move, raised, {at(0.5)}), {{param_id::oscLevel(0), 100 * levelForBeta(1.55, 0.5)}},
                 "raised");
}

}  // namespace
}  // namespace tarnwick::genetics::detail
