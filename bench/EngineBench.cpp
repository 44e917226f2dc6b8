// Engine::render with eight held voices at 48 kHz, one 16-frame sub-block per
// iteration, for each oversampling factor. Two patches: a plain FM patch (all
// edges, operators only) and the worst case (every edge, cross-mod and regen,
// warp and fold, sub and noise, stereo spread, a driven resonant ladder, the
// low-pass gate, curved envelopes and per-voice LFO routes).
//
// Counters: ns_per_frame (CPU time per host frame), realtime (seconds of audio
// per CPU second) and ns_per_op_sample (CPU time / (8 voices x 4 operators x
// oversampled samples)). The two "per" counters are inverted rates scaled by
// 1e-9, so the figure printed with an "s" unit reads directly in nanoseconds.

#include <benchmark/benchmark.h>

#include <memory>

#include "engine/Denormals.h"
#include "bench/EnginePatches.h"
#include "engine/Engine.h"

namespace {

using namespace tarnwick::dsp;

constexpr double kRate = 48000.0;
constexpr unsigned kFrames = 16;

using patches::plainFm;
using patches::worstCase;

void runEngine(benchmark::State& state, void (*patch)(EngineConfig&)) {
    const int factor = static_cast<int>(state.range(0));
    const ScopedFlushDenormals flush;
    auto engine = std::make_unique<Engine>();
    engine->prepare(kRate, 512, factor);
    patch(engine->config());
    for (int k = 0; k < kNumVoices; ++k) engine->noteOn(-1, 0, 0, static_cast<short>(48 + 5 * k), 0.9);
    float left[kFrames], right[kFrames];
    for (int i = 0; i < 3000; ++i) engine->render(left, right, kFrames);  // past the attacks
    engine->clearNoteEnds();
    for (auto _ : state) {
        engine->render(left, right, kFrames);
        benchmark::DoNotOptimize(left);
        benchmark::DoNotOptimize(right);
        benchmark::ClobberMemory();
    }
    const double frames = static_cast<double>(state.iterations()) * kFrames;
    using C = benchmark::Counter;
    state.counters["ns_per_frame"] = C(frames * 1e-9, C::kIsRate | C::kInvert);
    state.counters["realtime"] = C(frames / kRate, C::kIsRate);
    state.counters["ns_per_op_sample"] =
        C(frames * factor * kNumVoices * kNumOperators * 1e-9, C::kIsRate | C::kInvert);
}

void BM_EnginePlainFm(benchmark::State& s) { runEngine(s, plainFm); }
void BM_EngineWorstCase(benchmark::State& s) { runEngine(s, worstCase); }

BENCHMARK(BM_EnginePlainFm)->Arg(1)->Arg(2)->Arg(4)->Arg(8);
BENCHMARK(BM_EngineWorstCase)->Arg(1)->Arg(2)->Arg(4)->Arg(8);

}  // namespace
