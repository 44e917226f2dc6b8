// The value-move framework: Builder, put and the catalogue's shared state;
// and the rig-backed value helpers the moves use.
#include "genetics/ValueMoves.h"

#include "genetics/RigValues.h"
#include "params/ParamDesc.h"
#include "params/ParamIds.h"
#include "params/ParameterRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tarnwick::genetics::detail {
namespace {

// Points the context at the fixture's own rig, so the tests can check that catalogueState hands
// back that same rig.
class ValueMoves : public ::testing::Test {
protected:
    ValueMoves() { context.rig = &rig; }
    ParameterRig rig;
    Context context;
};

// Weights of 0, −1 and NaN are all dropped, by param and add alike; since NaN fails every
// comparison, only weights above 0 get in. Of the six calls, only the 0.5 param move and the
// weight-1 direct move land, after the one entry already there.
TEST_F(ValueMoves, BuilderKeepsOnlyPositiveWeights) {
    constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
    std::vector<Move> out(1);  // the builder appends, never clears
    Builder builder(rig, out);
    const auto keep = [](const Genome&, Rng&, double current) { return current; };
    for (double w : {0.0, -1.0, kNan}) builder.param(Category::Filter, w, param_id::kFilterQ, "Q", keep, true);
    builder.param(Category::Filter, 0.5, param_id::kFilterQ, "Q", keep, false, 2);
    Move direct;
    direct.weight = 0.0;
    builder.add(direct);
    direct.weight = 1.0;
    direct.ids = {1, 2};
    builder.add(direct);
    // The pre-existing entry, then the 0.5 param move, then the weight-1 direct move.
    ASSERT_EQ(out.size(), 3u);
    const Move& m = out[1];
    EXPECT_EQ(m.category, Category::Filter);
    EXPECT_EQ(m.weight, 0.5);
    EXPECT_FALSE(m.flag);
    EXPECT_EQ(m.family, 2);
    EXPECT_EQ(m.ids, std::vector<std::uint32_t>{param_id::kFilterQ});
    EXPECT_EQ(m.label, "Q");
    EXPECT_EQ(out[2].ids, (std::vector<std::uint32_t>{1, 2}));
}

// A param move reads the current value, computes a new one, clamps it to the descriptor's range
// and logs a Change from before to after, even when the value does not move. An id with no
// descriptor is stored unclamped.
TEST_F(ValueMoves, ParamMovesReadComputeAndPut) {
    std::vector<Move> out;
    Builder builder(rig, out);
    // Adds 60 to whatever the parameter holds and takes one draw.
    builder.param(
        Category::Operators, 1.0, param_id::oscLevel(0), "Op1 up",
        [](const Genome&, Rng& rng, double current) { return current + 60.0 + 0.0 * rng.uniform(0, 1); }, true);
    builder.param(
        Category::Operators, 1.0, 999999, "unknown",
        [](const Genome&, Rng&, double current) { return current - 500.0; }, true);
    ASSERT_EQ(out.size(), 2u);
    Genome g;
    Rng rng(1);
    out[0].apply(g, rng);  // absent reads as 0
    out[0].apply(g, rng);  // 120 clamped to 100
    out[0].apply(g, rng);  // 160 clamped to 100: still logged
    out[1].apply(g, rng);  // no descriptor: stored as computed
    // Only the first move draws, once per apply; the 0.0 factor keeps that draw from changing the
    // value.
    EXPECT_EQ(rng.drawCount(), 3u);
    const std::vector<Change> want = {
        {change_kind::kValue, param_id::oscLevel(0), 0, 0.0, 60.0, true, {}},
        {change_kind::kValue, param_id::oscLevel(0), 0, 60.0, 100.0, true, {}},
        {change_kind::kValue, param_id::oscLevel(0), 0, 100.0, 100.0, true, {}},
        {change_kind::kValue, 999999, 0, 0.0, -500.0, true, {}},
    };
    EXPECT_EQ(g.changes, want);
    EXPECT_EQ(g.value(param_id::oscLevel(0), -1), 100.0);
    EXPECT_EQ(g.value(999999, -1), -500.0);
}

// A carrier level of 15 counts as loud but 14.9 does not, and under graph 0x0E01 only one of two
// levels of 100 counts. A sub level of 10 makes the sub active, while 9.9 needs a row aimed at the
// sub level. Step exponent 2.5, boldness 2 and the structural flag hold for scalesFor(3) in every
// case, and a cross-mod of 35 reads as 0.35.
TEST_F(ValueMoves, SharedCatalogueState) {
    struct Case {
        const char* label;
        std::uint16_t graph;
        std::array<double, 4> levels;
        double sub;
        bool subRow;
        int loud;
        bool subActive;
    };
    const Case kCases[] = {
        {"four carriers, two loud", 0x0F00, {15, 14.9, 100, 0}, 0, false, 2, false},
        {"modulators do not count", 0x0E01, {100, 100, 0, 0}, 10, false, 1, true},
        {"sub through a row", 0x0800, {0, 0, 0, 100}, 9.9, true, 1, true},
        {"sub too quiet", 0x0800, {0, 0, 0, 100}, 9.9, false, 1, false},
    };
    for (const auto& c : kCases) {
        Genome g;
        g.graph = dsp::AlgoGraph::fromCode(c.graph);
        // Levels are written under computed ids, one every 16 from 2001.
        for (int k = 0; k < 4; ++k) g.values[static_cast<std::uint32_t>(2001 + 16 * k)] = c.levels[k];
        g.values[param_id::kSubLevel] = c.sub;
        g.values[param_id::kCrossMod] = 35.0;
        // A row aimed at the sub level; it is the only difference between the last two cases.
        if (c.subRow) g.rows.push_back({3, param_id::kSubLevel, 0.5});
        const Roles roles = rolesOf(g);
        const Scales scales = scalesFor(3);
        const CatalogueState s = catalogueState(g, roles, context, scales, g);
        EXPECT_EQ(s.loudCarriers, c.loud) << c.label;
        EXPECT_EQ(s.subActive, c.subActive) << c.label;
        EXPECT_EQ(s.stepExponent, 2.5) << c.label;
        EXPECT_EQ(s.boldness, 2.0) << c.label;
        EXPECT_TRUE(s.structural) << c.label;
        EXPECT_DOUBLE_EQ(s.crossMod, 0.35) << c.label;
        EXPECT_EQ(&s.rig, &rig) << c.label;
    }
}

// On oscLevel's linear 0..100 range, stepNorm adds a normalised step and reflects off the ends. So
// 0.95 + 0.1 = 1.05 folds to 0.95, and 0.02 − 0.05 = −0.03 folds to 0.03. Likewise 0.5 + 1.75 =
// 2.25 folds at 1 to −0.25, then at 0 to 0.25. For an id with no descriptor, stepNorm, normOf and
// plainOf give 0, while clampTo passes the value through.
TEST_F(ValueMoves, RigValueHelpers) {
    const ParamDesc& level = *descOf(rig, param_id::oscLevel(0));  // linear 0..100
    EXPECT_EQ(descOf(rig, 999999), nullptr);
    EXPECT_DOUBLE_EQ(stepNorm(rig, param_id::oscLevel(0), 95.0, 0.1), 95.0) << "reflected at the top";
    EXPECT_DOUBLE_EQ(stepNorm(rig, param_id::oscLevel(0), 2.0, -0.05), 3.0) << "reflected at the bottom";
    EXPECT_DOUBLE_EQ(stepNorm(rig, param_id::oscLevel(0), 50.0, 0.25), 75.0);
    EXPECT_DOUBLE_EQ(stepNorm(rig, param_id::oscLevel(0), 50.0, 1.75), 25.0) << "reflected at 1, then at 0";
    EXPECT_EQ(stepNorm(rig, 999999, 50.0, 0.1), 0.0);
    EXPECT_EQ(normOf(rig, param_id::oscLevel(0), 25.0), level.plainToNormalized(25.0));
    EXPECT_EQ(normOf(rig, 999999, 25.0), 0.0);
    EXPECT_EQ(plainOf(rig, param_id::oscLevel(0), 0.5), 50.0);
    EXPECT_EQ(plainOf(rig, 999999, 0.5), 0.0);
    EXPECT_EQ(clampTo(rig, param_id::oscLevel(0), 150.0), 100.0);
    EXPECT_EQ(clampTo(rig, 999999, 150.0), 150.0);
    Genome g;
    // put clamps −4 to the range's bottom of 0 and logs the change from the absent value, which
    // reads as 0.
    put(g, rig, param_id::oscLevel(0), -4.0);
    EXPECT_EQ(g.changes.back(), (Change{change_kind::kValue, param_id::oscLevel(0), 0, 0.0, 0.0, true, {}}));
}

// Source 9 shows the name the rig was given for macro(1), and source 8 shows the display name of
// macro(0). Sources 18 to 22 name the CC number their own parameter holds, and numbers without a
// name give "?". Target names come from the catalogue, so renaming the filter Q leaves its target
// name alone.
TEST_F(ValueMoves, LabelTexts) {
    rig.rename(param_id::macro(1), "Brightness");
    struct SourceCase {
        int source;
        std::string want;
    };
    const SourceCase kSources[] = {
        {0, "?"},         {1, "Env 1"},   {2, "Env 2"},      {3, "LFO 1"},       {4, "LFO 2"},       {5, "Velocity"},
        {6, "Note"},      {7, "Wheel"},   {9, "Brightness"}, {12, "?"},          {15, "?"},          {16, "Pressure"},
        {17, "Bend"},     {23, "Func 1"}, {24, "Func 2"},    {25, "Func 1 EOR"}, {26, "Func 2 EOR"}, {27, "Seq"},
        {28, "Seq Gate"}, {29, "Slide"},  {30, "?"},         {255, "?"},
    };
    for (const auto& c : kSources)
        EXPECT_EQ(sourceName(rig, static_cast<dsp::ModSource>(c.source)), c.want) << c.source;
    EXPECT_EQ(sourceName(rig, 8), rig.displayName(param_id::macro(0)));
    for (int s = 18; s <= 22; ++s) {
        const Parameter* cc = rig.byId(param_id::ccNumber(s - 18));
        ASSERT_NE(cc, nullptr);
        EXPECT_EQ(sourceName(rig, static_cast<dsp::ModSource>(s)), "CC " + cc->descriptor->toText(cc->plain()));
    }

    struct TargetCase {
        std::uint32_t id;
        std::string want;
    };
    const TargetCase kTargets[] = {
        {param_id::kCrossMod, "Xmod"},      {param_id::kFoldAmount, "Fold"},
        {param_id::kFilterFreq, "Freq"},    {param_id::oscLevel(0), "Op1 FM"},
        {param_id::oscLevel(1), "Op2 FM"},  {param_id::oscWarp(2), "Warp 3"},
        {param_id::oscPitch(1), "Pitch 2"}, {999999, "?"},
    };
    for (const auto& c : kTargets) EXPECT_EQ(targetName(rig, c.id), c.want) << c.id;
    EXPECT_EQ(targetName(rig, param_id::kFilterQ), descOf(rig, param_id::kFilterQ)->name);
    rig.rename(param_id::kFilterQ, "Mine");
    EXPECT_EQ(targetName(rig, param_id::kFilterQ), descOf(rig, param_id::kFilterQ)->name)
        << "the catalogue name, not the user's";
}

TEST_F(ValueMoves, CollectAppendsToTheList) {
    std::vector<Move> out(2);
    const Genome g = capture(rig);
    collectValueMoves(g, rolesOf(g), context, scalesFor(1), g, out);
    ASSERT_GE(out.size(), 2u);
    // Starts past the two default entries, which must survive the call; every appended move must
    // weigh more than 0.
    for (std::size_t i = 2; i < out.size(); ++i) EXPECT_GT(out[i].weight, 0.0) << out[i].label;
}

}  // namespace
}  // namespace tarnwick::genetics::detail
