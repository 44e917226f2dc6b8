/*
 * Checks the id helpers in params/ParamIds.h against the parameter table. The block functions
 * build ids from a block index and an offset, and the Of functions map an id back to its block
 * index, giving -1 outside their range. Names are looked up by a linear scan of parameterTable, so
 * a helper that points at the wrong row shows up as a name mismatch rather than a raw number.
 */
#include "params/ParamIds.h"

#include "params/ParamTable.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick {
namespace {

namespace id = param_id;

// Returns "(none)" instead of failing, so a missing id shows as a readable mismatch next to the
// expected name.
std::string nameOf(std::uint32_t parameterId) {
    for (const ParamDesc& d : parameterTable())
        if (d.id == parameterId) return d.name;
    return "(none)";
}

// The block functions name the rows the table builds; the table test pins
// the numbers themselves.
TEST(ParamIds, BlockFunctionsNameTheirRows) {
    struct Case {
        std::uint32_t id;
        const char* name;
    };
    const Case kCases[] = {
        {id::oscRatio(0), "Freq Ratio 1"},
        {id::oscLevel(3), "Level 4"},
        {id::oscFreqFixed(1), "Freq Fixed 2"},
        {id::oscPitch(2), "Pitch 3"},
        {id::envAttack(0), "EG Attack 1"},
        {id::envSustain(1), "EG Sustain 2"},
        {id::envAttackCurve(1), "EG Atk Curve 2"},
        {id::lfoPhase(1), "LFO Phase 2"},
        {id::lfoRetrigger(0), "LFO Retrigger 1"},
        {id::lfoDelay(1), "LFO Delay 2"},
        {id::funcRise(0), "FN Rise 1"},
        {id::funcTrig(1), "FN Trig 2"},
        {id::seqStepValue(0), "SQ Step 1"},
        {id::seqStepGate(15), "SQ Gate 16"},
        {id::macro(3), "Macro 4"},
        {id::ccNumber(4), "CC Number 5"},
        {id::fxBypass(0), "Evil Brannock Bypass"},
        {id::fxMix(id::fx::kPhaser), "Vellith Mix"},
    };
    for (const Case& c : kCases) EXPECT_EQ(nameOf(c.id), c.name) << c.id;
}

TEST(ParamIds, InstanceOfAnIdAndItsEdges) {
    struct Case {
        const char* label;
        int got, want;
    };
    // The cases sit on both sides of each range edge: one below the first operator id and one past
    // the last id of each block range, where -1 means no instance.
    const Case kCases[] = {
        {"below the operators", id::oscOf(id::kOscBase - 1), -1},
        {"first operator id", id::oscOf(id::oscRatio(0)), 0},
        {"last operator block", id::oscOf(id::kOscBlocks.last), 3},
        {"past the operators", id::oscOf(id::kOscBlocks.last + 1), -1},
        {"LFO 2 delay", id::lfoOf(id::lfoDelay(1)), 1},
        {"past the LFOs", id::lfoOf(id::kLfoBlocks.last + 1), -1},
        {"generator 2 trigger", id::funcOf(id::funcTrig(1)), 1},
        {"phaser's last id", id::fxOf(id::kFxBlocks.last), 5},
        {"past the effects", id::fxOf(id::kFxBlocks.last + 1), -1},
    };
    for (const Case& c : kCases) EXPECT_EQ(c.got, c.want) << c.label;
    EXPECT_EQ(id::oscOffset(id::oscPitch(2)), id::osc::kPitch);
    // fxOffset gives the position of an id inside its effect block.
    EXPECT_EQ(id::fxOffset(id::kEchTimeL), 2u);
    EXPECT_TRUE(id::envBlock(1).contains(id::envAttack(1)));
    EXPECT_FALSE(id::envBlock(1).contains(id::envAttackCurve(0)));
    // The last effect id is the final slot of effect 5, so the effect blocks end exactly at the
    // phaser's stride.
    EXPECT_EQ(id::kFxBlocks.last, id::fxParam(5, id::kFxStride - 1));
}

}  // namespace
}  // namespace tarnwick
