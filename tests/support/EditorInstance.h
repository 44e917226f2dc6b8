#pragma once
// The objects a plug-in instance owns and hands to its editor, owned here instead, with
// the editor context over them; for editor tests, benchmarks and tools that need an
// editor without a host. Header-only.
#include <string>

#include "editor/TarnwickEditor.h"
#include "params/MidiActivity.h"
#include "params/UiNoteQueue.h"
#include "params/GestureLoop.h"
#include "params/MeterSource.h"
#include "params/ParameterRig.h"
#include "params/PresetFile.h"
#include "params/PresetSession.h"

struct EditorInstance {
    EditorInstance() {
        // As the instance does at init: the preset record matches the patch.
        session.patch = tarnwick::presetPatchXml(rig, &loop);
    }

    tarnwick::EditorContext context(kvclap::Globals* settings = nullptr, bool standalone = false,
                                    std::string host = "Test Host 1.0") {
        tarnwick::EditorContext c;
        c.rig = &rig;
        c.presetSession = &session;
        c.meters = &meters;
        c.activity = &activity;
        c.noteQueue = &notes;
        c.channelFilter = &filter;
        c.gestureLoop = &loop;
        c.standalone = standalone;
        c.settings = settings;
        c.hostDescription = std::move(host);
        return c;
    }

    tarnwick::ParameterRig rig;
    tarnwick::PresetSession session;
    tarnwick::MeterSource meters;
    tarnwick::MidiActivity activity;
    tarnwick::UiNoteQueue notes;
    tarnwick::MidiFilter filter;
    tarnwick::GestureLoop loop{&rig};
};
