#pragma once
// The editor over a fresh instance's objects in an offscreen window of a pixel scale,
// on a hand-moved clock, for the editor's benchmarks; and a helper that marks a frame
// and all its descendants for redrawing.
#include <functional>
#include <memory>

#include "tests/support/EditorInstance.h"
#include "ui/Clock.h"
#include "ui/offscreen/TestWindow.h"

struct EditorScene {
    EditorInstance instance;
    tarnwick::ParameterRig& rig = instance.rig;
    ui::ManualClock clock{1000};
    std::unique_ptr<tarnwick::TarnwickEditor> editor;
    std::unique_ptr<ui::offscreen::TestWindow> window;

    // `prepare` may change the patch before the editor is built.
    explicit EditorScene(float scale, const std::function<void(tarnwick::ParameterRig&)>& prepare = {}) {
        if (prepare) prepare(rig);
        ui::setClock(&clock);
        editor = tarnwick::createEditor(instance.context());
        window = std::make_unique<ui::offscreen::TestWindow>(*editor, 1080.f * scale, 750.f * scale);
        window->render();
    }
    ~EditorScene() {
        window.reset();
        editor.reset();
        ui::setClock(nullptr);
    }
};

inline void redrawAll(ui::Frame& f) {
    f.redraw();
    for (ui::Frame* child : f.children()) redrawAll(*child);
}
