// The breeding tree as the genetics page uses it: opening it on a patch (capture, then a
// whole tree of 11 to 21 variations bred and laid out), and one frame of its drawing once
// every node has faded in, at pixel scales 1 and 2; and the whole page with the tree open
// redrawn inside the editor.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/EditorBenchScene.h"
#include "editor/pages/genetics/BreedingTree.h"
#include "editor/pages/genetics/GeneticsPanel.h"
#include "params/ParamIds.h"
#include "params/ParameterRig.h"
#include "ui/offscreen/TestWindow.h"

namespace {

using namespace tarnwick;

struct TreeScene {
    ParameterRig rig;
    ui::Frame root{"root"};
    std::unique_ptr<GeneticsOverlay> overlay;
    std::unique_ptr<ui::offscreen::TestWindow> window;

    explicit TreeScene(float scale) {
        rig.setFromUi(param_id::kFilterType, 2);
        rig.addModAssignment(1, param_id::kFilterFreq);
        rig.addModAssignment(3, param_id::oscLevel(1));
        rig.flushToHost(nullptr);
        overlay = std::make_unique<GeneticsOverlay>(rig, 11u);
        root.addChild(overlay.get());
        window = std::make_unique<ui::offscreen::TestWindow>(root, 1080.f * scale, 690.f * scale);
        overlay->setBounds(0.f, 0.f, 1080.f * scale, 690.f * scale);
        overlay->setPixelScale(scale);
        window->render();
    }
    ~TreeScene() {
        window.reset();
        root.removeChild(overlay.get());
    }
};

void geneticsTreeOpen(benchmark::State& state) {
    TreeScene scene(1.f);
    std::size_t nodes = 0;
    for (auto _ : state) {
        scene.overlay->open("Bright Bell Pad");
        nodes += scene.overlay->nodes().size();
    }
    state.counters["nodes"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(geneticsTreeOpen)->Unit(benchmark::kMillisecond);

void geneticsTreeFrame(benchmark::State& state) {
    TreeScene scene(static_cast<float>(state.range(0)));
    scene.overlay->open("Bright Bell Pad");
    scene.overlay->apply(2);
    scene.window->advance(1000);
    for (auto _ : state) {
        scene.overlay->redraw();
        scene.window->render();
    }
}
// Argument: the pixel scale (overlay 1080 x 690 times it).
BENCHMARK(geneticsTreeFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void geneticsPageFullRedraw(benchmark::State& state) {
    EditorScene scene(static_cast<float>(state.range(0)));
    scene.editor->showPanel(kPanelGenetics);
    scene.editor->geneticsPanel().setGeneticsOpen(true);
    scene.window->advance(1000);
    for (auto _ : state) {
        redrawAll(scene.editor->page(kPanelGenetics));
        scene.window->render();
    }
}
// Argument: the pixel scale (window 1080 x 750 times it).
BENCHMARK(geneticsPageFullRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
