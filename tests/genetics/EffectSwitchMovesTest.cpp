// Effect switch moves: the distortion's candidate algorithms and knob
// draws, the reverb's algorithm, the modulation effect's mode with its
// seeding of untouched settings, and switching an effect in.
#include "SectionFixture.h"

#include "dsp/kvsp_names.h"
#include "params/ParamIds.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace tarnwick::genetics::detail::testing {
namespace {

// Fixture helpers build the rig's patch with chosen effects active, gather the effect and
// effect-switch moves for a generation, and apply one move by its label with scripted raw draws.
class EffectSwitchMoves : public SectionTest {
protected:
    // The rig's patch with every effect bypassed except those listed.
    Genome withActive(std::initializer_list<int> active) const {
        Genome g = capture(rig);
        // Every one of the six slots is bypassed first, so afterwards the listed effects are the
        // only active ones, whatever the rig had on.
        for (int e = 0; e < 6; ++e) g.values[param_id::fxBypass(e)] = 1.0;
        for (const int e : active) g.values[param_id::fxBypass(e)] = 0.0;
        return g;
    }
    // The same genome is passed in both genome positions; generation 1 is the default, and the
    // weight checks pass 3 to see the bolder scales.
    std::vector<Move> catalogue(const Genome& g, std::int32_t generation = 1) const {
        return collect({effectMoves, effectSwitchMoves}, g, g, scalesFor(generation));
    }
    // The move's outcome with the given draws.
    Genome after(const Genome& g, const char* label, std::initializer_list<std::uint64_t> draws) const {
        const std::vector<Move> moves = catalogue(g);
        const Move* m = named(moves, label);
        // A missing move records a failure and returns the patch unchanged, so the caller's checks
        // go on and fail on it instead of dereferencing null.
        EXPECT_NE(m, nullptr) << label;
        return m == nullptr ? g : applied(*m, g, draws);
    }
};

// From a given algorithm, the candidates follow the fixed order 1, 2, 3, 12, 11, 5, 7, 8, 6, 10,
// 4, 9, 13 with the current one left out; 12.4 is read as 12, and 0 (THRU) leaves all thirteen.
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
        g.values[param_id::kKesAlgorithm] = c.current;
        std::vector<double> got;
        // The single raw draw i picks candidate i, so the loop walks the whole list in order.
        for (std::uint64_t i = 0; i < c.want.size(); ++i)
            got.push_back(after(g, "Kessan type", {i}).value(param_id::kKesAlgorithm, -1));
        EXPECT_EQ(got, c.want) << c.current;
    }
    // Its weight grows with the boldness.
    const std::vector<Move> bold = catalogue(withActive({4}), 3);
    ASSERT_NE(named(bold, "Kessan type"), nullptr);
    // At generation 3 the expected weight is 0.8 * 2 + 0.7 = 2.3.
    EXPECT_EQ(named(bold, "Kessan type")->weight, 0.8 * 2 + 0.7);
}

TEST_F(EffectSwitchMoves, DistortionKnobRanges) {
    struct Range {
        double lo, hi;  // lo > hi: the knob keeps its value
    };
    // lo = 1 above hi = 0 marks a knob the algorithm leaves alone.
    constexpr Range kKept{1, 0};
    struct Case {
        int algorithm;
        Range knob[3];
    };
    const Case kCases[] = {
        {1, {{10, 30}, kKept, kKept}},         {2, {{15, 45}, kKept, kKept}},
        {3, {{25, 50}, {0, 25}, kKept}},       {4, {{0, 30}, {50, 100}, {50, 100}}},
        {5, {{0, 15}, kKept, kKept}},          {6, {{10, 60}, {10, 60}, {0, 10}}},
        {7, {{20, 50}, {5, 40}, {0, 30}}},     {8, {{20, 50}, {10, 50}, {20, 60}}},
        {9, {{50, 100}, {20, 60}, {0, 40}}},   {10, {{20, 50}, {5, 30}, kKept}},
        {11, {{15, 40}, {0, 50}, kKept}},      {12, {{20, 50}, {20, 60}, {40, 80}}},
        {13, {{10, 40}, {30, 90}, {50, 100}}},
    };
    // From "THRU" every algorithm is a candidate, in this order.
    const std::vector<int> kOrder = {1, 2, 3, 12, 11, 5, 7, 8, 6, 10, 4, 9, 13};
    const double kOld[3] = {11, 22, 33};
    for (const auto& c : kCases) {
        Genome g = withActive({4});
        g.values[param_id::kKesAlgorithm] = 0;
        // Raw ids 5131 to 5133 get distinct old values, so a kept knob is told apart from a drawn
        // one.
        for (std::uint32_t k = 0; k < 3; ++k) g.values[5131 + k] = kOld[k];
        // From THRU nothing is removed, so an algorithm's position in kOrder is its pick;
        // algorithm 4, for example, sits at index 10.
        const auto pick =
            static_cast<std::uint64_t>(std::find(kOrder.begin(), kOrder.end(), c.algorithm) - kOrder.begin());
        // The draws are the pick, then one per knob; at(0) gives each range's low end and at(0.5)
        // its midpoint, so algorithm 9's first knob reads 50 and then 75.
        const Genome low = after(g, "Kessan type", {pick, at(0), at(0), at(0)});
        const Genome mid = after(g, "Kessan type", {pick, at(0.5), at(0.5), at(0.5)});
        // The algorithm, then all three knobs, kept ones included.
        EXPECT_EQ(changedIds(low), (std::vector<std::uint32_t>{param_id::kKesAlgorithm, param_id::kKesKnob1,
                                                               param_id::kKesKnob2, param_id::kKesKnob3}))
            << c.algorithm;
        EXPECT_EQ(low.value(param_id::kKesAlgorithm, -1), c.algorithm);
        for (std::uint32_t k = 0; k < 3; ++k) {
            const Range& r = c.knob[k];
            const bool drawn = r.lo <= r.hi;
            // A knob is drawn exactly when the algorithm reads it.
            EXPECT_EQ(drawn, std::strcmp(kvsp_names::kKessanKnobs[static_cast<std::size_t>(c.algorithm)][k], "-") != 0)
                << c.algorithm << " knob " << k + 1;
            // A kept knob is still listed as changed but holds its old value: 11, 22 or 33.
            EXPECT_EQ(low.value(5131 + k, -1), drawn ? r.lo : kOld[k]) << c.algorithm << " knob " << k + 1;
            // For example, algorithm 7's second knob, 5 to 40, lands at 22.5 with a mid draw.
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
        g.values[param_id::kHalAlgorithm] = c.current;
        for (std::uint64_t k = 0; k < 2; ++k)
            EXPECT_EQ(after(g, "Reverb type", {k}).value(param_id::kHalAlgorithm, -1), c.want[k])
                << c.current << " pick " << k;
    }
}

// Modes 0 to 3 are flanger, chorus, diffusor and shifter, going by the labels; the pick indexes
// the modes other than the current one. The new mode's settings are seeded only while every
// watched one still sits within 1e-9 of the rig's default; otherwise only the mode is written.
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
        {"chorus to an untouched diffusor",
         1,
         {},
         1,
         2,
         {param_id::kLunMode, param_id::kLunVaporDepth, param_id::kLunVaporRate, param_id::kLunVaporTime,
          param_id::kLunVaporDiffusion}},
        {"chorus to a shaped diffusor", 1, {{param_id::kLunVaporDepth, 30}}, 1, 2, {param_id::kLunMode}},
        {"chorus to an untouched flanger",
         1,
         {},
         0,
         0,
         {param_id::kLunMode, param_id::kLunFlangeDepth, param_id::kLunFlangeRate, param_id::kLunFlangeFeedback}},
        {"a setting that is not watched does not count",
         1,
         {{param_id::kLunFlangeFeedback, -40}},
         0,
         0,
         {param_id::kLunMode, param_id::kLunFlangeDepth, param_id::kLunFlangeRate, param_id::kLunFlangeFeedback}},
        {"flanger to an untouched chorus",
         0,
         {},
         0,
         1,
         {param_id::kLunMode, param_id::kLunChorusDepth, param_id::kLunChorusRate, param_id::kLunChorusTime}},
        {"flanger to an untouched shifter",
         0,
         {},
         2,
         3,
         {param_id::kLunMode, param_id::kLunShiftDepth, param_id::kLunShiftRate, param_id::kLunShiftAmount}},
        {"a difference below 1e-9 is untouched",
         0,
         {{param_id::kLunShiftAmount, 1e-10}},
         2,
         3,
         {param_id::kLunMode, param_id::kLunShiftDepth, param_id::kLunShiftRate, param_id::kLunShiftAmount}},
        {"a difference above 1e-9 is touched", 0, {{param_id::kLunShiftAmount, 1e-6}}, 2, 3, {param_id::kLunMode}},
        {"a mode outside the list offers all four",
         9,
         {},
         3,
         3,
         {param_id::kLunMode, param_id::kLunShiftDepth, param_id::kLunShiftRate, param_id::kLunShiftAmount}},
    };
    for (const auto& c : kCases) {
        Genome g = withActive({3});
        g.values[param_id::kLunMode] = c.from;
        for (const auto& [id, v] : c.moved) g.values[id] = v;
        // A pick and then four draws at the low end, enough for the diffusor's four seeded
        // settings.
        const Genome out = after(g, "Lunesse mode", {c.pick, at(0), at(0), at(0), at(0)});
        EXPECT_EQ(out.value(param_id::kLunMode, -1), c.to) << c.label;
        EXPECT_EQ(changedIds(out), c.want) << c.label;
    }
    // Seeds are drawn in write order; the flanger's at the low ends.
    Genome chorus = withActive({3});
    chorus.values[param_id::kLunMode] = 1;
    // The flanger seeds depth, rate and feedback in that order, so at(0) on each draw yields 30,
    // 0.05 and -30.
    const Genome flanger = after(chorus, "Lunesse mode", {0, at(0), at(0), at(0)});
    EXPECT_EQ(flanger.value(param_id::kLunFlangeDepth, -1), 30);
    EXPECT_EQ(flanger.value(param_id::kLunFlangeRate, -1), 0.05);
    EXPECT_EQ(flanger.value(param_id::kLunFlangeFeedback, -1), -30);

    std::vector<std::uint32_t> ids;
    // The declared ids are the contiguous span 5098 to 5119, 22 ids, the same whatever mode is
    // reached.
    for (std::uint32_t id = 5098; id <= 5119; ++id) ids.push_back(id);
    const std::vector<Move> modeMoves = catalogue(withActive({3}));
    ASSERT_NE(named(modeMoves, "Lunesse mode"), nullptr);
    EXPECT_EQ(named(modeMoves, "Lunesse mode")->ids, ids);

    // An untouched shifter gets a shift of 5 to 30 either way, never less.
    Genome g = withActive({3});
    g.values[param_id::kLunMode] = 0;
    const std::vector<Move> moves = catalogue(g);
    const Move* m = named(moves, "Lunesse mode");
    ASSERT_NE(m, nullptr);
    int shifts = 0;
    // With a real generator over 200 seeds, only the runs that land on the shifter are checked,
    // and the count keeps the loop from passing without a single check.
    for (std::uint64_t seed = 0; seed < 200; ++seed) {
        Genome out = g;
        Rng rng(seed);
        m->apply(out, rng);
        if (out.value(param_id::kLunMode, -1) != 3) continue;
        ++shifts;
        // The amount may come out negative, so its magnitude is what must lie in 5 to 30.
        const double amount = std::abs(out.value(param_id::kLunShiftAmount, 0));
        EXPECT_GE(amount, 5) << seed;
        EXPECT_LE(amount, 30) << seed;
    }
    EXPECT_GT(shifts, 0);
}

// The move is offered only while fewer than three effects are active: three active (0, 2, 5) gives
// none, and two active gives weight 2.5 and family 3.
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
    // Each bypassed effect contributes 32 parameter ids, and the effects are listed in ascending
    // order.
    for (const std::uint32_t e : {1u, 3u, 4u, 5u})
        for (std::uint32_t k = 0; k < 32; ++k) ids.push_back(param_id::fxParam(e, k));
    EXPECT_EQ(m->ids, ids);
    // The pick never lands on an active effect, at either end of the draw.
    EXPECT_EQ(applied(*m, g, {at(0)}).changes.front().id, param_id::fxBypass(1));
    EXPECT_EQ(applied(*m, g, {kTop}).changes.front().id, param_id::fxBypass(5));
    const std::vector<Move> bold = catalogue(g, 3);
    ASSERT_NE(named(bold, "Effect in"), nullptr);
    // At generation 3 the expected weight is 1.5 * 2 + 1 = 4.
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
    // The shares end at 0.08, 0.24, 0.48, 0.72, 0.88 and 1, so the draws 0.04, 0.16, 0.36, 0.6,
    // 0.8 and 0.94 fall in the middles.
    const Case kCases[] = {
        {0,
         0.04,
         {param_id::fxBypass(0), param_id::fxMix(0), param_id::kBrannockDepth, param_id::kBrannockTime,
          param_id::kBrannockDown, param_id::kBrannockUp}},
        {1,
         0.16,
         {param_id::fxBypass(1), param_id::fxMix(1), param_id::kEchDivL, param_id::kEchDivR, param_id::kEchTimeL,
          param_id::kEchTimeR, param_id::kEchRegen, param_id::kEchLoCut, param_id::kEchHiCut, param_id::kEchSaturation,
          param_id::kEchDepth, param_id::kEchWidth}},
        {2,
         0.36,
         {param_id::fxBypass(2), param_id::fxMix(2), param_id::kHalAlgorithm, param_id::kHalTime, param_id::kHalSize,
          param_id::kHalPreDelay, param_id::kHalDiffusion, param_id::kHalRolloff}},
        {3,
         0.6,
         {param_id::fxBypass(3), param_id::fxMix(3), param_id::kLunMode, param_id::kLunChorusDepth,
          param_id::kLunChorusRate, param_id::kLunChorusTime, param_id::kLunChorusFeedback, param_id::kLunChorusMode}},
        {4,
         0.8,
         {param_id::fxBypass(4), param_id::fxMix(4), param_id::kKesAlgorithm, param_id::kKesKnob1,
          param_id::kKesKnob2}},
        {5, 0.94, {param_id::fxBypass(5), param_id::fxMix(5), param_id::kCvBInput}},
    };
    const Genome g = withActive({});
    const std::vector<Move> moves = catalogue(g);
    const Move* m = named(moves, "Effect in");
    ASSERT_NE(m, nullptr);
    for (const auto& c : kCases) {
        // Then every draw at 0.5; an integer pick of 0..2 reads 2.
        const std::uint64_t half = at(0.5) | 2;
        // The first draw picks the effect; the six after it cover that effect's seeded settings,
        // in write order.
        const Genome out = applied(*m, g, {at(c.draw), half, half, half, half, half, half});
        EXPECT_EQ(changedIds(out), c.want) << c.effect;
        // Switching in writes a bypass of 0, which makes the effect active.
        EXPECT_EQ(out.value(param_id::fxBypass(c.effect), -1), 0) << c.effect;
    }

    // The delay's values: constants and mid-range draws.
    const Genome delay = applied(*m, g, {at(0.16), at(0.5), at(0.5), at(0.5)});
    const std::map<std::uint32_t, double> kDelay = {
        {param_id::fxMix(1), 32.5}, {param_id::kEchDivL, 8},     {param_id::kEchDivR, 6},
        {param_id::kEchTimeL, 500}, {param_id::kEchTimeR, 375},  {param_id::kEchRegen, -14},
        {param_id::kEchLoCut, 150}, {param_id::kEchHiCut, 5000}, {param_id::kEchSaturation, 0},
        {param_id::kEchDepth, 2.5}, {param_id::kEchWidth, 100},
    };
    // Drawn midpoints can carry rounding, hence the near-equality check.
    for (const auto& [id, v] : kDelay) EXPECT_DOUBLE_EQ(delay.value(id, -1), v) << id;
}

}  // namespace
}  // namespace tarnwick::genetics::detail::testing
