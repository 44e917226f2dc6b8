#pragma once
// The patches and the instance pieces that the whole-path benchmarks share:
// a parameter rig, the engine and its bridge as the processing loop drives them
// (16-frame sub-blocks at 48 kHz, eight held voices), the busy voice patch
// (every edge of the custom graph, cross-mod and regen, fold, sub and noise, a
// driven ladder filter, the low-pass gate, a per-voice LFO, a cycling shared
// function generator, the sequencer, modulation rows of every kind), and the
// demanding effect rack (every effect on: hall reverb at full size and time,
// ensemble chorus, saturated delay with a swinging time, the tube clipper,
// both phasers with twelve stages).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "engine/Engine.h"
#include "plugin/bridge/EngineBridge.h"
#include "params/ParamIds.h"
#include "params/Parameter.h"
#include "params/ParameterRig.h"

namespace benchpath {

using namespace tarnwick;
namespace pid = param_id;
namespace src = dsp::source;

// A parameter's plain value, as a host or a preset would leave it.
inline void store(ParameterRig& rig, std::uint32_t id, double plain) {
    rig.byId(id)->value.store(plain, std::memory_order_relaxed);
}

// Every effect on at a demanding setting.
inline void setDemandingRack(ParameterRig& rig) {
    auto set = [&rig](std::uint32_t id, double plain) { store(rig, id, plain); };
    for (int e = 0; e < 6; ++e) set(static_cast<std::uint32_t>(5000 + 32 * e), 0.0);
    set(pid::kBrannockDepth, 100);
    set(pid::kEchTimeL, 900);
    set(pid::kEchTimeR, 700);
    set(pid::kEchRegen, -2);
    set(pid::kEchSaturation, 80);
    set(pid::kEchDepth, 100);
    set(pid::kHalAlgorithm, 2);
    set(pid::kHalTime, 9.9);
    set(pid::kHalSize, 99);
    set(pid::kLunMode, 1);
    set(pid::kLunChorusMode, 1);
    set(pid::kLunChorusDepth, 100);
    set(pid::kKesAlgorithm, 12);
    set(pid::kKesKnob1, 80);
    set(pid::kKesKnob2, 50);
    set(pid::kKesKnob3, 70);
    set(pid::kCvAStages, 1);
    set(pid::kCvBStages, 1);
    set(pid::kCvBInput, 1);
}

// The busy voice patch: every edge of the custom graph, cross-mod and regen,
// fold, sub and noise, a driven ladder filter, the low-pass gate, a per-voice
// LFO, a cycling shared function generator, the sequencer and modulation rows
// of every kind.
inline void setBusyPatch(ParameterRig& rig) {
    auto set = [&rig](std::uint32_t id, double plain) { store(rig, id, plain); };
    rig.customGraph.store(dsp::AlgoGraph::fromCode(0xF3F));
    set(pid::kAlgorithm, 10);
    for (int k = 0; k < dsp::kNumOperators; ++k) {
        set(pid::oscLevel(k), 70);
        set(pid::oscWarp(k), 30 - 20 * k);
        set(static_cast<std::uint32_t>(2000 + 16 * k), 1 + k);
    }
    const std::pair<std::uint32_t, double> patch[] = {
        {pid::kCrossMod, 100},     {pid::kRegen, 70},      {pid::kSpread, 100},     {pid::kDetune, 20},
        {pid::kFoldMode, 1},       {pid::kFoldAmount, 60}, {pid::kSubLevel, 50},    {pid::kSubType, 2},
        {pid::kNoiseLevel, 20},    {pid::kNoiseType, 1},   {pid::kNoiseWidth, 100}, {pid::kFilterType, 4},
        {pid::kFilterFreq, 3000},  {pid::kFilterQ, 80},    {pid::kFilterDrive, 70}, {pid::kOutputStage, 2},
        {pid::lfoRetrigger(0), 1},                       // LFO 1 per voice
        {pid::funcCycle(0), 1},                          // FN 1 cycles, free: shared
        {pid::funcMode(0), 1},     {pid::macro(0), 40},  // macro 1
    };
    for (const auto& [id, v] : patch) set(id, v);
    const std::pair<dsp::ModSource, std::uint32_t> rows[] = {
        {src::kLfo1, pid::kFilterFreq},       {src::kLfo2, pid::oscLevel(1)},  {src::kEnv2, pid::kCrossMod},
        {src::kMacro1, pid::oscPitch(2)},     {src::kFunc1, pid::kNoiseColor}, {src::kSeq, pid::kSubWarp},
        {src::kMacro1, pid::kOutputResponse}, {src::kLfo2, pid::lfoRate(0)},   {src::kModWheel, pid::funcBoth(0)},
    };
    for (const auto& [s, id] : rows) rig.addModAssignment(s, id);
}

// The plain four-operator patch of the speed report: every edge of the custom
// graph, cross-mod at half, ratios 1 to 4, each operator at level 70; no
// filter, gate, sub, noise, warp or fold, and the effects bypassed (defaults).
inline void setPlainPatch(ParameterRig& rig) {
    auto set = [&rig](std::uint32_t id, double plain) { store(rig, id, plain); };
    rig.customGraph.store(dsp::AlgoGraph::fromCode(0xF3F));
    set(pid::kAlgorithm, 10);
    set(pid::kCrossMod, 50);
    for (int k = 0; k < dsp::kNumOperators; ++k) {
        set(pid::oscLevel(k), 70);
        set(pid::oscRatio(k), 1 + k);
    }
}

constexpr double kRate = 48000.0;
constexpr unsigned kFrames = 16;
constexpr int kSubBlocksPerHostBlock = 16;

struct Instance {
    std::unique_ptr<ParameterRig> rig = std::make_unique<ParameterRig>();
    std::unique_ptr<dsp::Engine> engine = std::make_unique<dsp::Engine>();
    std::unique_ptr<EngineBridge> bridge = std::make_unique<EngineBridge>(*rig, *engine);
    int subBlock = 0;

    void set(std::uint32_t id, double v) { store(*rig, id, v); }

    Instance(int oversampling, bool busyPatch) {
        set(pid::kOversampling, oversampling == 8 ? 3 : oversampling == 4 ? 2 : oversampling == 2 ? 1 : 0);
        if (busyPatch) setBusyPatch(*rig);
        engine->prepare(kRate, 512, oversampling);
        bridge->prepare(kRate / 16.0);
        bridge->invalidate();
        bridge->refresh(0, true);
        for (int k = 0; k < dsp::kNumVoices; ++k) engine->noteOn(-1, 0, 0, static_cast<short>(48 + 5 * k), 0.9);
    }

    void refresh() {
        bridge->refresh(kFrames, subBlock == 0);
        subBlock = (subBlock + 1) % kSubBlocksPerHostBlock;
    }
};

inline void setCounters(benchmark::State& state) {
    const double frames = static_cast<double>(state.iterations()) * kFrames;
    using C = benchmark::Counter;
    state.counters["ns_per_frame"] = C(frames * 1e-9, C::kIsRate | C::kInvert);
    state.counters["realtime"] = C(frames / kRate, C::kIsRate);
}

}  // namespace benchpath
