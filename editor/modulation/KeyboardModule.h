#pragma once
// The on-screen keyboard on the modulation strip: all 128 MIDI keys in a row of equal
// widths, played with the mouse or several touches at once. Where a key is struck sets the
// velocity; a held note slides (up and down) and bends (sideways, past a small dead zone).
// A latch keeps notes after release. The control strip in the title band holds the latch,
// a scroll bar (sideways scrolls, up and down zooms) and octave and key-size arrows. Keys
// also light for notes held over MIDI and on the computer keyboard. Notes travel through
// the editor's note ring; a full ring drops the entry while the keys' flags still change.
// Main thread only. The module works in its own pixel coordinates (design units times the
// pixel scale); the key width is kept in design units, the scroll offset in pixels, and a
// change of pixel scale rescales the offset so that the first visible key stays put.
#include <array>
#include <cstdint>

#include "editor/modulation/ModModule.h"

namespace tarnwick {

class Parameter;
class ParameterRig;
class UiNoteQueue;
struct MidiActivity;

class KeyboardModule : public ModModule {
public:
    static constexpr int kPresses = 10;
    static constexpr float kMinKeyWidth = 30.f;
    static constexpr float kMaxKeyWidth = 84.f;
    static constexpr float kStartKeyWidth = 40.f;
    static constexpr float kZoomStep = 1.14f;
    static constexpr float kDeadZone = 4.f;  // design units, for bends and strip drags
    static constexpr int kFirstViewKey = 48;

    struct Press {
        int pointerId = -1;
        int note = -1;
        float startX = 0.f;
        float startY = 0.f;
        float slide = 0.5f;
        float bend = 0.f;
    };

    KeyboardModule(ParameterRig& rig, UiNoteQueue& notes);

    bool mpe() const;
    // The key under a point, or -1 outside the key area (its edges count as inside).
    int keyAt(ui::Point point) const;
    float velocityAt(float y) const;

    void setScroll(float pixels);
    void scrollByOctaves(int count);
    void zoomBySteps(int count);
    // Stores a width and scrolls so that the fractional key `anchor` lies at pixel x.
    void setKeyWidth(float width, float anchor, float x);
    float maxScroll() const;
    float keyWidth() const { return keyWidthUnits; }
    float scroll() const { return scrollPixels; }

    void setLatched(bool latched);
    bool isLatched() const { return latch; }
    // Ends every bend, sends a note-off for every note the module's own keys hold and
    // frees every press; the editor calls it before it replaces the patch and on close.
    void releaseAllNotes();
    // Every MIDI-held flag follows the activity's held masks; redraws on a change.
    void refreshMidiKeys(const MidiActivity& activity);
    void setComputerKeyHeld(int note, bool held);
    bool isComputerKeyHeld(int note) const { return validNote(note) && computerHeld[index(note)]; }
    bool isMidiKeyHeld(int note) const { return validNote(note) && midiHeld[index(note)]; }
    bool isSounding(int note) const { return validNote(note) && sounding[index(note)]; }
    int releaseCount() const { return releases; }
    const Press& press(int slot) const { return presses[static_cast<std::size_t>(slot)]; }
    bool isStripDragging() const { return stripPointer >= 0; }
    int pressedArrow() const { return pressedButton; }

    // Regions in module pixels; empty while the module is collapsed.
    ui::Bounds keyAreaBounds() const;
    ui::Bounds stripBounds() const;
    ui::Bounds latchBounds() const;
    ui::Bounds arrowBounds(int i) const;
    ui::Bounds trackBounds() const;
    ui::Bounds thumbBounds() const;

    void draw(ui::Canvas& canvas) override;
    void mouseExit(const ui::MouseEvent& e) override;
    void mouseDown(const ui::MouseEvent& e) override;
    void mouseUp(const ui::MouseEvent& e) override;
    void mouseDrag(const ui::MouseEvent& e) override;
    TooltipText tooltipAt(ui::Point point) const override;
    void railViewportChanged(float viewportWidth) override;
    void pixelScaleChanged() override;
    ui::Bounds titleBounds() const override;

private:
    static bool validNote(int note) { return note >= 0 && note < 128; }
    static std::size_t index(int note) { return static_cast<std::size_t>(note); }
    void write(int note, std::uint8_t kind, float value);
    void startNote(int note, float velocity);
    void stopNote(int note, bool withValue);
    void unbend(Press& p);
    Press* pressFor(int pointerId);
    Press* freePress();
    void liftPress(Press& p);
    void orphanPresses(int note);
    float keyPixels() const;  // key width times the pixel scale
    float clampScroll(float v) const;
    void pressStrip(const ui::MouseEvent& e);
    void dragStrip(const ui::MouseEvent& e);
    void dragPress(Press& p, const ui::MouseEvent& e);
    void drawStrip(ui::Canvas& canvas);
    void drawKeys(ui::Canvas& canvas, const ui::Bounds& area);

    UiNoteQueue& notes;
    const Parameter* mpeParameter = nullptr;
    float keyWidthUnits = kStartKeyWidth;
    float scrollPixels = 0.f;
    float scrollScale = 1.f;  // the pixel scale scrollPixels was measured at
    std::int32_t initialScrollDone = 0;
    // The running strip drag.
    int stripPointer = -1;
    float stripStartX = 0.f;
    float stripStartY = 0.f;
    float stripStartWidth = kStartKeyWidth;
    float stripAnchor = 0.f;
    bool latch = false;
    int pressedButton = -1;
    int pressedButtonPointer = -1;
    std::array<bool, 128> sounding{};
    std::array<bool, 128> midiHeld{};
    std::array<bool, 128> computerHeld{};
    std::array<Press, kPresses> presses{};
    int releases = 0;
};

}  // namespace tarnwick
