// The storm backdrop: one frame of the CPU renderer at the editor's default size (1080 x
// 750 times the pixel scale, at the buffer fraction the view picks, then stretched to
// the full size), as the worker thread pays it; and the Info page's full redraw together with the backdrop as the main
// thread pays it (the newest finished frame stretched under the page, as at each frame the
// worker finishes).
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "bench/EditorBenchScene.h"
#include "editor/TarnwickEditor.h"
#include "editor/pages/info/Backdrops.h"
#include "editor/pages/info/StormRenderer.h"

namespace {

using namespace tarnwick;

void stormFrame(benchmark::State& state) {
    const int w = static_cast<int>(1080 * state.range(0)), h = static_cast<int>(750 * state.range(0));
    const storm::Uniforms u{3.7f, 0.8f, 6.f, 1.f, 0.1f, 0.3f, 0.f, 0.95f, 0.6f, 0.85f, 12.f};
    storm::Renderer renderer;
    storm::Image low, image;
    for (auto _ : state) {
        renderer.render(u, w, h, StormView::divisorFor(h), low);
        storm::upscale(low, w, h, image);
        benchmark::DoNotOptimize(image.pixels.data());
    }
}
// Argument: the pixel scale.
BENCHMARK(stormFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void infoPageWithStorm(benchmark::State& state) {
    EditorScene scene(static_cast<float>(state.range(0)));
    scene.editor->showPanel(kPanelInfo);
    StormView& storm = scene.editor->stormView();
    for (int i = 0; i < 2000 && !storm.showsFrame(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        scene.window->advance(17);
    }
    if (!storm.showsFrame()) state.SkipWithError("the storm never delivered a frame");
    for (auto _ : state) {
        redrawAll(scene.editor->page(kPanelInfo));
        storm.redraw();
        scene.window->render();
    }
}
BENCHMARK(infoPageWithStorm)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
