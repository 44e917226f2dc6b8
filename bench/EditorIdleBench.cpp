// The open editor's cost with no input, page by page: display frames at the host's 16 ms
// pace on a clock that follows the wall clock, for a few seconds after a warm-up, and
// the share of one core the whole process spent meanwhile (the storm's worker thread
// included), as CPU time over wall time. The window is offscreen, so presenting the
// pixels to a display server is not counted.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "bench/EditorBenchScene.h"
#include "editor/TarnwickEditor.h"

namespace {

using namespace tarnwick;
using Wall = std::chrono::steady_clock;

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Runs display frames every 16 ms for `seconds`, moving the window's clock by the wall
// time that passed; answers the process's CPU seconds per wall second.
double runFrames(EditorScene& scene, double seconds) {
    const Wall::time_point start = Wall::now();
    const double cpuStart = processCpuSeconds();
    Wall::time_point last = start, next = start;
    while (Wall::now() - start < std::chrono::duration<double>(seconds)) {
        next += std::chrono::milliseconds(16);
        std::this_thread::sleep_until(next);
        const Wall::time_point now = Wall::now();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
        last += std::chrono::milliseconds(ms);
        scene.window->advance(static_cast<int>(ms), static_cast<int>(ms) + 1);
        if (ms == 0) scene.window->render();
    }
    const double wall = std::chrono::duration<double>(Wall::now() - start).count();
    return (processCpuSeconds() - cpuStart) / wall;
}

void editorIdleCost(benchmark::State& state) {
    EditorScene scene(static_cast<float>(state.range(1)));
    scene.editor->showPanel(static_cast<PanelId>(state.range(0)));
    runFrames(scene, 1.0);  // the storm's worker starts, first frames settle
    double share = 0.0;
    for (auto _ : state) share = runFrames(scene, 4.0);
    state.counters["core_pct"] = 100.0 * share;
}
// Arguments: the page (0 genetics, 1 synthesis, 2 effects, 3 settings, 4 info) and the pixel scale.
BENCHMARK(editorIdleCost)->ArgsProduct({{0, 1, 2, 3, 4}, {1, 2}})->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
