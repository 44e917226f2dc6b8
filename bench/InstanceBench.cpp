// One host block through a whole instance (events, engine, effect chain,
// fade, limiter, meters) at 48 kHz with eight held notes, per block size.

#include "plugin/Descriptor.h"
#include "plugin/Factory.h"
#include "tests/support/PluginInstance.h"

#include <benchmark/benchmark.h>

namespace {

void instanceBlock(benchmark::State& state) {
    const auto frames = static_cast<uint32_t>(state.range(0));
    testhost::TestHost host;
    testhost::PluginInstance plugin(&tarnwick::kFactory, host, tarnwick::kPluginId);
    plugin.init();
    plugin.activate(48000.0, 1, frames);
    host.becomeAudioThread();
    plugin.startProcessingHere();
    testhost::InputEvents notes, none;
    for (int16_t k = 0; k < 8; ++k)
        notes.add(testhost::noteEvent(CLAP_EVENT_NOTE_ON, 0, static_cast<int16_t>(48 + 3 * k), 0.8, k).header);
    testhost::OutputEvents out;
    out.reserve(64);
    plugin.processHere(frames, notes, out);
    for (auto _ : state) {
        out.clear();
        benchmark::DoNotOptimize(plugin.processHere(frames, none, out));
    }
    state.SetItemsProcessed(state.iterations() * frames);
    plugin.stopProcessingHere();
}
BENCHMARK(instanceBlock)->Arg(16)->Arg(64)->Arg(256)->Arg(1024);

}  // namespace
