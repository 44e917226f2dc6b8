#pragma once
// STAND-IN for the on-screen keyboard module. The real module replaces this file and
// keeps the members the editor calls: releasing its notes before a patch swap, the
// MIDI-held and computer-held key flags.
#include <array>
#include <cstdint>

#include "editor/modulation/ModModule.h"

namespace tarnwick {

class ParameterRig;
class UiNoteQueue;
struct MidiActivity;

class KeyboardModule : public ModModule {
public:
    KeyboardModule(ParameterRig& rig, UiNoteQueue& notes);

    // Sends a note-off for every note the module's own keys hold.
    void releaseAllNotes();
    // Every MIDI-held flag follows the activity's held masks; redraws on a change.
    void refreshMidiKeys(const MidiActivity& activity);
    void setComputerKeyHeld(int note, bool held);
    bool isComputerKeyHeld(int note) const {
        return note >= 0 && note < 128 && computerHeld[static_cast<std::size_t>(note)];
    }
    bool isMidiKeyHeld(int note) const { return note >= 0 && note < 128 && midiHeld[static_cast<std::size_t>(note)]; }
    int releaseCount() const { return releases; }

    void railViewportChanged(float viewportWidth) override;

private:
    [[maybe_unused]] ParameterRig& rig;
    [[maybe_unused]] UiNoteQueue& notes;
    std::array<bool, 128> computerHeld{};
    std::array<bool, 128> midiHeld{};
    int releases = 0;
};

}  // namespace tarnwick
