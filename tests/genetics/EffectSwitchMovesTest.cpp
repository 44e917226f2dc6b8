// Effect switch moves: the distortion's candidate algorithms and knob
// draws, the reverb's algorithm, the modulation effect's mode with its
// seeding of untouched settings, and switching an effect in.
#include "SectionFixture.h"

#include "effects/kvsp/kvsp_names.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace tarnwick::genetics::detail::testing {
namespace {

class EffectSwitchMoves : public SectionTest {
protected:
    // The rig's patch with every effect bypassed except those listed.
    Genome withActive(std::initializer_list<int> active) const {
        Genome g = capture(rig);
        for (int e = 0; e < 6; ++e) g.values[static_cast<std::uint32_t>(5000 + 32 * e)] = 1.0;
        for (const int e : active) g.values[static_cast<std::uint32_t>(5000 + 32 * e)] = 0.0;
        return g;
    }
    std::vector<Move> catalogue(const Genome& g, std::int32_t generation = 1) const {
        return collect({effectMoves, effectSwitchMoves}, g, g, scalesFor(generation));
    }
    // The move's outcome with the given draws.
    Genome after(const Genome& g, const char* label, std::initializer_list<std::uint64_t> draws) const {
        const std::vector<Move> moves = catalogue(g);
        const Move* m = named(moves, label);
        EXPECT_NE(m, nullptr) << label;
        return m == nullptr ? g : applied(*m, g, draws);
    }
};

TEST_F(EffectSwitchMoves, DistortionCandidates) {
    struct Case {
        double current;
        std::vector<double> want;
    };
    const Case kCases[] = {
        {3, {1, 2, 12, 11, 5, 7, 8, 6, 10, 4, 9, 13}},
        {0, {1, 2, 3, 12, 11, 5, 7, 8, 6, 10, 4, 9, 13}},
        {12.4, {1, 2, 3, 11, 5, 7, 8, 6, 10, 4, 9, 13}},
    };
    for (const auto& c : kCases) {
        Genome g = withActive({4});
        g.values[5130] = c.current;
        std::vector<double> got;
        for (std::uint64_t i = 0; i < c.want.size(); ++i) got.push_back(after(g, "Kessan type", {i}).value(5130, -1));
        EXPECT_EQ(got, c.want) << c.current;
    }
    // Its weight grows with the boldness.
    const std::vector<Move> bold = catalogue(withActive({4}), 3);
    ASSERT_NE(named(bold, "Kessan type"), nullptr);
    EXPECT_EQ(named(bold, "Kessan type")->weight, 0.8 * 2 + 0.7);
}

TEST_F(EffectSwitchMoves, DistortionKnobRanges) {
    struct Range {
        double lo, hi;  // lo > hi: the knob keeps its value
    };
    constexpr Range kKept{1, 0};
    struct Case {
        int algorithm;
        Range knob[3];
    };
    const Case kCases[] = {
        {1, {{10, 30}, kKept, kKept}},           {2, {{15, 45}, kKept, kKept}},
        {3, {{25, 50}, {0, 25}, kKept}},         {4, {{0, 30}, {50, 100}, {50, 100}}},
        {5, {{0, 15}, kKept, kKept}},            {6, {{10, 60}, {10, 60}, {0, 10}}},
        {7, {{20, 50}, {5, 40}, {0, 30}}},       {8, {{20, 50}, {10, 50}, {20, 60}}},
        {9, {{50, 100}, {20, 60}, {0, 40}}},     {10, {{20, 50}, {5, 30}, kKept}},
        {11, {{15, 40}, {0, 50}, kKept}},        {12, {{20, 50}, {20, 60}, {40, 80}}},
        {13, {{10, 40}, {30, 90}, {50, 100}}},
    };
    // From "THRU" every algorithm is a candidate, in this order.
    const std::vector<int> kOrder = {1, 2, 3, 12, 11, 5, 7, 8, 6, 10, 4, 9, 13};
    const double kOld[3] = {11, 22, 33};
    for (const auto& c : kCases) {
        Genome g = withActive({4});
        g.values[5130] = 0;
        for (std::uint32_t k = 0; k < 3; ++k) g.values[5131 + k] = kOld[k];
        const auto pick = static_cast<std::uint64_t>(
            std::find(kOrder.begin(), kOrder.end(), c.algorithm) - kOrder.begin());
        const Genome low = after(g, "Kessan type", {pick, at(0), at(0), at(0)});
        const Genome mid = after(g, "Kessan type", {pick, at(0.5), at(0.5), at(0.5)});
        // The algorithm, then all three knobs, kept ones included.
        EXPECT_EQ(changedIds(low), (std::vector<std::uint32_t>{5130, 5131, 5132, 5133})) << c.algorithm;
        EXPECT_EQ(low.value(5130, -1), c.algorithm);
        for (std::uint32_t k = 0; k < 3; ++k) {
            const Range& r = c.knob[k];
            const bool drawn = r.lo <= r.hi;
            // A knob is drawn exactly when the algorithm reads it.
            EXPECT_EQ(drawn, std::strcmp(kvsp_names::kKessanKnobs[static_cast<std::size_t>(c.algorithm)][k], "-") != 0)
                << c.algorithm << " knob " << k + 1;
            EXPECT_EQ(low.value(5131 + k, -1), drawn ? r.lo : kOld[k]) << c.algorithm << " knob " << k + 1;
            EXPECT_EQ(mid.value(5131 + k, -1), drawn ? (r.lo + r.hi) / 2 : kOld[k]) << c.algorithm << " knob " << k + 1;
        }
    }
}

TEST_F(EffectSwitchMoves, ReverbTypeTakesAnotherAlgorithm) {
    struct Case {
        double current;
        double want[2];  // for the picks 0 and 1
    };
    const Case kCases[] = {{0, {1, 2}}, {1, {0, 2}}, {2, {0, 1}}, {2.6, {0, 1}}};
    for (const auto& c : kCases) {
        Genome g = withActive({2});
        g.values[5066] = c.current;
        for (std::uint64_t k = 0; k < 2; ++k)
            EXPECT_EQ(after(g, "Reverb type", {k}).value(5066, -1), c.want[k]) << c.current << " pick " << k;
    }
}

TEST_F(EffectSwitchMoves, ModeSeedsOnlyUntouchedSettings) {
    struct Case {
        const char* label;
        double from;
        std::map<std::uint32_t, double> moved;  // settings away from the rig's defaults
        std::uint64_t pick;
        double to;
        std::vector<std::uint32_t> want;
    };
    const Case kCases[] = {
        {"chorus to an untouched diffusor", 1, {}, 1, 2, {5098, 5110, 5111, 5112, 5113}},
        {"chorus to a shaped diffusor", 1, {{5110, 30}}, 1, 2, {5098}},
        {"chorus to an untouched flanger", 1, {}, 0, 0, {5098, 5099, 5100, 5103}},
        {"a setting that is not watched does not count", 1, {{5103, -40}}, 0, 0, {5098, 5099, 5100, 5103}},
        {"flanger to an untouched chorus", 0, {}, 0, 1, {5098, 5105, 5106, 5107}},
        {"flanger to an untouched shifter", 0, {}, 2, 3, {5098, 5115, 5116, 5117}},
        {"a difference below 1e-9 is untouched", 0, {{5117, 1e-10}}, 2, 3, {5098, 5115, 5116, 5117}},
        {"a difference above 1e-9 is touched", 0, {{5117, 1e-6}}, 2, 3, {5098}},
        {"a mode outside the list offers all four", 9, {}, 3, 3, {5098, 5115, 5116, 5117}},
    };
    for (const auto& c : kCases) {
        Genome g = withActive({3});
        g.values[5098] = c.from;
        for (const auto& [id, v] : c.moved) g.values[id] = v;
        const Genome out = after(g, "Lunesse mode", {c.pick, at(0), at(0), at(0), at(0)});
        EXPECT_EQ(out.value(5098, -1), c.to) << c.label;
        EXPECT_EQ(changedIds(out), c.want) << c.label;
    }
    // Seeds are drawn in write order; the flanger's at the low ends.
    Genome chorus = withActive({3});
    chorus.values[5098] = 1;
    const Genome flanger = after(chorus, "Lunesse mode", {0, at(0), at(0), at(0)});
    EXPECT_EQ(flanger.value(5099, -1), 30);
    EXPECT_EQ(flanger.value(5100, -1), 0.05);
    EXPECT_EQ(flanger.value(5103, -1), -30);

    std::vector<std::uint32_t> ids;
    for (std::uint32_t id = 5098; id <= 5119; ++id) ids.push_back(id);
    const std::vector<Move> modeMoves = catalogue(withActive({3}));
    ASSERT_NE(named(modeMoves, "Lunesse mode"), nullptr);
    EXPECT_EQ(named(modeMoves, "Lunesse mode")->ids, ids);

    // An untouched shifter gets a shift of 5 to 30 either way, never less.
    Genome g = withActive({3});
    g.values[5098] = 0;
    const std::vector<Move> moves = catalogue(g);
    const Move* m = named(moves, "Lunesse mode");
    ASSERT_NE(m, nullptr);
    int shifts = 0;
    for (std::uint64_t seed = 0; seed < 200; ++seed) {
        Genome out = g;
        Rng rng(seed);
        m->apply(out, rng);
        if (out.value(5098, -1) != 3) continue;
        ++shifts;
        const double amount = std::abs(out.value(5117, 0));
        EXPECT_GE(amount, 5) << seed;
        EXPECT_LE(amount, 30) << seed;
    }
    EXPECT_GT(shifts, 0);
}

TEST_F(EffectSwitchMoves, EffectInOfferedWhileFewerThanThreeAreActive) {
    EXPECT_EQ(named(catalogue(withActive({0, 2, 5})), "Effect in"), nullptr);
    Genome g = withActive({0, 2});
    const std::vector<Move> moves = catalogue(g);
    const Move* m = named(moves, "Effect in");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->weight, 2.5);
    EXPECT_EQ(m->family, 3);
    // The blocks of every bypassed effect count as touched.
    std::vector<std::uint32_t> ids;
    for (const std::uint32_t e : {1u, 3u, 4u, 5u})
        for (std::uint32_t k = 0; k < 32; ++k) ids.push_back(5000 + 32 * e + k);
    EXPECT_EQ(m->ids, ids);
    // The pick never lands on an active effect, at either end of the draw.
    EXPECT_EQ(applied(*m, g, {at(0)}).changes.front().id, 5032u);
    EXPECT_EQ(applied(*m, g, {kTop}).changes.front().id, 5160u);
    const std::vector<Move> bold = catalogue(g, 3);
    ASSERT_NE(named(bold, "Effect in"), nullptr);
    EXPECT_EQ(named(bold, "Effect in")->weight, 1.5 * 2 + 1);
}

TEST_F(EffectSwitchMoves, EffectInWriteOrder) {
    // All six bypassed: weights 1, 2, 3, 3, 2, 1.5 out of 12.5; each draw
    // lands in the middle of its effect's share.
    struct Case {
        int effect;
        double draw;
        std::vector<std::uint32_t> want;
    };
    const Case kCases[] = {
        {0, 0.04, {5000, 5001, 5003, 5004, 5005, 5006}},
        {1, 0.16, {5032, 5033, 5037, 5038, 5034, 5035, 5040, 5041, 5042, 5043, 5045, 5047}},
        {2, 0.36, {5064, 5065, 5066, 5068, 5069, 5067, 5070, 5071}},
        {3, 0.6, {5096, 5097, 5098, 5105, 5106, 5107, 5108, 5109}},
        {4, 0.8, {5128, 5129, 5130, 5131, 5132}},
        {5, 0.94, {5160, 5161, 5174}},
    };
    const Genome g = withActive({});
    const std::vector<Move> moves = catalogue(g);
    const Move* m = named(moves, "Effect in");
    ASSERT_NE(m, nullptr);
    for (const auto& c : kCases) {
        // Then every draw at 0.5; an integer pick of 0..2 reads 2.
        const std::uint64_t half = at(0.5) | 2;
        const Genome out = applied(*m, g, {at(c.draw), half, half, half, half, half, half});
        EXPECT_EQ(changedIds(out), c.want) << c.effect;
        EXPECT_EQ(out.value(static_cast<std::uint32_t>(5000 + 32 * c.effect), -1), 0) << c.effect;
    }

    // The delay's values: constants and mid-range draws.
    const Genome delay = applied(*m, g, {at(0.16), at(0.5), at(0.5), at(0.5)});
    const std::map<std::uint32_t, double> kDelay = {
        {5033, 32.5}, {5037, 8},    {5038, 6}, {5034, 500},  {5035, 375}, {5040, -14},
        {5041, 150},  {5042, 5000}, {5043, 0}, {5045, 2.5}, {5047, 100},
    };
    for (const auto& [id, v] : kDelay) EXPECT_DOUBLE_EQ(delay.value(id, -1), v) << id;
}

}  // namespace
}  // namespace tarnwick::genetics::detail::testing
