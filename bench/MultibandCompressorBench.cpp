/*
 * Times the stereo multiband compressor sample by sample. Each iteration runs 16 frames of the
 * shared test signal through processStereo, which works on its two arguments in place, and the
 * results are kept live. A wrapping offset walks a one-second buffer, and the time is reported per
 * frame.
 */
#include "bench/KvspBenchSupport.h"
#include "effects/kvsp/kvsp_multiband_ott_stereo.h"

#include <array>

namespace {

// Every lane enabled, full depth: the compressor has no lighter path.
void BM_MultibandCompressor(benchmark::State& state) {
    const tarnwick::dsp::ScopedFlushDenormals flush;
    kvsp_multiband_ott_stereo ott;
    ott.setAudioSamplingRate(kvspbench::kSampleRate);
    ott.setInputGain(1.5f);
    std::array<float, 48000> left{}, right{};
    int phase = 0;
    kvspbench::fillSignal(left.data(), right.data(), static_cast<int>(left.size()), phase);
    std::size_t offset = 0;
    for (auto _ : state) {
        for (int i = 0; i < kvspbench::kBlockFrames; ++i) {
            float l = left[offset + i], r = right[offset + i];
            // The copies l and r are overwritten, so the source buffer stays unchanged for later
            // passes.
            ott.processStereo(l, r);
            benchmark::DoNotOptimize(l);
            benchmark::DoNotOptimize(r);
        }
        offset = (offset + kvspbench::kBlockFrames) % (left.size() - kvspbench::kBlockFrames);
    }
    kvspbench::reportPerFrame(state);
}
BENCHMARK(BM_MultibandCompressor);

}  // namespace
