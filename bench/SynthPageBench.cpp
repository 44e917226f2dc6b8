// The synthesis page in the editor's window: a full redraw of the page with every
// control and display at scales 1 and 2, one knob's change from outside (the page's
// refresh and the redraw it causes), and a quiet refresh tick of the page.
#include <benchmark/benchmark.h>

#include "bench/EditorBenchScene.h"
#include "editor/TarnwickEditor.h"
#include "editor/pages/synthesis/SynthPanel.h"
#include "params/ParamIds.h"

namespace {

using namespace tarnwick;

// The synthesis page shown, with the chain algorithm and a low-pass filter drawn.
struct SynthScene : EditorScene {
    explicit SynthScene(float scale)
        : EditorScene(scale, [](ParameterRig& rig) {
              rig.setFromUi(param_id::kAlgorithm, 9);
              rig.setFromUi(param_id::kFilterType, 1);
              rig.flushToHost(nullptr);
          }) {
        editor->showPanel(kPanelSynthesizer);
        editor->synthPanel().refreshControls();
        window->render();
    }
};

void synthPageFullRedraw(benchmark::State& state) {
    SynthScene scene(static_cast<float>(state.range(0)));
    SynthPanel& page = scene.editor->synthPanel();
    for (auto _ : state) {
        redrawAll(page);
        scene.window->render();
    }
}
// Argument: the pixel scale.
BENCHMARK(synthPageFullRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The detune knob moved by automation: the page's refresh finds it and the window
// redraws that knob alone.
void synthPageKnobChange(benchmark::State& state) {
    SynthScene scene(static_cast<float>(state.range(0)));
    SynthPanel& page = scene.editor->synthPanel();
    Parameter& detune = *scene.instance.rig.byId(param_id::kDetune);
    double v = 0.0;
    for (auto _ : state) {
        v = v >= 100.0 ? 0.0 : v + 1.0;
        detune.value.store(v);
        detune.bumpChangeCount();
        page.refreshControls();
        scene.window->render();
    }
}
BENCHMARK(synthPageKnobChange)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A refresh tick of the page with nothing changed.
void synthPageQuietRefresh(benchmark::State& state) {
    SynthScene scene(1.f);
    SynthPanel& page = scene.editor->synthPanel();
    scene.window->clock().advance(5000);  // the displays have faded to rest
    page.refreshControls();
    for (auto _ : state) page.refreshControls();
}
BENCHMARK(synthPageQuietRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace
