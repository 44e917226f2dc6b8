// The editor's full redraw (top bar, the stand-in synthesis page with its knobs, the
// strip, the macro panel) at pixel scales 1 and 2, one refresh tick of its timer, and
// the Effects page's redraws.
#include <benchmark/benchmark.h>

#include <memory>

#include "editor/TopBar.h"
#include "editor/pages/EffectsPanel.h"
#include "plugin/params/ParamIds.h"
#include "tests/support/EditorInstance.h"
#include "ui/Clock.h"
#include "ui/offscreen/TestWindow.h"

namespace {

using namespace tarnwick;

struct EditorScene {
    EditorInstance instance;
    ParameterRig& rig = instance.rig;
    ui::ManualClock clock{1000};
    std::unique_ptr<TarnwickEditor> editor;
    std::unique_ptr<ui::offscreen::TestWindow> window;

    explicit EditorScene(float scale)
    {
        ui::setClock(&clock);
        editor = createEditor(instance.context());
        window = std::make_unique<ui::offscreen::TestWindow>(*editor, 1080.f * scale, 750.f * scale);
        window->render();
    }
    void showEffects()
    {
        editor->showPanel(kPanelEffects);
        window->render();
    }
    ~EditorScene()
    {
        window.reset();
        editor.reset();
        ui::setClock(nullptr);
    }
};

void redrawAll(ui::Frame& f)
{
    f.redraw();
    for (ui::Frame* child : f.children())
        redrawAll(*child);
}

void editorFullRedraw(benchmark::State& state)
{
    EditorScene scene(static_cast<float>(state.range(0)));
    for (auto _ : state)
    {
        redrawAll(*scene.editor);
        scene.window->render();
    }
}
// Argument: the pixel scale (window 1080 x 750 times it).
BENCHMARK(editorFullRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The shown page and the top bar only (what a page switch redraws).
void editorPageRedraw(benchmark::State& state)
{
    EditorScene scene(static_cast<float>(state.range(0)));
    for (auto _ : state)
    {
        redrawAll(scene.editor->page(scene.editor->currentPanel()));
        redrawAll(scene.editor->topBar());
        scene.window->render();
    }
}
BENCHMARK(editorPageRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A display frame with nothing changed but the selected page icon's animation.
void editorIdleFrame(benchmark::State& state)
{
    EditorScene scene(static_cast<float>(state.range(0)));
    for (auto _ : state)
        scene.window->render();
}
BENCHMARK(editorIdleFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// One refresh tick with nothing changed (the preset name is compared without serialising
// the patch), and one after a parameter moved (the patch is serialised and compared).
void editorTick(benchmark::State& state)
{
    EditorScene scene(1.f);
    const bool changing = state.range(0) != 0;
    double value = 100.0;
    for (auto _ : state)
    {
        if (changing)
        {
            value = value > 10000.0 ? 100.0 : value * 1.01;
            scene.rig.setFromUi(param_id::kFilterFreq, value);
            scene.rig.flushToHost(nullptr);
        }
        scene.editor->timerCallback();
    }
}
BENCHMARK(editorTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The Effects page inside the editor: a full redraw of the page (the rack and its six
// blocks with every knob) at pixel scales 1 and 2, one knob's change (the refresh that
// finds it and the redraw of that knob alone), and a refresh with the band meters and
// sweep lights moving.
void effectsPageFullRedraw(benchmark::State& state)
{
    EditorScene scene(static_cast<float>(state.range(0)));
    scene.showEffects();
    for (auto _ : state)
    {
        redrawAll(scene.editor->effectsPanel());
        scene.window->render();
    }
}
// Argument: the pixel scale (window 1080 x 750 times it).
BENCHMARK(effectsPageFullRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The delay's regen moved elsewhere: the page's refresh finds it and only that knob redraws.
void effectsPageKnobChange(benchmark::State& state)
{
    EditorScene scene(static_cast<float>(state.range(0)));
    scene.showEffects();
    Parameter* regen = scene.rig.byId(param_id::kEchRegen);
    double value = 0.1;
    for (auto _ : state)
    {
        value = value > 0.9 ? 0.1 : value + 0.01;
        regen->value.store(value);
        regen->bumpChangeCount();
        scene.editor->effectsPanel().refreshControls();
        scene.window->render();
    }
}
BENCHMARK(effectsPageKnobChange)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Meters moving every tick: the compressor's band meters and the phaser's sweep lights.
void effectsPageMeters(benchmark::State& state)
{
    EditorScene scene(1.f);
    scene.showEffects();
    MeterSource& meters = scene.instance.meters;
    float phase = 0.f;
    for (auto _ : state)
    {
        phase = phase > 1.f ? 0.f : phase + 0.05f;
        meters.bandLow.store(-20.f * phase);
        meters.sweepA.store(phase);
        scene.editor->effectsPanel().refreshControls();
        scene.window->render();
    }
}
BENCHMARK(effectsPageMeters)->Unit(benchmark::kMicrosecond);

}  // namespace
