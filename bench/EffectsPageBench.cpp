// The Effects page inside the editor: a full redraw of the page (the rack and its six
// blocks with every knob) at pixel scales 1 and 2, one knob's change (the refresh that
// finds it and the redraw of that knob alone), and a refresh with the band meters and
// sweep lights moving.
#include <benchmark/benchmark.h>

#include "bench/EditorBenchScene.h"
#include "editor/pages/effects/EffectsPanel.h"
#include "params/ParamIds.h"

namespace {

using namespace tarnwick;

void showEffects(EditorScene& scene) {
    scene.editor->showPanel(kPanelEffects);
    scene.window->render();
}

void effectsPageFullRedraw(benchmark::State& state) {
    EditorScene scene(static_cast<float>(state.range(0)));
    showEffects(scene);
    for (auto _ : state) {
        redrawAll(scene.editor->effectsPanel());
        scene.window->render();
    }
}
// Argument: the pixel scale (window 1080 x 750 times it).
BENCHMARK(effectsPageFullRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The delay's regen moved elsewhere: the page's refresh finds it and only that knob redraws.
void effectsPageKnobChange(benchmark::State& state) {
    EditorScene scene(static_cast<float>(state.range(0)));
    showEffects(scene);
    Parameter* regen = scene.rig.byId(param_id::kEchRegen);
    double value = 0.1;
    for (auto _ : state) {
        value = value > 0.9 ? 0.1 : value + 0.01;
        regen->value.store(value);
        regen->bumpChangeCount();
        scene.editor->effectsPanel().refreshControls();
        scene.window->render();
    }
}
BENCHMARK(effectsPageKnobChange)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Meters moving every tick: the compressor's band meters and the phaser's sweep lights.
void effectsPageMeters(benchmark::State& state) {
    EditorScene scene(1.f);
    showEffects(scene);
    MeterSource& meters = scene.instance.meters;
    float phase = 0.f;
    for (auto _ : state) {
        phase = phase > 1.f ? 0.f : phase + 0.05f;
        meters.bandLow.store(-20.f * phase);
        meters.sweepA.store(phase);
        scene.editor->effectsPanel().refreshControls();
        scene.window->render();
    }
}
BENCHMARK(effectsPageMeters)->Unit(benchmark::kMicrosecond);

}  // namespace
