// The reverb on 16-frame blocks at 48 kHz, one run per algorithm, at the
// default settings; reported per frame.
#include "effects/kvsp/kvsp_Halcyra.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include "engine/Denormals.h"

namespace {

// Builds one reverb per algorithm index from the benchmark argument and feeds it the same 16-frame
// block on every iteration, so its internal state carries from one iteration to the next as it
// would across host blocks.
void halcyraBlock(benchmark::State& state) {
    const tarnwick::dsp::ScopedFlushDenormals flush;  // as the processing loop sets it
    constexpr int kFrames = 16;
    auto verb = std::make_unique<kvsp_Halcyra>();
    verb->setAudioSamplingRate(48000.f);
    verb->setParameter(kvsp_Halcyra::kAlgorithm, float(state.range(0)));
    verb->setParameter(kvsp_Halcyra::kMix, 0.5f);

    std::array<float, kFrames> inL, inR, outL, outR;
    std::uint32_t seed = 1;
    for (int i = 0; i < kFrames; ++i) {
        // A linear congruential step; the top 24 bits over 2^24 give [0, 1), shifted to [-0.5,
        // 0.5). The first value is seed 1015568748, then 3967065 / 16777216 - 0.5, about -0.264.
        seed = seed * 1664525u + 1013904223u;
        inL[i] = float(seed >> 8) / float(1 << 24) - 0.5f;
        // The right channel is the left negated, giving an anti-phase stereo input.
        inR[i] = -inL[i];
    }
    for (auto _ : state) {
        verb->processStereoBlock(inL.data(), inR.data(), outL.data(), outR.data(), kFrames);
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
    }
    state.SetLabel(kvsp_Halcyra::getAlgorithmName(int(state.range(0))));
    // The total frames as an inverted rate give the seconds per frame rather than frames per
    // second.
    state.counters["ns_per_frame"] = benchmark::Counter(double(state.iterations()) * kFrames,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Registers every index from kPlate to kHall inclusive, one run per algorithm.
BENCHMARK(halcyraBlock)->DenseRange(kvsp_Halcyra::kPlate, kvsp_Halcyra::kHall);

}  // namespace
