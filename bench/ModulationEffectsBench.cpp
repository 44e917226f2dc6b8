// The phaser and the modulation effect on 16-frame blocks at 48 kHz, as the
// effect chain runs them between sub-blocks. Reports the time per stereo frame.

#include "effects/kvsp/kvsp_Corviel.h"
#include "effects/kvsp/kvsp_Lunesse.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine/Denormals.h"

namespace {

constexpr int kBlock = 16;
constexpr float kRate = 48000.f;
constexpr size_t kSignalFrames = 4096;

struct Signal {
    std::vector<float> left, right;
    Signal() : left(kSignalFrames), right(kSignalFrames) {
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
        for (size_t i = 0; i < kSignalFrames; ++i) left[i] = dist(rng), right[i] = dist(rng);
    }
};

// Flush-to-zero as the processing loop sets it per block.
template <class Fx>
void runBlocks(benchmark::State& state, Fx& fx) {
    const tarnwick::dsp::ScopedFlushDenormals flush;
    const Signal in;
    std::array<float, kBlock> outL{}, outR{};
    size_t pos = 0;
    for (auto _ : state) {
        fx.processStereoBlock(&in.left[pos], &in.right[pos], outL.data(), outR.data(), kBlock);
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        pos = (pos + kBlock) % kSignalFrames;
    }
    // Seconds per stereo frame, printed with an SI prefix ("25.1n" = 25.1 ns).
    const double frames = double(state.iterations()) * kBlock;
    state.counters["per_frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// routing: 0 parallel from the left, 1 series, 2 B from the right.
void BM_Corviel(benchmark::State& state) {
    kvsp_Corviel fx;
    fx.setAudioSamplingRate(kRate);
    for (auto [i, v] : {std::pair{17, 0.f},
                        {1, 1.f},
                        {9, 1.f},
                        {0, 4.f},
                        {5, 1.f},
                        {10, 1.f},
                        {7, 8.f},
                        {13, 8.f},
                        {8, 5.f},
                        {14, 5.f},
                        {6, float(state.range(1))},
                        {11, float(state.range(1))},
                        {12, float(state.range(0))}})
        fx.setParameter(i, v);
    runBlocks(state, fx);
}
BENCHMARK(BM_Corviel)
    ->ArgNames({"routing", "twelve"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({2, 1})
    ->Args({1, 0})
    ->Args({1, 1});

void BM_Lunesse(benchmark::State& state) {
    auto fx = std::make_unique<kvsp_Lunesse>();
    fx->setAudioSamplingRate(kRate);
    for (int i : {11, 17, 23}) fx->setParameter(i, 1.f);
    fx->setParameter(0, float(state.range(0)));
    fx->setParameter(12, float(state.range(1)));  // chorus: fluid or ensemble
    fx->setParameter(7, 0.6f);
    fx->setParameter(21, 0.8f);
    runBlocks(state, *fx);
}
BENCHMARK(BM_Lunesse)
    ->ArgNames({"mode", "ensemble"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 0})
    ->Args({3, 0});

}  // namespace
