#include "bench/KvspBenchSupport.h"
#include "bench/SubBlockPath.h"
#include "effects/FxChain.h"
#include "params/ParamIds.h"
#include "params/ParameterRig.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// The whole rack as the processing loop runs it: refresh and process per
// 16-frame sub-block, all six effects on in the default order, each at a
// demanding setting (hall reverb at full size and time, ensemble chorus,
// saturated delay with a swinging time, the tube clipper, both phasers with
// twelve stages).
//
// With state.range(0) = 0 every effect stays bypassed and asleep instead: what
// the rack costs when it does nothing (reading its 85 parameters per block).
void BM_FxChain(benchmark::State& state) {
    const tarnwick::dsp::ScopedFlushDenormals flush;
    tarnwick::ParameterRig rig;
    const bool allOn = state.range(0) != 0;
    if (allOn) benchpath::setDemandingRack(rig);  // otherwise every effect stays bypassed, as by default
    tarnwick::FxChain chain(rig);
    chain.prepare(kvspbench::kSampleRate, kvspbench::kBlockFrames);
    chain.refresh();
    state.SetLabel(allOn ? "all six on" : "all bypassed");

    std::array<float, 48000> sourceL{}, sourceR{};
    int phase = 0;
    kvspbench::fillSignal(sourceL.data(), sourceR.data(), static_cast<int>(sourceL.size()), phase);
    std::array<float, kvspbench::kBlockFrames> left{}, right{};
    std::size_t offset = 0;
    for (auto _ : state) {
        std::copy_n(&sourceL[offset], kvspbench::kBlockFrames, left.data());
        std::copy_n(&sourceR[offset], kvspbench::kBlockFrames, right.data());
        chain.refresh();
        chain.process(left.data(), right.data(), kvspbench::kBlockFrames);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        offset = (offset + kvspbench::kBlockFrames) % (sourceL.size() - kvspbench::kBlockFrames);
    }
    kvspbench::reportPerFrame(state);
}
BENCHMARK(BM_FxChain)->Arg(1)->Arg(0);

}  // namespace
