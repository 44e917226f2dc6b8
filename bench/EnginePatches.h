#pragma once
// The engine benchmark's patches, shared with the test that pins the engine's
// output (tests/engine/GuardScenarios.h), so that the figures and the accuracy
// guard cover the same sound.

#include "engine/EngineConfig.h"
#include "engine/Voice.h"

namespace tarnwick::dsp::patches {

// Every edge, every operator heard, operators only.
inline void plainFm(EngineConfig& c) {
    c.graph = AlgoGraph::fromCode(0xF3F);  // every edge, every operator heard
    c.crossMod = 0.5f;
    for (int i = 0; i < kNumOperators; ++i) {
        c.opRatio[static_cast<unsigned>(i)] = 1.0 + i;
        c.opLevel[static_cast<unsigned>(i)] = 0.7f;
        c.opLevelCurved[static_cast<unsigned>(i)] = 0.6f;
    }
}

// Every edge, cross-mod and regeneration, warp and fold, sub and noise, stereo
// spread, a driven resonant ladder, the low-pass gate, curved envelopes and
// per-voice LFO routes.
inline void worstCase(EngineConfig& c) {
    plainFm(c);
    c.crossMod = 1.f;
    c.regen = 0.7f;
    c.spread = 1.f;
    c.opWarp = {-0.6f, 0.4f, -0.3f, 0.8f};
    c.opWarpBase = c.opWarp;
    c.foldMode = 1;
    c.foldAmount = 0.6f;
    c.subLevel = 0.5f;
    c.subWarp = 0.3f;
    c.subType = 2;
    c.noiseLevel = 0.2f;
    c.noiseWidth = 1.f;
    c.noiseType = 1;
    c.filterType = 4;  // transistor ladder low-pass
    c.filterFreq = 0.6f;
    c.filterQ = 0.8f;
    c.filterDrive = 0.7f;
    c.outputStage = kOutputLpgBoth;
    for (auto& e : c.env) {
        e.attackCurve = -0.5f;
        e.fallCurve = 0.5f;
        e.sustain = 0.7f;
    }
    c.lfo[0].retrigger = 1;
    c.lfo[0].phaseStep = 0.002f;
    c.lfo[1].retrigger = 1;
    c.lfo[1].phaseStep = 0.0013f;
    c.lfo[1].shape = 0.6f;
    const ModRoute routes[] = {
        {source::kLfo1, dest::kFilterFreq, 0.2f, 0.f},
        {source::kLfo2, static_cast<ModDest>(dest::kOpLevel + 1), 0.3f, 0.f},
        {source::kEnv2, dest::kCrossMod, 0.2f, 0.f},
        {source::kLfo1, static_cast<ModDest>(dest::kOpPitch + 2), 0.1f, 0.f},
    };
    for (const ModRoute& r : routes) c.modMatrix.routes[static_cast<unsigned>(c.modMatrix.count++)] = r;
    c.modMatrix.generation = 1;
}

}  // namespace tarnwick::dsp::patches
