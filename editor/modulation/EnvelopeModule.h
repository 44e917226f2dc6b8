#pragma once
// The strip module that edits one envelope: seven knobs and a contour display whose three
// handles drag the attack time, the decay time with the sustain level, and the release
// time. The contour follows the modulated values, so host modulation moves it; a handle
// drag holds the gestures it opened at the press until the release (or until the module
// goes away). Main thread only.
#include <array>
#include <cstdint>
#include <memory>

#include "editor/modulation/ModModule.h"
#include "editor/widgets/Knob.h"

namespace tarnwick {

class ParameterRig;

class EnvelopeModule : public ModModule {
public:
    static constexpr int kKnobCount = 7;
    // The parameter offset whose gesture and readout each handle drives: Attack, Decay, Release.
    static constexpr std::array<int, 3> kGestureParam = {0, 1, 3};
    static constexpr float kHandleReach = 12.f;

    EnvelopeModule(ParameterRig& rig, int number, dsp::ModSource source, unsigned int baseId);
    // Ends the gestures a drag still holds, so the host is never left with one open.
    ~EnvelopeModule() override;

    // Segment ends as fractions of the display width.
    void contour(float& attackEnd, float& decayEnd, float& sustainEnd, float& releaseEnd) const;
    std::array<ui::Point, 3> handleCentres(const ui::Bounds& display) const;
    int handleAt(ui::Point point) const;  // design units inside the module
    void setFromNormalized(int offset, double position);
    float modulatedTravel(int offset) const;
    ui::Bounds knobRowBounds() const;
    ui::Bounds displayBounds() const;
    int draggedHandle() const { return dragged; }
    // The knob on a parameter offset (0 Attack .. 6 Atk Curve); null when absent.
    Knob* knobForOffset(int offset) const;
    // Closes the drag's gestures and readout; nothing while no handle is dragged.
    void endHandleDrag();

    void refreshControls() override;
    Knob* knobAt(ui::Point windowPoint) const override;
    void resized() override;
    void draw(ui::Canvas& canvas) override;
    void mouseExit(const ui::MouseEvent& e) override;
    void mouseDown(const ui::MouseEvent& e) override;
    void mouseUp(const ui::MouseEvent& e) override;
    void mouseMove(const ui::MouseEvent& e) override;
    void mouseDrag(const ui::MouseEvent& e) override;

private:
    std::unique_ptr<Knob> makeKnob(int offset, const char* label, LedMode mode);
    // The baseline, the filled contour and the handles, in the module's own pixels.
    void drawContour(ui::Canvas& canvas) const;
    void placeContour();
    ui::Point designPoint(const ui::MouseEvent& e) const;
    double curveAmount(int offset) const;
    // Ends the drag's gestures; false when no handle was dragged.
    bool closeGestures();

    ParameterRig& rig;
    unsigned int base;
    // Attack, Decay, Sustain, Release, Atk Curve, Level, Fall Curve.
    std::array<std::unique_ptr<Knob>, kKnobCount> knobs;
    std::array<double, kKnobCount> shown{-1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0};
    int dragged = -1;
    ui::Point grab;
    bool handleHovered = false;
    // The contour and its handles, painted apart so that a value change redraws that area alone.
    std::unique_ptr<PaintedArea> contourView;
};

}  // namespace tarnwick
