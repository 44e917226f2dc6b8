// The Effects page inside the editor: a full redraw of the page (the rack and its six
// blocks with every knob) at pixel scales 1 and 2, one knob's change (the refresh that
// finds it and the redraw of that knob alone), and a refresh with the band meters and
// sweep lights moving.
#include <benchmark/benchmark.h>

#include <memory>

#include "editor/pages/EffectsPanel.h"
#include "plugin/params/ParamIds.h"
#include "tests/support/EditorInstance.h"
#include "ui/Clock.h"
#include "ui/offscreen/TestWindow.h"

namespace {

using namespace tarnwick;

struct EffectsScene {
    EditorInstance instance;
    ParameterRig& rig = instance.rig;
    ui::ManualClock clock{1000};
    std::unique_ptr<TarnwickEditor> editor;
    std::unique_ptr<ui::offscreen::TestWindow> window;

    explicit EffectsScene(float scale)
    {
        ui::setClock(&clock);
        editor = createEditor(instance.context());
        window = std::make_unique<ui::offscreen::TestWindow>(*editor, 1080.f * scale, 750.f * scale);
        editor->showPanel(kPanelEffects);
        window->render();
    }
    ~EffectsScene()
    {
        window.reset();
        editor.reset();
        ui::setClock(nullptr);
    }
    EffectsPanel& page() { return editor->effectsPanel(); }
};

void redrawAll(ui::Frame& f)
{
    f.redraw();
    for (ui::Frame* child : f.children())
        redrawAll(*child);
}

void effectsPageFullRedraw(benchmark::State& state)
{
    EffectsScene scene(static_cast<float>(state.range(0)));
    for (auto _ : state)
    {
        redrawAll(scene.page());
        scene.window->render();
    }
}
// Argument: the pixel scale (window 1080 x 750 times it).
BENCHMARK(effectsPageFullRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The delay's regen moved elsewhere: the page's refresh finds it and only that knob redraws.
void effectsPageKnobChange(benchmark::State& state)
{
    EffectsScene scene(static_cast<float>(state.range(0)));
    Parameter* regen = scene.rig.byId(param_id::kEchRegen);
    double value = 0.1;
    for (auto _ : state)
    {
        value = value > 0.9 ? 0.1 : value + 0.01;
        regen->value.store(value);
        regen->bumpChangeCount();
        scene.page().refreshControls();
        scene.window->render();
    }
}
BENCHMARK(effectsPageKnobChange)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Meters moving every tick: the compressor's band meters and the phaser's sweep lights.
void effectsPageMeters(benchmark::State& state)
{
    EffectsScene scene(1.f);
    MeterSource& meters = scene.instance.meters;
    float phase = 0.f;
    for (auto _ : state)
    {
        phase = phase > 1.f ? 0.f : phase + 0.05f;
        meters.bandLow.store(-20.f * phase);
        meters.sweepA.store(phase);
        scene.page().refreshControls();
        scene.window->render();
    }
}
BENCHMARK(effectsPageMeters)->Unit(benchmark::kMicrosecond);

}  // namespace
