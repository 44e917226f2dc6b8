// Operator moves: offers by role, the ratio candidate tables, and what each
// move writes for given raw draws.
#include "genetics/OperatorMoves.h"

#include "SectionFixture.h"

#include <cmath>

namespace tarnwick::genetics::detail {
namespace {

using namespace testing;

// Graph codes: edge bits | carrier bits << 8.
constexpr std::uint16_t kAllCarriers = 0x0F00;   // factory 0
constexpr std::uint16_t kOneToTwo = 0x0E01;      // factory 1: Op1 -> Op2, carriers 2, 3, 4
constexpr std::uint16_t kOnlyOp4 = 0x0800;       // no edges, Op4 alone: Op1..Op3 idle
constexpr std::uint16_t kPair = 0x0201;          // Op1 -> Op2, Op2 alone heard: Op3, Op4 idle

class OperatorMoves : public SectionTest {};

TEST_F(OperatorMoves, CarrierFedBy) {
    struct Case {
        std::uint16_t graph;
        int op;
        int want;
    };
    const Case kCases[] = {
        {kOneToTwo, 0, 1},
        {kOneToTwo, 1, -1},  // a carrier that modulates nothing
        {0x0829, 0, 3},      // 1>2>3>4, only Op4 heard: through the chain
        {0x0801, 0, -1},     // 1>2, Op2 neither heard nor modulating
        {0x0C13, 0, 3},      // 1>2, 1>3, 2>4: Op2 comes first and leads to Op4 before Op3 is visited
    };
    for (const auto& c : kCases)
        EXPECT_EQ(carrierFedBy(dsp::AlgoGraph::fromCode(c.graph), c.op, 0), c.want) << std::hex << c.graph;
    EXPECT_EQ(carrierFedBy(dsp::AlgoGraph::fromCode(0x0829), 0, 5), -1) << "past depth 4";
}

TEST_F(OperatorMoves, ModulatorAndQuietCarriers) {
    const Genome g = patch(kOneToTwo, {{2001, 50}, {2017, 80}, {2033, 0}, {2049, 0}, {2129, 50}});
    const std::vector<Offer> want = {
        {"Op1 FM +", 4, true, 0, {2001}},
        {"Op1 FM -", 3, true, 0, {2001}},
        {"Warp 1", 2, true, 0, {2002}},
        {"Op1 beat", 1, true, 0, {2007}},
        {"Op1 ratio", 4, true, 0, {2000}},
        {"Op1 inharmonic", 1, true, family::kInharmonic, {2003, 2004}},
        {"Warp 2", 3, true, 0, {2018}},
        {"Op3 in", 3, true, 0, {2033, 2032, 2039}},
        {"Op4 in", 3, true, 0, {2049, 2048, 2055}},
    };
    EXPECT_EQ(offersOf(operatorMoves, g), want);
}

TEST_F(OperatorMoves, OffersByRole) {
    const LabelCase kCases[] = {
        {"idle operators offer nothing", patch(kOnlyOp4, {{2001, 100}, {2017, 100}, {2049, 100}}), {"Warp 4"}},
        {"cross-mod below 0.1: the modulator is silent as such", patch(kPair, {{2001, 50}, {2017, 80}, {2129, 9.9}}),
         {"Warp 2"}},
        {"a modulator that is also heard offers both groups and both warps",
         patch(0x0B01, {{2001, 50}, {2017, 80}, {2129, 10}}),
         {"Op1 FM +", "Op1 FM -", "Warp 1", "Op1 beat", "Warp 1", "Op1 ratio", "Op1 inharmonic", "Warp 2", "Op2 out",
          "Op2 ratio", "Op4 in", "Op2 unison beat"}},
        {"a silent modulator feeding a silent carrier", patch(kPair, {{2001, 4}, {2017, 10}, {2129, 50}}),
         {"Op1 FM in", "Op1 beat", "Op1 ratio", "Op1 inharmonic"}},
        {"FM out needs another deep modulator", patch(0x0C0B, {{2001, 50}, {2017, 50}, {2129, 50}, {2033, 100}}),
         {"Op1 FM +", "Op1 FM -", "Op1 FM out", "Warp 1", "Op1 beat", "Op1 ratio", "Op1 inharmonic", "Op2 FM +",
          "Op2 FM -", "Op2 FM out", "Warp 2", "Op2 beat", "Op2 ratio", "Op2 inharmonic", "Warp 3", "Op4 in"}},
        {"no modulator warp above ratio 6", patch(kPair, {{2000, 7}, {2001, 50}, {2017, 80}, {2129, 50}}),
         {"Op1 FM +", "Op1 FM -", "Op1 beat", "Op1 ratio", "Op1 inharmonic", "Warp 2"}},
        {"no modulator warp or inharmonic into a deeply modulated carrier",
         patch(kPair, {{2001, 80}, {2017, 80}, {2129, 100}}),
         {"Op1 FM +", "Op1 FM -", "Op1 beat", "Op1 ratio", "Warp 2"}},
        {"an active sub keeps Op1 off beat and inharmonic",
         patch(kPair, {{2001, 50}, {2017, 80}, {2129, 50}, {2145, 10}}),
         {"Op1 FM +", "Op1 FM -", "Warp 1", "Op1 ratio", "Warp 2"}},
        {"a detuned modulator gets no beat", patch(kPair, {{2001, 50}, {2007, 0.5}, {2017, 80}, {2129, 50}}),
         {"Op1 FM +", "Op1 FM -", "Warp 1", "Op1 ratio", "Op1 inharmonic", "Warp 2"}},
        {"fixed: octave only", patch(kPair, {{2001, 50}, {2003, 2}, {2017, 80}, {2129, 50}}),
         {"Op1 FM +", "Op1 FM -", "Warp 1", "Op1 octave", "Warp 2"}},
        {"free on a harmonic: small fine", patch(kPair, {{2001, 50}, {2003, 1}, {2004, 3.01}, {2017, 80}, {2129, 50}}),
         {"Op1 FM +", "Op1 FM -", "Warp 1", "Op1 beat", "Op1 fine", "Warp 2"}},
        {"free off a harmonic: large fine and harmonic",
         patch(kPair, {{2001, 50}, {2003, 1}, {2004, 3.03}, {2017, 80}, {2129, 50}}),
         {"Op1 FM +", "Op1 FM -", "Warp 1", "Op1 beat", "Op1 fine", "Op1 harmonic", "Warp 2"}},
    };
    expectLabels(operatorMoves, kCases);
}

TEST_F(OperatorMoves, LoudCarriers) {
    // Op1 and Op2 on ratio 1 (Op1 the anchor), Op3 silent, Op4 on ratio 2.
    const Genome g = patch(kAllCarriers, {{2001, 100}, {2017, 100}, {2033, 0}, {2048, 2}, {2049, 50}});
    const std::vector<Offer> want = {
        {"Warp 1", 3, true, 0, {2002}},
        {"Warp 2", 3, true, 0, {2018}},
        {"Op2 out", 1, true, 0, {2017}},
        {"Op2 ratio", 2, true, 0, {2016}},
        {"Op3 in", 3, true, 0, {2033, 2032, 2039}},
        {"Warp 4", 3, true, 0, {2050}},
        {"Op4 out", 1, true, 0, {2049}},
        {"Op4 ratio", 2, true, 0, {2048}},
        {"Op2 unison beat", 1.5, true, family::kInharmonic, {2019, 2020}},
        {"Op1 up, Op2 down", 1, true, 0, {2001, 2017}},
        {"Op1 up, Op4 down", 1, true, 0, {2001, 2049}},
        {"Op2 up, Op1 down", 1, true, 0, {2017, 2001}},
        {"Op2 up, Op4 down", 1, true, 0, {2017, 2049}},
        {"Op4 up, Op1 down", 1, true, 0, {2049, 2001}},
        {"Op4 up, Op2 down", 1, true, 0, {2049, 2017}},
    };
    EXPECT_EQ(offersOf(operatorMoves, g), want);
}

TEST_F(OperatorMoves, UnisonBeatPicksTheOperatorThatIsNotTheAnchor) {
    struct Case {
        const char* what;
        Genome genome;
        std::vector<std::string> beats;
    };
    // Op1 too quiet to anchor (loudness below a quarter of Op2's) but loud.
    const Case kCases[] = {
        {"the anchor is the later one", patch(0x0300, {{2001, 20}, {2017, 100}}), {"Op1 unison beat"}},
        {"but not Op1 with an active sub", patch(0x0300, {{2001, 20}, {2017, 100}, {2145, 10}}), {}},
        {"the beating operator must be in ratio mode", patch(0x0300, {{2001, 100}, {2017, 100}, {2019, 1}}), {}},
        {"different ratios", patch(0x0300, {{2001, 100}, {2016, 2}, {2017, 100}}), {}},
    };
    for (const auto& c : kCases) {
        std::vector<std::string> beats;
        for (const auto& label : labelsOf(collect(operatorMoves, c.genome)))
            if (label.ends_with("unison beat")) beats.push_back(label);
        EXPECT_EQ(beats, c.beats) << c.what;
    }
}

TEST(RatioCandidates, Modulator) {
    struct Case {
        const char* what;
        double q;
        double incoming;
        bool skipSteps;
        std::vector<RatioCandidate> want;
    };
    const Case kCases[] = {
        {"ratio 9, deep carrier: nothing of 8 or more", 9, 2.5, false, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {"ratio 9, index 2: high ratios at half weight", 9, 2, false,
         {{18, 2}, {10, 1}, {8, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {"ratio 1: repeats stay separate", 1, 0, false, {{2, 4}, {0.5, 2}, {2, 3}, {2, 1}, {3, 1}, {4, 1}}},
        {"ratio 1 with an active sub on Op1", 1, 0, true, {{2, 4}, {0.5, 2}}},
        {"ratio 4: 8 at half weight, 4 falls away", 4, 0, false,
         {{8, 2}, {2, 4}, {5, 3}, {3, 3}, {1, 1}, {2, 1}, {3, 1}}},
        {"ratio 0.5: 0.25 and 1.5 are not in the table", 0.5, 0, false, {{1, 4}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(modulatorRatioCandidates(c.q, c.incoming, c.skipSteps), c.want) << c.what;
}

TEST(RatioCandidates, Carrier) {
    struct Case {
        double q;
        double boldness;
        std::vector<RatioCandidate> want;
    };
    const Case kCases[] = {
        {2, 1, {{4, 4}, {1, 4}, {6, 2}}},
        {2, 2, {{4, 4}, {1, 4}, {6, 3}}},
        {4, 1, {{8, 2}, {2, 4}}},  // 12 is above 8
        {5, 1, {}},                // 10 above 8, 2.5 not in the table, not an octave
        {1, 1, {{2, 4}, {0.5, 4}, {3, 2}}},
        {3, 1, {{6, 4}}},          // 1.5 not in the table
    };
    for (const auto& c : kCases) EXPECT_EQ(carrierRatioCandidates(c.q, c.boldness), c.want) << c.q;
}

TEST_F(OperatorMoves, ScriptedDraws) {
    const double e = 1.5;  // generation 1
    const Genome modulator = patch(kOneToTwo, {{2000, 1}, {2001, 50}, {2002, 60}, {2017, 80}, {2129, 50}});
    const Genome quiet = patch(kOneToTwo, {{2001, 4}, {2017, 10}, {2129, 50}});
    const Genome chained = patch(0x0829, {{2001, 4}, {2017, 50}, {2033, 50}, {2049, 50}, {2129, 50}});
    const Genome carriers =
        patch(kAllCarriers, {{2001, 100}, {2002, 100}, {2017, 100}, {2033, 0}, {2048, 2}, {2049, 50}});
    const Genome fixedMod = patch(kOneToTwo, {{2001, 50}, {2003, 2}, {2005, 5000}, {2017, 80}, {2129, 50}});
    const Genome fixedCarrier = patch(kAllCarriers, {{2001, 100}, {2003, 2}, {2005, 1000}});
    const Genome freeMod = patch(kOneToTwo, {{2001, 50}, {2003, 1}, {2004, 3.03}, {2017, 80}, {2129, 50}});
    const Genome freeHalf = patch(kOneToTwo, {{2001, 50}, {2003, 1}, {2004, 0.5}, {2017, 80}, {2129, 50}});
    const Genome traded = patch(kAllCarriers, {{2001, 50}, {2017, 50}});
    const Genome full = patch(kAllCarriers, {{2001, 100}, {2017, 50}});
    const Genome ratio5 = patch(kAllCarriers, {{2001, 100}, {2016, 5}, {2017, 100}});
    const double half = 0.5;
    const double la = 0.5, lb = 0.5, na = 1.15 * la;
    const double nb = std::pow(std::pow(la, 1.4) + std::pow(lb, 1.4) - std::pow(na, 1.4), 1.0 / 1.4);
    const double lbFull = std::pow(std::pow(0.5, 1.4), 1.0 / 1.4);

    const DrawCase kCases[] = {
        {"FM + scales the index by U(1.25, 1.6)^E", &modulator, "Op1 FM +", {at(0)},
         {{2001, 100 * half * std::pow(1.25, e / 1.4)}}},
        {"FM - divides it", &modulator, "Op1 FM -", {at(0.5)},
         {{2001, 100 * half * std::pow(1.425, -e / 1.4)}}},
        {"FM in raises the silent carrier it feeds", &quiet, "Op1 FM in", {at(0.5), at(0.25)},
         {{2001, 100 * levelForBeta(1.55, 0.5)}, {2017, 35}}},
        {"FM in deep in a chain aims lower", &chained, "Op1 FM in", {at(0.5)},
         {{2001, 100 * levelForBeta(1.55 * 0.6, 0.5)}}},
        {"modulator warp: sign, magnitude, within 70", &modulator, "Warp 1", {at(0.25), at(0.5)},
         {{2002, 70}}},
        {"beat replaces the offset", &modulator, "Op1 beat", {at(0.5), at(0.5)}, {{2007, -0.15 * e}}},
        {"carrier warp steps", &carriers, "Warp 2", {at(0.5), at(0.75), at(0)}, {{2018, -15 * e}}},
        {"carrier warp jumps", &carriers, "Warp 2", {at(0.25), 2}, {{2018, 100}}},
        {"carrier warp jumps elsewhere from where it is", &carriers, "Warp 1", {at(0.25), 3, 2, 1}, {{2002, 0}}},
        {"in takes a multiple of the anchor's ratio", &carriers, "Op3 in", {at(0.95), at(0.5)},
         {{2032, 4}, {2039, 0}, {2033, 25}}},
        {"in: half the anchor", &carriers, "Op3 in", {at(0.8), at(0)}, {{2032, 0}, {2039, 0}, {2033, 15}}},
        {"ratio roulette picks by weight", &modulator, "Op1 ratio", {at(0.6)}, {{2000, 2}}},
        {"ratio without candidates writes its index back", &ratio5, "Op2 ratio", {}, {{2016, 5}}},
        {"octave on a modulator at 5000 halves without a draw", &fixedMod, "Op1 octave", {}, {{2005, 2500}}},
        {"octave on a carrier draws its direction", &fixedCarrier, "Op1 octave", {at(0.25)}, {{2005, 2000}}},
        {"large fine: factor, then direction", &freeMod, "Op1 fine", {at(0), at(0.75)},
         {{2004, 3.03 / std::pow(1.02, e)}}},
        {"harmonic snaps", &freeMod, "Op1 harmonic", {}, {{2004, 3}}},
        {"0.5 is not on a harmonic: it snaps to 1", &freeHalf, "Op1 harmonic", {}, {{2004, 1}}},
        {"inharmonic redraws a pick past 5", &modulator, "Op1 inharmonic", {7, 2}, {{2003, 1}, {2004, 2.76}}},
        {"unison beat", &carriers, "Op2 unison beat", {at(0), at(0)}, {{2019, 1}, {2020, 1.002}}},
        {"level trade keeps the summed loudness", &traded, "Op1 up, Op2 down", {at(0)},
         {{2001, 100 * na}, {2017, 100 * nb}}},
        {"level trade from the top changes nothing", &full, "Op1 up, Op2 down", {at(0.5)},
         {{2001, 100}, {2017, 100 * lbFull}}},
    };
    expectDraws(operatorMoves, kCases);
}

TEST_F(OperatorMoves, FmInLeavesACarrierThatWasRaisedMeanwhile) {
    const Genome quiet = patch(kOneToTwo, {{2001, 4}, {2017, 10}, {2129, 50}});
    const Move move = moveOf(operatorMoves, quiet, "Op1 FM in");
    EXPECT_EQ(move.ids, (std::vector<std::uint32_t>{2001, 2017}));
    Genome raised = quiet;
    raised.values[2017] = 15;
    expectWrites(applyScripted(move, raised, {at(0.5)}), {{2001, 100 * levelForBeta(1.55, 0.5)}}, "raised");
}

}  // namespace
}  // namespace tarnwick::genetics::detail
