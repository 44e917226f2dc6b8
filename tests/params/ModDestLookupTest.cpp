// Per-voice modulation destinations: parameter ids both ways and the
// conversions into engine units.
#include "tests/params/FindParam.h"

#include "params/ModDestLookup.h"
#include "params/ParamIds.h"
#include "params/ParamTable.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick {
namespace {

// Checks the two-way mapping between per-voice modulation destinations and parameter ids, and how
// modulation depths and plain values are scaled into engine units. kRows is indexed by destination
// number, so its order has to follow the destination numbering, and numbers from 40 up stand for
// no destination. dest and number convert between plain integers and dsp::ModDest, so every test
// can drive paramForDestination, destinationForParam and the unit conversions with the same
// numbers the table uses.
dsp::ModDest dest(unsigned d) { return static_cast<dsp::ModDest>(d); }
unsigned number(dsp::ModDest d) { return static_cast<unsigned>(d); }

// Every destination, the parameter it stands for and its engine scales.
struct Row {
    std::uint32_t id;
    const char* name;
    float depthScale;
    float plainScale;
};
// Row d describes destination d, so adding or moving a destination means moving its row too.
// depthScale is what a depth of 1.0 becomes in engine units, 48 for the pitch rows. plainScale is
// what a plain value of 1.0 becomes: 0.01 for the percent rows and 0 where there is no plain
// conversion, as for Freq, the FN Rise and Fall rows and SQ Rate.
constexpr Row kRows[40] = {
    {param_id::oscLevel(0), "Level 1", 1, 0.01f},
    {param_id::oscLevel(1), "Level 2", 1, 0.01f},
    {param_id::oscLevel(2), "Level 3", 1, 0.01f},
    {param_id::oscLevel(3), "Level 4", 1, 0.01f},
    {param_id::oscWarp(0), "Warp 1", 2, 0.01f},
    {param_id::oscWarp(1), "Warp 2", 2, 0.01f},
    {param_id::oscWarp(2), "Warp 3", 2, 0.01f},
    {param_id::oscWarp(3), "Warp 4", 2, 0.01f},
    {param_id::oscPitch(0), "Pitch 1", 48, 1},
    {param_id::oscPitch(1), "Pitch 2", 48, 1},
    {param_id::oscPitch(2), "Pitch 3", 48, 1},
    {param_id::oscPitch(3), "Pitch 4", 48, 1},
    {param_id::kCrossMod, "Xmod", 1, 0.01f},
    {param_id::kDetune, "Detune", 1, 0.01f},
    {param_id::kFoldAmount, "Fold", 1, 0.01f},
    {param_id::kSubLevel, "Sub Level", 1, 0.01f},
    {param_id::kSubWarp, "Sub Warp", 1, 0.01f},
    {param_id::kNoiseLevel, "Noise Level", 1, 0.01f},
    {param_id::kNoiseColor, "Noise Color", 1, 0.01f},
    {param_id::kNoiseWidth, "Noise Width", 1, 0.01f},
    {param_id::kFilterFreq, "Freq", 1, 0},
    {param_id::kFilterQ, "Q", 1, 0.01f},
    {param_id::kFilterDrive, "Drive", 1, 0.01f},
    {param_id::funcIn(0), "FN In 1", 1, 1},
    {param_id::funcRise(0), "FN Rise 1", 1, 0},
    {param_id::funcFall(0), "FN Fall 1", 1, 0},
    {param_id::funcBoth(0), "FN Both 1", 5, 5},
    {param_id::funcTrig(0), "FN Trig 1", 1, 1},
    {param_id::funcCycle(0), "FN Cycle 1", 1, 1},
    {param_id::funcIn(1), "FN In 2", 1, 1},
    {param_id::funcRise(1), "FN Rise 2", 1, 0},
    {param_id::funcFall(1), "FN Fall 2", 1, 0},
    {param_id::funcBoth(1), "FN Both 2", 5, 5},
    {param_id::funcTrig(1), "FN Trig 2", 1, 1},
    {param_id::funcCycle(1), "FN Cycle 2", 1, 1},
    {param_id::kSeqClock, "SQ Clock", 1, 1},
    {param_id::kSeqReset, "SQ Reset", 1, 1},
    {param_id::kSeqRate, "SQ Rate", 4, 0},
    {param_id::kRegen, "Regen", 1, 0.01f},
    {param_id::kSpread, "Spread", 1, 0.01f},
};

TEST(ModDestLookup, EveryDestinationMapsToItsModulatableParameterAndBack) {
    for (unsigned d = 0; d < 40; ++d) {
        const Row& row = kRows[d];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(paramForDestination(dest(d)), row.id);
        // Each destination has to survive the round trip: destination to id, then id back to the
        // same number.
        EXPECT_EQ(number(destinationForParam(row.id)), d);
        const ParamDesc* p = findParam(row.id);
        ASSERT_NE(p, nullptr);
        // The name is compared against the parameter table, so a destination mapped to the wrong
        // id fails here even when both lookups agree with each other.
        EXPECT_EQ(p->name, row.name);
        EXPECT_TRUE(p->modulatable);
        // With an input of 1.0 each conversion returns its bare scale factor, so exact float
        // equality is expected.
        EXPECT_EQ(depthToEngineUnits(dest(d), 1.0), row.depthScale);
        EXPECT_EQ(plainToEngineUnits(dest(d), 1.0), row.plainScale);
    }
}

TEST(ModDestLookup, ParametersWithoutADestinationGiveNone) {
    const std::uint32_t ids[] = {
        param_id::oscRatio(0), param_id::fxMix(0), 0xFFFFFFFFu, param_id::kTune, param_id::lfoShape(0), 0, 1985};
    // Ids with no destination, including 0 and 0xFFFFFFFFu, give number 40, one past the last row.
    for (const std::uint32_t id : ids) EXPECT_EQ(number(destinationForParam(id)), 40u) << id;
    for (const unsigned d : {40u, 41u, 255u}) {
        // Destination numbers past the table give the id 0xFFFFFFFFu and zero from every
        // conversion, whatever the input.
        EXPECT_EQ(paramForDestination(dest(d)), 0xFFFFFFFFu) << d;
        EXPECT_EQ(depthToEngineUnits(dest(d), 1.0), 0.0f) << d;
        EXPECT_EQ(plainToEngineUnits(dest(d), 50.0), 0.0f) << d;
        EXPECT_EQ(engineUnitsToPlain(dest(d), 0.5), 0.0) << d;
    }
}

TEST(ModDestLookup, EngineUnitConversions) {
    // Depth scales linearly: Pitch 1 has scale 48, so 0.5 gives 24, and Warp 1 has scale 2, so
    // -0.25 gives -0.5.
    EXPECT_EQ(depthToEngineUnits(dest(8), 0.5), 24.0f);
    EXPECT_EQ(depthToEngineUnits(dest(4), -0.25), -0.5f);
    // Level 1 has plain scale 0.01, so 50 becomes 0.5; float tolerance covers the inexact 0.01.
    EXPECT_FLOAT_EQ(plainToEngineUnits(dest(0), 50.0), 0.5f);
    // Freq has plain scale 0, so both directions give 0 and no division by zero takes place.
    EXPECT_EQ(plainToEngineUnits(dest(20), 1000.0), 0.0f);
    EXPECT_EQ(engineUnitsToPlain(dest(20), 0.3), 0.0);
    // engineUnitsToPlain inverts the plain scale: Pitch 2 keeps 12, Level 1 turns 0.5 back into
    // 50, and FN Both 1, with scale 5, turns 5 into 1.
    EXPECT_EQ(engineUnitsToPlain(dest(9), 12.0), 12.0);
    EXPECT_NEAR(engineUnitsToPlain(dest(0), 0.5), 50.0, 1e-5);
    EXPECT_EQ(engineUnitsToPlain(dest(26), 5.0), 1.0);
}

}  // namespace
}  // namespace tarnwick
