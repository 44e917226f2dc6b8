#include "editor/modulation/KeyboardModule.h"

#include "plugin/MidiActivity.h"

namespace tarnwick {

namespace {
constexpr float kKeyboardWidth = 1052.f;
}

KeyboardModule::KeyboardModule(ParameterRig& rig, UiNoteQueue& notes)
    : ModModule(Icon::kKeyboard, 0, 0, kKeyboardWidth), rig(rig), notes(notes) {}

// The keyboard fills the strip's viewport when the strip sits at its left end.
void KeyboardModule::railViewportChanged(float viewportWidth) { setExpandedWidth(viewportWidth); }

void KeyboardModule::releaseAllNotes() { ++releases; }

void KeyboardModule::refreshMidiKeys(const MidiActivity& activity) {
    bool changed = false;
    for (int k = 0; k < 128; ++k) {
        const bool held = activity.held(k) != 0;
        if (held != midiHeld[static_cast<std::size_t>(k)]) {
            midiHeld[static_cast<std::size_t>(k)] = held;
            changed = true;
        }
    }
    if (changed) redraw();
}

void KeyboardModule::setComputerKeyHeld(int note, bool held) {
    if (note < 0 || note > 127 || computerHeld[static_cast<std::size_t>(note)] == held) return;
    computerHeld[static_cast<std::size_t>(note)] = held;
    redraw();
}

}  // namespace tarnwick
