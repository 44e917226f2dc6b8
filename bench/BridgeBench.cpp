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

#include "bench/SubBlockPath.h"
#include "engine/Denormals.h"

namespace {

using namespace benchpath;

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
