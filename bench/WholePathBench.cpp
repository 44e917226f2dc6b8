// The headline figure: everything the processing loop runs per sub-block —
// EngineBridge::refresh, Engine::render with eight held voices, then
// FxChain::refresh and FxChain::process with all six effects on at demanding
// settings — 16 host frames at 48 kHz. Arguments: the oversampling factor,
// 0 for the default voice patch or 1 for the busy (heavy) one, and 0 for the
// engine alone (bridge and engine) or 1 for the whole path with the effects.
// The realtime counter is seconds of audio per CPU second. With
// BM_EnginePlainFm/1 (ns_per_op_sample) this is the engine's report:
//   --benchmark_filter='WholeSubBlockPath|EnginePlainFm/1$'

#include "bench/SubBlockPath.h"
#include "effects/FxChain.h"
#include "engine/Denormals.h"

namespace {

using namespace benchpath;

void BM_WholeSubBlockPath(benchmark::State& state) {
    const dsp::ScopedFlushDenormals flush;
    Instance instance(static_cast<int>(state.range(0)), state.range(1) != 0);
    setDemandingRack(*instance.rig);
    FxChain chain(*instance.rig);
    chain.prepare(kRate, kFrames);
    chain.setTransport(true, 120.0);
    chain.refresh();
    chain.reset();
    float left[kFrames], right[kFrames];
    const bool withEffects = state.range(2) != 0;
    auto subBlock = [&] {
        instance.refresh();
        instance.engine->render(left, right, kFrames);
        if (!withEffects) return;
        chain.refresh();
        chain.process(left, right, kFrames);
    };
    for (int i = 0; i < 3000; ++i) subBlock();  // past the attacks, effect tails filled
    instance.engine->clearNoteEnds();
    for (auto _ : state) {
        subBlock();
        benchmark::DoNotOptimize(left);
        benchmark::DoNotOptimize(right);
        benchmark::ClobberMemory();
    }
    setCounters(state);
}

BENCHMARK(BM_WholeSubBlockPath)->ArgsProduct({{1, 2, 4, 8}, {0, 1}, {0, 1}})->ArgNames({"x", "heavy", "fx"});

}  // namespace
