// Oscillator moves: which are offered for which patch, and what each writes
// for given raw draws.
#include "SectionFixture.h"
#include "params/ParamIds.h"

#include <cmath>

namespace tarnwick::genetics::detail {
namespace {

using namespace testing;

// SectionTest supplies patch, collect, moveOf and the draw helpers that these tests use.
class OscillatorMoves : public SectionTest {};

// This genome sits above every threshold that Offers probes: cross-mod 50, regen 10, fold 5 and
// detune 3. Every move is offered with its full weight, and Fold off appears because fold is below
// 10.
TEST_F(OscillatorMoves, FullOffer) {
    // Op1 -> Op2, carriers 2, 3, 4: two audible pitched carriers.
    const Genome g = patch(0x0E01, {{param_id::oscLevel(0), 50},
                                    {param_id::oscLevel(1), 80},
                                    {param_id::oscLevel(3), 50},
                                    {param_id::kCrossMod, 50},
                                    {param_id::kRegen, 10},
                                    {param_id::kFoldAmount, 5},
                                    {param_id::kDetune, 3}});
    const std::vector<Offer> want = {
        {"FM deeper", 2, true, 0, {param_id::kCrossMod}},    {"FM shallower", 1.5, true, 0, {param_id::kCrossMod}},
        {"Regen", 1.5, true, 0, {param_id::kRegen}},         {"Fold", 3, true, 0, {param_id::kFoldAmount}},
        {"Fold off", 0.8, true, 0, {param_id::kFoldAmount}}, {"Detune", 1.5, true, 0, {param_id::kDetune}},
        {"Range", 1, true, 0, {param_id::kRange}},
    };
    EXPECT_EQ(offersOf(oscillatorMoves, g), want);
    // Each move that the section produces must carry the Oscillator category, whatever its label.
    for (const Move& m : collect(oscillatorMoves, g)) EXPECT_EQ(m.category, Category::Oscillator) << m.label;
}

TEST_F(OscillatorMoves, Offers) {
    // The cases sit in pairs on both sides of a threshold. Cross-mod 9 shows FM on and 10 shows FM
    // deeper and shallower. Op1 at 10 counts as a silent modulator and at 15 as an audible one.
    // Regen 4.9 shows Regen on and 5 shows Regen.
    const LabelCase kCases[] = {
        {"no edges: no cross-mod move whatever it holds",
         patch(0x0F00, {{param_id::oscLevel(0), 100}, {param_id::kCrossMod, 50}, {param_id::kFoldAmount, 20}}),
         {"Fold", "Fold mode", "Detune", "Range"}},
        {"cross-mod 9, silent modulator",
         patch(0x0201, {{param_id::oscLevel(0), 10}, {param_id::oscLevel(1), 100}, {param_id::kCrossMod, 9}}),
         {"Fold on", "Detune", "Range"}},
        {"cross-mod 9, audible modulator",
         patch(0x0201, {{param_id::oscLevel(0), 15}, {param_id::oscLevel(1), 100}, {param_id::kCrossMod, 9}}),
         {"FM on", "Fold on", "Detune", "Range"}},
        {"cross-mod 10, silent modulator",
         patch(0x0201, {{param_id::oscLevel(0), 10}, {param_id::oscLevel(1), 100}, {param_id::kCrossMod, 10}}),
         {"FM deeper", "FM shallower", "Fold on", "Detune", "Range"}},
        {"regen 5", patch(0x0800, {{param_id::oscLevel(3), 10}, {param_id::kRegen, 5}}), {"Regen", "Range"}},
        {"regen 4.9", patch(0x0800, {{param_id::oscLevel(3), 10}, {param_id::kRegen, 4.9}}), {"Regen on", "Range"}},
        {"Op4 below 0.1: no regen", patch(0x0800, {{param_id::oscLevel(3), 9.9}, {param_id::kRegen, 5}}), {"Range"}},
        {"Op4 not a carrier: no regen",
         patch(0x0100, {{param_id::oscLevel(0), 100}, {param_id::oscLevel(3), 100}, {param_id::kRegen, 5}}),
         {"Fold on", "Detune", "Range"}},
        {"fold 10: no fold off",
         patch(0x0800, {{param_id::oscLevel(3), 100}, {param_id::kFoldAmount, 10}}),
         {"Regen on", "Fold", "Detune", "Range"}},
        {"fold mode at 15 with no audible carrier",
         patch(0x0F00, {{param_id::kFoldAmount, 15}}),
         {"Fold mode", "Range"}},
        {"a fixed carrier is not pitched",
         patch(0x0800, {{param_id::oscLevel(3), 100}, {param_id::oscFreqMode(3), 2}}),
         {"Regen on", "Fold on", "Range"}},
        {"one pitched carrier",
         patch(0x0900, {{param_id::oscLevel(0), 100}, {param_id::oscLevel(3), 100}, {param_id::oscFreqMode(3), 2}}),
         {"Regen on", "Fold on", "Detune", "Range"}},
    };
    expectLabels(oscillatorMoves, kCases);
    const Genome one =
        patch(0x0900, {{param_id::oscLevel(0), 100}, {param_id::oscLevel(3), 100}, {param_id::oscFreqMode(3), 2}});
    // Detune drops from weight 1.5, seen with two pitched carriers in FullOffer, to 1.0 with only
    // one.
    EXPECT_EQ(moveOf(oscillatorMoves, one, "Detune").weight, 1.0) << "detune with one pitched carrier";
}

TEST_F(OscillatorMoves, ScriptedDraws) {
    const double e = 1.5;
    // Cross-mod 20 and detune 2 are the starting points for the worked values below. For example,
    // FM deeper with a draw of 0 writes 20 × 1.3^1.5, about 29.6.
    const Genome g = patch(0x0E01, {{param_id::oscLevel(0), 50},
                                    {param_id::oscLevel(1), 80},
                                    {param_id::oscLevel(3), 50},
                                    {param_id::kCrossMod, 20},
                                    {param_id::kRegen, 10},
                                    {param_id::kFoldAmount, 5},
                                    {param_id::kDetune, 2}});
    // In cold, cross-mod and fold are at their defaults, which brings out the "on" moves. FM on
    // with a 0.5 draw writes 35, and Fold on writes 25 × E.
    const Genome cold =
        patch(0x0201, {{param_id::oscLevel(0), 15}, {param_id::oscLevel(1), 100}, {param_id::oscLevel(3), 100}});
    const Genome quietRegen = patch(0x0800, {{param_id::oscLevel(3), 100}});
    // Moves that take two draws use the first for factor or sign and the second for direction or
    // magnitude. Fold from 5 going down, and Detune from 2 going down, are both clamped at 0.
    const DrawCase kCases[] = {
        {"FM deeper", &g, "FM deeper", {at(0)}, {{param_id::kCrossMod, 20 * std::pow(1.3, e)}}},
        {"FM shallower", &g, "FM shallower", {at(0.5)}, {{param_id::kCrossMod, 20 / std::pow(1.5, e)}}},
        {"FM on", &cold, "FM on", {at(0.5)}, {{param_id::kCrossMod, 35}}},
        {"Regen on", &quietRegen, "Regen on", {at(0)}, {{param_id::kRegen, 12}}},
        {"Regen: factor, then direction",
         &g,
         "Regen",
         {at(0.5), at(0.75)},
         {{param_id::kRegen, 10 / std::pow(1.45, e)}}},
        {"Fold on scales by E", &cold, "Fold on", {at(0.5)}, {{param_id::kFoldAmount, 25 * e}}},
        {"Fold: sign, then magnitude, clamped", &g, "Fold", {at(0.75), at(0)}, {{param_id::kFoldAmount, 0}}},
        {"Fold off", &g, "Fold off", {}, {{param_id::kFoldAmount, 0}}},
        {"Detune never below 0", &g, "Detune", {at(0.75), at(0)}, {{param_id::kDetune, 0}}},
        {"Detune up", &g, "Detune", {at(0.25), at(0.5)}, {{param_id::kDetune, 2 + 5.5 * e}}},
    };
    expectDraws(oscillatorMoves, kCases);
}

// Fold mode uses a raw pick among the two other modes, in ascending order. Range moves one step.
// At 0 or 4 it can only step inward; at 2, a 0.25 draw goes up to 3 and a 0.75 draw goes down to
// 1.
TEST_F(OscillatorMoves, FoldModeAndRangeStepToAnotherValue) {
    struct Case {
        std::uint32_t id;
        double from;
        std::vector<std::uint64_t> outputs;
        double to;
    };
    const Case kCases[] = {
        {param_id::kFoldMode, 0, {0}, 1},     {param_id::kFoldMode, 0, {1}, 2},
        {param_id::kFoldMode, 2, {0}, 0},     {param_id::kFoldMode, 2, {1}, 1},
        {param_id::kFoldMode, 1, {0}, 0},     {param_id::kFoldMode, 1, {1}, 2},
        {param_id::kRange, 4, {at(0.25)}, 3}, {param_id::kRange, 4, {at(0.75)}, 3},
        {param_id::kRange, 0, {at(0.75)}, 1}, {param_id::kRange, 0, {at(0.25)}, 1},
        {param_id::kRange, 2, {at(0.25)}, 3}, {param_id::kRange, 2, {at(0.75)}, 1},
    };
    for (const auto& c : kCases) {
        // Fold amount 20 keeps "Fold mode" on offer, since the mode move appears once fold is at
        // 15.
        const Genome g = patch(0x0F00, {{param_id::kFoldAmount, 20}, {c.id, c.from}});
        // The move label is chosen from the parameter id, so one table covers both moves.
        const Move move = moveOf(oscillatorMoves, g, c.id == 2133 ? "Fold mode" : "Range");
        expectWrites(applyScripted(move, g, c.outputs), {{c.id, c.to}},
                     std::to_string(c.id) + " from " + std::to_string(c.from));
    }
}

}  // namespace
}  // namespace tarnwick::genetics::detail
