// The preset browser over the whole 1080 x 750 editor at pixel scales 1 and 2: a full
// redraw (every frame of the browser drawn again) with three columns open on a preset and
// its detail column showing author, notes and tags, and the redraw after the pointer moves
// to another row (only that column draws again).
#include <benchmark/benchmark.h>

#include <string>

#include "editor/TarnwickEditor.h"
#include "editor/browser/PresetBrowser.h"
#include "ui/offscreen/TestWindow.h"

namespace {

// Builds a synthetic folder tree: each level holds 24 presets and, while depth is above zero, six
// subfolders. Depth 3 gives 1 + 6 + 36 + 216 = 259 folders and 259 × 24 = 6216 presets.
kvclap::FolderNode benchFolder(const std::filesystem::path& path, int depth) {
    kvclap::FolderNode node;
    node.name = path.filename().string();
    node.path = path;
    if (depth > 0)
        for (int i = 0; i < 6; ++i)
            node.children.push_back(benchFolder(path / ("Folder " + std::to_string(i)), depth - 1));
    for (int i = 0; i < 24; ++i) {
        const std::string name = "Preset number " + std::to_string(i);
        node.presets.push_back({name, path / (name + ".kvpreset")});
    }
    return node;
}

// Marks the frame and every descendant for redraw, depth first, so the next render draws the whole
// tree.
void redrawAll(ui::Frame& frame) {
    frame.redraw();
    for (ui::Frame* child : frame.children()) redrawAll(*child);
}

struct BrowserScene {
    // The window is built from browser in the initializer list, so browser must stay declared
    // before window.
    explicit BrowserScene(float scale) : window(browser, 1080.f * scale, 750.f * scale) {
        tree.root = benchFolder("/bench/Tarnwick", 3);
        tree.extension = ".kvpreset";
        // Favourites are paths relative to the tree root. This one names a preset that benchFolder
        // creates at depth 2.
        tree.favorites = {"Folder 1/Folder 2/Preset number 3.kvpreset"};
        browser.setStyle(tarnwick::browserStyle());
        // Every path gets the same author, two-line notes and five tags, with the name taken from
        // the file stem.
        browser.setMetaHooks(
            [](const std::filesystem::path& p) {
                return kvclap::PresetMeta{p.stem().string(),
                                          "Bench Author",
                                          "Two lines of notes\nabout the sound",
                                          {"Bass", "Dark", "Analog", "Mono", "Wide"}};
            },
            nullptr, nullptr);
        browser.attach(&tree);
        browser.setPixelScale(scale);
        // Opens the columns down to this preset, then advance runs the window once before anything
        // is timed.
        browser.showPreset("/bench/Tarnwick/Folder 1/Folder 2/Preset number 3.kvpreset");
        window.advance(500);
    }
    kvclap::PresetTree tree;
    kvclap::PresetBrowser browser;
    ui::offscreen::TestWindow window;
};

void presetBrowserFullRedraw(benchmark::State& state) {
    BrowserScene scene(static_cast<float>(state.range(0)));
    for (auto _ : state) {
        redrawAll(scene.browser);
        scene.window.render();
    }
}
BENCHMARK(presetBrowserFullRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void presetBrowserRowHover(benchmark::State& state) {
    const float s = static_cast<float>(state.range(0));
    BrowserScene scene(s);
    // Row bounds are read once, before timing, from the same column.
    const ui::Bounds a = scene.browser.column(1).rowBoundsInWindow(3);
    const ui::Bounds b = scene.browser.column(1).rowBoundsInWindow(4);
    bool flip = false;
    for (auto _ : state) {
        // Alternates the target (row 4, then row 3, then row 4), so each move changes the hovered
        // row.
        const ui::Bounds& r = flip ? a : b;
        flip = !flip;
        scene.window.move(r.x + r.width / 2.f, r.y + r.height / 2.f);
        scene.window.render();
    }
}
BENCHMARK(presetBrowserRowHover)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
