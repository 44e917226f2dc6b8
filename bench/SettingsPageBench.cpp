// The Settings page inside the editor: a full redraw at pixel scales 1 and 2, and one
// knob's change (the aftertouch attack moved elsewhere: the refresh finds it and only
// that knob redraws).
#include <benchmark/benchmark.h>

#include "bench/EditorBenchScene.h"
#include "editor/pages/settings/SettingsPanel.h"
#include "params/ParamIds.h"

namespace {

using namespace tarnwick;

void showSettings(EditorScene& scene) {
    scene.editor->showPanel(kPanelSettings);
    scene.window->render();
}

void settingsPageFullRedraw(benchmark::State& state) {
    EditorScene scene(static_cast<float>(state.range(0)));
    showSettings(scene);
    for (auto _ : state) {
        redrawAll(scene.editor->settingsPanel());
        scene.window->render();
    }
}
// Argument: the pixel scale (window 1080 x 750 times it).
BENCHMARK(settingsPageFullRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void settingsPageKnobChange(benchmark::State& state) {
    EditorScene scene(static_cast<float>(state.range(0)));
    showSettings(scene);
    Parameter* attack = scene.rig.byId(param_id::kAftertouchAttack);
    double value = 10.0;
    for (auto _ : state) {
        value = value > 900.0 ? 10.0 : value + 7.0;
        attack->value.store(value);
        attack->bumpChangeCount();
        scene.editor->settingsPanel().refreshControls();
        scene.window->render();
    }
}
BENCHMARK(settingsPageKnobChange)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
