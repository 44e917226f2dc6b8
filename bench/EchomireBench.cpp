#include "bench/KvspBenchSupport.h"
#include "effects/kvsp/kvsp_Echomire.h"

#include <array>

namespace {

// The heaviest setting: the LFO sweeping the time (the heads glide and the
// high cut is recomputed every block), saturated feedback, ping-pong, reverse
// off (forward interpolation costs the same), long times.
void BM_Echomire(benchmark::State& state) {
    const tarnwick::dsp::ScopedFlushDenormals flush;
    kvsp_Echomire echo;
    echo.setAudioSamplingRate(kvspbench::kSampleRate);
    echo.setParameter(kvsp_Echomire::kIndependentRight, 1.f);
    echo.setParameter(kvsp_Echomire::kTimeLeft, 1500.f);
    echo.setParameter(kvsp_Echomire::kTimeRight, 1700.f);
    echo.setParameter(kvsp_Echomire::kFeedbackDb, -1.f);
    echo.setParameter(kvsp_Echomire::kSaturation, 0.8f);
    echo.setParameter(kvsp_Echomire::kLfoRateHz, 2.f);
    echo.setParameter(kvsp_Echomire::kLfoDepth, 1.f);
    echo.setParameter(kvsp_Echomire::kPingPong, 1.f);
    echo.setParameter(kvsp_Echomire::kMix, 0.5f);
    echo.setParameter(kvsp_Echomire::kWidth, 0.7f);
    std::array<float, 48000> left{}, right{};
    int phase = 0;
    kvspbench::fillSignal(left.data(), right.data(), static_cast<int>(left.size()), phase);
    std::array<float, kvspbench::kBlockFrames> outL{}, outR{};
    std::size_t offset = 0;
    for (auto _ : state) {
        echo.processStereoBlock(&left[offset], &right[offset], outL.data(), outR.data(), kvspbench::kBlockFrames);
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        offset = (offset + kvspbench::kBlockFrames) % (left.size() - kvspbench::kBlockFrames);
    }
    kvspbench::reportPerFrame(state);
}
BENCHMARK(BM_Echomire);

}  // namespace
