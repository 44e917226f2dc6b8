/*
 * Times each Kessan algorithm on a stereo pair of instances with fixed knob settings and a fully
 * wet mix. Each iteration processes one 16-frame block, taken from a one-second buffer of the
 * shared test signal at an offset that advances and wraps. Each run is labelled with the
 * algorithm's name and reports the time per frame.
 */
#include "bench/KvspBenchSupport.h"
#include "effects/kvsp/kvsp_Kessan.h"

#include <array>

namespace {

// Every algorithm as a stereo pair; the heaviest is the largest figure.
void BM_Kessan(benchmark::State& state) {
    const tarnwick::dsp::ScopedFlushDenormals flush;
    const int algorithm = static_cast<int>(state.range(0));
    // One instance per channel, set up identically and run together by the static stereo block
    // call.
    kvsp_Kessan left, right;
    for (kvsp_Kessan* k : {&left, &right}) {
        k->setAudioSamplingRate(kvspbench::kSampleRate);
        k->setParameter(kvsp_Kessan::kAlgorithm, static_cast<float>(algorithm));
        k->setParameter(kvsp_Kessan::kKnob1, 0.7f);
        k->setParameter(kvsp_Kessan::kKnob2, 0.6f);
        k->setParameter(kvsp_Kessan::kKnob3, 0.5f);
        k->setParameter(kvsp_Kessan::kMix, 1.f);
    }
    // One second at 48 kHz, filled once before timing.
    std::array<float, 48000> srcL{}, srcR{};
    int phase = 0;
    kvspbench::fillSignal(srcL.data(), srcR.data(), static_cast<int>(srcL.size()), phase);
    std::array<float, kvspbench::kBlockFrames> bufL{}, bufR{};
    std::size_t offset = 0;
    for (auto _ : state) {
        kvsp_Kessan::processBlockStereo(left, right, &srcL[offset], &srcR[offset], bufL.data(), bufR.data(),
                                        kvspbench::kBlockFrames);
        benchmark::DoNotOptimize(bufL.data());
        benchmark::DoNotOptimize(bufR.data());
        // Wraps at size minus one block, so a block never reads past the end. 47984 is 2999
        // blocks, so reads start at 0 through 47968, then return to 0.
        offset = (offset + kvspbench::kBlockFrames) % (srcL.size() - kvspbench::kBlockFrames);
    }
    state.SetLabel(kvsp_Kessan::getAlgorithmName(algorithm));
    kvspbench::reportPerFrame(state);
}
// One run for each algorithm index from 0 to 13.
BENCHMARK(BM_Kessan)->DenseRange(0, 13);

}  // namespace
