// The modulation strip, the macro panel and the modulation popup in the editor's window:
// a full redraw of each at scales 1 and 2, one macro knob's change from outside (the
// panel's refresh and the redraw it causes) and a quiet refresh tick of the panel.
#include <benchmark/benchmark.h>

#include "bench/EditorBenchScene.h"
#include "editor/TarnwickEditor.h"
#include "editor/modulation/KeyboardModule.h"
#include "editor/modulation/MacroPanel.h"
#include "editor/modulation/ModPopup.h"
#include "editor/modulation/ModStrip.h"
#include "params/ParamIds.h"

namespace {

using namespace tarnwick;

// The synthesis page with the strip slid along to the MIDI input and the envelopes.
struct StripScene : EditorScene {
    explicit StripScene(float scale)
        : EditorScene(scale, [](ParameterRig& rig) {
              rig.addModAssignment(6, param_id::kFilterFreq);
              rig.addModAssignment(9, param_id::kFilterQ);
          }) {
        editor->showPanel(kPanelSynthesizer);
        ModStrip& strip = editor->modStrip();
        strip.setOffset(strip.moduleLeft(strip.moduleFor(6)));
        window->render();
    }
};

void stripFullRedraw(benchmark::State& state) {
    StripScene scene(static_cast<float>(state.range(0)));
    ModStrip& strip = scene.editor->modStrip();
    for (auto _ : state) {
        redrawAll(strip);
        scene.window->render();
    }
}
// Argument: the pixel scale.
BENCHMARK(stripFullRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void macroPanelFullRedraw(benchmark::State& state) {
    StripScene scene(static_cast<float>(state.range(0)));
    MacroPanel& panel = scene.editor->macroPanel();
    for (auto _ : state) {
        redrawAll(panel);
        scene.window->render();
    }
}
BENCHMARK(macroPanelFullRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Macro 1 moved by automation: the panel's refresh finds it and the window redraws that knob alone.
void macroKnobChange(benchmark::State& state) {
    StripScene scene(static_cast<float>(state.range(0)));
    MacroPanel& panel = scene.editor->macroPanel();
    Parameter& macro = *scene.rig.byId(6000);
    double v = 0.0;
    for (auto _ : state) {
        v = v >= 1.0 ? 0.0 : v + 0.01;
        macro.value.store(v);
        macro.bumpChangeCount();
        panel.refreshControls();
        scene.window->render();
    }
}
BENCHMARK(macroKnobChange)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A refresh tick of the panel with nothing changed (names compared, nothing drawn).
void macroPanelQuietRefresh(benchmark::State& state) {
    StripScene scene(1.f);
    MacroPanel& panel = scene.editor->macroPanel();
    panel.refreshControls();
    scene.window->render();
    for (auto _ : state) panel.refreshControls();
}
BENCHMARK(macroPanelQuietRefresh)->Unit(benchmark::kMicrosecond);

void modPopupFullRedraw(benchmark::State& state) {
    StripScene scene(static_cast<float>(state.range(0)));
    const float s = static_cast<float>(state.range(0));
    scene.editor->showModulationPopup(param_id::kFilterFreq, {600.f * s, 150.f * s}, 0);
    ModPopup& popup = scene.editor->modPopup();
    scene.window->render();
    for (auto _ : state) {
        redrawAll(popup);
        scene.window->render();
    }
}
BENCHMARK(modPopupFullRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The envelope's Sustain moved by automation: its knob and the contour redraw.
void envelopeSustainChange(benchmark::State& state) {
    StripScene scene(static_cast<float>(state.range(0)));
    ModModule& env = *scene.editor->modStrip().moduleFor(1);
    Parameter& sustain = *scene.rig.byId(param_id::kEnvBase + 2);
    double v = 0.0;
    for (auto _ : state) {
        v = v >= 1.0 ? 0.0 : v + 0.01;
        sustain.value.store(sustain.descriptor->normalizedToPlain(v));
        sustain.bumpChangeCount();
        env.refreshControls();
        scene.window->render();
    }
}
BENCHMARK(envelopeSustainChange)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The strip slid to the two LFOs, redrawn in full.
void lfoStripFullRedraw(benchmark::State& state) {
    StripScene scene(static_cast<float>(state.range(0)));
    ModStrip& strip = scene.editor->modStrip();
    strip.setOffset(strip.moduleLeft(strip.moduleFor(23)));
    scene.window->render();
    for (auto _ : state) {
        redrawAll(strip);
        scene.window->render();
    }
}
BENCHMARK(lfoStripFullRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The strip slid to the sequencer with a painted shape, redrawn in full.
void sequencerStripFullRedraw(benchmark::State& state) {
    StripScene scene(static_cast<float>(state.range(0)));
    for (int s = 0; s < 16; ++s)
        scene.rig.setFromUi(param_id::kSeqStepValueBase + static_cast<std::uint32_t>(s), 12.5 * (s - 8));
    ModStrip& strip = scene.editor->modStrip();
    strip.setOffset(strip.moduleLeft(strip.moduleFor(27)));
    scene.window->render();
    for (auto _ : state) {
        redrawAll(strip);
        scene.window->render();
    }
}
BENCHMARK(sequencerStripFullRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The sequencer's Gate knob moved by automation: the module's refresh and the redraw it causes.
void sequencerKnobChange(benchmark::State& state) {
    StripScene scene(static_cast<float>(state.range(0)));
    ModStrip& strip = scene.editor->modStrip();
    ModModule& seq = *strip.moduleFor(27);
    strip.setOffset(strip.moduleLeft(&seq));
    scene.window->render();
    Parameter& gate = *scene.rig.byId(param_id::kSeqGateLength);
    double v = 0.0;
    for (auto _ : state) {
        v = v >= 1.0 ? 0.0 : v + 0.01;
        gate.value.store(gate.descriptor->normalizedToPlain(v));
        gate.bumpChangeCount();
        seq.refreshControls();
        scene.window->render();
    }
}
BENCHMARK(sequencerKnobChange)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The on-screen keyboard at the front of the strip, redrawn in full.
void keyboardFullRedraw(benchmark::State& state) {
    StripScene scene(static_cast<float>(state.range(0)));
    ModStrip& strip = scene.editor->modStrip();
    KeyboardModule& keyboard = *scene.editor->keyboardModule();
    strip.setOffset(strip.moduleLeft(&keyboard));
    scene.window->render();
    for (auto _ : state) {
        redrawAll(keyboard);
        scene.window->render();
    }
}
BENCHMARK(keyboardFullRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A key held over MIDI and let go: the editor's refresh finds it and the keyboard redraws.
void keyboardMidiKeyChange(benchmark::State& state) {
    StripScene scene(static_cast<float>(state.range(0)));
    ModStrip& strip = scene.editor->modStrip();
    KeyboardModule& keyboard = *scene.editor->keyboardModule();
    strip.setOffset(strip.moduleLeft(&keyboard));
    scene.window->render();
    MidiActivity& activity = scene.instance.activity;
    std::uint16_t held = 0;
    for (auto _ : state) {
        held ^= 1u;
        activity.heldKeys[60].store(held);
        keyboard.refreshMidiKeys(activity);
        scene.window->render();
    }
}
BENCHMARK(keyboardMidiKeyChange)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Function generator 1 with a bent response, redrawn in full.
void functionModuleFullRedraw(benchmark::State& state) {
    StripScene scene(static_cast<float>(state.range(0)));
    scene.rig.setFromUi(param_id::funcResponse(0), 60.0);
    ModStrip& strip = scene.editor->modStrip();
    ModModule& fg = *strip.moduleFor(23);
    strip.setOffset(strip.moduleLeft(&fg));
    scene.window->render();
    for (auto _ : state) {
        redrawAll(fg);
        scene.window->render();
    }
}
BENCHMARK(functionModuleFullRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Its Rise knob moved by automation: the knob and the curve redraw.
void functionModuleRiseChange(benchmark::State& state) {
    StripScene scene(static_cast<float>(state.range(0)));
    ModStrip& strip = scene.editor->modStrip();
    ModModule& fg = *strip.moduleFor(23);
    strip.setOffset(strip.moduleLeft(&fg));
    scene.window->render();
    Parameter& rise = *scene.rig.byId(param_id::funcRise(0));
    double v = 0.0;
    for (auto _ : state) {
        v = v >= 1.0 ? 0.0 : v + 0.01;
        rise.value.store(rise.descriptor->normalizedToPlain(v));
        rise.bumpChangeCount();
        fg.refreshControls();
        scene.window->render();
    }
}
BENCHMARK(functionModuleRiseChange)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
