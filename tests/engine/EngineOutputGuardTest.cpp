// Pins the engine's output bit for bit. Each scenario plays a short script of
// notes through Engine with a patch that exercises a different corner (every
// filter topology, both gate stages, fold kinds, warps, regeneration, ramped
// levels, pitch modulation, steals, mono and legato) at every oversampling
// factor, and hashes every output sample and every note end. Speed work on the
// engine must leave these hashes unchanged; a deliberate change of what the
// engine computes updates them (the failure message prints the new value).
//
// The hashes depend on this platform's libm (tanh, exp, pow), so they hold for
// the project's build machine and toolchain.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "bench/EnginePatches.h"
#include "engine/Denormals.h"
#include "engine/Engine.h"

namespace tarnwick::dsp {
namespace {

constexpr double kRate = 48000.0;
constexpr unsigned kFrames = 16;

struct Hash {
    std::uint64_t value = 0xcbf29ce484222325ull;  // FNV-1a, 64 bits
    void add(std::uint32_t word) {
        for (int i = 0; i < 4; ++i) {
            value ^= (word >> (8 * i)) & 0xffu;
            value *= 0x100000001b3ull;
        }
    }
    void add(float x) {
        std::uint32_t bits;
        std::memcpy(&bits, &x, sizeof(bits));
        add(bits);
    }
};

void route(EngineConfig& c, ModSource s, ModDest d, float depth) {
    c.modMatrix.routes[static_cast<unsigned>(c.modMatrix.count++)] = ModRoute{s, d, depth, 0.f};
    c.modMatrix.generation += 1;
}

void shortEnvelopes(EngineConfig& c) {
    for (auto& e : c.env) {
        e.attack = 0.004f;
        e.decay = 0.03f;
        e.sustain = 0.6f;
        e.release = 0.02f;
    }
}

void allEdges(EngineConfig& c) { patches::plainFm(c); }

// The benchmark's worst case with short envelopes.
void worstCase(EngineConfig& c) {
    patches::worstCase(c);
    shortEnvelopes(c);
}

struct Scenario {
    const char* name;
    void (*patch)(EngineConfig&);
    // Called before each sub-block b: notes and patch changes.
    void (*script)(Engine&, int b);
    int blocks;
    std::uint64_t expected[4];  // for 1x, 2x, 4x, 8x
};

void on(Engine& e, int key, double velocity = 0.9) { e.noteOn(-1, 0, 0, static_cast<short>(key), velocity); }
void off(Engine& e, int key) { e.noteOff(-1, 0, 0, static_cast<short>(key), 0.0); }

std::uint64_t play(const Scenario& s, int factor) {
    auto engine = std::make_unique<Engine>();
    engine->prepare(kRate, 512, factor);
    s.patch(engine->config());
    Hash h;
    float left[kFrames], right[kFrames];
    for (int b = 0; b < s.blocks; ++b) {
        s.script(*engine, b);
        engine->render(left, right, kFrames);
        for (unsigned i = 0; i < kFrames; ++i) {
            h.add(left[i]);
            h.add(right[i]);
        }
        for (int i = 0; i < engine->noteEndCount(); ++i) h.add(static_cast<std::uint32_t>(engine->noteEnd(i).key));
        engine->clearNoteEnds();
    }
    return h.value;
}

// Eight notes, then two more that steal, then releases into the gate tail.
void chordWithSteals(Engine& e, int b) {
    if (b == 0)
        for (int k = 0; k < kNumVoices; ++k) on(e, 48 + 5 * k, 0.5 + 0.05 * k);
    if (b == 60) on(e, 50, 1.0);
    if (b == 70) on(e, 71, 0.3);
    if (b == 100)
        for (int k = 0; k < 4; ++k) off(e, 48 + 5 * k);
    if (b == 130) off(e, 50);
}

// Three notes with every filter topology in turn, stereo from spread and noise.
void filterSweep(Engine& e, int b) {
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
void gateStages(Engine& e, int b) {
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
void monoLegato(Engine& e, int b) {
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

void gatePatch(EngineConfig& c) {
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

void filterPatch(EngineConfig& c) {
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
void modulatedPatch(EngineConfig& c) {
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

void monoPatch(EngineConfig& c) {
    modulatedPatch(c);
    c.voiceMode = 1;
    c.glideCoef = 0.2f;
    c.outputStage = kOutputLpgBoth;
}

// Centred voices (no spread, no noise): the filter and gate run one side for both.
void centredPatch(EngineConfig& c) {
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
void centredChords(Engine& e, int b) {
    if (b == 0)
        for (int k = 0; k < 5; ++k) on(e, 50 + 4 * k, 0.6 + 0.08 * k);
    if (b == 50)
        for (int k = 0; k < 5; ++k) on(e, 62 + 3 * k, 0.9);
    if (b == 90) e.config().outputStage = kOutputLpgGate;
    if (b == 100)
        for (int k = 0; k < 5; ++k) off(e, 50 + 4 * k);
}

void twoNotes(Engine& e, int b) {
    if (b == 0) {
        on(e, 40, 0.4);
        on(e, 76, 1.0);
    }
    if (b == 80) on(e, 52, 0.7);
    if (b == 120) off(e, 40);
}

const Scenario kScenarios[] = {
    {"plain FM, steals", allEdges, chordWithSteals, 160, {0xcb204b0b9454115b, 0x597496ded8ac382b, 0xaf65fc1ade967acb, 0xd05ff2b5ff1a5c63}},
    {"worst case, steals", worstCase, chordWithSteals, 160, {0x8e00fd9b9613fdb3, 0x879e44df48d30413, 0x6f40e4ec7ed8cad7, 0x156ae281efd8ca73}},
    {"every filter", filterPatch, filterSweep, 180, {0x58051b75474eaf5c, 0xc8d27a97b41abd8d, 0x839d628c253de6fc, 0xf87a342036957cf8}},
    {"gate stages", gatePatch, gateStages, 180, {0xd9ba5cd17b70fd66, 0x44f2f1092264a85f, 0xcad7de3b1b62aee0, 0x1401a56ac93ca910}},
    {"modulated", modulatedPatch, twoNotes, 160, {0xb616c1e58e399da3, 0xa3fc77b97d70c70c, 0x4f9801de3bc854f2, 0x35f49cf8759a7ca8}},
    {"centred gate", centredPatch, centredChords, 160, {0xba7f124aa0bcc9f6, 0x3f752caa68638b3a, 0x344a567ef3de7102, 0x364254bc9d2373d8}},
    {"mono legato", monoPatch, monoLegato, 200, {0x393fcfe00136c53b, 0xa982688b5b921a9b, 0x535ef7ee3369d92d, 0x6c3c08f6135cceef}},
};

TEST(EngineOutputGuard, ScenariosRenderTheirPinnedHashes) {
    const ScopedFlushDenormals flush;
    for (const Scenario& s : kScenarios) {
        const int factors[] = {1, 2, 4, 8};
        for (int f = 0; f < 4; ++f)
            EXPECT_EQ(play(s, factors[f]), s.expected[f])
                << s.name << " at " << factors[f] << "x: 0x" << std::hex << play(s, factors[f]);
    }
}

}  // namespace
}  // namespace tarnwick::dsp
