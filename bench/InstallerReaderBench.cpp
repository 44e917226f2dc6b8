// The installer's readers of outside data on hostile input up to their caps:
// the destinations file and the version-marker scan. The time per byte must
// not grow with the size.
#include "installer/InstallerPlatform.h"
#include "installer/SetupwrightSettings.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string settingsText(int shape, std::size_t bytes) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<Setupwright_Settings";
    int n = 0;
    while (text.size() < bytes) {
        switch (shape) {
        case 0: text += " K" + std::to_string(n++) + "=\"/usr/lib/clap\""; break;  // all distinct keys
        case 1: text += " CLAP_Path=\"/usr/lib/clap\""; break;                     // one key repeated
        case 2: text += " ==================="; break;                             // equals signs, no quotes
        default: text += " V=\"&amp;lt;&amp;&quot;&apos;&gt;\""; break;            // entities everywhere
        }
    }
    text.resize(bytes - 2);
    return text + "/>";
}

void parseSettings(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(1));
    const auto text = settingsText(static_cast<int>(state.range(0)), bytes);
    for (auto _ : state) {
        kvinstaller::SetupwrightSettings s;
        benchmark::DoNotOptimize(s.parse(text));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(parseSettings)
    ->ArgsProduct({{0, 1, 2, 3},
                   {static_cast<int64_t>(kvinstaller::SetupwrightSettings::kMaxFileBytes) / 16,
                    static_cast<int64_t>(kvinstaller::SetupwrightSettings::kMaxFileBytes)}})
    ->Unit(benchmark::kMicrosecond);

// A binary full of near-markers (the prefix without its "=") with the real
// marker at its end.
void scanVersionMarker(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    std::string data;
    while (data.size() < bytes) data += "com.korvane.version";
    data += std::string("com.korvane.version=1.0.0") + '\0';
    for (auto _ : state) benchmark::DoNotOptimize(kvinstaller::platform::versionAfterMarker(data));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(scanVersionMarker)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
