#pragma once

#include <benchmark/benchmark.h>

#include "engine/Denormals.h"

// Shared shape of the signal-processing benchmarks: 16-frame blocks as the
// processing loop runs them, with flush-to-zero and denormals-are-zero set as
// the loop sets them, reporting time per frame.
namespace kvspbench {

constexpr int kBlockFrames = 16;
constexpr float kSampleRate = 48000.f;

inline void reportPerFrame(benchmark::State& state) {
    state.counters["per_frame"] =
        benchmark::Counter(static_cast<double>(kBlockFrames),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A stereo test signal that keeps every band and every algorithm busy.
inline void fillSignal(float* left, float* right, int frames, int& phase) {
    for (int i = 0; i < frames; ++i, ++phase) {
        const float t = static_cast<float>(phase % 48000) / kSampleRate;
        left[i] = 0.4f * __builtin_sinf(2.f * 3.14159265f * 110.f * t) +
                  0.2f * __builtin_sinf(2.f * 3.14159265f * 3300.f * t);
        right[i] = 0.4f * __builtin_sinf(2.f * 3.14159265f * 165.f * t) +
                   0.2f * __builtin_sinf(2.f * 3.14159265f * 5100.f * t);
    }
}

}  // namespace kvspbench
