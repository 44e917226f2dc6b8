#include "editor/ComputerKeyboard.h"

#include <algorithm>

namespace tarnwick {

namespace {

using ui::KeyCode;

// The slots follow the piano layout of two letter rows: the home row plays white keys,
// the row above it the black keys between them.
constexpr std::array<KeyCode, ComputerKeyboard::kSlots> kSlotKeys = {
    KeyCode::A,          // C
    KeyCode::W,          // C#
    KeyCode::S,          // D
    KeyCode::E,          // D#
    KeyCode::D,          // E
    KeyCode::F,          // F
    KeyCode::T,          // F#
    KeyCode::G,          // G
    KeyCode::Y,          // G#
    KeyCode::H,          // A
    KeyCode::U,          // A#
    KeyCode::J,          // B
    KeyCode::K,          // C an octave up
    KeyCode::O,          // C#
    KeyCode::L,          // D
    KeyCode::P,          // D#
    KeyCode::Semicolon,  // E
};
static_assert(kSlotKeys.size() == 17);

constexpr std::array<const char*, 12> kPitchNames = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

constexpr int kOctaveTop = 104;  // highest base note: its top slot still lies inside MIDI
constexpr int kVelocityStep = 20;

bool isControlKey(KeyCode key) {
    return key == KeyCode::Z || key == KeyCode::X || key == KeyCode::C || key == KeyCode::V;
}

}  // namespace

int ComputerKeyboard::semitoneFor(ui::KeyCode key) {
    for (std::size_t s = 0; s < kSlotKeys.size(); ++s)
        if (kSlotKeys[s] == key) return static_cast<int>(s);
    return -1;
}

std::string ComputerKeyboard::noteName(int note) {
    const int pitch = ((note % 12) + 12) % 12;
    // Note 60 is C4, as the on-screen keyboard labels its keys. Floor division, so that
    // negative notes keep counting down.
    const int octave = (note >= 0 ? note / 12 : (note - 11) / 12) - 1;
    return std::string(kPitchNames[static_cast<std::size_t>(pitch)]) + std::to_string(octave);
}

bool ComputerKeyboard::keyDown(ui::KeyCode key, bool isRepeat) {
    const int s = semitoneFor(key);
    if (s >= 0) {
        auto& slot = held[static_cast<std::size_t>(s)];
        if (isRepeat || slot >= 0) return true;
        slot = static_cast<std::int16_t>(base + s);
        if (onNoteOn) onNoteOn(slot, static_cast<float>(vel) / 127.f);
        return true;
    }
    switch (key) {
    case KeyCode::Z: shiftOctave(-1); return true;
    case KeyCode::X: shiftOctave(1); return true;
    case KeyCode::C: shiftVelocity(-1); return true;
    case KeyCode::V: shiftVelocity(1); return true;
    default: return false;
    }
}

bool ComputerKeyboard::keyUp(ui::KeyCode key) {
    const int s = semitoneFor(key);
    if (s >= 0) {
        auto& slot = held[static_cast<std::size_t>(s)];
        if (slot >= 0) {
            const std::int16_t note = slot;
            slot = -1;
            if (onNoteOff) onNoteOff(note);
        }
        return true;
    }
    return isControlKey(key);
}

void ComputerKeyboard::releaseAll() {
    for (auto& slot : held) {
        if (slot < 0) continue;
        const std::int16_t note = slot;
        slot = -1;
        if (onNoteOff) onNoteOff(note);
    }
}

bool ComputerKeyboard::anyHeld() const {
    return std::any_of(held.begin(), held.end(), [](std::int16_t n) { return n >= 0; });
}

void ComputerKeyboard::shiftOctave(int direction) {
    const int n = base + 12 * direction;
    if (n < 0 || n > kOctaveTop) return;
    base = n;
    if (onStatus) onStatus("Octave", noteName(n));
}

void ComputerKeyboard::shiftVelocity(int direction) {
    const int v = std::clamp(vel + kVelocityStep * direction, 1, 127);
    if (v == vel) return;
    vel = v;
    if (onStatus) onStatus("Velocity", std::to_string(v));
}

}  // namespace tarnwick
