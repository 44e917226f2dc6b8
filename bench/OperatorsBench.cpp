// The operator block kernel: one voice's four operators over one sub-block
// (16 frames at 1x, 128 at 8x), reported per operator-sample.

#include <benchmark/benchmark.h>

#include "engine/Operators.h"

namespace {

using namespace tarnwick::dsp;

// Sets four operators at multiples of 440 Hz with the given graph, regeneration, fold and warp,
// then renders the same sub-block on each iteration.
void runBlock(benchmark::State& state, std::uint16_t graph, float warp, float regen, float foldAmount) {
    // A sub-block of 16 host frames at the oversampling factor given as the argument.
    const int kFrames = 16 * static_cast<int>(state.range(0));
    OpBank ops{};
    for (int i = 0; i < kNumOperators; ++i) {
        // The phase step as a 32-bit fraction of a cycle per 48 kHz sample: 440 / 48000 × 2^32 is
        // about 39370534 for the first operator and four times that at 1760 Hz.
        ops[i].increment = wrapIncrement(440.0 * (i + 1) * 4294967296.0 / 48000.0);
        ops[i].level = 0.8f;
        ops[i].warp = warp;
    }
    OpBlockParams p;
    p.graph = AlgoGraph::fromCode(graph);
    p.crossMod = 0.7f;
    p.regen = regen;
    p.foldAmount = foldAmount;
    p.targetLevel = {0.8f, 0.8f, 0.8f, 0.8f};
    carrierGains(p.graph, 0.5f, p.gainL.data(), p.gainR.data());
    // 128 frames fit the largest case, 16 × 8.
    float left[128], right[128];
    for (auto _ : state) {
        renderOperators(ops, p, kFrames, left, right);
        benchmark::DoNotOptimize(left);
        benchmark::DoNotOptimize(right);
        // Forces the rendered samples to count as written so the work is not dropped.
        benchmark::ClobberMemory();
    }
    // Items are operator-samples, frames times kNumOperators.
    state.SetItemsProcessed(state.iterations() * kFrames * kNumOperators);
}

void BM_OperatorsStack(benchmark::State& s) { runBlock(s, factoryGraph(9), 0.f, 0.f, 0.f); }
void BM_OperatorsFourCarriers(benchmark::State& s) { runBlock(s, factoryGraph(0), 0.f, 0.f, 0.f); }
void BM_OperatorsStackRegen(benchmark::State& s) { runBlock(s, factoryGraph(9), 0.f, 0.5f, 0.f); }
void BM_OperatorsStackWarpFold(benchmark::State& s) { runBlock(s, factoryGraph(5), -0.5f, 0.f, 0.5f); }

// Arguments 1 and 8 give sub-blocks of 16 and 128 frames.
BENCHMARK(BM_OperatorsStack)->Arg(1)->Arg(8);
BENCHMARK(BM_OperatorsFourCarriers)->Arg(1)->Arg(8);
BENCHMARK(BM_OperatorsStackRegen)->Arg(1)->Arg(8);
BENCHMARK(BM_OperatorsStackWarpFold)->Arg(1)->Arg(8);

}  // namespace
