/*
 * Checks the defaults of a fresh EngineConfig, the mapping from modulation sources to per-voice
 * source indices, and the equal-temperament defaults of TableTuning.
 */
#include "engine/EngineConfig.h"

#include <gtest/gtest.h>

namespace tarnwick::dsp {
namespace {

TEST(EngineConfig, FreshRecordPlaysOperatorOneAlone) {
    const EngineConfig c;
    EXPECT_EQ(c.graph.code(), factoryGraph(0)) << describe(c.graph);
    for (int op = 0; op < kNumOperators; ++op) {
        EXPECT_TRUE(c.graph.isCarrier(op));
        // Only operator 1 has level, so although all four operators are carriers, a fresh record
        // plays operator 1 alone.
        EXPECT_EQ(c.opLevel[op], op == 0 ? 1.f : 0.f);
        EXPECT_EQ(c.opLevelCurved[op], op == 0 ? 1.f : 0.f);
        EXPECT_TRUE(c.opTracksKey[op]);
        EXPECT_EQ(c.opRatio[op], 1.0);
    }
    EXPECT_EQ(c.modMatrix.count, 0);
    for (const auto& r : c.modMatrix.routes) {
        EXPECT_EQ(r.source, source::kNone);
        EXPECT_EQ(r.dest, dest::kNone);
    }
    EXPECT_EQ(c.tuning, nullptr);
    EXPECT_EQ(c.ccNumber[4], -1);
}

TEST(ModSource, VoiceSourceIndices) {
    struct Case {
        ModSource source;
        int index;
    };
    constexpr Case kCases[] = {
        {source::kEnv1, 0},
        {source::kLfo2, 3},
        {source::kFunc1, 4},
        {source::kFunc2EndOfRise, 7},
        {source::kSeqGate, 9},
        {source::kPitchBend, 10},
        {source::kPressure, 11},
        {source::kSlide, 12},
        {source::kModWheel, 13},
        {source::kController1, 14},
        {source::kControllerLast, 18},
        {source::kVelocity, -1},
        {source::kNote, -1},
        {source::kMacro1, -1},
        {source::kMacroLast, -1},
        {source::kNone, -1},
        {30, -1},
    };
    // Per-voice sources map onto 0 to 18 in the order shown; velocity, note, macros, kNone and an
    // out-of-range value such as 30 all give -1.
    for (const auto& c : kCases) EXPECT_EQ(voiceSourceIndex(c.source), c.index) << int(c.source);
}

TEST(Tuning, TableDefaultsToEqualTemperament) {
    TableTuning t;
    const Tuning& q = t;
    struct Case {
        int key;
        double semitones;
    };
    // Pitch is counted in semitones from key 69, even outside 0 to 127: key -1 gives -70 and key
    // 128 gives 59.
    constexpr Case kCases[] = {{69, 0.0}, {60, -9.0}, {0, -69.0}, {127, 58.0}, {-1, -70.0}, {128, 59.0}};
    for (const auto& c : kCases) {
        EXPECT_EQ(q.semitones(c.key, 3), c.semitones) << c.key;
        EXPECT_TRUE(q.plays(c.key, -1)) << c.key;
    }
    // Table entries override the defaults: clearing keyPlays[61] makes plays false for key 61, and
    // keySemitones[61] replaces its pitch.
    t.keyPlays[61] = 0;
    t.keySemitones[61] = 12.5;
    EXPECT_FALSE(q.plays(61, 0));
    EXPECT_EQ(q.semitones(61, 0), 12.5);
}

}  // namespace
}  // namespace tarnwick::dsp
