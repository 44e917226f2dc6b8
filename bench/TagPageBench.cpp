// The preset browser's tag page where the browser puts it (944 x 260 units inside the
// 1080 x 750 editor): one full frame of the turning orbit with a tree of 60 tags and 12
// authors, with and without a centre label, and the picker's full redraw and one wheel
// notch through its rows, with 60 and 200 tags, at pixel scales 1 and 2. The orbit redraws
// on every displayed frame, so its frame is the figure.
#include <benchmark/benchmark.h>

#include <string>

#include "editor/TarnwickEditor.h"
#include "editor/browser/TagPage.h"
#include "ui/Frame.h"
#include "ui/offscreen/TestWindow.h"

namespace {

kvclap::PresetTree benchTree(int tags) {
    kvclap::PresetTree tree;
    for (int i = 0; i < tags; ++i) {
        const std::string tag = "tag " + std::to_string(i);
        tree.tags.push_back({tag, tags - i});
        std::vector<kvclap::PresetEntry> presets;
        for (int j = 0; j <= (tags - i) / 4; ++j)
            presets.push_back({"Preset " + std::to_string(j), "/p/Preset " + std::to_string(j) + ".kvpreset"});
        tree.tagPresets.push_back({tag, presets});
    }
    for (int i = 0; i < 12; ++i) {
        const std::string author = "Author " + std::to_string(i);
        tree.authors.push_back({author, 20 - i});
        tree.authorPresets.push_back(
            {author, {{"Preset " + std::to_string(i), "/p/Preset " + std::to_string(i) + ".kvpreset"}}});
    }
    return tree;
}

struct TagScene {
    explicit TagScene(float scale, int tags = 60)
        : style(tarnwick::browserStyle()), tree(benchTree(tags)), page(style),
          window(root, 1080.f * scale, 750.f * scale) {
        root.addChild(&page);
        page.setPixelScale(scale);
        page.setBounds(68.f * scale, 263.f * scale, 944.f * scale, 260.f * scale);
        page.setTree(&tree);
        window.advance(700);
    }
    kvclap::BrowserStyle style;
    kvclap::PresetTree tree;
    ui::Frame root;
    kvclap::TagCloudPage page;
    ui::offscreen::TestWindow window;
};

void tagPageOrbitFrame(benchmark::State& state) {
    TagScene scene(static_cast<float>(state.range(0)));
    if (state.range(1) != 0) scene.page.toggleCentre({"tag 0", false});
    scene.window.advance(700);
    for (auto _ : state) scene.window.advance(16);
}
// Arguments: the pixel scale, and whether a centre label filters.
BENCHMARK(tagPageOrbitFrame)->Args({1, 0})->Args({2, 0})->Args({1, 1})->Args({2, 1})->Unit(benchmark::kMillisecond);

struct PickerScene : TagScene {
    PickerScene(float scale, int tags) : TagScene(scale, tags) {
        page.setMode(kvclap::TagCloudPage::kPicker);
        page.setSelectedTags({"tag 3", "tag 7"});
        window.render();
    }
};

void tagPagePickerRedraw(benchmark::State& state) {
    PickerScene scene(static_cast<float>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        scene.page.redraw();
        scene.window.render();
    }
}
// Arguments: the pixel scale and the number of tags.
BENCHMARK(tagPagePickerRedraw)->ArgsProduct({{1, 2}, {60, 200}})->Unit(benchmark::kMillisecond);

// One wheel notch through 200 tags lays every chip out again and redraws: the notches
// go down and up by turns, so that each one moves the rows.
void tagPagePickerWheel(benchmark::State& state) {
    const float scale = static_cast<float>(state.range(0));
    PickerScene scene(scale, 200);
    const float x = (68.f + 400.f) * scale, y = (263.f + 100.f) * scale;
    scene.window.wheel(x, y, -1.f);
    float notch = 1.f;
    for (auto _ : state) {
        scene.window.wheel(x, y, notch);
        scene.window.render();
        notch = -notch;
    }
}
BENCHMARK(tagPagePickerWheel)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
