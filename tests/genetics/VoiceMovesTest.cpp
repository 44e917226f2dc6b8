// Voice moves: offers by output stage and voice mode, and what each move
// writes for given raw draws.
#include "SectionFixture.h"
#include "params/ParamIds.h"

namespace tarnwick::genetics::detail {
namespace {

using namespace testing;

class VoiceMoves : public SectionTest {};

// A patch on graph 0x0800 with the given output stage, voice mode, envRelease(0) and portamento,
// and an output velocity of 100.
Genome voice(double stage, double mode, double release = 200, double glide = 0) {
    return patch(0x0800, {{param_id::kOutputStage, stage},
                          {param_id::kVoiceMode, mode},
                          {param_id::envRelease(0), release},
                          {param_id::kPortamento, glide},
                          {param_id::kOutputVelocity, 100}});
}

// Stage 0 with mode 0 offers one stage move and one mode move. Stage 1 with mode 1 adds the
// response and glide moves and offers both other stages and both other modes, each at its own
// weight.
TEST_F(VoiceMoves, FullOffers) {
    const std::vector<Offer> polyVca = {
        {"Velocity", 0.5, false, 0, {param_id::kOutputVelocity}},
        {"LPG", 0.3, true, family::kOutputStage, {param_id::kOutputStage}},
        {"Mono", 0.6, false, family::kVoiceMode, {param_id::kVoiceMode}},
    };
    EXPECT_EQ(offersOf(voiceMoves, voice(0, 0), 3), polyVca) << "generation 3: Mono weighs 0.3 B";
    const std::vector<Offer> monoGate = {
        {"Velocity", 0.5, false, 0, {param_id::kOutputVelocity}},
        {"LPG response", 0.7, true, 0, {param_id::kOutputResponse}},
        {"Glide", 0.7, false, 0, {param_id::kPortamento}},
        {"VCA", 0.3, true, family::kOutputStage, {param_id::kOutputStage}},
        {"LPG both", 0.3, true, family::kOutputStage, {param_id::kOutputStage}},
        {"Retrig", 0.3, false, family::kVoiceMode, {param_id::kVoiceMode}},
        {"Poly", 0.2, false, family::kVoiceMode, {param_id::kVoiceMode}},
    };
    EXPECT_EQ(offersOf(voiceMoves, voice(1, 1)), monoGate);
    for (const Move& m : collect(voiceMoves, voice(1, 1))) EXPECT_EQ(m.category, Category::Voice);
}

// A release of 6000 drops "LPG", while 5000 keeps it. An empty genome gets the same offers as
// voice(0, 0).
TEST_F(VoiceMoves, Offers) {
    const LabelCase kCases[] = {
        {"VCA with a release of 6000", voice(0, 0, 6000), {"Velocity", "Mono"}},
        {"VCA with a release of 5000", voice(0, 0, 5000), {"Velocity", "LPG", "Mono"}},
        {"LPG Both, Retrig", voice(2, 2), {"Velocity", "LPG response", "Glide", "VCA", "LPG gate", "Mono", "Poly"}},
        {"an empty Genome counts as VCA and Poly", Genome{}, {"Velocity", "LPG", "Mono"}},
    };
    expectLabels(voiceMoves, kCases);
}

// low is stage 1 with mode 2, glide 300 and velocity 35; high is stage 2 with mode 1 and no glide.
// Velocity stops at 30 below and at 100 above, and LPG response from an unset value grows to 20 ×
// 1.5 = 30. Glide from 0 jumps to 95 at a draw of 0.5; from 300 it halves to 150 or grows to at
// most max(300, 400) = 400. From poly, "LPG" gives stage 1 at 0.5 and stage 2 at 0.75, and "Mono"
// gives mode 1 at 0.25 and mode 2 at 0.75. The other stage and mode swaps take no draw.
TEST_F(VoiceMoves, ScriptedDraws) {
    const double e = 1.5;
    Genome low = voice(1, 2, 200, 300);
    low.values[param_id::kOutputVelocity] = 35;
    const Genome high = voice(2, 1, 200, 0);
    const Genome poly = voice(0, 0);
    const DrawCase kCases[] = {
        {"velocity stops at 30", &low, "Velocity", {at(0.75), at(0)}, {{param_id::kOutputVelocity, 30}}},
        {"velocity stops at 100", &poly, "Velocity", {at(0.25), at(0)}, {{param_id::kOutputVelocity, 100}}},
        {"LPG response", &low, "LPG response", {at(0.25), at(0)}, {{param_id::kOutputResponse, 20 * e}}},
        {"glide from 0", &high, "Glide", {at(0.5)}, {{param_id::kPortamento, 95}}},
        {"glide never above the larger of its old time and 400",
         &low,
         "Glide",
         {at(0.5), at(0.25)},
         {{param_id::kPortamento, 400}}},
        {"glide shorter", &low, "Glide", {at(0.5), at(0.75)}, {{param_id::kPortamento, 150}}},
        {"LPG gate", &poly, "LPG", {at(0.5)}, {{param_id::kOutputStage, 1}}},
        {"LPG both", &poly, "LPG", {at(0.75)}, {{param_id::kOutputStage, 2}}},
        {"VCA", &low, "VCA", {}, {{param_id::kOutputStage, 0}}},
        {"stage swap from LPG Gate", &low, "LPG both", {}, {{param_id::kOutputStage, 2}}},
        {"stage swap from LPG Both", &high, "LPG gate", {}, {{param_id::kOutputStage, 1}}},
        {"mono from retrig", &low, "Mono", {}, {{param_id::kVoiceMode, 1}}},
        {"retrig from mono", &high, "Retrig", {}, {{param_id::kVoiceMode, 2}}},
        {"poly", &high, "Poly", {}, {{param_id::kVoiceMode, 0}}},
        {"from poly: mono", &poly, "Mono", {at(0.25)}, {{param_id::kVoiceMode, 1}}},
        {"from poly: retrig", &poly, "Mono", {at(0.75)}, {{param_id::kVoiceMode, 2}}},
    };
    for (const auto& c : kCases)
        expectWrites(applyScripted(moveOf(voiceMoves, *c.genome, c.label), *c.genome, c.outputs), c.writes, c.what);
}

}  // namespace
}  // namespace tarnwick::genetics::detail
