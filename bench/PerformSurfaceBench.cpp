// The perform surface: a full redraw at pixel scales 1 and 2 (window 1080 x 588 times
// the scale) with both nodes aimed, one held in a drag, the other following a playing
// loop, so every layer draws: glow, arcs, ticks, value boxes and the running transport.
#include <benchmark/benchmark.h>

#include "editor/pages/genetics/PerformSurface.h"
#include "params/GestureLoop.h"
#include "params/ParamIds.h"
#include "params/ParameterRig.h"
#include "ui/Frame.h"
#include "ui/offscreen/TestWindow.h"

namespace {

using namespace tarnwick;

void performSurfaceFullRedraw(benchmark::State& state) {
    const auto s = static_cast<float>(state.range(0));
    ParameterRig rig;
    GestureLoop loop(&rig);
    ui::Frame root("root");
    PerformSurface surface(rig, loop);
    root.addChild(&surface);
    ui::offscreen::TestWindow window(root, 1080.f * s, 588.f * s);
    surface.setBounds(0.f, 0.f, 1080.f * s, 588.f * s);
    surface.setPixelScale(s);
    for (int axis = 0; axis < 4; ++axis) surface.routeAxis(axis, param_id::macro(axis));
    // A loop that plays on node 2's lanes.
    loop.requestBars(1);
    loop.requestArm();
    loop.touch(2, 0.6f);
    loop.touch(3, 0.3f);
    for (int i = 0; i < 200; ++i) loop.process(512, 48000.0, 120.0, false, 0.0, 0.0, 4.0);
    loop.release(2);
    loop.release(3);
    loop.process(512, 48000.0, 120.0, false, 0.0, 0.0, 4.0);
    // Node 1 held in a drag.
    ui::MouseEvent e;
    e.position = surface.nodePosition(0);
    surface.mouseDown(e);
    e.position.x += 40.f * s;
    surface.mouseDrag(e);
    window.advance(300);
    for (auto _ : state) {
        surface.redraw();
        window.clock().advance(16);
        window.render();
    }
}
// Argument: the pixel scale.
BENCHMARK(performSurfaceFullRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
