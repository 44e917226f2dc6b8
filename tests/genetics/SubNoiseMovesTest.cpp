// Sub oscillator and noise moves: offers by level and by operator 1's pitch,
// and what each writes for given raw draws.
#include "SectionFixture.h"
#include "params/ParamIds.h"

#include <cmath>

namespace tarnwick::genetics::detail {
namespace {

using namespace testing;

// Adds nothing to SectionTest; patch, offersOf, collect, moveOf, applyScripted and at come from
// SectionFixture.h.
class SubNoiseMoves : public SectionTest {};

// Levels of sub 10 and noise 5 get every offer, and both at 0 get only the two "in" moves. Each
// Offer gives a label, a weight, a flag, a family and the ids the move touches. For example,
// "Noise type" lists the color as well because it rewrites the color too.
TEST_F(SubNoiseMoves, FullOffers) {
    const std::vector<Offer> on = {
        {"Sub", 2, true, 0, {param_id::kSubLevel}},
        {"Sub out", 0.6, true, 0, {param_id::kSubLevel}},
        {"Sub type", 0.7, true, 0, {param_id::kSubType}},
        {"Sub warp", 1, true, 0, {param_id::kSubWarp}},
        {"Noise", 1.5, true, 0, {param_id::kNoiseLevel}},
        {"Noise out", 0.5, true, 0, {param_id::kNoiseLevel}},
        {"Noise type", 0.7, true, 0, {param_id::kNoiseType, param_id::kNoiseColor}},
        {"Noise color", 1, true, 0, {param_id::kNoiseColor}},
        {"Noise width", 0.7, true, 0, {param_id::kNoiseWidth}},
    };
    // Vector equality compares element by element, so the offers must also come in exactly this
    // order.
    EXPECT_EQ(offersOf(subNoiseMoves, patch(0x0800, {{param_id::kSubLevel, 10}, {param_id::kNoiseLevel, 5}})), on);
    const std::vector<Offer> off = {
        {"Sub in", 2, true, 0, {param_id::kSubLevel, param_id::kSubType}},
        {"Noise in", 1.5, true, 0, {param_id::kNoiseLevel}},
    };
    // "Sub in" lists the type as well as the level because it draws both, as the scripted cases
    // below show.
    EXPECT_EQ(offersOf(subNoiseMoves, patch(0x0800, {{param_id::kSubLevel, 0}, {param_id::kNoiseLevel, 0}})), off);
    for (const Move& m : collect(subNoiseMoves, patch(0x0800, {{param_id::kSubLevel, 10}, {param_id::kNoiseLevel, 5}})))
        EXPECT_EQ(m.category, Category::SubNoise);
}

// These cases pin the thresholds. A sub of 0.1 already blocks "Sub in", and sub 5 with noise 3
// offers nothing. Sub 10 and noise 5 offer everything, while sub 25 and noise 15 lose their "out"
// move. "Sub in" needs Op1 at ratio 0.5, 1 or 4; a free frequency of 1.5 or frequency mode 2 gets
// no offer.
TEST_F(SubNoiseMoves, Offers) {
    const LabelCase kCases[] = {
        {"sub in from ratio 1", patch(0x0800, {{param_id::kNoiseLevel, 3}}), {"Sub in"}},
        {"sub in from ratio 0.5", patch(0x0800, {{param_id::oscRatio(0), 0}, {param_id::kNoiseLevel, 3}}), {"Sub in"}},
        {"sub in from ratio 4", patch(0x0800, {{param_id::oscRatio(0), 4}, {param_id::kNoiseLevel, 3}}), {"Sub in"}},
        {"not from ratio 1.5",
         patch(0x0800, {{param_id::oscFreqMode(0), 1}, {param_id::oscFreqFree(0), 1.5}, {param_id::kNoiseLevel, 3}}),
         {}},
        {"not from a fixed Op1", patch(0x0800, {{param_id::oscFreqMode(0), 2}, {param_id::kNoiseLevel, 3}}), {}},
        {"not while the sub plays", patch(0x0800, {{param_id::kSubLevel, 0.1}, {param_id::kNoiseLevel, 3}}), {}},
        {"sub at 5: nothing", patch(0x0800, {{param_id::kSubLevel, 5}, {param_id::kNoiseLevel, 3}}), {}},
        {"sub at 25: no sub out",
         patch(0x0800, {{param_id::kSubLevel, 25}, {param_id::kNoiseLevel, 3}}),
         {"Sub", "Sub type", "Sub warp"}},
        {"noise at 15: no noise out",
         patch(0x0800, {{param_id::kSubLevel, 5}, {param_id::kNoiseLevel, 15}}),
         {"Noise", "Noise type", "Noise color", "Noise width"}},
    };
    expectLabels(subNoiseMoves, kCases);
}

// Draws are given raw, as at(x) or plain integers, so each case traces exactly which value the
// move writes.
TEST_F(SubNoiseMoves, ScriptedDraws) {
    // The exponent the expected numbers are built with. "Noise in" from nothing expects 14 × 1.5 =
    // 21, and "Sub" up from 20 expects 20 × 1.2^1.5 ≈ 26.3.
    const double e = 1.5;
    // No sub or noise level is set, so both "in" moves are offered. The sub type of 2 shows that
    // "Sub in" draws a new type whatever the old one was.
    const Genome off = patch(0x0800, {{param_id::kSubType, 2}});
    // Sub 20 and noise 10 sit where every sub and noise move is offered, both "out" moves
    // included.
    const Genome on = patch(0x0800, {{param_id::kSubLevel, 20},
                                     {param_id::kSubType, 0},
                                     {param_id::kSubWarp, 90},
                                     {param_id::kNoiseLevel, 10},
                                     {param_id::kNoiseColor, 60},
                                     {param_id::kNoiseType, 2},
                                     {param_id::kNoiseWidth, 30}});
    const Genome type2 = patch(0x0800, {{param_id::kSubLevel, 20}, {param_id::kSubType, 2}});
    // Sub type from 0 weighs type 1 at 1 and type 2 at 0.5, so draws below 2/3 pick 1 (0.5) and
    // draws above pick 2 (0.8); from 2 the split is even. Noise type keeps a raw draw r below the
    // current 2 and uses r + 1 from 2 up, so 2 gives 3, and 7 is redrawn before 4 gives 5. Each
    // new noise type also writes color 50. Sub warp from 90 stops at 100 rather than reflecting.
    const DrawCase kCases[] = {
        {"sub in: level, then a type whatever it was",
         &off,
         "Sub in",
         {at(0.5), at(0.6)},
         {{param_id::kSubLevel, 45}, {param_id::kSubType, 1}}},
        {"sub in: type 0 at the low end",
         &off,
         "Sub in",
         {at(0), at(0.25)},
         {{param_id::kSubLevel, 30}, {param_id::kSubType, 0}}},
        {"sub in: type 2 at the top",
         &off,
         "Sub in",
         {at(0), at(0.9)},
         {{param_id::kSubLevel, 30}, {param_id::kSubType, 2}}},
        {"sub: factor, then direction", &on, "Sub", {at(0), at(0.25)}, {{param_id::kSubLevel, 20 * std::pow(1.2, e)}}},
        {"sub out", &on, "Sub out", {}, {{param_id::kSubLevel, 0}}},
        {"sub type from 0: 1 (weight 1)", &on, "Sub type", {at(0.5)}, {{param_id::kSubType, 1}}},
        {"sub type from 0: 2 (weight 0.5)", &on, "Sub type", {at(0.8)}, {{param_id::kSubType, 2}}},
        {"sub type from 2: 0", &type2, "Sub type", {at(0.25)}, {{param_id::kSubType, 0}}},
        {"sub type from 2: 1", &type2, "Sub type", {at(0.75)}, {{param_id::kSubType, 1}}},
        {"sub warp stops at its end", &on, "Sub warp", {at(0.25), at(0.5)}, {{param_id::kSubWarp, 100}}},
        {"noise in scales by E", &off, "Noise in", {at(0.5)}, {{param_id::kNoiseLevel, 14 * e}}},
        {"noise: divide", &on, "Noise", {at(0.5), at(0.5)}, {{param_id::kNoiseLevel, 10 / std::pow(1.35, e)}}},
        {"noise type skips the current one",
         &on,
         "Noise type",
         {2},
         {{param_id::kNoiseType, 3}, {param_id::kNoiseColor, 50}}},
        {"noise type below the current one",
         &on,
         "Noise type",
         {1},
         {{param_id::kNoiseType, 1}, {param_id::kNoiseColor, 50}}},
        {"noise type redraws past 4",
         &on,
         "Noise type",
         {7, 4},
         {{param_id::kNoiseType, 5}, {param_id::kNoiseColor, 50}}},
        {"noise color: sign, then magnitude",
         &on,
         "Noise color",
         {at(0.75), at(0)},
         {{param_id::kNoiseColor, 60 - 15 * e}}},
        {"noise width", &on, "Noise width", {at(0.25), at(0)}, {{param_id::kNoiseWidth, 30 + 20 * e}}},
    };
    // Each case picks its move by label from those offered for its genome, applies it with the
    // scripted draws and checks the writes.
    for (const auto& c : kCases)
        expectWrites(applyScripted(moveOf(subNoiseMoves, *c.genome, c.label), *c.genome, c.outputs), c.writes, c.what);
}

}  // namespace
}  // namespace tarnwick::genetics::detail
