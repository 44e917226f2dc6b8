// The whole sub-block path as the processing loop runs it: EngineBridge::refresh
// (parameters, smoothing, matrix, global modulators, tuning into the engine's
// configuration) followed by Engine::render, 16 host frames at 48 kHz with eight
// held voices, for each oversampling factor, on the default patch and on a busy
// one. Patches are set through the real parameter rig; the busy one has every
// edge of the custom graph, cross-mod and regen, fold, sub and noise, a driven
// ladder filter, the low-pass gate, a per-voice LFO, a cycling shared function
// generator, the sequencer, and modulation rows of every kind (per voice,
// macro, parameter level). Host blocks are 256 frames, so one sub-block
// in sixteen is a block's first (and writes the display offsets).
//
// BM_BridgeRefresh times the refresh alone, on the same two patches.
//
// Counters: ns_per_frame (CPU time per host frame; an inverted rate scaled by
// 1e-9, so the figure printed with an "s" unit reads in nanoseconds) and
// realtime (seconds of audio per CPU second).

#include <benchmark/benchmark.h>

#include <memory>

#include "engine/Denormals.h"
#include "engine/Engine.h"
#include "plugin/bridge/EngineBridge.h"
#include "plugin/params/ParamIds.h"
#include "plugin/params/Parameter.h"
#include "plugin/params/ParameterRig.h"

namespace {

using namespace tarnwick;
namespace pid = param_id;
namespace src = dsp::source;

constexpr double kRate = 48000.0;
constexpr unsigned kFrames = 16;
constexpr int kSubBlocksPerHostBlock = 16;

struct Instance {
    std::unique_ptr<ParameterRig> rig = std::make_unique<ParameterRig>();
    std::unique_ptr<dsp::Engine> engine = std::make_unique<dsp::Engine>();
    std::unique_ptr<EngineBridge> bridge = std::make_unique<EngineBridge>(*rig, *engine);
    int subBlock = 0;

    void set(std::uint32_t id, double v) { rig->byId(id)->value.store(v, std::memory_order_relaxed); }

    Instance(int oversampling, bool busyPatch) {
        set(pid::kOversampling, oversampling == 8 ? 3 : oversampling == 4 ? 2 : oversampling == 2 ? 1 : 0);
        if (busyPatch) setBusyPatch();
        engine->prepare(kRate, 512, oversampling);
        bridge->prepare(kRate / 16.0);
        bridge->invalidate();
        bridge->refresh(0, true);
        for (int k = 0; k < dsp::kNumVoices; ++k) engine->noteOn(-1, 0, 0, static_cast<short>(48 + 5 * k), 0.9);
    }

    void setBusyPatch() {
        rig->customGraph.store(dsp::AlgoGraph::fromCode(0xF3F));
        set(pid::kAlgorithm, 10);
        for (int k = 0; k < dsp::kNumOperators; ++k) {
            set(pid::oscLevel(k), 70);
            set(pid::oscWarp(k), 30 - 20 * k);
            set(static_cast<std::uint32_t>(2000 + 16 * k), 1 + k);
        }
        const std::pair<std::uint32_t, double> patch[] = {
            {pid::kCrossMod, 100},
            {pid::kRegen, 70},
            {pid::kSpread, 100},
            {pid::kDetune, 20},
            {pid::kFoldMode, 1},
            {pid::kFoldAmount, 60},
            {pid::kSubLevel, 50},
            {pid::kSubType, 2},
            {pid::kNoiseLevel, 20},
            {pid::kNoiseType, 1},
            {pid::kNoiseWidth, 100},
            {pid::kFilterType, 4},
            {pid::kFilterFreq, 3000},
            {pid::kFilterQ, 80},
            {pid::kFilterDrive, 70},
            {pid::kOutputStage, 2},
            {7007, 1},  // LFO 1 per voice
            {9003, 1},  // FN 1 cycles, free: shared
            {9004, 1},
            {6000, 40},  // macro 1
        };
        for (const auto& [id, v] : patch) set(id, v);
        const std::pair<dsp::ModSource, std::uint32_t> rows[] = {
            {src::kLfo1, pid::kFilterFreq},
            {src::kLfo2, pid::oscLevel(1)},
            {src::kEnv2, pid::kCrossMod},
            {src::kMacro1, pid::oscPitch(2)},
            {src::kFunc1, pid::kNoiseColor},
            {src::kSeq, pid::kSubWarp},
            {src::kMacro1, pid::kOutputResponse},
            {src::kLfo2, 7000},
            {src::kModWheel, 9009},
        };
        for (const auto& [s, id] : rows) rig->addModAssignment(s, id);
    }

    void refresh() {
        bridge->refresh(kFrames, subBlock == 0);
        subBlock = (subBlock + 1) % kSubBlocksPerHostBlock;
    }
};

void setCounters(benchmark::State& state) {
    const double frames = static_cast<double>(state.iterations()) * kFrames;
    using C = benchmark::Counter;
    state.counters["ns_per_frame"] = C(frames * 1e-9, C::kIsRate | C::kInvert);
    state.counters["realtime"] = C(frames / kRate, C::kIsRate);
}

void BM_SubBlockPath(benchmark::State& state) {
    const dsp::ScopedFlushDenormals flush;
    Instance instance(static_cast<int>(state.range(0)), state.range(1) != 0);
    float left[kFrames], right[kFrames];
    for (int i = 0; i < 3000; ++i) {  // past the attacks
        instance.refresh();
        instance.engine->render(left, right, kFrames);
    }
    instance.engine->clearNoteEnds();
    for (auto _ : state) {
        instance.refresh();
        instance.engine->render(left, right, kFrames);
        benchmark::DoNotOptimize(left);
        benchmark::DoNotOptimize(right);
        benchmark::ClobberMemory();
    }
    setCounters(state);
}

void BM_BridgeRefresh(benchmark::State& state) {
    const dsp::ScopedFlushDenormals flush;
    Instance instance(1, state.range(0) != 0);
    float left[kFrames], right[kFrames];
    instance.engine->render(left, right, kFrames);
    for (auto _ : state) {
        instance.refresh();
        benchmark::ClobberMemory();
    }
    setCounters(state);
}

// Arguments: oversampling factor, then 0 for the default patch (operator 1
// alone), 1 for the busy patch.
BENCHMARK(BM_SubBlockPath)->ArgsProduct({{1, 2, 4, 8}, {0, 1}});
BENCHMARK(BM_BridgeRefresh)->Arg(0)->Arg(1);

}  // namespace
