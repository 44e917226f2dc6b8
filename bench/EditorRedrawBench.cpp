// The editor's full redraw (top bar, the synthesis page with its knobs and displays,
// the strip, the macro panel) at pixel scales 1 and 2, and one refresh tick of its timer.
#include <benchmark/benchmark.h>

#include "bench/EditorBenchScene.h"
#include "editor/TopBar.h"
#include "params/ParamIds.h"

namespace {

using namespace tarnwick;

void editorFullRedraw(benchmark::State& state) {
    EditorScene scene(static_cast<float>(state.range(0)));
    for (auto _ : state) {
        redrawAll(*scene.editor);
        scene.window->render();
    }
}
// Argument: the pixel scale (window 1080 x 750 times it).
BENCHMARK(editorFullRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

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
