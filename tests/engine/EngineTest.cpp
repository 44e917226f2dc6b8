#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <memory>
#include <numbers>
#include <vector>

#include "engine/Denormals.h"

namespace tarnwick::dsp {
namespace {

constexpr double kRate = 48000.0;
constexpr unsigned kSubBlock = 16;

// An engine driven the way the processing loop drives it: 16-frame sub-blocks,
// the note-end queue emptied after every note call and every render.
struct Rig {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    std::vector<NoteId> ended;
    std::vector<float> left, right;

    explicit Rig(int oversampling = 1, double rate = kRate) { engine->prepare(rate, 512, oversampling); }

    void drain() {
        for (int i = 0; i < engine->noteEndCount(); ++i) ended.push_back(engine->noteEnd(i));
        engine->clearNoteEnds();
    }
    void on(int key, double velocity = 1.0, int id = -1) {
        engine->noteOn(id, 0, 0, static_cast<short>(key), velocity);
        drain();
    }
    void off(int key, int id = -1) {
        engine->noteOff(id, 0, 0, static_cast<short>(key), 0.0);
        drain();
    }
    void run(double seconds) {
        const auto blocks = static_cast<int>(std::ceil(seconds * engine->sampleRate() / kSubBlock));
        float l[kSubBlock], r[kSubBlock];
        for (int b = 0; b < blocks; ++b) {
            engine->render(l, r, kSubBlock);
            drain();
            left.insert(left.end(), l, l + kSubBlock);
            right.insert(right.end(), r, r + kSubBlock);
        }
    }
    bool hasEnded(int key) const {
        for (const NoteId& n : ended)
            if (n.key == key) return true;
        return false;
    }
    int voiceOf(int key) const {
        for (int i = 0; i < kNumVoices; ++i)
            if (engine->voice(i).isNoteActive() && engine->voice(i).noteId().key == key) return i;
        return -1;
    }
};

// Frequency from the upward zero crossings of x, interpolated between samples.
double measureFrequency(const std::vector<float>& x, std::size_t from, double rate) {
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (std::size_t i = from + 1; i < x.size(); ++i) {
        if (x[i - 1] < 0.f && x[i] >= 0.f) {
            const double t = static_cast<double>(i - 1) + x[i - 1] / static_cast<double>(x[i - 1] - x[i]);
            if (first < 0.0) first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
}

double rms(const std::vector<float>& x, std::size_t from) {
    double sum = 0.0;
    for (std::size_t i = from; i < x.size(); ++i) sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(x.size() - from));
}

TEST(Engine, PrepareFallsBackToSafeRateAndFactor) {
    struct Case {
        const char* label;
        double rate;
        int factor;
        double wantRate;
        int wantFactor, wantLatency;
    };
    constexpr Case kCases[] = {
        {"1x", 48000.0, 1, 48000.0, 1, 0},           {"2x", 44100.0, 2, 44100.0, 2, 32},
        {"4x", 96000.0, 4, 96000.0, 4, 37},          {"8x", 48000.0, 8, 48000.0, 8, 39},
        {"3 becomes 4", 48000.0, 3, 48000.0, 4, 37}, {"0 becomes 4", 48000.0, 0, 48000.0, 4, 37},
        {"rate 0", 0.0, 2, 48000.0, 2, 32},          {"negative rate", -1.0, 1, 48000.0, 1, 0},
    };
    for (const auto& c : kCases) {
        Engine engine;
        engine.prepare(c.rate, 64, c.factor);
        EXPECT_EQ(engine.sampleRate(), c.wantRate) << c.label;
        EXPECT_EQ(engine.oversampling(), c.wantFactor) << c.label;
        EXPECT_EQ(engine.latency(), c.wantLatency) << c.label;
        EXPECT_DOUBLE_EQ(engine.config().phasePerHz, 4294967296.0 / (c.wantRate * c.wantFactor)) << c.label;
    }
}

// The default patch is operator 1 alone, a sine. A4 must come out at 440 Hz at the
// host rate whatever the oversampling, at sustain 0.8 x master 0.8.
TEST(Engine, SinePatchPlaysAtPitchForEveryFactor) {
    const ScopedFlushDenormals flush;
    for (const int factor : {1, 2, 4, 8}) {
        Rig rig(factor);
        rig.on(69);
        rig.run(0.6);
        const std::size_t from = static_cast<std::size_t>(0.3 * kRate);
        EXPECT_NEAR(measureFrequency(rig.left, from, kRate), 440.0, 0.05) << factor;
        EXPECT_NEAR(rms(rig.left, from), 0.64 / std::sqrt(2.0), 0.005) << factor;
        EXPECT_NEAR(rms(rig.right, from), 0.64 / std::sqrt(2.0), 0.005) << factor;
    }
}

// Magnitude of x[from .. from + n) at hz, under a four-term Blackman-Harris window.
double windowedMagnitude(const std::vector<float>& x, std::size_t from, std::size_t n, double hz, double rate) {
    constexpr double kA[] = {0.35875, 0.48829, 0.14128, 0.01168};
    double re = 0.0, im = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double u = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n - 1);
        const double w = kA[0] - kA[1] * std::cos(u) + kA[2] * std::cos(2.0 * u) - kA[3] * std::cos(3.0 * u);
        const double phase = 2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate;
        re += w * x[from + i] * std::cos(phase);
        im -= w * x[from + i] * std::sin(phase);
    }
    return std::hypot(re, im);
}

// An envelope onto a carrier's level changes the level once per sub-block; the
// operator ramps across each sub-block, so no lines appear at the control rate
// (3 kHz at 48 kHz) either side of the carrier. A level held for the sub-block
// and stepped gives lines near -47 dB here.
TEST(Engine, ModulatedCarrierLevelHasNoControlRateLines) {
    const ScopedFlushDenormals flush;
    for (const int factor : {1, 8}) {
        Rig rig(factor);
        EngineConfig& c = rig.engine->config();
        c.env[0].attack = 0.001f;
        c.env[0].sustain = 1.f;
        c.env[1].attack = 0.001f;
        c.env[1].decay = 0.03f;
        c.env[1].sustain = 0.f;
        c.opLevel[0] = 0.f;
        c.modMatrix.routes[0] = ModRoute{source::kEnv2, dest::kOpLevel, 1.f, 0.f};
        c.modMatrix.count = 1;
        c.modMatrix.generation += 1;
        rig.on(69);
        rig.run(0.05);
        const std::size_t from = static_cast<std::size_t>(0.004 * kRate);
        constexpr std::size_t kLength = 1024;
        const double carrier = windowedMagnitude(rig.left, from, kLength, 440.0, kRate);
        double loudest = 0.0;
        for (int k = 1; 3000.0 * k + 440.0 < 0.5 * kRate; ++k)
            for (const double hz : {3000.0 * k - 440.0, 3000.0 * k + 440.0})
                loudest = std::max(loudest, windowedMagnitude(rig.left, from, kLength, hz, kRate));
        EXPECT_LT(20.0 * std::log10(loudest / carrier), -90.0) << factor << "x";
    }
}

TEST(Engine, NormaliserHeadsForOneOverRootN) {
    const ScopedFlushDenormals flush;
    for (int n = 1; n <= kNumVoices; ++n) {
        Rig rig;
        for (int k = 0; k < n; ++k) rig.on(60 + k, 0.7);
        rig.run(0.5);  // attack and decay done: every voice at sustain
        EXPECT_NEAR(rig.engine->normaliserTarget(), 1.0 / std::sqrt(static_cast<double>(n)), 1e-6) << n;
        EXPECT_NEAR(rig.engine->normaliserGain(), 1.0 / std::sqrt(static_cast<double>(n)), 1e-3) << n;
    }
}

// Eight held notes, all at sustain, keys 60..67 on voices 0..7.
void fillVoices(Rig& rig) {
    for (int k = 0; k < kNumVoices; ++k) rig.on(60 + k);
    rig.run(0.4);
}

// Least-squares gain of a over b on [from, from + n).
double gainOver(const std::vector<float>& a, const std::vector<float>& b, std::size_t from, std::size_t n) {
    double ab = 0.0, bb = 0.0;
    for (std::size_t i = from; i < from + n; ++i) {
        ab += static_cast<double>(a[i]) * b[i];
        bb += static_cast<double>(b[i]) * b[i];
    }
    return bb > 0.0 ? ab / bb : 0.0;
}

// Operator 1 is the default patch's only carrier. A voice that starts from silence
// plays its first sub-block at the carrier's level of now, whatever level the voice
// last played at; a voice that is sounding glides to a new level across the sub-block.
TEST(EngineLevels, AVoiceFromSilenceTakesItsLevelsAtOnceASoundingVoiceRamps) {
    const ScopedFlushDenormals flush;
    constexpr float kOld = 1.f, kNew = 0.1f;
    // Every voice plays at `played`, falls silent, then one more note starts at kNew.
    auto restart = [](float played) {
        auto rig = std::make_unique<Rig>();
        rig->engine->config().opLevelCurved[0] = played;
        fillVoices(*rig);
        rig->engine->noteOff(-1, -1, -1, -1, 0.0);
        rig->drain();
        rig->run(2.0);  // the tails and the normaliser settle alike, whatever the level
        EXPECT_FALSE(rig->engine->isSounding());
        rig->engine->config().opLevelCurved[0] = kNew;
        rig->left.clear();
        rig->on(72);
        rig->run(0.004);
        return rig;
    };
    const auto fromOld = restart(kOld);
    const auto fromNew = restart(kNew);
    float peak = 0.f, worst = 0.f;
    for (std::size_t i = 0; i < fromNew->left.size(); ++i) {
        peak = std::max(peak, std::fabs(fromNew->left[i]));
        worst = std::max(worst, std::fabs(fromOld->left[i] - fromNew->left[i]));
    }
    ASSERT_GT(peak, 0.f);
    EXPECT_LT(worst / peak, 1e-5f) << "the first sub-block of a voice from silence ramps from its old level";

    // A held note whose carrier level drops from kOld to kNew.
    Rig held, changed;
    for (Rig* rig : {&held, &changed}) {
        rig->on(69);
        rig->run(0.1);
        rig->left.clear();
    }
    changed.engine->config().opLevelCurved[0] = kNew;
    held.run(2.0 * kSubBlock / kRate);
    changed.run(2.0 * kSubBlock / kRate);
    EXPECT_GT(gainOver(changed.left, held.left, 0, 2), 0.85) << "a sounding voice's level steps";
    EXPECT_NEAR(gainOver(changed.left, held.left, kSubBlock, kSubBlock), kNew / kOld, 0.01)
        << "the new level is reached by the end of the sub-block";
}

TEST(EngineStealing, NinthNoteTakesOverAfterTheFade) {
    const ScopedFlushDenormals flush;
    Rig rig;
    fillVoices(rig);
    rig.on(72);
    EXPECT_TRUE(rig.engine->voice(0).hasPending());  // equal levels: the oldest
    EXPECT_TRUE(rig.ended.empty());
    rig.run(0.001);
    EXPECT_FALSE(rig.hasEnded(60));  // still fading
    rig.run(0.004);
    EXPECT_TRUE(rig.hasEnded(60));  // reported when its 3 ms fade is over
    EXPECT_EQ(rig.voiceOf(72), 0);
    EXPECT_FALSE(rig.hasEnded(72));
}

TEST(EngineStealing, VictimOrderInTheEngine) {
    const ScopedFlushDenormals flush;
    struct Case {
        const char* label;
        void (*arrange)(Rig&);
        int wantVictim;
    };
    const Case kCases[] = {
        {"quietest: a softer note",
         [](Rig& r) {
             for (int k = 0; k < kNumVoices; ++k) r.on(60 + k, k == 5 ? 0.2 : 1.0);
             r.engine->config().velocityAmount = 1.f;
             r.run(0.4);
         },
         0},
        {"releasing before sustaining",
         [](Rig& r) {
             fillVoices(r);
             r.off(63);
             r.off(65);
             r.run(0.01);
         },
         3},
    };
    for (const auto& c : kCases) {
        Rig rig;
        c.arrange(rig);
        rig.on(90);
        int victim = -1;
        for (int i = 0; i < kNumVoices; ++i)
            if (rig.engine->voice(i).hasPending()) victim = i;
        EXPECT_EQ(victim, c.wantVictim) << c.label;
    }
}

TEST(EngineStealing, StealingAPendingNoteEndsItAtOnce) {
    const ScopedFlushDenormals flush;
    Rig rig;
    fillVoices(rig);
    for (int k = 0; k < kNumVoices; ++k) rig.on(80 + k);  // every voice now waits for a takeover
    EXPECT_TRUE(rig.ended.empty());
    rig.on(100);  // all pending: the oldest voice again, whose waiting note never sounds
    ASSERT_EQ(rig.ended.size(), 1u);
    EXPECT_EQ(rig.ended[0].key, 80);
    rig.run(0.01);
    EXPECT_EQ(rig.voiceOf(100), 0);
}

TEST(EngineStealing, ReleasedBeforeItStartsStartsInRelease) {
    const ScopedFlushDenormals flush;
    Rig rig;
    fillVoices(rig);
    rig.on(72);
    rig.off(72);
    rig.run(0.005);
    const int v = rig.voiceOf(72);
    ASSERT_EQ(v, 0);
    EXPECT_EQ(rig.engine->voice(v).envelope(0).stage(), AdsrEnvelope::kRelease);
    rig.run(0.5);
    EXPECT_TRUE(rig.hasEnded(72));
}

TEST(EngineStealing, RingingGateTailIsStolenFirst) {
    const ScopedFlushDenormals flush;
    Rig rig;
    rig.engine->config().outputStage = kOutputLpgGate;
    rig.engine->config().env[0].release = 0.01f;
    fillVoices(rig);
    rig.off(66);
    rig.off(62);
    rig.run(0.1);  // envelopes over, tails still ringing
    EXPECT_TRUE(rig.hasEnded(62));
    EXPECT_TRUE(rig.hasEnded(66));
    EXPECT_EQ(rig.engine->activeVoices(), kNumVoices);
    rig.on(90);
    EXPECT_TRUE(rig.engine->voice(2).hasPending());  // the older tail
}

TEST(EngineTail, GateTailEndsAndFreesItsVoice) {
    const ScopedFlushDenormals flush;
    for (const int stage : {kOutputLpgGate, kOutputLpgBoth}) {
        Rig rig;
        rig.engine->config().outputStage = stage;
        rig.engine->config().env[0].release = 0.02f;
        rig.on(60);
        rig.run(0.2);
        rig.off(60);
        rig.run(0.05);
        EXPECT_TRUE(rig.hasEnded(60)) << stage;
        EXPECT_EQ(rig.engine->activeVoices(), 1) << stage;  // the tail still rings
        rig.run(0.5);
        EXPECT_EQ(rig.engine->activeVoices(), 0) << stage;
        const std::size_t end = rig.left.size();
        float last = 0.f;
        for (std::size_t i = end - 480; i < end; ++i) last = std::max(last, std::fabs(rig.left[i]));
        // Only the DC blocker's memory of the gate's last bass is left.
        EXPECT_LT(last, 1e-3f) << stage;
        EXPECT_EQ(rig.ended.size(), 1u) << stage;
    }
}

// From full level the shortest release (1 ms) runs its curve to 0 and the
// voice is idle, its note ended, within a few milliseconds of the curve's end,
// whatever the fall curve. At 44.1 kHz four times oversampled the curve's last
// value stays above the 3 ms fade step, so the tail after the curve has work
// to do.
TEST(EngineTail, ShortestReleaseFromFullLevelEndsTheVoice) {
    const ScopedFlushDenormals flush;
    struct Case {
        double rate;
        int factor;
    };
    for (const Case c : {Case{48000.0, 1}, Case{44100.0, 4}}) {
        const int curveFrames = static_cast<int>(c.rate / 1000.0);  // 1 ms
        const int limit = static_cast<int>(c.rate * 0.003);         // and 2 ms more at most
        for (const float fallCurve : {-1.f, 0.f, 1.f}) {
            SCOPED_TRACE(testing::Message() << c.rate << " Hz x" << c.factor << ", fall curve " << fallCurve);
            Rig rig(c.factor, c.rate);
            auto& env = rig.engine->config().env[0];
            env.attack = 0.f;
            env.decay = 0.f;
            env.sustain = 1.f;
            env.release = 0.001f;
            env.fallCurve = fallCurve;
            rig.on(60);
            rig.run(0.05);
            const int v = rig.voiceOf(60);
            ASSERT_GE(v, 0);
            ASSERT_EQ(rig.engine->voice(v).envelope(0).value(), 1.f);
            rig.off(60);
            int idleAt = -1;
            float l = 0.f, r = 0.f;
            for (int i = 1; i <= 4 * limit && idleAt < 0; ++i) {
                rig.engine->render(&l, &r, 1);
                rig.drain();
                if (rig.engine->activeVoices() == 0) idleAt = i;
            }
            EXPECT_GE(idleAt, curveFrames);
            EXPECT_LE(idleAt, limit) << "the voice must be idle soon after the release curve ends";
            EXPECT_EQ(rig.engine->voice(v).envelope(0).stage(), AdsrEnvelope::kIdle);
            EXPECT_EQ(rig.engine->voice(v).envelope(0).value(), 0.f);
            EXPECT_TRUE(rig.hasEnded(60));
        }
    }
}

// Once the engine says it is quiet a host may stop calling it: by then the
// decimators must have let go of everything the voices sent them, so what is left
// is only the DC blocker's own decay, each sample the same fraction of the one
// before. A reset or a patch swap leaves nothing at all. The note is quiet enough
// that the blocker's tail is under the threshold at once, so the settle decides;
// 8 times first, where the decimators remember longest.
TEST(EngineTail, AfterTheSettleNothingOfTheOldPatchIsLeft) {
    const ScopedFlushDenormals flush;
    struct Cut {
        const char* label;
        void (*apply)(Engine&);
        bool clears;  // the output is exactly zero from the cut on
    };
    const Cut cuts[] = {
        {"choke", [](Engine& e) { e.choke(-1, -1, -1, -1); }, false},
        {"reset", [](Engine& e) { e.reset(); }, true},
        {"patch swap", [](Engine& e) { e.silence(); }, true},
    };
    for (const int factor : {8, 4, 2, 1})
        for (const Cut& cut : cuts) {
            SCOPED_TRACE(testing::Message() << factor << "x, " << cut.label);
            Rig rig(factor);
            rig.engine->config().masterLevel = 1e-3f;
            rig.on(100);
            rig.run(0.05);
            cut.apply(*rig.engine);
            rig.drain();
            // Frame by frame, as events may split the sub-blocks anywhere.
            std::vector<float> out;
            float l = 0.f, r = 0.f;
            while (rig.engine->isSounding() && out.size() < static_cast<std::size_t>(0.1 * kRate)) {
                rig.engine->render(&l, &r, 1);
                out.push_back(l);
            }
            ASSERT_FALSE(rig.engine->isSounding()) << "still sounding 0.1 s after the cut";
            const std::size_t quiet = out.size();
            for (int i = 0; i < 4800; ++i) {
                rig.engine->render(&l, &r, 1);
                out.push_back(l);
            }
            if (cut.clears) {
                const auto loudest = std::max_element(out.begin(), out.end(),
                                                      [](float a, float b) { return std::fabs(a) < std::fabs(b); });
                EXPECT_EQ(*loudest, 0.f) << "at frame " << loudest - out.begin() << " after the cut";
                continue;
            }
            ASSERT_NE(out.back(), 0.f);
            const double ratio = static_cast<double>(out.back()) / out[out.size() - 2];
            std::size_t stray = 0;
            for (std::size_t i = quiet; i < quiet + 200 && stray == 0; ++i)
                if (std::fabs(out[i + 1] - ratio * out[i]) > 1e-6 * std::fabs(out[i])) stray = i + 1;
            EXPECT_EQ(stray, 0u) << "frame " << stray - quiet << " after the engine went quiet holds " << out[stray]
                                 << " where the blocker's decay alone gives " << ratio * out[stray - 1];
        }
}

TEST(EngineMono, LegatoGlidesWithoutRestartAndReturnsToTheHeldKey) {
    const ScopedFlushDenormals flush;
    Rig rig;
    rig.engine->config().voiceMode = 1;
    rig.engine->config().glideCoef = 0.1f;
    rig.on(60);
    rig.run(0.3);
    ASSERT_EQ(rig.engine->voice(0).envelope(0).stage(), AdsrEnvelope::kSustain);
    rig.on(67);
    ASSERT_EQ(rig.ended.size(), 1u);
    EXPECT_EQ(rig.ended[0].key, 60);
    EXPECT_EQ(rig.engine->voice(0).envelope(0).stage(), AdsrEnvelope::kSustain);  // no restart
    EXPECT_NEAR(rig.engine->voice(0).glidePitch(), 60 - 69, 1e-9);                // glides from A
    rig.run(0.001);
    const double mid = rig.engine->voice(0).glidePitch();
    EXPECT_GT(mid, 60 - 69);
    EXPECT_LT(mid, 67 - 69);

    rig.off(67);  // back to the held key, legato
    ASSERT_EQ(rig.ended.size(), 2u);
    EXPECT_EQ(rig.ended[1].key, 67);
    EXPECT_EQ(rig.engine->voice(0).noteId().key, 60);
    EXPECT_EQ(rig.engine->voice(0).envelope(0).stage(), AdsrEnvelope::kSustain);

    rig.off(60);
    EXPECT_EQ(rig.engine->voice(0).envelope(0).stage(), AdsrEnvelope::kRelease);
    rig.run(0.5);
    EXPECT_EQ(rig.ended.back().key, 60);
    EXPECT_EQ(rig.engine->activeVoices(), 0);
}

TEST(EngineMono, RetriggerRestartsTheEnvelopes) {
    const ScopedFlushDenormals flush;
    Rig rig;
    rig.engine->config().voiceMode = 2;
    rig.on(60);
    rig.run(0.3);
    rig.on(64);
    EXPECT_EQ(rig.engine->voice(0).envelope(0).stage(), AdsrEnvelope::kAttack);
    rig.run(0.3);
    rig.off(64);  // the envelope still runs: back to 60 legato
    EXPECT_EQ(rig.engine->voice(0).noteId().key, 60);
    EXPECT_EQ(rig.engine->voice(0).envelope(0).stage(), AdsrEnvelope::kSustain);
    for (int i = 1; i < kNumVoices; ++i) EXPECT_FALSE(rig.engine->voice(i).isBusy());
}

// A mono voice struck again while its previous note still rings out keeps a
// continuous output: the new note's velocity gain glides in rather than
// stepping, through any low-pass voice filter. At each re-strike the largest
// second difference within 3 ms stays near the largest one of the 3 ms
// before it (a step of the output shows as a spike many times larger).
TEST(EngineMono, ReStrikeDuringTheReleaseHasNoStep) {
    const ScopedFlushDenormals flush;
    const double velocities[] = {0.8, 0.7, 0.75, 0.85, 0.6, 0.9, 0.7};
    for (const int type : {1, 4, 7, 8}) {  // SVF, ladder, diode and Sallen-Key low-pass
        Rig rig;
        EngineConfig& c = rig.engine->config();
        c.voiceMode = 1;
        c.filterType = type;
        c.filterFreq = std::log2(500.f / 20.f) / 9.96578428f;  // 500 Hz
        c.filterQ = 0.2f;
        c.env[0].attack = 0.02f;  // from the release's level: a gentle bend, no step
        std::vector<std::size_t> strikes;
        for (const double velocity : velocities) {
            strikes.push_back(rig.left.size());
            rig.on(64, velocity);
            rig.run(0.2);
            rig.off(64);
            rig.run(0.05);  // the release of 0.2 s is still under way
        }
        const auto secondDifference = [&](std::size_t i) {
            return std::fabs(double(rig.left[i]) - 2.0 * rig.left[i - 1] + rig.left[i - 2]);
        };
        const auto window = static_cast<std::size_t>(0.003 * kRate);
        for (std::size_t k = 1; k < strikes.size(); ++k) {
            const std::size_t at = strikes[k];
            double before = 0.0, around = 0.0;
            for (std::size_t i = at - window; i < at; ++i) before = std::max(before, secondDifference(i));
            for (std::size_t i = at; i < at + window; ++i) around = std::max(around, secondDifference(i));
            ASSERT_GT(before, 0.0) << "filter type " << type;
            EXPECT_LT(around / before, 3.0) << "filter type " << type << ", strike " << k;
        }
    }
}

// A legato switch to a note of another velocity keeps the output continuous:
// the sounding voice glides to the new velocity gain, as at a re-strike,
// whether a new key is struck or a release goes back to a held key. The
// measure is the re-strike's: the largest second difference in the 3 ms after
// the switch against the 3 ms before it. A gain set in one sample reads some
// hundred times larger; the glide's own corner stays near the signal's (at C5,
// where the plain voice's second differences are not too small to compare).
TEST(EngineMono, LegatoSwitchAtAnotherVelocityHasNoStep) {
    const ScopedFlushDenormals flush;
    struct Case {
        const char* label;
        double held, struck;
        bool measuresTheReturn;  // else the strike
    };
    const Case kCases[] = {
        {"a key struck at 0.3 over one held at 1.0", 1.0, 0.3, false},
        {"back to a key held at 0.3 from one at 1.0", 0.3, 1.0, true},
    };
    for (const Case& c : kCases) {
        Rig rig;
        rig.engine->config().voiceMode = 1;
        rig.on(72, c.held);
        rig.run(0.2);
        const std::size_t strikeAt = rig.left.size();
        rig.on(74, c.struck);
        rig.run(0.1);
        const std::size_t returnAt = rig.left.size();
        rig.off(74);
        rig.run(0.05);
        const std::size_t at = c.measuresTheReturn ? returnAt : strikeAt;
        const auto secondDifference = [&](std::size_t i) {
            return std::fabs(double(rig.left[i]) - 2.0 * rig.left[i - 1] + rig.left[i - 2]);
        };
        const auto window = static_cast<std::size_t>(0.003 * kRate);
        double before = 0.0, around = 0.0;
        for (std::size_t i = at - window; i < at; ++i) before = std::max(before, secondDifference(i));
        for (std::size_t i = at; i < at + window; ++i) around = std::max(around, secondDifference(i));
        ASSERT_GT(before, 0.0) << c.label;
        EXPECT_LT(around / before, 3.0) << c.label;
    }
}

// Per-note expression as the note's sources read it: the first timbre and wheel
// values land at once, later ones are glided to (read after settling), relative
// kinds count MIDI steps from the note's first value (64 down, 63 up to full).
TEST(EngineExpression, KindsReachTheNoteSources) {
    using K = Engine::Expression;
    struct Step {
        K kind;
        float value;
    };
    struct Case {
        const char* label;
        std::vector<Step> steps;
        bool settle;
        int source;
        float want;
    };
    const Case kCases[] = {
        {"bend", {{K::kPitchBend, -0.5f}}, false, 10, -0.5f},
        {"tuning reads as bend over the range", {{K::kTuning, 12.f}}, false, 10, 0.25f},
        {"tuning beyond the range", {{K::kTuning, -96.f}}, false, 10, -1.f},
        {"pressure clamped below", {{K::kPressure, -3.f}}, true, 11, 0.f},
        {"timbre at once", {{K::kTimbre, 0.3f}}, false, 12, 0.3f},
        {"timbre clamped", {{K::kTimbre, 4.f}}, false, 12, 1.f},
        {"later timbre only sets the target", {{K::kTimbre, 0.3f}, {K::kTimbre, 0.9f}}, false, 12, 0.3f},
        {"later timbre glides there", {{K::kTimbre, 0.3f}, {K::kTimbre, 0.9f}}, true, 12, 0.9f},
        {"relative timbre: first value reads 0", {{K::kTimbreRelative, 0.5f}}, false, 12, 0.f},
        {"relative timbre 63 steps up",
         {{K::kTimbreRelative, 0.5f}, {K::kTimbreRelative, 0.5f + 63.f / 127.f}},
         true,
         12,
         1.f},
        {"relative timbre 32 steps down",
         {{K::kTimbreRelative, 0.5f}, {K::kTimbreRelative, 0.5f - 32.f / 127.f}},
         true,
         12,
         -0.5f},
        {"wheel at once", {{K::kWheel, 0.8f}}, false, 13, 0.8f},
        {"relative wheel 64 steps down",
         {{K::kWheelRelative, 1.f}, {K::kWheelRelative, 1.f - 64.f / 127.f}},
         true,
         13,
         -1.f},
    };
    for (const auto& c : kCases) {
        Rig rig;
        rig.on(60);
        for (const Step& s : c.steps) rig.engine->setNoteExpression(-1, 0, 0, 60, s.kind, s.value);
        if (c.settle) rig.run(1.0);
        float values[kNumVoiceSources], velocity = 0.f, note = 0.f;
        ASSERT_TRUE(rig.engine->displaySources(values, velocity, note));
        EXPECT_NEAR(values[c.source], c.want, 1e-4f) << c.label;
        EXPECT_NEAR(note, (60.0 - 69.0 + 9.0) / 60.0, 1e-6) << c.label;
    }
}

TEST(EngineExpression, ExpressionForAWaitingNoteIsAppliedWhenItStarts) {
    Rig rig;
    fillVoices(rig);
    rig.on(90);
    rig.engine->setNoteExpression(-1, 0, 0, 90, Engine::Expression::kTimbre, 0.7f);
    rig.engine->setNoteExpression(-1, 0, 0, 90, Engine::Expression::kWheelRelative, 0.4f);
    rig.engine->setNoteExpression(-1, 0, 0, 90, Engine::Expression::kWheelRelative, 0.4f + 32.f / 127.f);
    rig.run(0.01);
    ASSERT_GE(rig.voiceOf(90), 0);
    float values[kNumVoiceSources], velocity = 0.f, note = 0.f;
    ASSERT_TRUE(rig.engine->displaySources(values, velocity, note));
    EXPECT_NEAR(values[12], 0.7f, 1e-4f);
    rig.run(1.0);
    ASSERT_TRUE(rig.engine->displaySources(values, velocity, note));
    EXPECT_NEAR(values[13], 32.f / 63.f, 1e-4f);  // measured from the first latched value
}

// A tuning in which no key plays: every note-on is answered by a note end.
struct SilentTuning final : Tuning {
    double semitones(int key, int) const override { return key - 69.0; }
    bool plays(int, int) const override { return false; }
};

TEST(EngineNoteEnds, NoneIsLostWhenDrainedAfterEveryCall) {
    const ScopedFlushDenormals flush;
    Rig rig;
    SilentTuning silent;
    rig.engine->config().tuning = &silent;
    for (int i = 0; i < 200; ++i) rig.engine->noteOn(i, 0, 0, static_cast<short>(i % 128), 1.0), rig.drain();
    ASSERT_EQ(rig.ended.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(rig.ended[static_cast<std::size_t>(i)].noteId, i);

    // Eight sounding notes and eight waiting takeovers end in one call.
    rig.engine->config().tuning = nullptr;
    rig.ended.clear();
    fillVoices(rig);
    for (int k = 0; k < kNumVoices; ++k) rig.on(80 + k);
    rig.engine->silence();
    rig.drain();
    EXPECT_EQ(rig.ended.size(), 16u);
    EXPECT_EQ(rig.engine->droppedNoteEnds(), 0u);
    EXPECT_EQ(rig.engine->activeVoices(), 0);

    // Eight notes with a 1 ms release all end in the same sub-block.
    rig.ended.clear();
    rig.engine->config().env[0].release = 0.001f;
    fillVoices(rig);
    rig.engine->noteOff(-1, -1, -1, -1, 0.0);
    rig.run(0.01);
    EXPECT_EQ(rig.ended.size(), 8u);
    EXPECT_EQ(rig.engine->droppedNoteEnds(), 0u);
}

TEST(EngineNoteEnds, ChokeEndsMatchingNotesAtOnce) {
    const ScopedFlushDenormals flush;
    Rig rig;
    fillVoices(rig);
    rig.engine->choke(-1, -1, -1, 63);
    rig.drain();
    ASSERT_EQ(rig.ended.size(), 1u);
    EXPECT_EQ(rig.ended[0].key, 63);
    EXPECT_EQ(rig.engine->activeVoices(), kNumVoices - 1);
    rig.engine->choke(-1, -1, -1, -1);
    rig.drain();
    EXPECT_EQ(rig.ended.size(), 8u);
    EXPECT_EQ(rig.engine->activeVoices(), 0);
}

}  // namespace
}  // namespace tarnwick::dsp
