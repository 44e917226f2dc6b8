// One host block through a whole instance (events, engine, effect chain,
// fade, limiter, meters) at 48 kHz with eight held notes, per block size.

#include "plugin/Descriptor.h"
#include "plugin/Factory.h"
#include "hosts/claphost/PluginInstance.h"

#include <benchmark/benchmark.h>

namespace {

void instanceBlock(benchmark::State& state) {
    const auto frames = static_cast<uint32_t>(state.range(0));
    claphost::Host host{"Tarnwick Bench", "1.0"};
    claphost::PluginInstance plugin(&tarnwick::kFactory, host, tarnwick::kPluginId);
    plugin.init();
    plugin.activate(48000.0, 1, frames);
    host.becomeAudioThread();
    plugin.startProcessingHere();
    claphost::InputEvents notes, none;
    for (int16_t k = 0; k < 8; ++k)
        notes.add(claphost::noteEvent(CLAP_EVENT_NOTE_ON, 0, static_cast<int16_t>(48 + 3 * k), 0.8, k).header);
    claphost::OutputEvents out;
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
