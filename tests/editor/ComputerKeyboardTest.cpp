// The computer keyboard as a table of keys and what they send.
#include "editor/ComputerKeyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tarnwick::ComputerKeyboard;
using ui::KeyCode;

// Each callback becomes a string. Velocity is scaled back to 0..127 and rounded, e.g. 100/127
// gives 0.787 * 127 + 0.5 = 100.5, which truncates to 100.
struct Recorder {
    std::vector<std::string> events;
    void attach(ComputerKeyboard& k) {
        k.onNoteOn = [this](std::int16_t note, float velocity) {
            events.push_back("on " + std::to_string(note) + " " +
                             std::to_string(static_cast<int>(velocity * 127.f + 0.5f)));
        };
        k.onNoteOff = [this](std::int16_t note) { events.push_back("off " + std::to_string(note)); };
        k.onStatus = [this](const std::string& label, const std::string& value) {
            events.push_back(label + " " + value);
        };
    }
};

TEST(ComputerKeyboard, SlotsAndNoteNames) {
    // The home row gives the white keys and the row above gives the black ones. A key's index is
    // its semitone, so A is 0, G is 7 and Semicolon is 16.
    const KeyCode row[] = {KeyCode::A, KeyCode::W, KeyCode::S, KeyCode::E, KeyCode::D,        KeyCode::F,
                           KeyCode::T, KeyCode::G, KeyCode::Y, KeyCode::H, KeyCode::U,        KeyCode::J,
                           KeyCode::K, KeyCode::O, KeyCode::L, KeyCode::P, KeyCode::Semicolon};
    for (int s = 0; s < 17; ++s) EXPECT_EQ(ComputerKeyboard::semitoneFor(row[s]), s);
    // Z and X give -1 here, since they move the octave rather than play a note.
    for (KeyCode other : {KeyCode::Z, KeyCode::X, KeyCode::Q, KeyCode::Number1, KeyCode::Space})
        EXPECT_EQ(ComputerKeyboard::semitoneFor(other), -1);

    // The names follow octave = note / 12 - 1. For example, 104 = 8 * 12 + 8 gives G# in octave 7.
    struct Name {
        int note;
        const char* want;
    };
    // Note 60 is C4, as on the on-screen keyboard's keys.
    for (const Name& n : {Name{60, "C4"}, Name{61, "C#4"}, Name{0, "C-1"}, Name{11, "B-1"}, Name{12, "C0"},
                          Name{127, "G9"}, Name{104, "G#7"}})
        EXPECT_EQ(ComputerKeyboard::noteName(n.note), n.want) << n.note;
}

TEST(ComputerKeyboard, KeysOctavesVelocityAndRepeats) {
    struct Step {
        KeyCode key;
        bool down;
        bool repeat;
        std::vector<std::string> want;
    };
    struct Case {
        const char* label;
        std::vector<Step> steps;
    };
    // The keyboard starts with A on note 60 and velocity 100. Z and X move the base by twelve, to
    // between 0 and 96. V steps velocity up by 20, capped at 127, and C steps it down by 20,
    // floored at 1. A refused step sends nothing, and a repeat or a second press of a held key
    // sends nothing either.
    const Case cases[] = {
        {"a held key repeats once",
         {{KeyCode::A, true, false, {"on 60 100"}},
          {KeyCode::A, true, true, {}},
          {KeyCode::A, true, false, {}},
          {KeyCode::A, false, false, {"off 60"}}}},
        {"five octaves down, a sixth refused",
         {{KeyCode::Z, true, false, {"Octave C3"}},
          {KeyCode::Z, true, false, {"Octave C2"}},
          {KeyCode::Z, true, false, {"Octave C1"}},
          {KeyCode::Z, true, false, {"Octave C0"}},
          {KeyCode::Z, true, false, {"Octave C-1"}},
          {KeyCode::Z, true, false, {}}}},
        {"up to 96, then 108 is refused",
         {{KeyCode::X, true, false, {"Octave C5"}},
          {KeyCode::X, true, false, {"Octave C6"}},
          {KeyCode::X, true, false, {"Octave C7"}},
          {KeyCode::X, true, false, {}}}},
        {"velocity steps 120, 127, then nothing; A plays 127",
         {{KeyCode::V, true, false, {"Velocity 120"}},
          {KeyCode::V, true, false, {"Velocity 127"}},
          {KeyCode::V, true, false, {}},
          {KeyCode::A, true, false, {"on 60 127"}}}},
        {"velocity down to 1",
         {{KeyCode::C, true, false, {"Velocity 80"}},
          {KeyCode::C, true, false, {"Velocity 60"}},
          {KeyCode::C, true, false, {"Velocity 40"}},
          {KeyCode::C, true, false, {"Velocity 20"}},
          {KeyCode::C, true, false, {"Velocity 1"}},
          {KeyCode::C, true, false, {}}}},
        {"a note keeps the key it started with",
         {{KeyCode::A, true, false, {"on 60 100"}},
          {KeyCode::Z, true, false, {"Octave C3"}},
          {KeyCode::A, false, false, {"off 60"}},
          {KeyCode::A, true, false, {"on 48 100"}}}},
    };
    // Each case gets a new keyboard, so no octave or velocity carries over between cases.
    for (const Case& c : cases) {
        ComputerKeyboard k;
        Recorder r;
        r.attach(k);
        for (const Step& s : c.steps) {
            // The events are cleared before every step, so `want` lists only what that one key
            // sent.
            r.events.clear();
            // Every step must be taken, even a refused octave or velocity change and an ignored
            // repeat.
            EXPECT_TRUE(s.down ? k.keyDown(s.key, s.repeat) : k.keyUp(s.key)) << c.label;
            EXPECT_EQ(r.events, s.want) << c.label;
        }
    }
}

TEST(ComputerKeyboard, OtherKeysPassAndReleaseAllGoesInSlotOrder) {
    ComputerKeyboard k;
    Recorder r;
    r.attach(k);
    EXPECT_FALSE(k.keyDown(KeyCode::Q, false));
    EXPECT_FALSE(k.keyUp(KeyCode::Q));
    EXPECT_TRUE(k.keyUp(KeyCode::Z)) << "control keys are taken on release too";
    EXPECT_TRUE(k.keyUp(KeyCode::S)) << "a note key that is up is still taken";
    EXPECT_TRUE(r.events.empty());

    // The keys are pressed as Semicolon (76), A (60), G (67), but the release below comes in slot
    // order 60, 67, 76, not in press order.
    for (KeyCode key : {KeyCode::Semicolon, KeyCode::A, KeyCode::G}) k.keyDown(key, false);
    r.events.clear();
    k.releaseAll();
    EXPECT_EQ(r.events, (std::vector<std::string>{"off 60", "off 67", "off 76"}));
    r.events.clear();
    // Nothing is held after the first release, so a second call sends nothing.
    k.releaseAll();
    EXPECT_TRUE(r.events.empty());
    EXPECT_FALSE(k.anyHeld());
}

}  // namespace
