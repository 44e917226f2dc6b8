#include "BridgeFixture.h"

#include "clap/ClapEvents.h"
#include "engine/FlexibleLfo.h"
#include "params/ParamIds.h"

#include <atomic>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

namespace tarnwick::test {
namespace {

namespace pid = param_id;
namespace src = dsp::source;

constexpr double kTickSeconds = kSubBlock / kSampleRate;

using GlobalModulatorsTest = BridgeFixture;

clap_event_transport_t transport(std::uint32_t flags, double tempo, double beats) {
    clap_event_transport_t t{};
    t.flags = flags;
    t.tempo = tempo;
    t.song_pos_beats = static_cast<clap_beattime>(std::llround(beats * CLAP_BEATTIME_FACTOR));
    return t;
}

constexpr std::uint32_t kPlaying =
    CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_IS_PLAYING;

TEST_F(GlobalModulatorsTest, LfoSettingsReachTheConfiguration) {
    set(param_id::lfoRate(1), 5);       // LFO 2 rate, Hz
    set(param_id::lfoShape(1), 75);     // shape
    set(param_id::lfoSkew(1), 20);      // skew
    set(param_id::lfoWarp(1), 90);      // warp
    set(param_id::lfoPhase(1), 40);     // phase offset
    set(param_id::lfoRetrigger(1), 1);  // retrigger
    set(param_id::lfoLevel(1), 30);     // level
    set(param_id::lfoDelay(1), 100);    // fade-in, ms
    tick();
    const dsp::LfoConfig& c = config().lfo[1];
    EXPECT_FLOAT_EQ(c.phaseStep, static_cast<float>(5 * kTickSeconds));
    EXPECT_FLOAT_EQ(c.shape, 0.75f);
    EXPECT_FLOAT_EQ(c.skew, 0.2f);
    EXPECT_FLOAT_EQ(c.warp, 0.9f);
    EXPECT_FLOAT_EQ(c.phase, 0.4f);
    EXPECT_EQ(c.retrigger, 1);
    EXPECT_FLOAT_EQ(c.level, 0.3f);
    EXPECT_FLOAT_EQ(c.fadeStep, static_cast<float>(kTickSeconds / 0.1));
    EXPECT_FLOAT_EQ(config().lfo[0].fadeStep, 1.f);  // no fade-in
    EXPECT_FLOAT_EQ(bridge->sourceValue(src::kLfo2), config().lfoShared[1] * 0.3f);

    // Synced to "1/4" at 150 BPM: 2.5 Hz.
    set(param_id::lfoSync(1), 1);
    set(param_id::lfoDivision(1), 8);
    clap_event_transport_t t = transport(CLAP_TRANSPORT_HAS_TEMPO, 150, 0);
    bridge->setTransport(&t);
    tick();
    EXPECT_FLOAT_EQ(config().lfo[1].phaseStep, static_cast<float>(2.5 * kTickSeconds));
}

TEST_F(GlobalModulatorsTest, RefreshWithoutFramesMovesNoModulatorButRewritesTheConfiguration) {
    ASSERT_TRUE(rig->addModAssignment(src::kLfo1, pid::oscLevel(0)));  // the shared output is read
    set(7000, 5);                                                      // LFO 1 at 5 Hz
    set(param_id::funcCycle(0), 1);                                    // FN 1 cycles freely
    set(param_id::funcMode(0), 1);
    set(9000, 10);  // 10 ms rise
    set(pid::kSeqRate, 50);
    clap_event_transport_t t = transport(kPlaying, 120, 2);
    bridge->setTransport(&t);
    tick(57);

    const double lfoPhase = bridge->lfoPhase(0);
    const auto funcPosition = bridge->functionGen(0).position();
    const auto funcStage = bridge->functionGen(0).stage();
    const int seqStep = bridge->sequencer().step();
    const float seqOutput = bridge->sequencer().output();
    const double song = bridge->songPosition();
    ASSERT_GT(lfoPhase, 0.0);
    ASSERT_GT(song, 2.0);

    set(param_id::lfoShape(0), 100);  // LFO 1 turns into a pulse: shown at once, at the same phase
    set(param_id::funcLevel(0), 50);  // FN 1 level
    for (int i = 0; i < 3; ++i) bridge->refresh(0, true);

    EXPECT_EQ(bridge->lfoPhase(0), lfoPhase);
    EXPECT_EQ(bridge->functionGen(0).position(), funcPosition);
    EXPECT_EQ(bridge->functionGen(0).stage(), funcStage);
    EXPECT_EQ(bridge->sequencer().step(), seqStep);
    EXPECT_EQ(bridge->sequencer().output(), seqOutput);
    EXPECT_EQ(bridge->songPosition(), song);

    kv::FlexibleLfo pulse;
    pulse.setShape(1.f);
    EXPECT_FLOAT_EQ(config().lfoShared[0], 2.f * pulse.getOutputForPhase(static_cast<float>(lfoPhase)) - 1.f);
    EXPECT_FLOAT_EQ(config().lfo[0].phaseStep, 0.f);
    EXPECT_FLOAT_EQ(config().funcShared[0], bridge->functionGen(0).output() * 0.5f);
}

// Modulators nothing reads run on in time, so that the first tick that reads
// them finds what it would have found had they been read all along; a
// function generator at rest and a settled smoother stay as they are.
TEST_F(GlobalModulatorsTest, ModulatorsNothingReadsKeepTheirTimeAndAreCurrentWhenReadAgain) {
    ParameterRig readRig;
    dsp::Engine readEngine;
    readEngine.prepare(kSampleRate, 256, 1);
    EngineBridge reading(readRig, readEngine);
    reading.prepare(kControlRate);
    reading.invalidate();
    reading.refresh(0, true);
    ASSERT_TRUE(readRig.addModAssignment(src::kLfo1, pid::oscLevel(0)));
    ASSERT_TRUE(readRig.addModAssignment(src::kFunc1, pid::oscLevel(1)));
    for (ParameterRig* r : {rig.get(), &readRig}) {
        r->byId(pid::lfoRate(0))->value.store(3.7);
        r->byId(pid::lfoShape(0))->value.store(60);
        r->byId(pid::funcMode(0))->value.store(1);
        r->byId(pid::oscLevel(2))->value.store(35);  // a smoother on its way
    }
    // Blocks of 16 ticks; the fourth block starts the generator cycling.
    for (int block = 0; block < 6; ++block) {
        if (block == 3)
            for (ParameterRig* r : {rig.get(), &readRig}) r->byId(pid::funcCycle(0))->value.store(1);
        for (int t = 0; t < 16; ++t) {
            bridge->refresh(kSubBlock, t == 0);
            reading.refresh(kSubBlock, t == 0);
        }
        EXPECT_EQ(bridge->lfoPhase(0), reading.lfoPhase(0)) << block;
        EXPECT_EQ(bridge->functionGen(0).position(), reading.functionGen(0).position()) << block;
        EXPECT_EQ(config().opLevel[2], readEngine.config().opLevel[2]) << block;
        EXPECT_EQ(config().opLevelCurved[2], readEngine.config().opLevelCurved[2]) << block;
    }
    EXPECT_GT(bridge->functionGen(0).position(), 0u);

    // A route appears between two ticks of a block: that tick reads it.
    ASSERT_TRUE(rig->addModAssignment(src::kLfo1, pid::oscLevel(0)));
    ASSERT_TRUE(rig->addModAssignment(src::kFunc1, pid::oscLevel(1)));
    bridge->refresh(kSubBlock, false);
    reading.refresh(kSubBlock, false);
    EXPECT_TRUE(bridge->parametersRead());
    EXPECT_EQ(config().lfoShared[0], readEngine.config().lfoShared[0]);
    EXPECT_EQ(config().funcShared[0], readEngine.config().funcShared[0]);
    EXPECT_EQ(bridge->sourceValue(src::kLfo1), reading.sourceValue(src::kLfo1));
}

// An LFO whose only route goes to a parameter (no matrix row reads it) with
// no note held: the parameter's offset follows the LFO on every tick, between
// a block's first ticks as well as at them.
TEST_F(GlobalModulatorsTest, LfoRoutedOnlyToAParameterMovesItsOffsetEveryTick) {
    ASSERT_TRUE(rig->addModAssignment(src::kLfo1, pid::kOutputResponse));
    set(pid::lfoRate(0), 5.0);
    tick();
    const std::atomic<double>& offset = param(pid::kOutputResponse).modulationOffset;
    double last = offset.load();
    for (int block = 0; block < 3; ++block) {
        for (int t = 0; t < 16; ++t) {
            bridge->refresh(kSubBlock, t == 0);
            ASSERT_NE(offset.load(), last) << "block " << block << ", tick " << t;
            last = offset.load();
        }
    }
}

TEST_F(GlobalModulatorsTest, SyncedLfoFollowsTheSongWhilePlayingAndRunsFreeWhenStopped) {
    // Two instances in one song: this one has run on its own for a while.
    tick(37);
    set(param_id::lfoSync(0), 1);
    set(param_id::lfoDivision(0), 3);  // "1 bar": 4 beats
    std::unique_ptr<ParameterRig> rigB = std::make_unique<ParameterRig>();
    std::unique_ptr<dsp::Engine> engineB = std::make_unique<dsp::Engine>();
    engineB->prepare(kSampleRate, 256, 1);
    EngineBridge b(*rigB, *engineB);
    b.prepare(kControlRate);
    b.invalidate();
    b.refresh(0, true);
    rigB->byId(param_id::lfoSync(0))->value.store(1);
    rigB->byId(param_id::lfoDivision(0))->value.store(3);

    clap_event_transport_t t = transport(kPlaying, 120, 5.25);
    bridge->setTransport(&t);
    b.setTransport(&t);
    bridge->refresh(kSubBlock, true);
    b.refresh(kSubBlock, true);
    const double song = 5.25 + 120.0 * kTickSeconds / 60.0;
    EXPECT_NEAR(bridge->songPosition(), song, 1e-12);
    EXPECT_NEAR(bridge->lfoPhase(0), song / 4.0 - 1.0, 1e-12);
    EXPECT_EQ(b.lfoPhase(0), bridge->lfoPhase(0));
    EXPECT_EQ(engineB->config().lfoShared[0], config().lfoShared[0]);

    // Stopped: the song stands still and the LFO runs on at 0.5 Hz from where it was.
    t = transport(CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE, 120, 5.25);
    bridge->setTransport(&t);
    const double held = bridge->lfoPhase(0);
    bridge->refresh(kSubBlock, true);
    EXPECT_DOUBLE_EQ(bridge->songPosition(), 5.25);
    EXPECT_NEAR(bridge->lfoPhase(0), held + 0.5 * kTickSeconds, 1e-12);
}

TEST_F(GlobalModulatorsTest, FunctionGeneratorSharing) {
    using Row = std::pair<dsp::ModSource, std::uint32_t>;
    struct Case {
        const char* label;
        std::vector<Row> rows;
        bool mpe;
        std::array<bool, 2> shared;
        std::vector<std::pair<std::uint32_t, double>> extra = {};
    };
    const Case kCases[] = {
        {"no routes", {}, false, {true, true}},
        {"envelope 1 into FN 2 rise", {{src::kEnv1, param_id::funcRise(1)}}, false, {true, false}},
        {"wheel into FN 1 time, MPE off", {{src::kModWheel, param_id::funcBoth(0)}}, false, {true, true}},
        {"wheel into FN 1 time, MPE on", {{src::kModWheel, param_id::funcBoth(0)}}, true, {false, true}},
        {"bend into FN 2 fall, MPE on", {{src::kPitchBend, param_id::funcFall(1)}}, true, {true, false}},
        {"controller into FN 2 trigger, MPE on", {{src::kController1, param_id::funcTrig(1)}}, true, {true, false}},
        {"macro into FN 1 time, MPE on", {{src::kMacro1, param_id::funcBoth(0)}}, true, {true, true}},
        {"free LFO 1 into FN 1 rise", {{src::kLfo1, 9000}}, false, {true, true}},
        {"retriggered LFO 1 into FN 1 rise",
         {{src::kLfo1, 9000}},
         false,
         {false, true},
         {{param_id::lfoRetrigger(0), 1}}},
        {"sequencer into FN 2 cycle", {{src::kSeq, param_id::funcCycle(1)}}, false, {true, false}},
        {"FN 1 input routed", {{src::kMacro1, param_id::funcIn(0)}}, false, {false, true}},
        {"FN 1 triggered by notes", {}, false, {false, true}, {{param_id::funcMode(0), 0}}},
        {"FN 2 not cycling", {}, false, {true, false}, {{param_id::funcCycle(1), 0}}},
        // FN 2 turns per-voice only at the second row, which the second pass sees.
        {"FN 2 output into FN 1, later made per-voice",
         {{src::kFunc2, 9000}, {src::kEnv1, param_id::funcRise(1)}},
         false,
         {false, false}},
        {"shared FN 2 output into FN 1", {{src::kFunc2EndOfRise, 9000}}, false, {true, true}},
    };
    for (const Case& c : kCases) {
        rebuild();
        for (std::uint32_t id :
             {param_id::funcCycle(0), param_id::funcMode(0), param_id::funcCycle(1), param_id::funcMode(1)})
            set(id, 1);  // both cycle freely
        set(pid::kMpeMode, c.mpe ? 1 : 0);
        for (const auto& [id, v] : c.extra) set(id, v);
        for (const Row& r : c.rows) ASSERT_TRUE(rig->addModAssignment(r.first, r.second)) << c.label;
        tick();
        EXPECT_EQ(config().funcIsShared[0], c.shared[0]) << c.label;
        EXPECT_EQ(config().funcIsShared[1], c.shared[1]) << c.label;
    }
}

TEST_F(GlobalModulatorsTest, GeneratorOutputsAndInputSums) {
    set(param_id::funcCycle(0), 1);  // FN 1 cycles freely with a 100 ms rise, at half level
    set(param_id::funcMode(0), 1);
    set(param_id::funcLevel(0), 50);
    bridge->invalidate();
    tick(150);  // half way up: 150 of 300 ticks
    EXPECT_NEAR(config().funcShared[0], 0.25f, 1e-6f);
    EXPECT_EQ(config().funcSharedEor[0], 0.f);
    EXPECT_FLOAT_EQ(bridge->sourceValue(src::kFunc1), config().funcShared[0]);
    EXPECT_FLOAT_EQ(config().func[0].level, 0.5f);
    EXPECT_FLOAT_EQ(config().func[0].rise, 0.1f);
    EXPECT_EQ(config().func[0].trig, 0);

    // FN 2 follows its input: macro 1 at 50 % into "FN In 2" and, through the
    // wheel, an extra octave on its time that voices must add for themselves.
    set(6000, 50);
    bridge->setModWheel(0.2);
    ASSERT_TRUE(rig->addModAssignment(src::kMacro1, param_id::funcIn(1)));
    ASSERT_TRUE(rig->addModAssignment(src::kMacro1, param_id::funcBoth(1)));
    ASSERT_TRUE(rig->addModAssignment(src::kModWheel, param_id::funcBoth(1)));
    tick();
    EXPECT_FLOAT_EQ(config().funcVoiceInputs[6], 0.5f);      // input
    EXPECT_FLOAT_EQ(config().funcVoiceInputs[6 + 3], 2.5f);  // time: 0.5 x the depth scale 5
    EXPECT_FLOAT_EQ(config().funcVoiceInputs[0], 0.f);
    tick(2999);
    EXPECT_NEAR(config().funcShared[1], 0.5f, 1e-6f);  // settled on the input

    // Macro parts of the sequencer's inputs go to the voices as well.
    ASSERT_TRUE(rig->addModAssignment(src::kMacro1, pid::kSeqReset));
    ASSERT_TRUE(rig->addModAssignment(src::kModWheel, pid::kSeqRate));
    tick();
    EXPECT_FLOAT_EQ(config().seqVoiceInputs[1], 0.5f);
    EXPECT_FLOAT_EQ(config().seqVoiceInputs[2], 0.f);
}

TEST_F(GlobalModulatorsTest, SequencerSettings) {
    struct LengthCase {
        double stored;
        int want;
    };
    for (const LengthCase& c : {LengthCase{0, 1}, {-3, 1}, {5, 5}, {40, 16}}) {
        set(pid::kSeqLength, c.stored);
        tick();
        EXPECT_EQ(config().seq.length, c.want) << c.stored;
    }

    set(pid::kSeqDirection, 7);
    set(pid::kSeqGateLength, 25);
    set(pid::kSeqSlew, 10);
    set(pid::kSeqLevel, 50);
    set(pid::kSeqTrigMode, 1);
    set(param_id::seqStepValue(0), 80);  // step 1 value
    set(param_id::seqStepGate(1), 0);    // step 2 gate off
    set(pid::kSeqSync, 1);
    set(pid::kSeqDivision, 11);  // "1/8": 0.5 beats
    clap_event_transport_t t = transport(CLAP_TRANSPORT_HAS_TEMPO, 120, 0);
    bridge->setTransport(&t);
    tick(20);
    const dsp::EngineConfig& c = config();
    EXPECT_EQ(c.seq.direction, 3);
    EXPECT_FLOAT_EQ(c.seq.gateLength, 0.25f);
    EXPECT_FLOAT_EQ(c.seq.slew, 0.01f);
    EXPECT_FLOAT_EQ(c.seqLevel, 0.5f);
    EXPECT_FALSE(c.seqRetrigger);
    EXPECT_FLOAT_EQ(c.seq.rate, 4.f);
    EXPECT_FLOAT_EQ(c.seq.steps[0], 0.8f);
    EXPECT_EQ(c.seq.gates[0], 1);
    EXPECT_EQ(c.seq.gates[1], 0);
    EXPECT_FLOAT_EQ(c.seqShared, bridge->sequencer().output() * 0.5f);
    EXPECT_FLOAT_EQ(c.seqSharedGate, bridge->sequencer().gate() ? 1.f : 0.f);
    EXPECT_FLOAT_EQ(bridge->sourceValue(src::kSeq), c.seqShared);
}

}  // namespace
}  // namespace tarnwick::test
