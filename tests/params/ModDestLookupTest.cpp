// Per-voice modulation destinations: parameter ids both ways and the
// conversions into engine units.
#include "tests/params/FindParam.h"

#include "plugin/params/ModDestLookup.h"
#include "plugin/params/ParamTable.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick {
namespace {

dsp::ModDest dest(unsigned d) { return static_cast<dsp::ModDest>(d); }
unsigned number(dsp::ModDest d) { return static_cast<unsigned>(d); }

// Every destination, the parameter it stands for and its engine scales.
struct Row {
    std::uint32_t id;
    const char* name;
    float depthScale;
    float plainScale;
};
constexpr Row kRows[40] = {
    {2001, "Level 1", 1, 0.01f},  {2017, "Level 2", 1, 0.01f},   {2033, "Level 3", 1, 0.01f},
    {2049, "Level 4", 1, 0.01f},  {2002, "Warp 1", 2, 0.01f},    {2018, "Warp 2", 2, 0.01f},
    {2034, "Warp 3", 2, 0.01f},   {2050, "Warp 4", 2, 0.01f},    {2007, "Pitch 1", 48, 1},
    {2023, "Pitch 2", 48, 1},     {2039, "Pitch 3", 48, 1},      {2055, "Pitch 4", 48, 1},
    {2129, "Xmod", 1, 0.01f},     {2131, "Detune", 1, 0.01f},    {2134, "Fold", 1, 0.01f},
    {2145, "Sub Level", 1, 0.01f}, {2150, "Sub Warp", 1, 0.01f}, {2147, "Noise Level", 1, 0.01f},
    {2148, "Noise Color", 1, 0.01f}, {2151, "Noise Width", 1, 0.01f}, {3002, "Freq", 1, 0},
    {3003, "Q", 1, 0.01f},        {3004, "Drive", 1, 0.01f},     {9008, "FN In 1", 1, 1},
    {9000, "FN Rise 1", 1, 0},    {9001, "FN Fall 1", 1, 0},     {9009, "FN Both 1", 5, 5},
    {9010, "FN Trig 1", 1, 1},    {9003, "FN Cycle 1", 1, 1},    {9024, "FN In 2", 1, 1},
    {9016, "FN Rise 2", 1, 0},    {9017, "FN Fall 2", 1, 0},     {9025, "FN Both 2", 5, 5},
    {9026, "FN Trig 2", 1, 1},    {9019, "FN Cycle 2", 1, 1},    {10014, "SQ Clock", 1, 1},
    {10015, "SQ Reset", 1, 1},    {10000, "SQ Rate", 4, 0},      {2152, "Regen", 1, 0.01f},
    {2153, "Spread", 1, 0.01f},
};

TEST(ModDestLookup, EveryDestinationMapsToItsModulatableParameterAndBack) {
    for (unsigned d = 0; d < 40; ++d) {
        const Row& row = kRows[d];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(paramForDestination(dest(d)), row.id);
        EXPECT_EQ(number(destinationForParam(row.id)), d);
        const ParamDesc* p = findParam(row.id);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->name, row.name);
        EXPECT_TRUE(p->modulatable);
        EXPECT_EQ(depthToEngineUnits(dest(d), 1.0), row.depthScale);
        EXPECT_EQ(plainToEngineUnits(dest(d), 1.0), row.plainScale);
    }
}

TEST(ModDestLookup, ParametersWithoutADestinationGiveNone) {
    const std::uint32_t ids[] = {2000, 5001, 0xFFFFFFFFu, 2130, 7003, 0, 1985};
    for (const std::uint32_t id : ids) EXPECT_EQ(number(destinationForParam(id)), 40u) << id;
    for (const unsigned d : {40u, 41u, 255u}) {
        EXPECT_EQ(paramForDestination(dest(d)), 0xFFFFFFFFu) << d;
        EXPECT_EQ(depthToEngineUnits(dest(d), 1.0), 0.0f) << d;
        EXPECT_EQ(plainToEngineUnits(dest(d), 50.0), 0.0f) << d;
        EXPECT_EQ(engineUnitsToPlain(dest(d), 0.5), 0.0) << d;
    }
}

TEST(ModDestLookup, EngineUnitConversions) {
    EXPECT_EQ(depthToEngineUnits(dest(8), 0.5), 24.0f);
    EXPECT_EQ(depthToEngineUnits(dest(4), -0.25), -0.5f);
    EXPECT_FLOAT_EQ(plainToEngineUnits(dest(0), 50.0), 0.5f);
    EXPECT_EQ(plainToEngineUnits(dest(20), 1000.0), 0.0f);
    EXPECT_EQ(engineUnitsToPlain(dest(20), 0.3), 0.0);
    EXPECT_EQ(engineUnitsToPlain(dest(9), 12.0), 12.0);
    EXPECT_NEAR(engineUnitsToPlain(dest(0), 0.5), 50.0, 1e-5);
    EXPECT_EQ(engineUnitsToPlain(dest(26), 5.0), 1.0);
}

}  // namespace
}  // namespace tarnwick
