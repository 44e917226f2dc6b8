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
#include "engine/Engine.h"

namespace {

using namespace tarnwick::dsp;

constexpr double kRate = 48000.0;
constexpr unsigned kFrames = 16;

void plainFm(EngineConfig& c) {
    c.graph = AlgoGraph::fromCode(0xF3F);  // every edge, every operator heard
    c.crossMod = 0.5f;
    for (int i = 0; i < kNumOperators; ++i) {
        c.opRatio[static_cast<unsigned>(i)] = 1.0 + i;
        c.opLevel[static_cast<unsigned>(i)] = 0.7f;
        c.opLevelCurved[static_cast<unsigned>(i)] = 0.6f;
    }
}

void worstCase(EngineConfig& c) {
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
    state.counters["ns_per_op_sample"] = C(frames * factor * kNumVoices * kNumOperators * 1e-9, C::kIsRate | C::kInvert);
}

void BM_EnginePlainFm(benchmark::State& s) { runEngine(s, plainFm); }
void BM_EngineWorstCase(benchmark::State& s) { runEngine(s, worstCase); }

BENCHMARK(BM_EnginePlainFm)->Arg(1)->Arg(2)->Arg(4)->Arg(8);
BENCHMARK(BM_EngineWorstCase)->Arg(1)->Arg(2)->Arg(4)->Arg(8);

}  // namespace
