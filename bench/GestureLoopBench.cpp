// The gesture loop's share of a block: four lanes playing into their
// targets, and the same with one lane recording, at 48 kHz and 64 frames.
#include "params/GestureLoop.h"
#include "params/ParameterRig.h"

#include <benchmark/benchmark.h>

namespace {

void playingLoop(benchmark::State& state) {
    tarnwick::ParameterRig rig;
    tarnwick::GestureLoop loop(&rig);
    tarnwick::GestureLoop::Snapshot snap;
    for (int lane = 0; lane < tarnwick::GestureLoop::kLanes; ++lane) {
        snap.lanes[lane].resize(192);
        for (int s = 0; s < 192; ++s) snap.lanes[lane][s] = static_cast<float>(s) / 191.f;
        snap.targets[lane] = 6000u + static_cast<std::uint32_t>(lane);
    }
    loop.load(snap);
    loop.requestArm();
    const bool recording = state.range(0) != 0;
    if (recording) loop.touch(0, 0.5f);
    double s = 0.0;
    for (auto _ : state) {
        loop.process(64, 48000.0, 120.0, false, s, 0.0, 4.0);
        if (recording && loop.published.state.load() == tarnwick::GestureLoop::kPlaying) loop.requestArm();
        s += 64.0 / 48000.0 * 2.0;
    }
    benchmark::DoNotOptimize(loop.playValues[1].load());
}
BENCHMARK(playingLoop)->Arg(0)->Arg(1)->ArgNames({"recording"});

}  // namespace
