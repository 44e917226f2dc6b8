// The Info page inside the editor: a full redraw at pixel scales 1 and 2, and the pointer
// moving from one link row to the next (two icons re-tinted, the page's labels redrawn).
#include <benchmark/benchmark.h>

#include "bench/EditorBenchScene.h"
#include "editor/pages/info/AboutPanel.h"

namespace {

using namespace tarnwick;

void infoPageFullRedraw(benchmark::State& state) {
    EditorScene scene(static_cast<float>(state.range(0)));
    scene.editor->showPanel(kPanelInfo);
    scene.window->render();
    for (auto _ : state) {
        redrawAll(scene.editor->page(kPanelInfo));
        scene.window->render();
    }
}
// Argument: the pixel scale (window 1080 x 750 times it).
BENCHMARK(infoPageFullRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void infoPageLinkHover(benchmark::State& state) {
    EditorScene scene(static_cast<float>(state.range(0)));
    scene.editor->showPanel(kPanelInfo);
    scene.window->render();
    auto& page = static_cast<AboutPanel&>(scene.editor->page(kPanelInfo));
    int row = 0;
    for (auto _ : state) {
        row = 1 - row;
        const ui::Bounds b = page.linkBounds(row);
        const ui::Point p = page.positionInWindow();
        scene.window->move(p.x + b.x + b.width / 2.f, p.y + b.y + b.height / 2.f);
        scene.window->render();
    }
}
BENCHMARK(infoPageLinkHover)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
