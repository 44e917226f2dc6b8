#pragma once
// The rotary control that edits one parameter of the instance's rig. A ring of 21 LEDs
// over 270 degrees shows the normalised value, an arc inside it any modulation offset.
// A vertical or horizontal drag sweeps the range over 500 design units (a third with
// Shift), the wheel steps it, a double-click sets the default; every edit reaches the
// host as a gesture. A right-click or Control-click, or a press held for 650 ms (as the
// process-wide setting says), asks the owner for the modulation popup.
//
// Owners (pages, strip modules, macro controls, effect blocks) place the knob, wire its
// callbacks and call refreshFromParameter() on every editor tick. Main thread only; the
// parameter's change counter is written by other threads and read here atomically.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "editor/widgets/ModGesture.h"
#include "editor/widgets/ScaledFrame.h"
#include "ui/EventTimer.h"
#include "ui/Geometry.h"

namespace tarnwick {

class ParameterRig;
class Parameter;

// How the LED ring fills.
enum class LedMode : std::int32_t {
    FromMinimum = 0,
    Bipolar = 1,  // from the centre towards the value
    Spread = 2,   // symmetrically outwards from the centre by the value
};

class Knob : public ScaledFrame, public ui::EventTimer {
public:
    static constexpr int kLedCount = 21;
    static constexpr int kHoldMs = 650;
    static constexpr int kWheelReadoutMs = 800;
    static constexpr float kSweepDesignUnits = 500.f;  // one full sweep of the range
    static constexpr float kHoldSlopPixels = 3.f;      // movement that cancels the hold
    static constexpr float kWheelStep = 0.02f;         // of the normalised range per notch

    Knob(ParameterRig& rig, unsigned int id);
    // Ends an open gesture and gives the pointer back, so the host is never left with
    // an open gesture nor the user with a hidden cursor.
    ~Knob() override;

    std::function<void(unsigned int id, ui::Point windowPoint)> onModulationPopup;
    std::function<void(unsigned int id)> onReadoutBegin;
    std::function<void()> onReadoutEnd;

    // Rebinding while a drag runs ends that drag and its gesture.
    void setParameter(unsigned int id);
    // True when the knob is shown and the window point falls on it: how pages
    // find the knob under a dragged modulation source.
    bool hitsWindowPoint(ui::Point windowPoint) const;
    void setModParameter(unsigned int id);
    void setLedMode(LedMode mode);
    void setDesignWidth(float width);
    void setHasLabels(bool hasLabels);
    void setCanModulate(bool canModulate) { modulatable = canModulate; }
    void setLabel(std::string text);
    void setLedColor(const ui::Color& color);
    void setDropHighlight(bool highlight);

    bool ledLit(float position, double value) const;
    static bool ledLit(LedMode mode, float position, double value);
    void refreshFromParameter();
    void openModulationPanel();
    void endDragGesture();
    void lockPointer();
    void releasePointer();
    void endWheelReadout();

    TooltipText tooltipAt(ui::Point point) const override;

    Parameter* parameter() const { return param; }
    Parameter* modParameter() const { return modParam; }
    float designWidth() const { return knobSize; }
    bool showsLabel() const { return hasLabels; }
    LedMode ledMode() const { return mode; }
    bool canModulate() const { return modulatable; }
    bool isPointerLocked() const { return pointerLocked; }
    bool isHoldPending() const { return holdPending; }
    bool isGestureOpen() const { return gestureOpen; }
    const ui::Color& ledColor() const { return led; }
    const std::string& label() const { return labelText; }
    // The popup request's id: the modulation parameter's when set, else the bound one's.
    unsigned int popupId() const;
    // The normalised value the ring shows.
    double normalizedValue() const;
    // The bound parameter's value as its descriptor writes it ("1.20 kHz", "Ladder LP"),
    // for the readout an owner shows while the knob is pressed or wheeled; empty when unbound.
    std::string valueText() const;

    void draw(ui::Canvas& canvas) override;
    bool drawingIsCurrent() const override;
    void mouseEnter(const ui::MouseEvent& e) override;
    void mouseExit(const ui::MouseEvent& e) override;
    void mouseDown(const ui::MouseEvent& e) override;
    void mouseUp(const ui::MouseEvent& e) override;
    void mouseDrag(const ui::MouseEvent& e) override;
    bool mouseWheel(const ui::MouseEvent& e) override;
    void timerCallback() override;  // the hold timer

    bool dragging = false;
    bool dropHighlight = false;
    bool hovered = false;

private:
    // Everything the drawing depends on: equal looks paint equal pixels.
    struct Look {
        bool bound = false;
        double value = 0.0;
        LedMode mode = LedMode::FromMinimum;
        ui::Color led, glow;
        float size = 0.f, scale = 0.f, dpi = 0.f;
        float arcFrom = 0.f, arcTo = 0.f;  // equal when no arc shows
        bool labelled = false;
        std::string label;
        bool operator==(const Look&) const = default;
    };
    Look currentLook() const;
    void paint(ui::Canvas& canvas, const Look& look) const;

    unsigned int boundId() const;
    ui::Point popupPoint() const;
    // The modulation offset in plain units of the parameter whose modulation is shown.
    double currentOffset() const;
    void requestPopup();
    void readoutExpired();
    void stopDrag();

    ParameterRig& rig;
    Parameter* param = nullptr;
    float knobSize = 60.f;
    LedMode mode = LedMode::FromMinimum;
    bool modulatable = true;
    bool hasLabels = true;
    std::string labelText;
    ui::Color led;
    ui::Color ledGlow;
    ui::Color activeLed;
    ui::Color activeGlow;
    bool gestureOpen = false;
    bool holdPending = false;
    ui::EventTimer readoutTimer;
    bool wheelReadout = false;
    ui::Point pressPoint;
    ui::Point lastPoint;
    ui::Point travel;
    double dragValue = 0.0;
    bool pointerLocked = false;
    std::int32_t seenChangeCount = 0;
    Parameter* modParam = nullptr;
    double shownOffset = 0.0;
    std::optional<Look> drawnLook;  // what the layer shows
};

}  // namespace tarnwick
