#pragma once
// An editor over a real instance's objects (rig, preset record, meters, activity, note
// ring, channel filter, gesture loop, settings store in a private HOME) inside an
// offscreen window of a chosen size, on a clock moved by hand.
#include <memory>

#include "kvclap/Globals.h"
#include "tests/support/EditorInstance.h"
#include "tests/support/TempHome.h"
#include "ui/Clock.h"
#include "ui/offscreen/TestWindow.h"

class EditorFixture : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        settings.open("Tarnwick");
    }
    void TearDown() override {
        closeEditor();
        TempHome::TearDown();
    }

    // Opens the editor in a width x height window (logical pixels) at a DPI scale.
    tarnwick::TarnwickEditor& openEditor(float width = 1080.f, float height = 750.f, float dpi = 1.f,
                                         bool standalone = false) {
        closeEditor();
        // Timers started while the editor is built run on the same hand-moved time as the window.
        ui::setClock(&startClock);
        editor = tarnwick::createEditor(instance.context(&settings, standalone));
        window = std::make_unique<ui::offscreen::TestWindow>(*editor, width, height, dpi);
        editor->startTimer(tarnwick::TarnwickEditor::kRefreshMs);  // on the window's clock
        window->render();
        return *editor;
    }
    void closeEditor() {
        window.reset();
        editor.reset();
        ui::setClock(nullptr);
    }
    // Moves the clock by whole refresh ticks of the editor (two 16.5 ms display frames each).
    void ticks(int n) {
        for (int i = 0; i < n; ++i) {
            window->clock().advance(17);
            window->render();
            window->clock().advance(16);
            window->render();
        }
    }
    // Every entry of the note ring, oldest first.
    std::vector<tarnwick::UiNoteQueue::Entry> drainNotes() {
        std::vector<tarnwick::UiNoteQueue::Entry> out;
        tarnwick::UiNoteQueue::Entry e;
        while (notes.pop(e)) out.push_back(e);
        return out;
    }

    EditorInstance instance;
    tarnwick::ParameterRig& rig = instance.rig;
    tarnwick::PresetSession& session = instance.session;
    tarnwick::MidiActivity& activity = instance.activity;
    tarnwick::UiNoteQueue& notes = instance.notes;
    tarnwick::MidiFilter& filter = instance.filter;
    tarnwick::GestureLoop& loop = instance.loop;
    kvclap::Globals settings;
    ui::ManualClock startClock{1000};
    std::unique_ptr<tarnwick::TarnwickEditor> editor;
    std::unique_ptr<ui::offscreen::TestWindow> window;
};
