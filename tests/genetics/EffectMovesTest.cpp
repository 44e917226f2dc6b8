// Effect moves: what the active effects offer and in which order (with the
// type moves at their effects' places), the limits taken from the parent,
// and the choice moves.
#include "SectionFixture.h"

#include <cmath>
#include <map>

namespace tarnwick::genetics::detail::testing {
namespace {

class EffectMoves : public SectionTest {
protected:
    // Every effect active: an unsynced delay, the plate, the chorus, the
    // "DISTORT" algorithm, a phaser with section A on and B off.
    static Genome allActive() {
        Genome g;
        for (int e = 0; e < 6; ++e) g.values[static_cast<std::uint32_t>(5000 + 32 * e)] = 0.0;
        g.values[5098] = 1;
        g.values[5130] = 3;
        g.values[5167] = 1;
        g.values[5172] = 0;
        return g;
    }
    std::vector<Move> effectCatalogue(const Genome& g, const Genome& parent, const Scales& scales) const {
        return collect({effectMoves, effectSwitchMoves}, g, parent, scales);
    }
    std::vector<Move> effectCatalogue(const Genome& g) const { return effectCatalogue(g, g, scalesFor(1)); }
};

TEST_F(EffectMoves, CatalogueOrder) {
    struct Entry {
        const char* label;
        double weight;
        std::int32_t family;
        std::vector<std::uint32_t> ids;  // empty: not checked
    };
    std::vector<std::uint32_t> lunesse;
    for (std::uint32_t id = 5098; id <= 5119; ++id) lunesse.push_back(id);
    const Entry kWant[] = {
        {"Evil Brannock mix", 2, 0, {5001}},  {"Evil Brannock out", 0.8, 3, {5000}},
        {"Brannock depth", 1.5, 0, {5003}},   {"Brannock time", 1, 0, {5004}},
        {"Brannock down", 1, 0, {5005}},      {"Brannock up", 1, 0, {5006}},
        {"Brannock low", 0.7, 0, {5007}},     {"Brannock mid", 0.7, 0, {5008}},
        {"Brannock high", 0.7, 0, {5009}},    {"Echomire mix", 2, 0, {5033}},
        {"Echomire out", 0.8, 3, {5032}},     {"Ech regen", 1.5, 0, {5040}},
        {"Ech wow", 1, 0, {5045}},            {"Ech low cut", 0.8, 0, {5041}},
        {"Ech high cut", 0.8, 0, {5042}},     {"Ech saturation", 1, 0, {5043}},
        {"Ech width", 0.7, 0, {5047}},        {"Ech time L", 0.8, 0, {5034}},
        {"Ech time R", 0.8, 0, {5035}},       {"Halcyra mix", 2, 0, {5065}},
        {"Halcyra out", 0.8, 3, {5064}},      {"Reverb time", 1.5, 0, {5068}},
        {"Reverb size", 1, 0, {5069}},        {"Pre-delay", 0.8, 0, {5067}},
        {"Reverb type", 0.5, 4, {5066}},      {"Reverb tone", 0.4, 0, {5070}},
        {"Reverb tone", 0.4, 0, {5071}},      {"Lunesse mix", 2, 0, {5097}},
        {"Lunesse out", 0.8, 3, {5096}},      {"Chorus depth", 1.5, 0, {5105}},
        {"Chorus rate", 1, 0, {5106}},        {"Chorus time", 0.8, 0, {5107}},
        {"Chorus regen", 0.7, 0, {5108}},     {"Lunesse mode", 1.5, 4, lunesse},
        {"Kessan mix", 2, 0, {5129}},         {"Kessan out", 0.8, 3, {5128}},
        {"Kessan amount", 1.5, 0, {5131}},    {"Kessan knob 2", 0.8, 0, {5132}},
        {"Kessan type", 1.5, 4, {}},          {"Vellith mix", 2, 0, {5161}},
        {"Vellith out", 0.8, 3, {5160}},      {"Phaser rate", 1, 0, {5162}},
        {"Phaser rate 2", 1, 0, {5165}},      {"Phaser depth", 1, 0, {5169}},
        {"Phaser regen", 0.8, 0, {5170}},     {"Phaser switch", 0.4, 0, {5168}},
        {"Phaser switch", 0.4, 0, {5173}},
    };
    const std::vector<Move> moves = effectCatalogue(allActive());
    ASSERT_EQ(moves.size(), std::size(kWant)) << ::testing::PrintToString(labelsOf(moves));
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const Move& m = moves[i];
        EXPECT_EQ(m.label, kWant[i].label) << i;
        EXPECT_EQ(m.category, Category::Effects) << m.label;
        EXPECT_TRUE(m.flag) << m.label;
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
        {"a bypass of 0.5 is bypassed", {{5000, 0.5}}, true, nullptr, "Evil Brannock mix"},
        {"a synced delay steps divisions", {{5036, 1}}, true, "Ech time", "Ech time L"},
        {"no division steps without the structural switch", {{5036, 1}}, false, nullptr, "Ech time"},
        {"FUZZ has no second knob", {{5130, 1}}, true, "Kessan amount", "Kessan knob 2"},
        {"THRU has no knobs", {{5130, 0}}, true, "Kessan type", "Kessan amount"},
        {"RINGMOD has a third knob", {{5130, 7}}, true, "Kessan knob 3", nullptr},
        {"phaser section A off", {{5167, 0}}, true, "Phaser switch", "Phaser depth"},
        {"phaser section B on", {{5172, 1}}, true, "Phaser regen B", nullptr},
        {"frequency shifter", {{5098, 3}}, true, "Shift amount", "Chorus depth"},
        {"flanger", {{5098, 0.4}}, true, "Flange regen", "Chorus depth"},
        {"a mode outside the list has no own moves", {{5098, 9}}, true, "Lunesse mode", "Flange depth"},
        {"no mode switch without the structural switch", {}, false, "Chorus depth", "Lunesse mode"},
        {"no reverb tone without the structural switch", {}, false, "Pre-delay", "Reverb tone"},
    };
    for (const auto& c : kCases) {
        Genome g = allActive();
        for (const auto& [id, v] : c.values) g.values[id] = v;
        Scales scales = scalesFor(1);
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
    synced.values[5036] = 1;
    const std::vector<Move> moves = effectCatalogue(synced);
    ASSERT_NE(named(moves, "Ech time", 1), nullptr);
    EXPECT_EQ(named(moves, "Ech time", 0)->ids, std::vector<std::uint32_t>{5037});
    EXPECT_EQ(named(moves, "Ech time", 1)->ids, std::vector<std::uint32_t>{5038});

    // With every effect bypassed only "Effect in" is left.
    Genome none;
    for (int e = 0; e < 6; ++e) none.values[static_cast<std::uint32_t>(5000 + 32 * e)] = 1.0;
    EXPECT_EQ(labelsOf(effectCatalogue(none)), std::vector<std::string>{"Effect in"});
}

TEST_F(EffectMoves, LimitsTakenFromTheParent) {
    struct Case {
        const char* label;
        std::map<std::uint32_t, double> child;   // over allActive()
        std::map<std::uint32_t, double> parent;  // over an empty Genome
        const char* move;
        double old;
        std::initializer_list<std::uint64_t> draws;
        double want;
    };
    // E = 1.5; a magnitude draw of at(0) gives the low end of the range.
    const Case kCases[] = {
        {"delay mix capped by the parent's 80", {}, {{5033, 80}}, "Echomire mix", 78, {kUp, at(0)}, 80},
        {"delay mix capped at 70 below that", {}, {{5033, 50}}, "Echomire mix", 60, {kUp, at(0)}, 70},
        {"reverb mix capped by the parent's 65", {}, {{5065, 65}}, "Halcyra mix", 60, {kUp, at(0)}, 65},
        {"reverb mix capped at 60", {}, {}, "Halcyra mix", 55, {kUp, at(0)}, 60},
        {"other mixes at 100", {}, {{5097, 10}}, "Lunesse mix", 95, {kUp, at(0)}, 100},
        {"delay feedback capped by the parent", {}, {{5040, -10}}, "Ech regen", -5, {kUp, at(0)}, -3},
        {"delay feedback, parent without one", {}, {}, "Ech regen", -2, {kUp, at(0)}, 0},
        {"delay feedback floor", {}, {{5040, -10}}, "Ech regen", -28, {kDown, at(0)}, -30},
        {"wow capped by the parent's 40", {}, {{5045, 40}}, "Ech wow", 38, {kUp, at(0)}, 40},
        {"wow capped at 15", {}, {}, "Ech wow", 14, {kUp, at(0)}, 15},
        {"saturation capped at 60", {}, {}, "Ech saturation", 55, {kUp, at(0)}, 60},
        {"compressor time floored by the parent's 8", {}, {{5004, 8}}, "Brannock time", 9, {kDown, at(0)}, 8},
        {"compressor time floored at 15", {}, {{5004, 50}}, "Brannock time", 16, {kDown, at(0)}, 15},
        {"plate time up to 9.9", {}, {{5068, 3}}, "Reverb time", 9.5, {kUp, at(0)}, 9.9},
        {"hall time capped by the parent's 8", {{5066, 2}}, {{5068, 8}}, "Reverb time", 7.5, {kUp, at(0)}, 8},
        {"ambience time capped at 7", {{5066, 1}}, {}, "Reverb time", 6, {kUp, at(0)}, 7},
        {"shift capped by the parent's -50", {{5098, 3}}, {{5117, -50}}, "Shift amount", 48, {kUp, at(0)}, 50},
        {"shift floored by the parent's -50", {{5098, 3}}, {{5117, -50}}, "Shift amount", -48, {kDown, at(0)}, -50},
        {"shift capped at 30", {{5098, 3}}, {{5117, 10}}, "Shift amount", 28, {kUp, at(0)}, 30},
        {"flanger feedback above its ceiling", {{5098, 0}}, {}, "Flange regen", 20, {kDown, kTop}, -6.1},
        {"a stretch from 0 lands on its floor", {{5098, 0}}, {}, "Flange rate", 0, {at(0), kUp}, 0.03},
        {"delay time floor", {}, {}, "Ech time L", 0, {at(0), kDown}, 40},
        {"high cut ceiling", {}, {}, "Ech high cut", 8000, {at(0), kUp}, 8000},
    };
    for (const auto& c : kCases) {
        Genome g = allActive();
        for (const auto& [id, v] : c.child) g.values[id] = v;
        Genome parent;
        parent.values = c.parent;
        const std::vector<Move> moves = effectCatalogue(g, parent, scalesFor(1));
        const Move* m = named(moves, c.move);
        ASSERT_NE(m, nullptr) << c.label;
        g.values[m->ids[0]] = c.old;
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
        {"division 17 up stays", {{5036, 1}}, "Ech time", 0, 17, {kUp, 0}, 17},
        {"division 5 down two lands on 4", {{5036, 1}}, "Ech time", 1, 5, {kDown, 1}, 4},
        {"division 10 up one", {{5036, 1}}, "Ech time", 1, 10, {kUp, 0}, 11},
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
        std::uint64_t draws = 0;
        EXPECT_DOUBLE_EQ(applied(*m, g, c.draws, &draws).value(m->ids[0], -1), c.want) << c.label;
        EXPECT_EQ(draws, c.draws.size()) << c.label;
    }
}

}  // namespace
}  // namespace tarnwick::genetics::detail::testing
