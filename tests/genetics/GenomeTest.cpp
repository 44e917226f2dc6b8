/*
 * Tests the map from parameter ids to breeding categories and the genome's row and value helpers.
 * Categories are checked at the edges of each id range, and at single ids inside a range that map
 * elsewhere. A scan also checks every frozen id below 11000. The row helpers are checked for depth
 * clamping, in-place update of an existing source and target pair, counting and lookup, removal of
 * every duplicate, and the value fallback for an absent id.
 */
#include "genetics/Genome.h"
#include "params/ParamIds.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarnwick::genetics {
namespace {

TEST(Genome, Categories) {
    using C = Category;
    namespace id = param_id;
    struct Case {
        std::uint32_t id;
        Category want;
    };
    // Neighbouring ids pin each boundary. The id just below the global range and the one after
    // kPortamento are None. The ids on either side of the sub-noise range are Oscillator, so
    // sub-noise sits inside the oscillator range. Even 0xFFFFFFFF maps to Modulation.
    const Case kCases[] = {
        {0, C::None},
        {id::kGlobalIds.first - 1, C::None},
        {id::kMasterLevel, C::None},
        {id::kOversampling, C::None},
        {id::kVoiceMode, C::Voice},
        {id::kPortamento, C::Voice},
        {id::kPortamento + 1, C::None},
        {id::kOperatorIds.first, C::Operators},
        {id::kOperatorIds.last, C::Operators},
        {id::kOscillatorIds.first, C::Oscillator},
        {id::kTune, C::None},
        {id::kSubNoiseIds.first - 1, C::Oscillator},
        {id::kSubNoiseIds.first, C::SubNoise},
        {id::kSubNoiseIds.last, C::SubNoise},
        {id::kSubNoiseIds.last + 1, C::Oscillator},
        {id::kOscillatorIds.last, C::Oscillator},
        {id::kOutputStage, C::Voice},
        {id::kFilterType, C::Filter},
        {id::kOutputVelocity, C::Voice},
        {id::kOutputResponse, C::Voice},
        {id::kPreFxLevel, C::None},
        {id::kOutputIds.last, C::Filter},
        {id::kEnvelopeIds.first, C::Envelopes},
        {id::envLevel(0), C::None},
        {id::kEnvelopeIds.last, C::Envelopes},
        {id::kEffectIds.first, C::Effects},
        {id::kBrannockIn, C::None},
        {id::kEffectIds.last, C::Effects},
        {id::kMacroIds.first, C::None},
        {id::kMacroIds.last, C::None},
        {id::kLfoIds.first, C::Modulation},
        {id::kLfoIds.last, C::Modulation},
        {id::kControllerIds.first, C::None},
        {id::kControllerIds.last, C::None},
        {id::kFunctionIds.first, C::Modulation},
        {id::funcIn(0), C::None},
        {id::funcTrig(1), C::None},
        {id::kSequencerIds.first, C::Modulation},
        {id::kSeqClock, C::None},
        {id::kSeqReset, C::None},
        {id::seqStepValue(15), C::Modulation},
        {0xFFFFFFFF, C::Modulation},
    };
    for (const auto& c : kCases) EXPECT_EQ(categoryOf(c.id), c.want) << c.id;

    int frozenCount = 0;
    // Scans every id below 11000. Exactly 18 are frozen, and each must map to None.
    for (std::uint32_t id = 0; id < 11000; ++id) {
        if (!detail::frozen(id)) continue;
        ++frozenCount;
        EXPECT_EQ(categoryOf(id), C::None) << id;
    }
    EXPECT_EQ(frozenCount, 18);
}

TEST(Genome, RowEdits) {
    Genome g;
    // A depth of 3 is clamped to 1.
    detail::addRow(g, 3, param_id::oscLevel(0), 3.0);
    ASSERT_EQ(g.rows.size(), 1u);
    EXPECT_EQ(g.rows[0].depth, 1.0);
    detail::addRow(g, 4, param_id::oscLevel(0), -0.25);
    // Same source and target as the first row: that row's depth becomes -1 in place and keeps its
    // position, so the list stays at two.
    detail::addRow(g, 3, param_id::oscLevel(0), -7.0);
    ASSERT_EQ(g.rows.size(), 2u) << "an existing row changes, nothing is added";
    EXPECT_EQ(g.rows[0].depth, -1.0);
    // A NaN depth is stored as 0.
    detail::addRow(g, 5, param_id::kFilterFreq, std::nan(""));
    EXPECT_EQ(g.rows.back().depth, 0.0);

    EXPECT_EQ(g.rowsTo(param_id::oscLevel(0)), 2);
    EXPECT_EQ(g.rowsFrom(3), 1);
    EXPECT_TRUE(g.sourceHasRows(5));
    EXPECT_FALSE(g.sourceHasRows(6));
    // row returns a pointer into g.rows, so it is only valid until the vector changes.
    EXPECT_EQ(g.row(4, param_id::oscLevel(0)), &g.rows[1]);
    EXPECT_EQ(g.row(4, param_id::oscWarp(0)), nullptr);

    // Duplicates made by hand all go; the others keep their order.
    g.rows.insert(g.rows.begin(), ModAssignment{4, param_id::oscLevel(0), 0.5});
    detail::removeRow(g, 4, param_id::oscLevel(0));
    ASSERT_EQ(g.rows.size(), 2u);
    EXPECT_EQ(g.rows[0].source, 3);
    EXPECT_EQ(g.rows[1].source, 5);
    // Removing a pair that is not present changes nothing.
    detail::removeRow(g, 9, 9);
    EXPECT_EQ(g.rows.size(), 2u);

    // value returns the fallback only while the id is missing from values.
    EXPECT_EQ(g.value(param_id::oscLevel(0), -3.0), -3.0);
    g.values[param_id::oscLevel(0)] = 12.0;
    EXPECT_EQ(g.value(param_id::oscLevel(0), -3.0), 12.0);
}

}  // namespace
}  // namespace tarnwick::genetics
