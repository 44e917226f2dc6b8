/*
 * Checks that parameter values, MIDI input, host transport and tuning sources reach the engine
 * configuration through the bridge, as it stands after a refresh. Each test works the same way. It
 * stores values with set or on the rig, drives the bridge with tick or refresh, then reads
 * config(), a parameter's modulationOffset or a bridge getter. A refresh flagged as a block start
 * reads every parameter. Later refreshes in the block read only after an input or an edit, and
 * invalidate makes smoothed fields land on their targets instead of gliding. renderPeak lets the
 * engine play notes so that voice-dependent sources and per-note modulation can be observed.
 */
#include "BridgeFixture.h"

#include "clap/ClapEvents.h"
#include "engine/AlgoGraph.h"
#include "params/MtsTuning.h"
#include "params/ParamIds.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace tarnwick::test {
namespace {

namespace pid = param_id;

// The 15 ms one-pole step at the control rate.
const float kSmoothing = static_cast<float>(1.0 - std::exp(-1.0 / (0.015 * kControlRate)));

using BridgeTest = BridgeFixture;

// One smoothed parameter. It holds a label for failure messages, the parameter id, the plain value
// to store, the engine value that plain value must produce, and a reader that pulls the matching
// field out of the configuration.
struct SmoothedCase {
    const char* label;
    std::uint32_t id;
    double plain;
    float want;  // the engine value the parameter maps to
    std::function<float(const dsp::EngineConfig&)> field;
};

// Most plain values are percentages that map to a fraction, so 40 becomes 0.4. Filter frequency is
// exponential: 20 × sqrt(1000), about 632.5 Hz, sits at the halfway point 0.5.
const SmoothedCase kSmoothedCases[] = {
    {"level 2", pid::oscLevel(1), 40, 0.4f, [](const dsp::EngineConfig& c) { return c.opLevel[1]; }},
    {"warp 3", pid::oscWarp(2), -50, -0.5f, [](const dsp::EngineConfig& c) { return c.opWarp[2]; }},
    {"xmod", pid::kCrossMod, 30, 0.3f, [](const dsp::EngineConfig& c) { return c.crossMod; }},
    {"regen", pid::kRegen, 70, 0.7f, [](const dsp::EngineConfig& c) { return c.regen; }},
    {"spread", pid::kSpread, 25, 0.25f, [](const dsp::EngineConfig& c) { return c.spread; }},
    {"fold", pid::kFoldAmount, 90, 0.9f, [](const dsp::EngineConfig& c) { return c.foldAmount; }},
    {"detune", pid::kDetune, 60, 0.6f, [](const dsp::EngineConfig& c) { return static_cast<float>(c.detune); }},
    {"master", pid::kMasterLevel, 10, 0.1f, [](const dsp::EngineConfig& c) { return c.masterLevel; }},
    {"pre-fx", pid::kPreFxLevel, 55, 0.55f, [](const dsp::EngineConfig& c) { return c.preFxLevel; }},
    {"sub level", pid::kSubLevel, 45, 0.45f, [](const dsp::EngineConfig& c) { return c.subLevel; }},
    {"sub warp", pid::kSubWarp, 35, 0.35f, [](const dsp::EngineConfig& c) { return c.subWarp; }},
    {"noise level", pid::kNoiseLevel, 15, 0.15f, [](const dsp::EngineConfig& c) { return c.noiseLevel; }},
    {"noise colour", pid::kNoiseColor, 5, 0.05f, [](const dsp::EngineConfig& c) { return c.noiseColor; }},
    {"noise width", pid::kNoiseWidth, 65, 0.65f, [](const dsp::EngineConfig& c) { return c.noiseWidth; }},
    // 20 x 1000^0.5 Hz is the middle of the exponential range.
    {"filter freq", pid::kFilterFreq, 20.0 * std::sqrt(1000.0), 0.5f,
     [](const dsp::EngineConfig& c) { return c.filterFreq; }},
    {"filter q", pid::kFilterQ, 75, 0.75f, [](const dsp::EngineConfig& c) { return c.filterQ; }},
    {"filter drive", pid::kFilterDrive, 20, 0.2f, [](const dsp::EngineConfig& c) { return c.filterDrive; }},
    {"env 1 level", param_id::envLevel(0), 30, 0.3f, [](const dsp::EngineConfig& c) { return c.envLevel[0]; }},
    {"env 2 level", param_id::envLevel(1), 60, 0.6f, [](const dsp::EngineConfig& c) { return c.envLevel[1]; }},
};

// The cases run one after another on the same bridge, and each touches a different field. So each
// field still starts from the value it had before its own case.
TEST_F(BridgeTest, SmoothedFieldsGlideWithA15MsPoleAndLandAtOnceAfterInvalidate) {
    for (const SmoothedCase& c : kSmoothedCases) {
        // The value is captured before the edit so that the expected one-pole step is measured
        // from where the field actually was.
        const float before = c.field(config());
        set(c.id, c.plain);
        tick();
        // After one tick the field has moved a fraction kSmoothing of the distance. For a field
        // starting at 0 with a target of 0.4, that is 0.4 × kSmoothing.
        EXPECT_NEAR(c.field(config()), before + kSmoothing * (c.want - before), 1e-5f) << c.label;
        // After invalidate, the next tick must put the field exactly on its target, with no glide
        // left.
        bridge->invalidate();
        tick();
        EXPECT_NEAR(c.field(config()), c.want, 1e-6f) << c.label << " after invalidate";
    }
}

// Macro 1 at 40 % adds 40 to both routed destinations. Operator 1's stored 50 becomes 90, and
// filter Q reads 0.4.
TEST_F(BridgeTest, OperatorLevelIsCurvedAndMacroRoutesAddToTargets) {
    set(pid::oscLevel(0), 50);
    set(6000, 40);  // macro 1 at 40 %
    // ASSERT stops the test if the rig refuses the route, since every expectation below depends on
    // it.
    ASSERT_TRUE(rig->addModAssignment(dsp::source::kMacro1, pid::oscLevel(0)));
    ASSERT_TRUE(rig->addModAssignment(dsp::source::kMacro1, pid::kFilterQ));
    // Invalidate lets the smoothed level land at once, so the sums can be compared exactly.
    bridge->invalidate();
    tick();
    EXPECT_NEAR(config().opLevel[0], 0.9f, 1e-6f);
    // The curved level is the summed level raised to 1.4: 0.9^1.4.
    EXPECT_NEAR(config().opLevelCurved[0], std::pow(0.9f, 1.4f), 1e-6f);
    // No route touches warp, so the modulated warp equals its base.
    EXPECT_EQ(config().opWarpBase, config().opWarp);
    EXPECT_NEAR(config().filterQ, 0.4f, 1e-6f);
    // The first sub-block of a block shows the sums on the destination knobs.
    EXPECT_NEAR(param(pid::oscLevel(0)).modulationOffset.load(), 40.0, 1e-4);
    EXPECT_NEAR(param(pid::kFilterQ).modulationOffset.load(), 40.0, 1e-4);
    // Cross-mod has no route, so its displayed offset stays zero.
    EXPECT_NEAR(param(pid::kCrossMod).modulationOffset.load(), 0.0, 1e-12);
}

// Detune lowers operators 2 to 4 by 5, 10 and 15 semitones times detune squared. At 50 % that is
// 0.25 × {5, 10, 15} = {1.25, 2.5, 3.75} semitones down, and each ratio is 2^(semitones/12).
TEST_F(BridgeTest, DetuneLowersOperatorsTwoToFourByFiveTenFifteenSemitones) {
    struct Case {
        double detunePercent;
        std::array<double, 4> semitones;
    };
    const Case kCases[] = {
        {0, {0, 0, 0, 0}}, {100, {0, -5, -10, -15}}, {50, {0, -1.25, -2.5, -3.75}},  // detune squared
    };
    for (const Case& c : kCases) {
        set(pid::kDetune, c.detunePercent);
        // Detune is smoothed, so invalidate is needed to compare against the landed ratio.
        bridge->invalidate();
        tick();
        for (unsigned k = 0; k < 4; ++k)
            EXPECT_NEAR(config().opRatio[k], std::exp2(c.semitones[k] / 12.0), 1e-6) << c.detunePercent << " op " << k;
    }
}

// Operator 2 has free ratio 3.5 shifted up 12 semitones, giving 3.5 × 2 = 7. Operator 3 has
// harmonic 4 shifted up 7 semitones, giving 4 × 2^(7/12), about 5.99.
TEST_F(BridgeTest, OperatorPitchModes) {
    set(2000, 0);      // operator 1: ratio 0.5
    set(2016 + 3, 1);  // operator 2: free ratio 3.5, one octave up
    set(2016 + 4, 3.5);
    set(pid::oscPitch(1), 12);
    set(param_id::oscRatio(2), 4);  // operator 3: harmonic 4, a fifth up
    set(pid::oscPitch(2), 7);
    tick();
    EXPECT_DOUBLE_EQ(config().opRatio[0], 0.5);
    EXPECT_NEAR(config().opRatio[1], 7.0, 1e-12);
    EXPECT_NEAR(config().opRatio[2], 4.0 * std::exp2(7.0 / 12.0), 1e-12);

    // Fixed frequency: the ratio stays as it was and the key is not followed.
    set(param_id::oscFreqMode(2), 2);
    set(param_id::oscFreqFixed(2), 1000);
    tick();
    EXPECT_FALSE(config().opTracksKey[2]);
    EXPECT_NEAR(config().opRatio[2], 4.0 * std::exp2(7.0 / 12.0), 1e-12);
    // In fixed mode the phase step is the fixed frequency shifted by the operator pitch, times
    // 2^32 per sample at kSampleRate, rounded. Here that is 1000 × 2^(7/12), about 1498 Hz. The
    // harmonic does not enter it.
    EXPECT_EQ(config().opFixedIncrement[2], std::llround(1000.0 * std::exp2(7.0 / 12.0) * 4294967296.0 / kSampleRate));

    // Two octaves above 35 kHz is beyond any phase step a sample can take:
    // the step stops at the largest one instead of wrapping.
    set(param_id::oscFreqFixed(2), 35000);
    set(pid::oscPitch(2), 24);
    tick();
    // 35 kHz raised by 24 semitones is 140 kHz. The step is held at 2147483647, the largest signed
    // 32-bit value.
    EXPECT_EQ(config().opFixedIncrement[2], 2147483647);
    set(pid::oscPitch(2), 7);
    // The pitch goes back to 7 so the ratio check after leaving fixed mode compares against the
    // same shift.
    tick();

    // Back to ratio mode recomputes although nothing else changed.
    set(param_id::oscFreqMode(2), 0);
    tick();
    EXPECT_TRUE(config().opTracksKey[2]);
    EXPECT_NEAR(config().opRatio[2], 4.0 * std::exp2(7.0 / 12.0), 1e-12);
    set(pid::oscPitch(2), 0);
    tick();
    // With no pitch shift the ratio is the bare harmonic, 4.
    EXPECT_NEAR(config().opRatio[2], 4.0, 1e-12);
}

// The stored value is an index mapped to 2^index and held to 1..8. 7 gives 8, negatives and NaN
// give 1, and 1.6 is taken as 2, giving 4. The factor is read without a tick.
TEST_F(BridgeTest, OversamplingFactorFromItsParameter) {
    struct Case {
        double stored;
        int want;
    };
    const Case kCases[] = {{0, 1}, {1, 2}, {2, 4}, {3, 8}, {7, 8}, {-1, 1}, {1.6, 4}, {NAN, 1}};
    for (const Case& c : kCases) {
        set(pid::kOversampling, c.stored);
        EXPECT_EQ(bridge->oversamplingFactor(), c.want) << c.stored;
    }
}

// Five controller slots each pick a controller number and read that controller's latest value. 74
// carries 0.25, and 1 carries 2.0 held to 1. 5 got NaN and reads 0, as does 127, which was never
// sent. Numbers 128 and -1 leave no trace in any slot.
TEST_F(BridgeTest, ControllerNumbersAndValues) {
    bridge->setControlChange(74, 0.25);
    bridge->setControlChange(1, 2.0);    // clamped to 1
    bridge->setControlChange(5, NAN);    // ignored
    bridge->setControlChange(128, 0.9);  // no such controller
    bridge->setControlChange(-1, 0.9);
    set(8000, 74);
    set(param_id::ccNumber(1), 1);
    set(param_id::ccNumber(2), 5);
    set(param_id::ccNumber(3), 127);
    tick();
    // Only four slot numbers are set here; the fifth slot's expected number, 19, is its default.
    const std::array<int, 5> wantNumber{74, 1, 5, 127, 19};  // the fifth keeps its default
    const std::array<float, 5> wantValue{0.25f, 1.f, 0.f, 0.f, 0.f};
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_EQ(config().ccNumber[i], wantNumber[i]) << i;
        EXPECT_FLOAT_EQ(config().ccValue[i], wantValue[i]) << i;
        // The controller sources in the modulation matrix must report the same values as the
        // configuration.
        EXPECT_FLOAT_EQ(bridge->sourceValue(static_cast<dsp::ModSource>(dsp::source::kController1 + i)), wantValue[i]);
    }
}

// The expected offsets follow 12 × (range − 2) + 2 × bend + cents / 100. For example, bend 0.5,
// range 3 and 50 cents give 12 + 1 + 0.5 = 13.5. Bend -3 is held to -1, giving -12 − 2 − 1 = -15.
TEST_F(BridgeTest, PitchOffsetFromBendRangeAndTune) {
    struct Case {
        double bend, range, tuneCents, want;
    };
    const Case kCases[] = {
        {0, 2, 0, 0},  {1, 2, 0, 2},       {-1, 2, 0, -2},     {0, 0, 0, -24},
        {0, 4, 0, 24}, {0.5, 3, 50, 13.5}, {-3, 1, -100, -15},  // bend clamps to -1
    };
    for (const Case& c : kCases) {
        bridge->setPitchBend(c.bend);
        set(pid::kRange, c.range);
        set(pid::kTune, c.tuneCents);
        tick();
        EXPECT_NEAR(config().pitchOffset, c.want, 1e-12) << c.bend << " " << c.range << " " << c.tuneCents;
        EXPECT_FLOAT_EQ(config().bend, static_cast<float>(std::clamp(c.bend, -1.0, 1.0)));
    }
    // A NaN bend leaves the configuration at -1, which is also the clamped bend of the last case.
    bridge->setPitchBend(NAN);
    tick();
    EXPECT_FLOAT_EQ(config().bend, -1.f);
}

// These fields take their parameters without smoothing, so one tick is enough. Percentages become
// fractions (40 → 0.4), response 100 becomes 0.5, and milliseconds become seconds (10 → 0.01).
TEST_F(BridgeTest, DirectFields) {
    set(pid::kVoiceMode, 2);
    set(pid::kFoldMode, 1);
    set(pid::kOutputStage, 2);
    set(pid::kOutputVelocity, 40);
    set(pid::kOutputResponse, 100);
    set(pid::kSubType, 2);
    set(pid::kNoiseType, 5);
    set(pid::kFilterType, 7);
    set(pid::kPortamento, 100);
    set(pid::kAlgorithm, 4);
    set(4000, 10);                     // envelope 1 attack, ms
    set(param_id::envSustain(1), 25);  // envelope 2 sustain, %
    bridge->setModWheel(0.3);
    bridge->setTimbre(0.8);
    tick();
    const dsp::EngineConfig& c = config();
    EXPECT_EQ(c.voiceMode, 2);
    EXPECT_EQ(c.foldMode, 1);
    EXPECT_EQ(c.outputStage, 2);
    EXPECT_FLOAT_EQ(c.velocityAmount, 0.4f);
    EXPECT_FLOAT_EQ(c.lpgVelocityAmount, 0.4f);
    EXPECT_FLOAT_EQ(c.responseScale, 0.5f);
    EXPECT_EQ(c.subType, 2);
    EXPECT_EQ(c.noiseType, 5);
    EXPECT_EQ(c.filterType, 7);
    // Portamento 100 gives a per-tick coefficient of 1 − exp(−3 / (0.1 × kControlRate)). After 0.1
    // s only e^-3, about 5 %, of a glide is left.
    EXPECT_NEAR(c.glideCoef, 1.0 - std::exp(-3.0 / (0.1 * kControlRate)), 1e-7);
    EXPECT_EQ(c.graph.code(), dsp::factoryGraph(4));
    EXPECT_FLOAT_EQ(c.env[0].attack, 0.01f);
    EXPECT_FLOAT_EQ(c.env[1].sustain, 0.25f);
    EXPECT_FLOAT_EQ(c.modWheel, 0.3f);
    EXPECT_FLOAT_EQ(c.slide, 0.8f);
    EXPECT_DOUBLE_EQ(c.noteBendRange, 48.0);

    // The custom slot plays the rig's own graph; member bend follows the override.
    rig->customGraph.store(dsp::AlgoGraph{0x05, 0x09});
    set(pid::kAlgorithm, 10);
    set(pid::kBendOverride, 1);
    set(pid::kBendOverrideRange, 12);
    // Algorithm 10 is the custom slot, and the bend override replaces the default member bend
    // range of 48 with the stored 12.
    tick();
    EXPECT_EQ(config().graph.code(), (dsp::AlgoGraph{0x05, 0x09}).code());
    EXPECT_DOUBLE_EQ(config().noteBendRange, 12.0);
}

// Pressure glides through one of two poles, chosen by direction. Each pole is exp(−1 / (time ×
// kControlRate)), with attack 10 ms and decay 20 ms. Invalidate lands the first value exactly.
TEST_F(BridgeTest, PressureSmoothingSnapsAfterInvalidateThenFollowsItsPoles) {
    set(pid::kAftertouchSmoothing, 1);
    set(pid::kAftertouchAttack, 10);
    set(pid::kAftertouchDecay, 20);
    bridge->setPressure(0.8);
    bridge->invalidate();
    tick();
    EXPECT_FLOAT_EQ(config().pressure, 0.8f);
    const float attack = static_cast<float>(std::exp(-1.0 / (0.010 * kControlRate)));
    const float decay = static_cast<float>(std::exp(-1.0 / (0.020 * kControlRate)));
    EXPECT_FLOAT_EQ(config().pressureAttackCoef, attack);
    EXPECT_FLOAT_EQ(config().pressureDecayCoef, decay);

    bridge->setPressure(0.2);  // falling: the decay pole
    tick();
    // Going from 0.8 toward 0.2 is falling, so the new value is 0.2 + 0.6 × decay.
    EXPECT_NEAR(config().pressure, (0.8f - 0.2f) * decay + 0.2f, 1e-6f);
    bridge->setPressure(1.0);  // rising: the attack pole
    const float from = config().pressure;
    tick();
    EXPECT_NEAR(config().pressure, (from - 1.f) * attack + 1.f, 1e-6f);
    // The pressure source reads the smoothed value, not the raw input.
    EXPECT_FLOAT_EQ(bridge->sourceValue(dsp::source::kPressure), config().pressure);

    set(pid::kAftertouchSmoothing, 0);  // no smoothing: the target at once
    tick();
    // With smoothing off, the target 1.0 is taken in a single tick.
    EXPECT_FLOAT_EQ(config().pressure, 1.f);
}

// Neither destination is per-voice, so both routes act on the parameter's own value. Macro 1 at 50
// % is then scaled by each route's depth.
TEST_F(BridgeTest, ParameterRouteOffsetsAndTheirRemoval) {
    set(6000, 50);  // macro 1 at 50 %
    // LPG response is linear (-100..100), portamento a power curve; neither is a
    // per-voice destination, so both routes act at parameter level.
    ASSERT_TRUE(rig->addModAssignment(dsp::source::kMacro1, pid::kOutputResponse));
    ASSERT_TRUE(rig->addModAssignment(dsp::source::kMacro1, pid::kPortamento));
    rig->setModDepth(dsp::source::kMacro1, pid::kPortamento, 0.5);
    set(pid::kPortamento, 500);
    tick();
    Parameter& response = param(pid::kOutputResponse);
    Parameter& glide = param(pid::kPortamento);
    // Response is linear over a 200-wide range, so the full-depth route adds 200 × 0.5 = 100.
    EXPECT_NEAR(response.modulationOffset.load(), 100.0, 1e-4);  // 200 x 0.5
    EXPECT_NEAR(response.modulatedValue(), 100.0, 1e-4);
    const ParamDesc& g = *glide.descriptor;
    // Portamento is curved, so its offset is taken in the normalised domain. 0.5 × 0.5 = 0.25 is
    // added there, mapped back to plain, and 500 is subtracted.
    EXPECT_NEAR(glide.modulationOffset.load(), g.normalizedToPlain(g.plainToNormalized(500) + 0.25) - 500, 1e-6);

    // The next tick hears the offset.
    tick();
    // Response modulated to 100 reads 0.5, the same as a stored 100 in DirectFields.
    EXPECT_NEAR(config().responseScale, 0.5f, 1e-6f);

    rig->removeModAssignment(dsp::source::kMacro1, pid::kOutputResponse);
    // A refresh that is not a block start still clears the offset of a removed route, and leaves
    // the remaining route's offset in place.
    bridge->refresh(kSubBlock, false);
    EXPECT_EQ(response.modulationOffset.load(), 0.0);
    EXPECT_NE(glide.modulationOffset.load(), 0.0);
    rig->removeModAssignment(dsp::source::kMacro1, pid::kPortamento);
    bridge->refresh(kSubBlock, false);
    EXPECT_EQ(glide.modulationOffset.load(), 0.0);
}

// Between the first tick of a block and the next, parameters are read again
// only after an event (the processing loop says so), a MIDI input or an edit
// from the editor.
TEST_F(BridgeTest, ParametersAreReadAtBlockStartsAndAfterInputsMoved) {
    tick();
    set(pid::kDetune, 40);
    set(pid::kPortamento, 300);
    bridge->refresh(kSubBlock, false);
    // Values stored with set between two ticks of one block are not read, so detune stays 0.
    EXPECT_FALSE(bridge->parametersRead());
    EXPECT_EQ(config().detune, 0.f);

    // inputsMoved makes the next refresh read the parameters even though it is not a block start.
    bridge->inputsMoved();
    bridge->refresh(kSubBlock, false);
    EXPECT_TRUE(bridge->parametersRead());
    EXPECT_GT(config().detune, 0.f);
    const float glide = config().glideCoef;
    EXPECT_LT(glide, 1.f);

    set(pid::kPortamento, 0);
    bridge->setPitchBend(0.5);  // MIDI input reads the parameters too
    bridge->refresh(kSubBlock, false);
    // Portamento 0 gives coefficient 1: the pitch jumps with no glide.
    EXPECT_EQ(config().glideCoef, 1.f);
    EXPECT_EQ(config().bend, 0.5f);

    // The smoothed detune keeps moving, and the operator pitch with it, in
    // ticks that read nothing.
    const float detune = config().detune;
    const double ratio = config().opRatio[3];
    bridge->refresh(kSubBlock, false);
    EXPECT_FALSE(bridge->parametersRead());
    EXPECT_GT(config().detune, detune);
    // Operator 4 is lowered by 15 semitones times detune squared, so its ratio keeps falling while
    // detune glides upward.
    EXPECT_LT(config().opRatio[3], ratio);

    // What the editor stores between two ticks of one block is read in the
    // next one: a value through the rig, the custom graph as it stands.
    rig->setFromUi(pid::kPortamento, 300);
    bridge->refresh(kSubBlock, false);
    EXPECT_TRUE(bridge->parametersRead());
    EXPECT_LT(config().glideCoef, 1.f);
    bridge->refresh(kSubBlock, false);
    // An editor edit triggers one read only; the tick after it reads nothing.
    EXPECT_FALSE(bridge->parametersRead());
    rig->customGraph.store(dsp::AlgoGraph{0x05, 0x09});
    bridge->refresh(kSubBlock, false);
    // Storing a new custom graph counts as an editor edit.
    EXPECT_TRUE(bridge->parametersRead());
}

TEST_F(BridgeTest, TransportFields) {
    clap_event_transport_t t{};
    t.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_TIME_SIGNATURE |
              CLAP_TRANSPORT_IS_PLAYING;
    t.tempo = 90;
    // Song position is in CLAP beat-time fixed point: 10 + 0.5 beats gives 10.5.
    t.song_pos_beats = 10 * CLAP_BEATTIME_FACTOR + CLAP_BEATTIME_FACTOR / 2;
    t.bar_start = 9 * CLAP_BEATTIME_FACTOR;
    t.tsig_num = 6;
    t.tsig_denom = 8;
    bridge->setTransport(&t);
    EXPECT_DOUBLE_EQ(bridge->tempo(), 90.0);
    EXPECT_DOUBLE_EQ(bridge->songPosition(), 10.5);
    EXPECT_DOUBLE_EQ(bridge->barStart(), 9.0);
    // 6/8 counts as 6 × 4 / 8 = 3 quarter-note beats per bar.
    EXPECT_DOUBLE_EQ(bridge->beatsPerBar(), 3.0);
    EXPECT_TRUE(bridge->isPlaying());
    EXPECT_TRUE(bridge->hasBeatsTimeline());
    EXPECT_TRUE(bridge->hasTempo());

    // Hostile values leave what was known.
    t.tempo = INFINITY;
    // An infinite tempo and a zero denominator are both rejected, and the previous 90 BPM and 3
    // beats stay.
    t.tsig_denom = 0;
    bridge->setTransport(&t);
    EXPECT_DOUBLE_EQ(bridge->tempo(), 90.0);
    EXPECT_DOUBLE_EQ(bridge->beatsPerBar(), 3.0);

    // With no transport every flag reads false, while the last tempo is kept.
    bridge->setTransport(nullptr);
    EXPECT_FALSE(bridge->isPlaying() || bridge->hasBeatsTimeline() || bridge->hasTempo());
    EXPECT_DOUBLE_EQ(bridge->tempo(), 90.0);
}

// Puts every key half a semitone above equal temperament around key 69, plays every key, and
// reports connected only when isConnected is set.
class FakeExternalTuning final : public ExternalTuning {
public:
    double semitones(int key, int) const override { return key - 69.0 + 0.5; }
    bool plays(int, int) const override { return true; }
    bool connected() const override { return isConnected; }
    bool isConnected = false;
};

// The tuning pointer is null until a source exists. A table loaded on the rig is used next, and
// MTS-ESP replaces the table only while its parameter is on and the tuning reports connected.
TEST_F(BridgeTest, TuningSourceFollowsFileTableAndMtsEsp) {
    EXPECT_EQ(config().tuning, nullptr);

    ParameterRig::TunTuning file;
    file.name = "quarter";
    for (int k = 0; k < 128; ++k) {
        file.semitones[static_cast<unsigned>(k)] = (k - 69) * 0.5;
        file.plays[static_cast<unsigned>(k)] = k != 61;
    }
    rig->setTunTuning(file);
    tick();
    ASSERT_NE(config().tuning, nullptr);
    // The table holds quarter tones, so key 81 is (81 − 69) × 0.5 = 6 semitones.
    EXPECT_DOUBLE_EQ(config().tuning->semitones(81, 0), 6.0);
    EXPECT_FALSE(config().tuning->plays(61, 0));

    // MTS-ESP wins while its parameter is on and a master is connected.
    FakeExternalTuning mts;
    bridge->setMtsTuning(&mts);
    set(pid::kMtsEsp, 1);
    tick();
    // The fake would give 12.5 for key 81, so 6.0 shows the table is still in use while the master
    // is not connected.
    EXPECT_DOUBLE_EQ(config().tuning->semitones(81, 0), 6.0);
    mts.isConnected = true;
    tick();
    EXPECT_EQ(config().tuning, &mts);
    set(pid::kMtsEsp, 0);
    tick();
    EXPECT_DOUBLE_EQ(config().tuning->semitones(81, 0), 6.0);

    rig->clearTunTuning();
    tick();
    EXPECT_EQ(config().tuning, nullptr);

    set(pid::kTuningRetune, 0);
    set(pid::kMpeMode, 1);
    tick();
    EXPECT_FALSE(config().retuneHeld);
    EXPECT_FALSE(config().tuningUsesChannel);
    EXPECT_TRUE(bridge->mpeEnabled());
}

// Renders a number of sub-blocks and returns the largest absolute sample on either channel, or 0
// if all are silent.
float renderPeak(dsp::Engine& engine, EngineBridge& bridge, int subBlocks) {
    float left[kSubBlock], right[kSubBlock];
    float peak = 0.f;
    for (int i = 0; i < subBlocks; ++i) {
        // Only the first sub-block is flagged as a block start, matching the order a processing
        // loop uses.
        bridge.refresh(kSubBlock, i == 0);
        engine.render(left, right, kSubBlock);
        for (unsigned f = 0; f < kSubBlock; ++f) peak = std::max({peak, std::fabs(left[f]), std::fabs(right[f])});
    }
    return peak;
}

// Display offsets come from the newest sounding voice. Before any note, velocity reads 0, so every
// offset is 0.
TEST_F(BridgeTest, DisplayOffsetsReadTheNewestSoundingVoice) {
    ASSERT_TRUE(rig->addModAssignment(dsp::source::kVelocity, pid::oscLevel(1)));
    ASSERT_TRUE(rig->addModAssignment(dsp::source::kVelocity, pid::kFilterFreq));
    rig->setModDepth(dsp::source::kVelocity, pid::kFilterFreq, -0.5);
    tick();
    EXPECT_EQ(param(pid::oscLevel(1)).modulationOffset.load(), 0.0);  // no voice: velocity reads 0

    engine->noteOn(-1, 0, 0, 60, 0.5);
    // Rendering lets the note sound, so the next tick has a voice to read.
    renderPeak(*engine, *bridge, 2);
    tick();
    EXPECT_NEAR(param(pid::oscLevel(1)).modulationOffset.load(), 50.0, 1e-4);
    // Filter frequency moves in its normalised domain: from the top, a quarter down.
    const ParamDesc& freq = *param(pid::kFilterFreq).descriptor;
    // With velocity 0.5 and depth -0.5, filter frequency moves −0.25 in the normalised domain.
    // From a base of 20000 Hz that is normalised 0.75 mapped back, minus 20000.
    EXPECT_NEAR(param(pid::kFilterFreq).modulationOffset.load(), freq.normalizedToPlain(0.75) - 20000.0, 1e-6);
    // Later sub-blocks of the block leave the display offsets alone.
    rig->setModDepth(dsp::source::kVelocity, pid::oscLevel(1), 0.2);
    // A later sub-block of the same block keeps the old offset of 50 even though the depth
    // changed.
    bridge->refresh(kSubBlock, false);
    EXPECT_NEAR(param(pid::oscLevel(1)).modulationOffset.load(), 50.0, 1e-4);
    // The next block shows the new depth; a new value alone moves the
    // offset of a destination taken in its normalised domain.
    tick();
    // 0.5 velocity × 0.2 depth × a 100-wide range gives 10.
    EXPECT_NEAR(param(pid::oscLevel(1)).modulationOffset.load(), 10.0, 1e-4);
    set(pid::kFilterFreq, 1000.0);
    tick();
    EXPECT_NEAR(param(pid::kFilterFreq).modulationOffset.load(),
                freq.normalizedToPlain(freq.plainToNormalized(1000.0) - 0.25) - 1000.0, 1e-6);
}

TEST_F(BridgeTest, PerNoteModulationReachesOnlyPerNoteDestinations) {
    set(pid::oscLevel(0), 0);
    set(pid::oscLevel(3), 0);  // the default patch also hears operator 4
    // Operators 1 and 4 are silenced, and invalidate lands the levels before the note starts.
    bridge->invalidate();
    engine->noteOn(7, 0, 0, 60, 1.0);
    EXPECT_EQ(renderPeak(*engine, *bridge, 50), 0.f);

    clap_event_param_mod_t mod{};
    mod.header.size = sizeof(mod);
    mod.header.type = CLAP_EVENT_PARAM_MOD;
    mod.note_id = 7;
    // In CLAP, -1 is a wildcard, so only note id 7 selects the voice.
    mod.port_index = mod.channel = mod.key = -1;
    mod.amount = 100;
    mod.param_id = pid::kCrossMod;  // not per-note modulatable
    bridge->applyPerNoteMod(mod);
    mod.param_id = pid::oscLevel(0);
    // Neither event may make the voice audible: cross-mod is not a per-note destination, and a NaN
    // amount must not reach operator 1's level.
    mod.amount = NAN;
    bridge->applyPerNoteMod(mod);
    EXPECT_EQ(renderPeak(*engine, *bridge, 50), 0.f);

    mod.amount = 100;  // operator 1's level fully up for this note
    bridge->applyPerNoteMod(mod);
    // A full-level per-note offset on operator 1 makes the held note audible for this voice.
    EXPECT_GT(renderPeak(*engine, *bridge, 50), 0.05f);
}

}  // namespace
}  // namespace tarnwick::test
