#pragma once
// Plays the synthesizer from the computer's keyboard in the stand-alone application:
// two rows of letter keys cover 17 semitones, Z and X move the octave, C and V the
// velocity. A small value class owned by the editor, which routes key events to it and
// fills its three callbacks. Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "ui/Events.h"

namespace tarnwick {

class ComputerKeyboard {
public:
    static constexpr int kSlots = 17;
    static constexpr int kStartNote = 60;
    static constexpr int kStartVelocity = 100;

    std::function<void(std::int16_t note, float velocity)> onNoteOn;
    std::function<void(std::int16_t note)> onNoteOff;
    std::function<void(const std::string& label, const std::string& value)> onStatus;

    // A key went down; answers whether it was taken. Repeats of a held key are taken and ignored.
    bool keyDown(ui::KeyCode key, bool isRepeat);
    // A key went up; answers whether it was taken (every note key and the four control keys).
    bool keyUp(ui::KeyCode key);
    // Releases every held slot, in slot order.
    void releaseAll();
    void shiftOctave(int direction);
    void shiftVelocity(int direction);

    int baseNote() const { return base; }
    int velocity() const { return vel; }
    // The note slot s plays, -1 when it is up.
    int heldNote(int slot) const { return slot >= 0 && slot < kSlots ? held[static_cast<std::size_t>(slot)] : -1; }
    bool anyHeld() const;

    // The key's slot (A 0, W 1, S 2 ... ";" 16), -1 for any other key.
    static int semitoneFor(ui::KeyCode key);
    // "C4" for note 60: the pitch class and note / 12 - 1, as the on-screen keyboard names
    // its C keys.
    static std::string noteName(int note);

private:
    int base = kStartNote;
    int vel = kStartVelocity;
    std::array<std::int16_t, kSlots> held = filled();

    static constexpr std::array<std::int16_t, kSlots> filled() {
        std::array<std::int16_t, kSlots> a{};
        for (auto& v : a) v = -1;
        return a;
    }
};

}  // namespace tarnwick
