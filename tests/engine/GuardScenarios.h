#pragma once
// The engine's guard scenarios: short scripts of notes played through Engine
// with patches that each exercise a different corner (every filter topology,
// both gate stages, fold kinds, warps, regeneration, ramped levels, pitch
// modulation, steals, mono and legato). Shared by the accuracy guard and the
// program that renders its reference data.

#include <memory>
#include <string>
#include <vector>

#include "bench/EnginePatches.h"
#include "engine/Engine.h"
#include "tests/support/AccuracyGuard.h"

namespace tarnwick::dsp::guard {

constexpr double kRate = 48000.0;
constexpr unsigned kFrames = 16;

inline void route(EngineConfig& c, ModSource s, ModDest d, float depth) {
    c.modMatrix.routes[static_cast<unsigned>(c.modMatrix.count++)] = ModRoute{s, d, depth, 0.f};
    c.modMatrix.generation += 1;
}

inline void shortEnvelopes(EngineConfig& c) {
    for (auto& e : c.env) {
        e.attack = 0.004f;
        e.decay = 0.03f;
        e.sustain = 0.6f;
        e.release = 0.02f;
    }
}

inline void allEdges(EngineConfig& c) { patches::plainFm(c); }

// The benchmark's worst case with short envelopes.
inline void worstCase(EngineConfig& c) {
    patches::worstCase(c);
    shortEnvelopes(c);
}

struct Scenario {
    const char* name;
    void (*patch)(EngineConfig&);
    // Called before each sub-block b: notes and patch changes.
    void (*script)(Engine&, int b);
    int blocks;
    accuracy::Mode mode;           // kFeedback where regeneration or resonance lets tiny differences grow
    double prefixSeconds = 0.005;  // feedback: compared sample by sample for this long
    double peakDb = -120.0;        // stable: the peak difference allowed, dB of full scale
};

// What a scenario is held to: a stable path sample by sample; a feedback path
// sample by sample over its prefix, then as a listener hears it.
inline accuracy::Limits limitsFor(const Scenario& s) {
    accuracy::Limits limits =
        s.mode == accuracy::Mode::kFeedback ? accuracy::Limits::listening(kRate, s.prefixSeconds) : accuracy::Limits{};
    limits.peakDb = s.peakDb;
    return limits;
}

inline void on(Engine& e, int key, double velocity = 0.9) { e.noteOn(-1, 0, 0, static_cast<short>(key), velocity); }
inline void off(Engine& e, int key) { e.noteOff(-1, 0, 0, static_cast<short>(key), 0.0); }

struct Played {
    accuracy::Signal signal;
    std::vector<accuracy::Event> noteEnds;  // sub-block, key
};

inline Played play(const Scenario& s, int factor, void (*tweak)(EngineConfig&) = nullptr) {
    auto engine = std::make_unique<Engine>();
    engine->prepare(kRate, 512, factor);
    s.patch(engine->config());
    if (tweak) tweak(engine->config());
    Played p;
    float left[kFrames], right[kFrames];
    for (int b = 0; b < s.blocks; ++b) {
        s.script(*engine, b);
        engine->render(left, right, kFrames);
        p.signal.left.insert(p.signal.left.end(), left, left + kFrames);
        p.signal.right.insert(p.signal.right.end(), right, right + kFrames);
        for (int i = 0; i < engine->noteEndCount(); ++i) p.noteEnds.push_back({b, engine->noteEnd(i).key});
        engine->clearNoteEnds();
    }
    return p;
}

inline std::string entryName(const Scenario& s, int factor) {
    return std::string(s.name) + " at " + std::to_string(factor) + "x";
}

// Eight notes, then two more that steal, then releases into the gate tail.
inline void chordWithSteals(Engine& e, int b) {
    if (b == 0)
        for (int k = 0; k < kNumVoices; ++k) on(e, 48 + 5 * k, 0.5 + 0.05 * k);
    if (b == 60) on(e, 50, 1.0);
    if (b == 70) on(e, 71, 0.3);
    if (b == 100)
        for (int k = 0; k < 4; ++k) off(e, 48 + 5 * k);
    if (b == 130) off(e, 50);
}

// Three notes with every filter topology in turn, stereo from spread and noise.
inline void filterSweep(Engine& e, int b) {
    if (b == 0) {
        on(e, 45);
        on(e, 57, 0.6);
        on(e, 64, 0.8);
    }
    EngineConfig& c = e.config();
    c.filterType = 1 + (b / 12) % 11;
    c.filterFreq = 0.3f + 0.05f * static_cast<float>(b % 13);
    if (b == 150) off(e, 57);
}

// Stage changes mid-note, soft and hard notes through the gate.
inline void gateStages(Engine& e, int b) {
    if (b == 0) {
        on(e, 60, 0.3);
        on(e, 67, 1.0);
    }
    EngineConfig& c = e.config();
    if (b == 40) c.outputStage = kOutputLpgBoth;
    if (b == 80) c.outputStage = kOutputVca;
    if (b == 100) c.outputStage = kOutputLpgGate;
    if (b == 110) on(e, 72, 0.5);
    if (b == 140) {
        off(e, 60);
        off(e, 67);
    }
    if (b == 150) c.responseScale = 2.f;
}

// Mono legato with glide, back to a held key, then retrigger mode.
inline void monoLegato(Engine& e, int b) {
    EngineConfig& c = e.config();
    if (b == 0) on(e, 60);
    if (b == 30) on(e, 64);
    if (b == 50) on(e, 67);
    if (b == 70) off(e, 67);
    if (b == 90) off(e, 64);
    if (b == 110) off(e, 60);
    if (b == 120) {
        c.voiceMode = 2;
        on(e, 55);
    }
    if (b == 140) on(e, 59);
    if (b == 170) off(e, 59);
}

inline void gatePatch(EngineConfig& c) {
    allEdges(c);
    shortEnvelopes(c);
    c.graph = AlgoGraph::fromCode(factoryGraph(5));
    c.opWarp = {0.5f, -1.f, 1.f, -0.2f};
    c.foldMode = 0;
    c.foldAmount = 0.9f;
    c.subLevel = 0.7f;
    c.subType = 0;
    c.subWarp = 0.6f;
    c.noiseLevel = 0.3f;
    c.noiseType = 2;
    c.noiseWidth = 0.5f;
    c.noiseColor = 0.8f;
    c.filterType = 1;
    c.filterQ = 1.f;
    c.filterFreq = 0.7f;
    c.outputStage = kOutputLpgGate;
    c.lpgVelocityAmount = 0.8f;
}

inline void filterPatch(EngineConfig& c) {
    allEdges(c);
    shortEnvelopes(c);
    c.spread = 0.7f;
    c.noiseLevel = 0.1f;
    c.noiseType = 5;
    c.noiseWidth = 0.3f;
    c.filterQ = 0.95f;
    c.filterDrive = 1.f;
    c.foldMode = 2;
    c.foldAmount = 0.4f;
}

// Levels, warps, pitches, detune, regeneration and fold all under per-voice
// modulation: ramped levels and scaled increments in the operator kernel.
inline void modulatedPatch(EngineConfig& c) {
    allEdges(c);
    shortEnvelopes(c);
    c.graph = AlgoGraph::fromCode(factoryGraph(9));
    c.regen = 0.4f;
    c.detune = 0.3f;
    c.foldMode = 1;
    c.subType = 1;
    c.subLevel = 0.4f;
    c.noiseType = 3;
    c.noiseLevel = 0.2f;
    c.noiseColor = 0.9f;
    c.filterType = 7;
    c.filterQ = 0.9f;
    c.filterDrive = 0.4f;
    c.lfo[0].retrigger = 1;
    c.lfo[0].phaseStep = 0.01f;
    c.lfo[1].retrigger = 1;
    c.lfo[1].phaseStep = 0.007f;
    route(c, source::kEnv1, dest::kOpLevel, 0.3f);
    route(c, source::kLfo1, static_cast<ModDest>(dest::kOpLevel + 2), 0.4f);
    route(c, source::kLfo2, static_cast<ModDest>(dest::kOpWarp + 1), 0.9f);
    route(c, source::kLfo1, static_cast<ModDest>(dest::kOpPitch + 3), 2.f);
    route(c, source::kLfo2, dest::kDetune, 0.3f);
    route(c, source::kEnv2, dest::kRegen, 0.5f);
    route(c, source::kLfo1, dest::kFoldAmount, 0.6f);
    route(c, source::kEnv1, dest::kFilterQ, 0.1f);
    route(c, source::kLfo2, dest::kNoiseWidth, 0.8f);
    route(c, source::kVelocity, dest::kSpread, 0.7f);
}

inline void monoPatch(EngineConfig& c) {
    modulatedPatch(c);
    c.voiceMode = 1;
    c.glideCoef = 0.2f;
    c.outputStage = kOutputLpgBoth;
}

// Centred voices (no spread, no noise): the filter and gate run one side for both.
inline void centredPatch(EngineConfig& c) {
    allEdges(c);
    shortEnvelopes(c);
    c.regen = 0.3f;
    c.opWarp = {0.f, 0.3f, 0.f, -0.4f};
    c.filterType = 6;
    c.filterQ = 0.7f;
    c.filterFreq = 0.5f;
    c.outputStage = kOutputLpgBoth;
}

// Chords that change, notes stolen, and a switch of gate stage on the way.
inline void centredChords(Engine& e, int b) {
    if (b == 0)
        for (int k = 0; k < 5; ++k) on(e, 50 + 4 * k, 0.6 + 0.08 * k);
    if (b == 50)
        for (int k = 0; k < 5; ++k) on(e, 62 + 3 * k, 0.9);
    if (b == 90) e.config().outputStage = kOutputLpgGate;
    if (b == 100)
        for (int k = 0; k < 5; ++k) off(e, 50 + 4 * k);
}

inline void twoNotes(Engine& e, int b) {
    if (b == 0) {
        on(e, 40, 0.4);
        on(e, 76, 1.0);
    }
    if (b == 80) on(e, 52, 0.7);
    if (b == 120) off(e, 40);
}

// Three notes through a driven ladder whose cut-off, resonance and drive never move.
inline void staticFilterPatch(EngineConfig& c) {
    allEdges(c);
    shortEnvelopes(c);
    c.filterType = 4;  // transistor ladder low-pass
    c.filterFreq = 0.55f;
    c.filterQ = 0.5f;
    c.filterDrive = 0.6f;
}

inline void heldTriad(Engine& e, int b) {
    if (b == 0) {
        on(e, 45, 0.8);
        on(e, 52, 0.7);
        on(e, 60, 0.9);
    }
    if (b == 150) off(e, 52);
}

// The benchmark's chord held for a second: operator 4's regeneration and the
// driven resonant ladder run long enough for any difference to take over the
// waveform.
inline void heldChord(Engine& e, int b) {
    if (b == 0)
        for (int k = 0; k < kNumVoices; ++k) on(e, 48 + 5 * k, 0.9);
}

// A feedback scenario runs for its prefix and half a second after it, so that
// its band energies and level average over as long as a listener needs.
inline constexpr int feedbackBlocks(double prefixSeconds, double listenSeconds = 0.5) {
    return static_cast<int>((prefixSeconds + listenSeconds) * kRate + 0.5) / static_cast<int>(kFrames);
}
// Sample by sample over the first 2 ms: one ulp of one input in a chaotic
// scenario stays below -120 dB for at least 2.5 ms at every factor.
inline constexpr double kChaoticPrefix = 0.002;

inline const Scenario kScenarios[] = {
    // FM turns a tiny difference of a modulator into a larger one of its
    // carrier: one ulp of the cross-mod amount or of one operator's level moves
    // this path by up to -113 dB, and the operators' sine (within 2.1e-7 of the
    // true sine; the table it replaced was within 3.5e-7) by -108 dB. It is held
    // to -100 dB, which a ratio, level or timing fault still exceeds by far.
    {"plain FM, steals", allEdges, chordWithSteals, 160, accuracy::Mode::kStable, 0.005, -100.0},
    {"worst case, steals", worstCase, chordWithSteals, feedbackBlocks(kChaoticPrefix), accuracy::Mode::kFeedback,
     kChaoticPrefix},
    {"every filter", filterPatch, filterSweep, feedbackBlocks(kChaoticPrefix), accuracy::Mode::kFeedback,
     kChaoticPrefix},
    {"gate stages", gatePatch, gateStages, feedbackBlocks(kChaoticPrefix), accuracy::Mode::kFeedback, kChaoticPrefix},
    // The resonant filter under a modulated Q runs unstable for a moment in the
    // attack (about 1.5 ms in), where differences of one rounding grow 10^4-fold
    // and die away again: only the first millisecond is compared sample by sample.
    {"modulated", modulatedPatch, twoNotes, feedbackBlocks(0.001), accuracy::Mode::kFeedback, 0.001},
    {"centred gate", centredPatch, centredChords, feedbackBlocks(kChaoticPrefix), accuracy::Mode::kFeedback,
     kChaoticPrefix},
    {"mono legato", monoPatch, monoLegato, feedbackBlocks(kChaoticPrefix), accuracy::Mode::kFeedback, kChaoticPrefix},
    {"static filter", staticFilterPatch, heldTriad, 200, accuracy::Mode::kStable},
    {"regeneration, held", patches::worstCase, heldChord, feedbackBlocks(kChaoticPrefix, 1.0),
     accuracy::Mode::kFeedback, kChaoticPrefix},
};

inline constexpr int kFactors[] = {1, 2, 4, 8};

}  // namespace tarnwick::dsp::guard
