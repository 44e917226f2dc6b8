// The preset tree's readers of outside data. Reading a hostile favourites
// file: each shape filled to a given size, up to the reader's cap; the time
// per byte must not grow with the size. Scanning a folder whose links form
// a diamond chain (every folder holds two links to the next one): the time
// must grow with the number of links, not with the number of paths through
// them (2^(links/2)).
#include "kvclap/PresetTree.h"
#include "kvclap/kv_Paths.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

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

// A product folder in a private temporary folder whose preset root holds
// the link "Pack" to the first folder of a chain kept beside the root: each
// folder of the chain holds a preset and two links, "a" and "b", to the
// next one, so a walk that follows every link meets the last folder once
// per path.
struct DiamondChain {
    explicit DiamondChain(int links) {
        char pattern[] = "/tmp/tarnwick-bench-XXXXXX";
        if (!::mkdtemp(pattern)) std::abort();
        base = pattern;
        kvclap::setProductRootOverride(base / "Product");
        const fs::path root = kvclap::presetRoot("Tarnwick");
        fs::create_directories(root);
        const int folders = links / 2 + 1;
        for (int i = 0; i < folders; ++i) {
            const fs::path folder = base / "chain" / std::to_string(i);
            fs::create_directories(folder);
            std::ofstream(folder / "Preset.kvpreset") << "x";
            if (i + 1 < folders)
                for (const char* name : {"a", "b"})
                    fs::create_directory_symlink("../" + std::to_string(i + 1), folder / name);
        }
        fs::create_directory_symlink(base / "chain/0", root / "Pack");
    }
    ~DiamondChain() {
        kvclap::setProductRootOverride({});
        std::error_code ec;
        fs::remove_all(base, ec);
    }
    fs::path base;
};

void scanDiamondChain(benchmark::State& state) {
    const DiamondChain chain(static_cast<int>(state.range(0)));
    kvclap::PresetTree tree;
    for (auto _ : state) {
        tree.scan("Tarnwick", ".kvpreset");
        benchmark::DoNotOptimize(tree.root.children.size());
    }
}
BENCHMARK(scanDiamondChain)->Arg(10)->Arg(20)->Arg(40)->ArgName("links")->Unit(benchmark::kMicrosecond);

}  // namespace
