// Reading a hostile favourites file: each shape filled to a given size, up
// to the reader's cap. The time per byte must not grow with the size.
#include "kvclap/PresetTree.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string favoritesText(int shape, std::size_t bytes) {
    std::string text;
    int n = 0;
    while (text.size() < bytes) {
        switch (shape) {
        case 0: text += "Factory/Bass/Preset " + std::to_string(n++) + ".kvpreset\n"; break;  // all distinct
        case 1: text += "Factory/Bass/Deep.kvpreset\r\n"; break;                              // one line repeated
        case 2: text += "a/../"; break;                                                       // one line climbing
        default: text += "a/"; break;                                                         // one line descending
        }
    }
    text.resize(bytes - 10);
    return text + "A.kvpreset";
}

void parseFavorites(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(1));
    const auto text = favoritesText(static_cast<int>(state.range(0)), bytes);
    for (auto _ : state) benchmark::DoNotOptimize(kvclap::parseFavorites(text, ".kvpreset"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(parseFavorites)
    ->ArgsProduct({{0, 1, 2, 3},
                   {static_cast<int64_t>(kvclap::kMaxFavoritesBytes) / 16,
                    static_cast<int64_t>(kvclap::kMaxFavoritesBytes)}})
    ->ArgNames({"shape", "bytes"});

}  // namespace
