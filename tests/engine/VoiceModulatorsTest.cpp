/*
 * Tests the per-voice modulation layer: VoiceRoutes compiles a ModMatrix into per-source weights
 * and per-note constants and sums them into destination offsets, and VoiceModulators holds a
 * voice's envelopes, LFOs, function generators, expression and routes. A note runs beginNote, then
 * for each sub-block tickEnvelopes, beginSubBlock, sourceValues and offsets, and the tests call
 * these in that order by hand and read the state in between. A generator or retriggered LFO
 * advances only when its bit is set in the matrix's sourceMask. beginSubBlock picks up a new
 * matrix generation when it is told the note sounds, and not while it is silent.
 */
#include "engine/VoiceModulators.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarnwick::dsp {
namespace {

// Builds a ModMatrix from routes in list order, using count as the write index. fnInputs then gets
// bit 1 or 2 for any row aimed exactly at the first or second function input, and seqClock is set
// by any row aimed at the sequencer clock. sourceMask is left untouched, so generators and
// retriggered LFOs stay unticked unless a test sets it.
ModMatrix matrixOf(std::initializer_list<ModRoute> routes, std::uint32_t generation = 1) {
    ModMatrix m;
    for (const ModRoute& r : routes) m.routes[static_cast<unsigned>(m.count++)] = r;
    m.generation = generation;
    for (int i = 0; i < m.count; ++i) {
        if (m.routes[i].dest == dest::kFunc1Input) m.fnInputs |= 1;
        if (m.routes[i].dest == dest::kFunc2Input) m.fnInputs |= 2;
        if (m.routes[i].dest == dest::kSeqClock) m.seqClock = 1;
    }
    return m;
}

TEST(VoiceRoutes, CompilesRoutesIntoWeightsAndConstants) {
    const ModMatrix m = matrixOf({
        {source::kVelocity, dest::kCrossMod, 1.f, 0.f},        // velocity as a constant
        {source::kNote, dest::kFilterFreq, 0.5f, 0.1f},        // key tracking
        {source::kEnv2, dest::kOpLevel + 1, 0.25f, 0.05f},     // per-voice source
        {source::kEnv2, dest::kOpLevel + 1, 0.25f, 0.f},       // a second row adds up
        {source::kController1 + 4, dest::kSpread, -1.f, 0.f},  // last controller
        {source::kMacro1, dest::kFoldAmount, 1.f, 0.5f},       // macros are global: ignored
        {source::kLfo1, dest::kNone, 1.f, 0.5f},               // no per-voice destination
        {30, dest::kDetune, 1.f, 0.5f},                        // unknown source
    });
    VoiceRoutes r;
    r.clear();
    // The velocity row gives 0.75 * 1 + 0. At this pitch the note row's key-tracking value is 1,
    // which it scales by 0.5 before adding its base 0.1.
    r.rebuild(m, 0.75f, 51.0);  // pitch 51 = five octaves above middle C
    EXPECT_EQ(r.generation(), 1u);
    EXPECT_FLOAT_EQ(r.constant(dest::kCrossMod), 0.75f);
    EXPECT_FLOAT_EQ(r.constant(dest::kFilterFreq), 0.5f * 1.f + 0.1f);
    // Both Env2 rows reach the same destination, so their depths add to 0.25 + 0.25 and their
    // bases to 0.05 + 0.
    EXPECT_FLOAT_EQ(r.depth(voice_source::kEnv2, dest::kOpLevel + 1), 0.5f);
    EXPECT_FLOAT_EQ(r.constant(dest::kOpLevel + 1), 0.05f);
    EXPECT_EQ(r.constant(dest::kFoldAmount), 0.f);
    EXPECT_EQ(r.constant(dest::kDetune), 0.f);
    // Only per-voice sources left as live inputs are flagged. Velocity and note have been folded
    // into constants, and the macro row, the kNone row and source 30 leave no trace.
    EXPECT_EQ(r.usedSources(), (1u << voice_source::kEnv2) | (1u << (voice_source::kController1 + 4)));
    EXPECT_TRUE(r.isActive());

    float sources[kNumVoiceSources] = {};
    sources[voice_source::kEnv2] = 0.8f;
    sources[voice_source::kController1 + 4] = 0.3f;
    sources[voice_source::kLfo1] = 123.f;  // unused: no weight anywhere
    // An offset is its constant plus the weighted sources: 0.05 + 0.8 * 0.5 = 0.45 here and -1 *
    // 0.3 for spread. The 123 on Lfo1 adds nothing because no row weights it.
    EXPECT_FLOAT_EQ(r.offsetFor(dest::kOpLevel + 1, sources), 0.05f + 0.8f * 0.5f);
    EXPECT_FLOAT_EQ(r.offsetFor(dest::kSpread, sources), -0.3f);
    EXPECT_EQ(r.offsetFor(dest::kNone, sources), 0.f);
    float all[dest::kCount];
    r.offsets(sources, all);
    // The bulk offsets call must agree with offsetFor for every destination, kNone included.
    for (int d = 0; d < dest::kCount; ++d) EXPECT_EQ(all[d], r.offsetFor(static_cast<ModDest>(d), sources)) << d;

    // Middle C (pitch -9) tracks as 0.
    r.rebuild(m, 0.f, -9.0);
    // The note row now contributes 0.5 * 0 + 0.1.
    EXPECT_FLOAT_EQ(r.constant(dest::kFilterFreq), 0.1f);
}

TEST(VoiceRoutes, ActiveFlagFollowsNoteModulationAndConstants) {
    VoiceRoutes r;
    r.clear();
    // An empty matrix leaves no weight and no constant, so the routes report inactive even at
    // velocity 1.
    r.rebuild(matrixOf({}), 1.f, 0.0);
    EXPECT_FALSE(r.isActive());
    // A per-note modulation alone makes the routes active and shows up directly in that
    // destination's offset. Setting it back to 0 clears the flag.
    r.setNoteMod(dest::kNoiseLevel, 0.2f);
    EXPECT_TRUE(r.isActive());
    float sources[kNumVoiceSources] = {};
    EXPECT_FLOAT_EQ(r.offsetFor(dest::kNoiseLevel, sources), 0.2f);
    r.setNoteMod(dest::kNoiseLevel, 0.f);
    EXPECT_FALSE(r.isActive());
    r.setNoteMod(dest::kNone, 1.f);  // ignored
    EXPECT_FALSE(r.isActive());
    // A velocity route with depth 1 and base 0 is a constant for the note.
    r.rebuild(matrixOf({{source::kVelocity, dest::kFilterQ, 1.f, 0.f}}), 0.6f, 0.0);
    EXPECT_TRUE(r.isActive());
    // The velocity row becomes a constant of 0.6, so the routes are active even though no source
    // is left to read.
    EXPECT_EQ(r.usedSources(), 0u);
    EXPECT_FLOAT_EQ(r.offsetFor(dest::kFilterQ, sources), 0.6f);
    // A hostile count reads no further than the table.
    ModMatrix bad = matrixOf({});
    bad.count = 1000;
    r.rebuild(bad, 1.f, 0.0);
    EXPECT_FALSE(r.isActive());
}

class VoiceModulatorsFixture : public ::testing::Test {
protected:
    // Each test starts from a freshly prepared VoiceModulators and a default EngineConfig, which
    // it edits before beginNote.
    void SetUp() override { mods.prepare(48000.0, 3000.0, 0); }
    VoiceModulators mods;
    EngineConfig config;
};

TEST_F(VoiceModulatorsFixture, SourceValuesChooseSharedOrOwn) {
    config.envLevel = {0.5f, 1.f};
    config.lfo[0].retrigger = 0;
    config.lfoShared[0] = -0.4f;
    config.lfo[0].level = 0.5f;
    config.lfo[0].fadeStep = 1.f;
    config.funcIsShared[1] = true;
    config.funcShared[1] = 0.7f;
    config.funcSharedEor[1] = 1.f;
    config.bend = 0.25f;
    config.modWheel = 0.9f;
    config.ccNumber = {74, 1, 7, -1, -1};
    config.ccValue = {0.1f, 0.2f, 0.3f, 0.f, 0.f};
    config.env[0].attack = 0.f;
    mods.beginNote(config, 1.f, 0.0);
    mods.tickEnvelopes(config);
    mods.beginSubBlock(config, true, 1.f, 0.0);  // fade 0 -> 1
    float s[kNumVoiceSources];
    mods.sourceValues(config, s);
    // With zero attack, a single tick brings Env1 to the first envLevel entry, 0.5.
    EXPECT_EQ(s[voice_source::kEnv1], 0.5f);
    // With retrigger 0 the LFO reads the shared value, scaled by its level and by the fade that
    // fadeStep 1 has raised to 1: -0.4 * 0.5 * 1.
    EXPECT_FLOAT_EQ(s[voice_source::kLfo1], -0.4f * 0.5f);
    // Generator 2 is marked shared, so its output and end-of-rise come from funcShared and
    // funcSharedEor.
    EXPECT_EQ(s[voice_source::kFunc1 + 1], 0.7f);
    EXPECT_EQ(s[voice_source::kFunc1EndOfRise + 1], 1.f);
    EXPECT_EQ(s[voice_source::kPitchBend], 0.25f);
    EXPECT_EQ(s[voice_source::kModWheel], 0.9f);
    // Controller slots follow ccNumber's order, so slot 1 carries the value for controller 74.
    EXPECT_EQ(s[voice_source::kController1], 0.1f);
    // The note's own timbre and wheel replace the configuration and the
    // controllers numbered 74 and 1.
    mods.expression.hasPerNote = true;
    mods.expression.timbre = 0.6f;
    mods.expression.timbreSet = true;
    mods.expression.wheel = -0.5f;
    mods.expression.wheelSet = true;
    mods.sourceValues(config, s);
    // Timbre fills Slide and the controller-74 slot, and the wheel fills ModWheel and the
    // controller-1 slot. The controller-7 slot keeps its configured 0.3.
    EXPECT_EQ(s[voice_source::kSlide], 0.6f);
    EXPECT_EQ(s[voice_source::kModWheel], -0.5f);
    EXPECT_EQ(s[voice_source::kController1], 0.6f);
    EXPECT_EQ(s[voice_source::kController1 + 1], -0.5f);
    EXPECT_EQ(s[voice_source::kController1 + 2], 0.3f);
    EXPECT_EQ(s[voice_source::kPitchBend], 0.f);  // the note's bend, not the channel's
}

TEST_F(VoiceModulatorsFixture, GeneratorInputsAndTicking) {
    // Envelope 1 opens generator 1's trigger; a macro part arrives as a
    // constant voice input on its cycle.
    config.modMatrix = matrixOf(
        {{source::kEnv1, dest::funcInput(0, dest::kFuncTrigger), 1.f, 0.f}, {source::kEnv2, dest::kSeqRate, 2.f, 0.f}});
    config.funcVoiceInputs[dest::kFuncCycle] = 0.6f;
    config.func[0].trig = 0;
    config.env[0].attack = 0.f;
    mods.beginNote(config, 1.f, 0.0);
    float s[kNumVoiceSources] = {};
    s[voice_source::kEnv1] = 1.f;
    s[voice_source::kEnv2] = 0.5f;
    FunctionGen::Inputs in[2];
    // resolveFuncInputs reads the source array it is given rather than the voice's own envelopes,
    // so the test sets Env1 and Env2 directly.
    mods.resolveFuncInputs(config, s, in);
    // Env1 at 1 through depth 1 opens generator 1's trigger. hasInput stays 0 because neither
    // route sets a bit in fnInputs, and generator 2 has no trigger row.
    EXPECT_EQ(in[0].trigger, 1);
    EXPECT_EQ(in[0].cycle, 1);
    EXPECT_EQ(in[0].hasInput, 0);
    EXPECT_EQ(in[1].trigger, 0);
    StepSeq::Inputs seqIn;
    mods.resolveSeqInputs(config, s, seqIn);
    // Rate modulation is Env2's 0.5 times depth 2. No row targets the sequencer clock, so the
    // external clock stays off.
    EXPECT_FLOAT_EQ(seqIn.rateMod, 1.f);
    EXPECT_EQ(seqIn.externalClock, 0);

    // A generator ticks only when something reads it.
    mods.tickEnvelopes(config);
    mods.beginSubBlock(config, true, 1.f, 0.0);
    // Generator 1 stays idle despite its open trigger, because sourceMask lacks its bit.
    EXPECT_EQ(mods.func[0].stage(), FunctionGen::kIdle);
    config.modMatrix.sourceMask = 1u << voice_source::kFunc1;
    mods.beginSubBlock(config, true, 1.f, 0.0);
    EXPECT_EQ(mods.func[0].stage(), FunctionGen::kRise);
    EXPECT_GT(mods.func[0].output(), 0.f);
}

TEST_F(VoiceModulatorsFixture, NewGenerationRebuildsWhileTheNoteSounds) {
    config.modMatrix = matrixOf({{source::kVelocity, dest::kSubLevel, 1.f, 0.f}}, 5);
    mods.beginNote(config, 0.4f, 0.0);
    // Generation 5 was compiled at beginNote with velocity 0.4.
    EXPECT_FLOAT_EQ(mods.routes.constant(dest::kSubLevel), 0.4f);
    config.modMatrix = matrixOf({{source::kVelocity, dest::kNoiseLevel, 1.f, 0.f}}, 6);
    mods.beginSubBlock(config, false, 0.4f, 0.0);
    EXPECT_EQ(mods.routes.generation(), 5u);  // not while silent
    // Once the sub-block sounds, generation 6 replaces the whole table. The SubLevel constant from
    // generation 5 is dropped rather than merged.
    mods.beginSubBlock(config, true, 0.4f, 0.0);
    EXPECT_EQ(mods.routes.generation(), 6u);
    EXPECT_EQ(mods.routes.constant(dest::kSubLevel), 0.f);
    EXPECT_FLOAT_EQ(mods.routes.constant(dest::kNoiseLevel), 0.4f);
}

TEST_F(VoiceModulatorsFixture, RetriggeredLfoRunsOnlyWhenRead) {
    config.lfo[1].retrigger = 1;
    config.lfo[1].phaseStep = 0.1f;
    config.lfo[1].fadeStep = 0.25f;
    mods.beginNote(config, 1.f, 0.0);
    mods.beginSubBlock(config, true, 1.f, 0.0);
    // Without its sourceMask bit the LFO's phase holds at 0, but its fade still advances by
    // fadeStep.
    EXPECT_EQ(mods.lfo[1].phase, 0.f);
    EXPECT_EQ(mods.lfo[1].fade, 0.25f);
    config.modMatrix.sourceMask = 1u << (voice_source::kLfo1 + 1);
    mods.beginSubBlock(config, true, 1.f, 0.0);
    // With the bit set, one sub-block moves phase by phaseStep 0.1 and fade by another 0.25.
    EXPECT_FLOAT_EQ(mods.lfo[1].phase, 0.1f);
    EXPECT_EQ(mods.lfo[1].fade, 0.5f);
    mods.beginNote(config, 1.f, 0.0);  // restarts phase and fade
    EXPECT_EQ(mods.lfo[1].phase, 0.f);
    EXPECT_EQ(mods.lfo[1].fade, 0.f);
}

// Every route slot full, every per-voice source driving every destination at
// the largest engine depth, and the control settings at their ends: the
// modulators stay finite.
TEST_F(VoiceModulatorsFixture, ExtremesStayFinite) {
    ModMatrix& m = config.modMatrix;
    m.count = ModMatrix::kMaxRoutes;
    // Sources cycle through kVoiceSources, and destinations step by 7 modulo kCount so rows spread
    // over many destinations. Depths alternate between -48 and 48 and bases between -5 and 5,
    // stacking large sums on each destination.
    for (int r = 0; r < ModMatrix::kMaxRoutes; ++r)
        m.routes[r] = {kVoiceSources[r % kNumVoiceSources], static_cast<ModDest>((r * 7) % dest::kCount),
                       (r % 2) ? 48.f : -48.f, (r % 3) ? 5.f : -5.f};
    m.fnInputs = 3;
    m.seqClock = 1;
    // Every source bit is set, so every generator and LFO ticks.
    m.sourceMask = (1u << kNumVoiceSources) - 1;
    m.generation = 9;
    for (auto& l : config.lfo) {
        l = {1e6f, 1.f, 0.999f, 1.f, 1.f, 1, 1.f, 1.f};
    }
    for (auto& f : config.func) f = {0.f, 1e9f, 1.f, 1, 1, 1.f};
    config.seq.rate = 1e9f;
    config.seq.slew = 0.f;
    config.seq.steps.fill(1.f);
    config.seq.gates.fill(1);
    config.seq.direction = StepSeq::kRandom;
    config.ccValue.fill(1.f);
    config.pressureAttackCoef = 0.999f;
    for (auto& e : config.env) e = {0.f, 0.f, 1.f, 0.f, -1.f, 1.f};
    mods.beginNote(config, 1.f, 128.0);
    // Runs 2000 sub-blocks of 128 envelope ticks each, releasing at block 1000 so both the held
    // and released stretches are checked. ASSERT stops at the first non-finite value and reports
    // its block.
    for (int block = 0; block < 2000; ++block) {
        for (int n = 0; n < 128; ++n) mods.tickEnvelopes(config);
        mods.beginSubBlock(config, true, 1.f, 128.0);
        float s[kNumVoiceSources];
        mods.sourceValues(config, s);
        float offsets[dest::kCount];
        mods.routes.offsets(s, offsets);
        for (float v : s) ASSERT_TRUE(std::isfinite(v)) << block;
        for (float v : offsets) ASSERT_TRUE(std::isfinite(v)) << block;
        if (block == 1000) mods.release(config);
    }
}

}  // namespace
}  // namespace tarnwick::dsp
