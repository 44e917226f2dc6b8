#pragma once
// The strip module that edits one function generator: Rise, Fall, Shape and Level knobs,
// the Cycle and Mode toggles, the Both and Trig jacks, and a drawing of the rise and fall
// read from the engine's own response curve. The jacks and the whole body (In) have no
// knob: they exist to take modulation rows, so a click on a jack, a Control-click or right
// click on any of them, or a 500 ms hold opens the modulation popup of that destination.
// While something is routed to In the Cycle toggle does not respond to clicks. Main thread
// only; hit tests take design units inside the module.
#include <array>
#include <cstdint>
#include <memory>

#include "editor/modulation/ModModule.h"
#include "editor/widgets/Knob.h"
#include "engine/FunctionGen.h"

namespace tarnwick {

class ParameterRig;

class FunctionModule : public ModModule {
public:
    using HoldTimer = ModHoldTimer;
    static constexpr int kHoldMs = 500;
    static constexpr float kMoveLimit = 6.f;  // design units a press may wander
    static constexpr int kCurveSamples = 64;
    // Parameter offsets from the generator's base id.
    static constexpr unsigned int kRise = 0, kFall = 1, kShape = 2, kCycle = 3, kMode = 4, kLevel = 5, kIn = 8,
                                  kBoth = 9, kTrig = 10;

    FunctionModule(ParameterRig& rig, int generator, dsp::ModSource source);
    ~FunctionModule() override;

    int generatorIndex() const { return generator; }
    unsigned int paramId(unsigned int offset) const { return base + offset; }
    // Rise, Fall, Shape, Level; null when absent.
    Knob* knob(int k) const { return knobs[static_cast<std::size_t>(k)].get(); }

    bool routedTo(unsigned int id) const;
    bool signalInputBound() const { return routedTo(paramId(kIn)); }
    bool parameterOn(unsigned int id) const;
    double modulationAt(unsigned int id) const;
    unsigned int jackTarget(int jack) const { return paramId(jack == 0 ? kBoth : kTrig); }
    // Flips a two-state parameter in one gesture.
    void toggle(unsigned int id);

    // Regions in design units inside the module.
    ui::Bounds knobRowBounds() const;
    ui::Bounds displayBounds() const;
    ui::Bounds curveBounds() const;
    ui::Bounds toggleIconBounds(int j) const;
    ui::Bounds toggleHitBounds(int j) const;
    ui::Bounds jackIconBounds(int j) const;
    ui::Bounds jackHitBounds(int j) const;
    int toggleAt(ui::Point point) const;
    int jackAt(ui::Point point) const;
    unsigned int destinationAt(ui::Point point) const;
    ui::Point popupAnchor(ui::Point point) const;  // window coordinates
    // The rise of the curve at 64 points, from the engine's response curve; and the 127
    // points of rise and fall across a w x h area (y downward).
    std::array<float, kCurveSamples> curveTable() const;
    std::vector<ui::Point> curvePoints(float w, float h) const;

    bool isHoldArmed() const { return holdTimer.isRunning(); }
    bool holdHasFired() const { return holdFired; }
    int hoveredToggleIndex() const { return hoveredToggle; }
    int hoveredJackIndex() const { return hoveredJack; }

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
    ui::Bounds inBody(float x, float y, float w, float h) const;
    ui::Point designPoint(const ui::MouseEvent& e) const;
    bool active() const { return bodyShows(); }
    double displayValue(unsigned int offset) const;  // clamped
    void clearPress();
    void holdElapsed();
    void drawModulationArc(ui::Canvas& canvas, const ui::Bounds& bounds, double amount, bool full) const;
    void drawFunctionLegends(ui::Canvas& canvas) const;
    void drawJack(ui::Canvas& canvas, int j) const;
    // The filled curve, its baseline and the In amount, in the module's own pixels.
    void drawCurve(ui::Canvas& canvas) const;
    void placeCurve();

    ParameterRig& rig;
    int generator;
    unsigned int base;
    std::array<std::unique_ptr<Knob>, 4> knobs;
    int hoveredToggle = -1;
    int hoveredJack = -1;
    int shownCycle = -1;
    int shownMode = -1;
    bool inBound = false;
    bool bothBound = false;
    bool trigBound = false;
    HoldTimer holdTimer;
    unsigned int pressDestination = 0;
    ui::Point pressPosition;
    int pressedToggle = -1;
    int pressedJack = -1;
    bool holdFired = false;
    double shownRise = -1e9;
    double shownFall = -1e9;
    double shownShape = -1e9;
    double shownIn = -1e9;
    double shownBoth = -1e9;
    double shownTrig = -1e9;
    double shownCycleMod = -1e9;
    // The engine's curve, on a private object that only ever draws.
    mutable dsp::FunctionGen displayCurve;
    // The curve, painted apart so that a Rise or Fall change redraws that area alone.
    std::unique_ptr<PaintedArea> curveView;
};

}  // namespace tarnwick
