// Effect moves: what the active effects offer and in which order (with the
// type moves at their effects' places), the limits taken from the parent,
// and the choice moves.
#include "SectionFixture.h"
#include "params/ParamIds.h"

#include <cmath>
#include <map>

namespace tarnwick::genetics::detail::testing {
namespace {

// Tests only the effect section: effectMoves plus effectSwitchMoves, collected through the
// SectionTest helpers.
class EffectMoves : public SectionTest {
protected:
    // Every effect active: an unsynced delay, the plate, the chorus, the
    // "DISTORT" algorithm, a phaser with section A on and B off.
    static Genome allActive() {
        Genome g;
        // A bypass of 0 marks an effect active. The cases below show that 0.5 and 1.0 both count
        // as bypassed.
        for (int e = 0; e < 6; ++e) g.values[param_id::fxBypass(e)] = 0.0;
        g.values[param_id::kLunMode] = 1;
        g.values[param_id::kKesAlgorithm] = 3;
        g.values[param_id::kCvAActive] = 1;
        g.values[param_id::kCvBActive] = 0;
        return g;
    }
    // g decides which moves are offered, and parent supplies the value limits, as the limits test
    // shows. scales carries the structural switch.
    std::vector<Move> effectCatalogue(const Genome& g, const Genome& parent, const Scales& scales) const {
        return collect({effectMoves, effectSwitchMoves}, g, parent, scales);
    }
    // The one-argument form uses g as its own parent, with generation-1 scales.
    std::vector<Move> effectCatalogue(const Genome& g) const { return effectCatalogue(g, g, scalesFor(1)); }
};

TEST_F(EffectMoves, CatalogueOrder) {
    // One expected move. Each effect slot lists its mix, then its out move (family 3), then its
    // own parameters; type moves (family 4) sit at their effect's place.
    struct Entry {
        const char* label;
        double weight;
        std::int32_t family;
        std::vector<std::uint32_t> ids;  // empty: not checked
    };
    std::vector<std::uint32_t> lunesse;
    // The Lunesse mode move writes every id from 5098 to 5119, which is 22 ids.
    for (std::uint32_t id = 5098; id <= 5119; ++id) lunesse.push_back(id);
    // "Reverb tone" and "Phaser switch" each appear twice, one move per parameter under one label.
    // Tests tell them apart by occurrence in named.
    const Entry kWant[] = {
        {"Evil Brannock mix", 2, 0, {param_id::fxMix(0)}},
        {"Evil Brannock out", 0.8, 3, {param_id::fxBypass(0)}},
        {"Brannock depth", 1.5, 0, {param_id::kBrannockDepth}},
        {"Brannock time", 1, 0, {param_id::kBrannockTime}},
        {"Brannock down", 1, 0, {param_id::kBrannockDown}},
        {"Brannock up", 1, 0, {param_id::kBrannockUp}},
        {"Brannock low", 0.7, 0, {param_id::kBrannockLow}},
        {"Brannock mid", 0.7, 0, {param_id::kBrannockMid}},
        {"Brannock high", 0.7, 0, {param_id::kBrannockHigh}},
        {"Echomire mix", 2, 0, {param_id::fxMix(1)}},
        {"Echomire out", 0.8, 3, {param_id::fxBypass(1)}},
        {"Ech regen", 1.5, 0, {param_id::kEchRegen}},
        {"Ech wow", 1, 0, {param_id::kEchDepth}},
        {"Ech low cut", 0.8, 0, {param_id::kEchLoCut}},
        {"Ech high cut", 0.8, 0, {param_id::kEchHiCut}},
        {"Ech saturation", 1, 0, {param_id::kEchSaturation}},
        {"Ech width", 0.7, 0, {param_id::kEchWidth}},
        {"Ech time L", 0.8, 0, {param_id::kEchTimeL}},
        {"Ech time R", 0.8, 0, {param_id::kEchTimeR}},
        {"Halcyra mix", 2, 0, {param_id::fxMix(2)}},
        {"Halcyra out", 0.8, 3, {param_id::fxBypass(2)}},
        {"Reverb time", 1.5, 0, {param_id::kHalTime}},
        {"Reverb size", 1, 0, {param_id::kHalSize}},
        {"Pre-delay", 0.8, 0, {param_id::kHalPreDelay}},
        {"Reverb type", 0.5, 4, {param_id::kHalAlgorithm}},
        {"Reverb tone", 0.4, 0, {param_id::kHalDiffusion}},
        {"Reverb tone", 0.4, 0, {param_id::kHalRolloff}},
        {"Lunesse mix", 2, 0, {param_id::fxMix(3)}},
        {"Lunesse out", 0.8, 3, {param_id::fxBypass(3)}},
        {"Chorus depth", 1.5, 0, {param_id::kLunChorusDepth}},
        {"Chorus rate", 1, 0, {param_id::kLunChorusRate}},
        {"Chorus time", 0.8, 0, {param_id::kLunChorusTime}},
        {"Chorus regen", 0.7, 0, {param_id::kLunChorusFeedback}},
        {"Lunesse mode", 1.5, 4, lunesse},
        {"Kessan mix", 2, 0, {param_id::fxMix(4)}},
        {"Kessan out", 0.8, 3, {param_id::fxBypass(4)}},
        {"Kessan amount", 1.5, 0, {param_id::kKesKnob1}},
        {"Kessan knob 2", 0.8, 0, {param_id::kKesKnob2}},
        {"Kessan type", 1.5, 4, {}},
        {"Vellith mix", 2, 0, {param_id::fxMix(5)}},
        {"Vellith out", 0.8, 3, {param_id::fxBypass(5)}},
        {"Phaser rate", 1, 0, {param_id::kCvGen1Rate}},
        {"Phaser rate 2", 1, 0, {param_id::kCvGen2Rate}},
        {"Phaser depth", 1, 0, {param_id::kCvADepth}},
        {"Phaser regen", 0.8, 0, {param_id::kCvAFeedback}},
        {"Phaser switch", 0.4, 0, {param_id::kCvAStages}},
        {"Phaser switch", 0.4, 0, {param_id::kCvBStages}},
    };
    const std::vector<Move> moves = effectCatalogue(allActive());
    // On a count mismatch, prints every label so the difference in order is visible.
    ASSERT_EQ(moves.size(), std::size(kWant)) << ::testing::PrintToString(labelsOf(moves));
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const Move& m = moves[i];
        EXPECT_EQ(m.label, kWant[i].label) << i;
        EXPECT_EQ(m.category, Category::Effects) << m.label;
        EXPECT_TRUE(m.flag) << m.label;
        // Exact comparison: each weight must equal its literal, not just be close to it.
        EXPECT_EQ(m.weight, kWant[i].weight) << m.label;
        EXPECT_EQ(m.family, kWant[i].family) << m.label;
        if (!kWant[i].ids.empty()) {
            EXPECT_EQ(m.ids, kWant[i].ids) << m.label;
        }
    }
}

TEST_F(EffectMoves, OffersFollowTheEffectsSettings) {
    struct Case {
        const char* label;
        std::map<std::uint32_t, double> values;  // over allActive()
        bool structural;
        const char* present;  // null: nothing to look for
        const char* absent;
    };
    const Case kCases[] = {
        {"a bypass of 0.5 is bypassed", {{param_id::fxBypass(0), 0.5}}, true, nullptr, "Evil Brannock mix"},
        {"a synced delay steps divisions", {{param_id::kEchSync, 1}}, true, "Ech time", "Ech time L"},
        {"no division steps without the structural switch", {{param_id::kEchSync, 1}}, false, nullptr, "Ech time"},
        {"FUZZ has no second knob", {{param_id::kKesAlgorithm, 1}}, true, "Kessan amount", "Kessan knob 2"},
        {"THRU has no knobs", {{param_id::kKesAlgorithm, 0}}, true, "Kessan type", "Kessan amount"},
        {"RINGMOD has a third knob", {{param_id::kKesAlgorithm, 7}}, true, "Kessan knob 3", nullptr},
        {"phaser section A off", {{param_id::kCvAActive, 0}}, true, "Phaser switch", "Phaser depth"},
        {"phaser section B on", {{param_id::kCvBActive, 1}}, true, "Phaser regen B", nullptr},
        {"frequency shifter", {{param_id::kLunMode, 3}}, true, "Shift amount", "Chorus depth"},
        {"flanger", {{param_id::kLunMode, 0.4}}, true, "Flange regen", "Chorus depth"},
        {"a mode outside the list has no own moves", {{param_id::kLunMode, 9}}, true, "Lunesse mode", "Flange depth"},
        {"no mode switch without the structural switch", {}, false, "Chorus depth", "Lunesse mode"},
        {"no reverb tone without the structural switch", {}, false, "Pre-delay", "Reverb tone"},
    };
    for (const auto& c : kCases) {
        Genome g = allActive();
        for (const auto& [id, v] : c.values) g.values[id] = v;
        Scales scales = scalesFor(1);
        // The structural switch gates the division steps, the Lunesse mode move and the reverb
        // tone moves, as the false cases show.
        scales.structural = c.structural;
        const std::vector<Move> moves = effectCatalogue(g, g, scales);
        if (c.present != nullptr) {
            EXPECT_NE(named(moves, c.present), nullptr) << c.label;
        }
        if (c.absent != nullptr) {
            EXPECT_EQ(named(moves, c.absent), nullptr) << c.label;
        }
    }

    // The delay's two division moves, on the left then the right division.
    Genome synced = allActive();
    synced.values[param_id::kEchSync] = 1;
    const std::vector<Move> moves = effectCatalogue(synced);
    // Checks that the second occurrence exists before either one is dereferenced.
    ASSERT_NE(named(moves, "Ech time", 1), nullptr);
    EXPECT_EQ(named(moves, "Ech time", 0)->ids, std::vector<std::uint32_t>{param_id::kEchDivL});
    EXPECT_EQ(named(moves, "Ech time", 1)->ids, std::vector<std::uint32_t>{param_id::kEchDivR});

    // With every effect bypassed only "Effect in" is left.
    Genome none;
    for (int e = 0; e < 6; ++e) none.values[param_id::fxBypass(e)] = 1.0;
    // Only the switch section's move remains, since every effect's own moves depend on it being
    // active.
    EXPECT_EQ(labelsOf(effectCatalogue(none)), std::vector<std::string>{"Effect in"});
}

TEST_F(EffectMoves, LimitsTakenFromTheParent) {
    struct Case {
        const char* label;
        std::map<std::uint32_t, double> child;   // over allActive()
        std::map<std::uint32_t, double> parent;  // over an empty Genome
        const char* move;
        double old;
        // Raw values fed to the move's Rng in order; kUp, kDown, kTop and at come from the
        // fixture.
        std::initializer_list<std::uint64_t> draws;
        double want;
    };
    // E = 1.5; a magnitude draw of at(0) gives the low end of the range.
    const Case kCases[] = {
        {"delay mix capped by the parent's 80", {}, {{param_id::fxMix(1), 80}}, "Echomire mix", 78, {kUp, at(0)}, 80},
        {"delay mix capped at 70 below that", {}, {{param_id::fxMix(1), 50}}, "Echomire mix", 60, {kUp, at(0)}, 70},
        {"reverb mix capped by the parent's 65", {}, {{param_id::fxMix(2), 65}}, "Halcyra mix", 60, {kUp, at(0)}, 65},
        {"reverb mix capped at 60", {}, {}, "Halcyra mix", 55, {kUp, at(0)}, 60},
        {"other mixes at 100", {}, {{param_id::fxMix(3), 10}}, "Lunesse mix", 95, {kUp, at(0)}, 100},
        {"delay feedback capped by the parent", {}, {{param_id::kEchRegen, -10}}, "Ech regen", -5, {kUp, at(0)}, -3},
        {"delay feedback, parent without one", {}, {}, "Ech regen", -2, {kUp, at(0)}, 0},
        {"delay feedback floor", {}, {{param_id::kEchRegen, -10}}, "Ech regen", -28, {kDown, at(0)}, -30},
        {"wow capped by the parent's 40", {}, {{param_id::kEchDepth, 40}}, "Ech wow", 38, {kUp, at(0)}, 40},
        {"wow capped at 15", {}, {}, "Ech wow", 14, {kUp, at(0)}, 15},
        {"saturation capped at 60", {}, {}, "Ech saturation", 55, {kUp, at(0)}, 60},
        {"compressor time floored by the parent's 8",
         {},
         {{param_id::kBrannockTime, 8}},
         "Brannock time",
         9,
         {kDown, at(0)},
         8},
        {"compressor time floored at 15", {}, {{param_id::kBrannockTime, 50}}, "Brannock time", 16, {kDown, at(0)}, 15},
        {"plate time up to 9.9", {}, {{param_id::kHalTime, 3}}, "Reverb time", 9.5, {kUp, at(0)}, 9.9},
        {"hall time capped by the parent's 8",
         {{param_id::kHalAlgorithm, 2}},
         {{param_id::kHalTime, 8}},
         "Reverb time",
         7.5,
         {kUp, at(0)},
         8},
        {"ambience time capped at 7", {{param_id::kHalAlgorithm, 1}}, {}, "Reverb time", 6, {kUp, at(0)}, 7},
        {"shift capped by the parent's -50",
         {{param_id::kLunMode, 3}},
         {{param_id::kLunShiftAmount, -50}},
         "Shift amount",
         48,
         {kUp, at(0)},
         50},
        {"shift floored by the parent's -50",
         {{param_id::kLunMode, 3}},
         {{param_id::kLunShiftAmount, -50}},
         "Shift amount",
         -48,
         {kDown, at(0)},
         -50},
        {"shift capped at 30",
         {{param_id::kLunMode, 3}},
         {{param_id::kLunShiftAmount, 10}},
         "Shift amount",
         28,
         {kUp, at(0)},
         30},
        {"flanger feedback above its ceiling", {{param_id::kLunMode, 0}}, {}, "Flange regen", 20, {kDown, kTop}, -6.1},
        {"a stretch from 0 lands on its floor", {{param_id::kLunMode, 0}}, {}, "Flange rate", 0, {at(0), kUp}, 0.03},
        {"delay time floor", {}, {}, "Ech time L", 0, {at(0), kDown}, 40},
        {"high cut ceiling", {}, {}, "Ech high cut", 8000, {at(0), kUp}, 8000},
    };
    for (const auto& c : kCases) {
        Genome g = allActive();
        for (const auto& [id, v] : c.child) g.values[id] = v;
        // A fresh Genome with only the case's parent values, so any other id counts as absent in
        // the parent.
        Genome parent;
        parent.values = c.parent;
        const std::vector<Move> moves = effectCatalogue(g, parent, scalesFor(1));
        const Move* m = named(moves, c.move);
        ASSERT_NE(m, nullptr) << c.label;
        // Set after collecting, so the offer is decided on allActive values and the apply then
        // starts from c.old.
        g.values[m->ids[0]] = c.old;
        // The -1 fallback makes a missing write fail the check, not pass it silently.
        EXPECT_EQ(applied(*m, g, c.draws).value(m->ids[0], -1), c.want) << c.label;
    }
}

TEST_F(EffectMoves, DrawOrderAndChoices) {
    struct Case {
        const char* label;
        std::map<std::uint32_t, double> child;  // over allActive()
        const char* move;
        int occurrence;
        double old;
        std::initializer_list<std::uint64_t> draws;
        double want;
    };
    const Case kCases[] = {
        {"step: sign, then magnitude", {}, "Brannock depth", 0, 50, {kDown, at(0.5)}, 50 - 8.5 * 1.5},
        {"stretch: factor, then direction", {}, "Ech low cut", 0, 200, {at(0), kUp}, 200 * std::pow(1.2, 1.5)},
        {"stretch down", {}, "Ech low cut", 0, 1000, {at(0), kDown}, 1000 * std::pow(1 / 1.2, 1.5)},
        {"division 17 up stays", {{param_id::kEchSync, 1}}, "Ech time", 0, 17, {kUp, 0}, 17},
        {"division 5 down two lands on 4", {{param_id::kEchSync, 1}}, "Ech time", 1, 5, {kDown, 1}, 4},
        {"division 10 up one", {{param_id::kEchSync, 1}}, "Ech time", 1, 10, {kUp, 0}, 11},
        {"tone from the low end moves up", {}, "Reverb tone", 0, 0, {kDown}, 1},
        {"tone from the low end, other draw", {}, "Reverb tone", 0, 0, {kUp}, 1},
        {"tone from the high end moves down", {}, "Reverb tone", 1, 2, {kUp}, 1},
        {"tone from the middle, up", {}, "Reverb tone", 1, 1, {kUp}, 2},
        {"tone from the middle, down", {}, "Reverb tone", 0, 1, {kDown}, 0},
        {"phaser switch on 0.5", {}, "Phaser switch", 0, 0.5, {}, 0},
        {"phaser switch on 0", {}, "Phaser switch", 1, 0, {}, 1},
        {"out bypasses", {}, "Kessan out", 0, 0, {}, 1},
    };
    for (const auto& c : kCases) {
        Genome g = allActive();
        for (const auto& [id, v] : c.child) g.values[id] = v;
        const std::vector<Move> moves = effectCatalogue(g);
        const Move* m = named(moves, c.move, c.occurrence);
        ASSERT_NE(m, nullptr) << c.label;
        g.values[m->ids[0]] = c.old;
        // The count of draws consumed must equal the list's length, so each move uses exactly the
        // draws listed and no more.
        std::uint64_t draws = 0;
        EXPECT_DOUBLE_EQ(applied(*m, g, c.draws, &draws).value(m->ids[0], -1), c.want) << c.label;
        EXPECT_EQ(draws, c.draws.size()) << c.label;
    }
}

}  // namespace
}  // namespace tarnwick::genetics::detail::testing
