// The editor's full redraw (top bar, a page with its knobs and displays, the strip, the
// macro panel) at pixel scales 1 and 2, and one refresh tick of its timer.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "bench/EditorBenchScene.h"
#include "editor/TopBar.h"
#include "editor/pages/info/Backdrops.h"
#include "params/ParamIds.h"

namespace {

using namespace tarnwick;

void editorFullRedraw(benchmark::State& state) {
    EditorScene scene(static_cast<float>(state.range(1)));
    const auto panel = static_cast<PanelId>(state.range(0));
    scene.editor->showPanel(panel);
    // On the genetics and info pages the redraw stretches the storm's newest frame.
    if (panel == kPanelGenetics || panel == kPanelInfo) {
        StormView& storm = scene.editor->stormView();
        for (int i = 0; i < 2000 && !storm.showsFrame(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            scene.window->advance(17);
        }
        if (!storm.showsFrame()) state.SkipWithError("the storm never delivered a frame");
    }
    scene.window->render();
    for (auto _ : state) {
        redrawAll(*scene.editor);
        scene.window->render();
    }
}
// Arguments: the page (0 genetics, 1 synthesis, 2 effects, 3 settings, 4 info) and the
// pixel scale (window 1080 x 750 times it).
BENCHMARK(editorFullRedraw)->ArgsProduct({{0, 1, 2, 3, 4}, {1, 2}})->Unit(benchmark::kMillisecond);

// The shown page and the top bar only (what a page switch redraws).
void editorPageRedraw(benchmark::State& state) {
    EditorScene scene(static_cast<float>(state.range(0)));
    for (auto _ : state) {
        redrawAll(scene.editor->page(scene.editor->currentPanel()));
        redrawAll(scene.editor->topBar());
        scene.window->render();
    }
}
BENCHMARK(editorPageRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A display frame with nothing changed but the selected page icon's animation.
void editorIdleFrame(benchmark::State& state) {
    EditorScene scene(static_cast<float>(state.range(0)));
    for (auto _ : state) scene.window->render();
}
BENCHMARK(editorIdleFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// One refresh tick with nothing changed (the preset name is compared without serialising
// the patch), and one after a parameter moved (the patch is serialised and compared).
void editorTick(benchmark::State& state) {
    EditorScene scene(1.f);
    const bool changing = state.range(0) != 0;
    double value = 100.0;
    for (auto _ : state) {
        if (changing) {
            value = value > 10000.0 ? 100.0 : value * 1.01;
            scene.rig.setFromUi(param_id::kFilterFreq, value);
            scene.rig.flushToHost(nullptr);
        }
        scene.editor->timerCallback();
    }
}
BENCHMARK(editorTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
