#pragma once
// The strip module of the sixteen-step sequencer: a value lane of bars and a gate row of
// dots painted with the mouse, five knobs (Rate or Div, Steps, Gate, Slew, Level), the Sync
// and Trig toggles, four direction icons and two knobless jacks, Clock and Reset, that only
// take modulation rows. A painted stroke opens one gesture per parameter it touches and
// ends them all, in the order opened, when the button comes up (or when the module goes
// away first). Toggles switch on release; jacks open their modulation popup on release, on
// a 450 ms hold or at once on a right-click. Main thread only; lengths are design units,
// points handed to callbacks are window coordinates.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "editor/modulation/ModModule.h"
#include "editor/widgets/Knob.h"
#include "ui/EventTimer.h"

namespace tarnwick {

class ParameterRig;
struct MeterSource;

class SeqModule : public ModModule {
public:
    // The press-and-hold timer: stops itself, then runs the callback the last armed press installed.
    using HoldTimer = ModHoldTimer;

    static constexpr float kWidth = 330.f;
    static constexpr int kHoldMs = 450;
    static constexpr float kMoveSlop = 6.f;  // movement that turns a press into no click
    static constexpr int kSlots = 6;
    static constexpr int kSteps = 16;
    static constexpr int kRateSlot = 0, kStepsSlot = 1, kGateSlot = 3, kSlewSlot = 4, kLevelSlot = 5;

    explicit SeqModule(ParameterRig& rig);
    // Ends the gestures a stroke still holds, so the host is never left with one open.
    ~SeqModule() override;

    void setMeterSource(const MeterSource* source) { meters = source; }
    // The step the engine's sequencer stands on, -1 without a meter source.
    int runningStep() const;

    // ---- geometry (module design units; empty while collapsed at rest) ----
    ui::Bounds displayBounds() const;
    ui::Bounds laneBounds() const;
    ui::Bounds gateRowBounds() const;
    ui::Bounds barsBounds() const;
    ui::Bounds stepLaneBounds() const;
    ui::Bounds stepColumn(int s) const;
    ui::Bounds toggleIconBounds(int t) const;
    ui::Bounds toggleHitBounds(int t) const;
    ui::Bounds jackIconBounds(int j) const;
    ui::Bounds jackHitBounds(int j) const;
    ui::Bounds knobRowBounds() const;
    ui::Bounds directionIconBounds(int i) const;
    ui::Bounds directionHitBounds(int i) const;

    // ---- hit tests (module design units) ----
    int stepAt(ui::Point point) const;
    int toggleAt(ui::Point point) const;
    int directionAt(ui::Point point) const;
    int jackAt(ui::Point point) const;
    static std::uint32_t jackTarget(int jack);
    std::uint32_t destinationAt(ui::Point point) const;
    // The window point a jack's popup opens at: the jack's centre, or the point itself off the jacks.
    ui::Point popupAnchor(ui::Point point) const;

    // ---- state read from the rig ----
    int lengthShown() const;
    bool parameterOn(std::uint32_t id) const;
    bool routedTo(std::uint32_t id) const;
    bool clockBound() const;

    // ---- edits: single ones are one complete gesture and bump the change counter ----
    void setSteppedParameter(std::uint32_t id, int index);
    void toggle(std::uint32_t id);
    void zeroStep(int s);
    // Stroke edits: the first touch of a parameter opens its gesture.
    void paintStep(int s, ui::Point point);
    void paintGate(int s);
    // Ends every gesture of the stroke in the order opened; nothing when none is open.
    void closeGestures();
    const std::vector<std::uint32_t>& openGestures() const { return open; }
    int paintMode() const { return mode; }

    // Slot 0 Rate or Div, 1 Steps, 2 always empty, 3 Gate, 4 Slew, 5 Level; null when absent.
    Knob* knob(int slot) const { return knobs[static_cast<std::size_t>(slot)].get(); }
    bool isHoldPending() const { return hold.isRunning(); }

    void refreshControls() override;
    std::uint32_t dropTargetAt(ui::Point windowPoint) const override;
    Knob* knobAt(ui::Point windowPoint) const override;
    ui::Bounds rowBounds(int index) const override;
    TooltipText tooltipAt(ui::Point point) const override;
    void draw(ui::Canvas& canvas) override;
    void resized() override;
    void mouseExit(const ui::MouseEvent& e) override;
    void mouseDown(const ui::MouseEvent& e) override;
    void mouseUp(const ui::MouseEvent& e) override;
    void mouseMove(const ui::MouseEvent& e) override;
    void mouseDrag(const ui::MouseEvent& e) override;

private:
    std::unique_ptr<Knob> makeKnob(std::uint32_t id, const char* label);
    void syncRateKnob();
    void openGesture(std::uint32_t id);
    void armHold(std::uint32_t target, ui::Point point);
    void holdCompleted(ui::Point point);
    void cancelPress();
    void endStroke();
    ui::Point designPoint(const ui::MouseEvent& e) const;
    float pixel() const;  // one device-independent pixel in design units
    void drawLanes(ui::Canvas& canvas) const;
    void drawControls(ui::Canvas& canvas) const;

    ParameterRig& rig;
    const MeterSource* meters = nullptr;
    std::array<std::unique_ptr<Knob>, kSlots> knobs;
    int seenDirection = -1, seenSync = -1, seenTrigMode = -1, seenLength = -1, seenStep = -1;
    bool seenClockToggle = false, seenClockJack = false, seenReset = false;
    std::array<double, kSteps> seenValues;
    std::array<int, kSteps> seenGates;
    HoldTimer hold;
    std::uint32_t holdTarget = 0;
    int pendingToggle = -1;
    int pendingJack = -1;
    bool holdFired = false;
    ui::Point pressPoint;
    int lastValueStep = -1;
    int mode = 0;  // 0 none, 1 painting values, 2 painting gates
    bool gatePaintValue = false;
    std::vector<std::uint32_t> open;
};

}  // namespace tarnwick
