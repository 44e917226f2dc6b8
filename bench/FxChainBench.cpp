#include "bench/KvspBenchSupport.h"
#include "effects/FxChain.h"
#include "plugin/params/ParamIds.h"
#include "plugin/params/ParameterRig.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

namespace id = tarnwick::param_id;

// The whole rack as the processing loop runs it: refresh and process per
// 16-frame sub-block, all six effects on in the default order, each at a
// demanding setting (hall reverb at full size and time, ensemble chorus,
// saturated delay with a swinging time, the tube clipper, both phasers with
// twelve stages).
//
// With state.range(0) = 0 every effect stays bypassed and asleep instead: what
// the rack costs when it does nothing (reading its 85 parameters per block).
void BM_FxChain(benchmark::State& state)
{
    kvspbench::setFlushToZero();
    tarnwick::ParameterRig rig;
    auto set = [&rig](std::uint32_t parameterId, double plain) {
        rig.byId(parameterId)->value.store(plain, std::memory_order_relaxed);
    };
    const bool allOn = state.range(0) != 0;
    for (int e = 0; e < 6; ++e)
        set(static_cast<std::uint32_t>(5000 + 32 * e), allOn ? 0.0 : 1.0);
    set(id::kBrannockDepth, 100);
    set(id::kEchTimeL, 900);
    set(id::kEchTimeR, 700);
    set(id::kEchRegen, -2);
    set(id::kEchSaturation, 80);
    set(id::kEchDepth, 100);
    set(id::kHalAlgorithm, 2);
    set(id::kHalTime, 9.9);
    set(id::kHalSize, 99);
    set(id::kLunMode, 1);
    set(id::kLunChorusMode, 1);
    set(id::kLunChorusDepth, 100);
    set(id::kKesAlgorithm, 12);
    set(id::kKesKnob1, 80);
    set(id::kKesKnob2, 50);
    set(id::kKesKnob3, 70);
    set(id::kCvAStages, 1);
    set(id::kCvBStages, 1);
    set(id::kCvBInput, 1);

    tarnwick::FxChain chain(rig);
    chain.prepare(kvspbench::kSampleRate, kvspbench::kBlockFrames);
    chain.refresh();
    state.SetLabel(allOn ? "all six on" : "all bypassed");

    std::array<float, 48000> sourceL{}, sourceR{};
    int phase = 0;
    kvspbench::fillSignal(sourceL.data(), sourceR.data(), static_cast<int>(sourceL.size()), phase);
    std::array<float, kvspbench::kBlockFrames> left{}, right{};
    std::size_t offset = 0;
    for (auto _ : state)
    {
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

} // namespace
