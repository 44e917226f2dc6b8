// The preset tree's readers of outside data. Reading a hostile favourites
// file: each shape filled to a given size, up to the reader's cap; the time
// per byte must not grow with the size. Scanning a folder whose links form
// a diamond chain (every folder holds two links to the next one): the time
// must grow with the number of links, not with the number of paths through
// them (2^(links/2)). Collecting the tags of a folder that holds one preset
// at the size cap and many links to it (symbolic or hard): the time must
// grow with the number of real files read, not with the links.
#include "kvclap/PresetTree.h"
#include "kvclap/kv_Paths.h"
#include "params/PresetText.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <unistd.h>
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

// A product folder in a private temporary folder (the fixtures below).
struct TempProduct {
    TempProduct() {
        char pattern[] = "/tmp/tarnwick-bench-XXXXXX";
        if (!::mkdtemp(pattern)) std::abort();
        base = pattern;
        kvclap::setProductRootOverride(base / "Product");
        root = kvclap::presetRoot("Tarnwick");
        fs::create_directories(root);
    }
    ~TempProduct() {
        kvclap::setProductRootOverride({});
        std::error_code ec;
        fs::remove_all(base, ec);
    }
    fs::path base, root;
};

// A preset just under the size cap whose tags stand at its start, as
// written, followed by a long patch body.
std::string presetAtCap() {
    std::string text = tarnwick::presetHeaderXml("Big", {"", "Bench", "Notes", {"Bass", "Dark"}});
    text += "  <Parameters>\n";
    const std::string row = "    <PARAM id=\"2128\" name=\"Algorithm\" value=\"3\"/>\n";
    const std::string tail = std::string("  </Parameters>\n") + tarnwick::kPresetFooterXml;
    while (text.size() + row.size() + tail.size() <= tarnwick::kMaxPresetBytes) text += row;
    return text + tail;
}

// The preset root holds Pack/Big.kvpreset and `links` links to it in the
// same folder: symbolic (a pack that ships aliases) or hard (a pack
// unpacked by a tool that keeps them).
struct LinkedPreset : TempProduct {
    LinkedPreset(int links, bool hard) {
        const fs::path pack = root / "Pack";
        fs::create_directories(pack);
        std::ofstream(pack / "Big.kvpreset", std::ios::binary) << presetAtCap();
        for (int i = 0; i < links; ++i) {
            const fs::path link = pack / ("Link " + std::to_string(i) + ".kvpreset");
            if (hard)
                fs::create_hard_link(pack / "Big.kvpreset", link);
            else
                fs::create_symlink("Big.kvpreset", link);
        }
    }
};

void collectTagsLinkedPreset(benchmark::State& state) {
    const LinkedPreset folder(static_cast<int>(state.range(0)), state.range(1) != 0);
    kvclap::PresetTree tree;
    tree.scan("Tarnwick", ".kvpreset");
    for (auto _ : state) {
        tree.collectTags(tarnwick::readPresetMetaWithin);
        benchmark::DoNotOptimize(tree.tags.size());
    }
    if (tree.tags.empty() || tree.tags.front().count != state.range(0) + 1) state.SkipWithError("tags not collected");
}
BENCHMARK(collectTagsLinkedPreset)
    ->ArgsProduct({{125, 250, 500, 1000}, {0, 1}})
    ->ArgNames({"links", "hard"})
    ->Unit(benchmark::kMillisecond);

// The worst a collection may cost: distinct presets at the size cap whose
// tags stand at their end, so each is read whole, until the collection's
// byte budget is spent.
struct TagsAtTheEnd : TempProduct {
    explicit TagsAtTheEnd(int presets) {
        std::string text = presetAtCap();
        const auto tags = text.find("  <Tags>");
        const auto tagsEnd = text.find("</Tags>\n") + 8;
        const std::string block = text.substr(tags, tagsEnd - tags);
        text.erase(tags, tagsEnd - tags);
        text.insert(text.rfind("</UnitSettings>"), block);
        for (int i = 0; i < presets; ++i)
            std::ofstream(root / ("Big " + std::to_string(i) + ".kvpreset"), std::ios::binary) << text;
    }
};

void collectTagsAtTheBudget(benchmark::State& state) {
    const TagsAtTheEnd folder(static_cast<int>(state.range(0)));
    kvclap::PresetTree tree;
    tree.scan("Tarnwick", ".kvpreset");
    for (auto _ : state) {
        tree.collectTags(tarnwick::readPresetMetaWithin);
        benchmark::DoNotOptimize(tree.tags.size());
    }
    state.counters["capped"] = tree.tagsCapped ? 1 : 0;
}
BENCHMARK(collectTagsAtTheBudget)->Arg(16)->Arg(64)->ArgName("presets")->Unit(benchmark::kMillisecond);

// A product folder in a private temporary folder whose preset root holds
// the link "Pack" to the first folder of a chain kept beside the root: each
// folder of the chain holds a preset and two links, "a" and "b", to the
// next one, so a walk that follows every link meets the last folder once
// per path.
struct DiamondChain : TempProduct {
    explicit DiamondChain(int links) {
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
