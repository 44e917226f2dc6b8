#pragma once
// The modulation popup: the rows of one destination (each source with a depth slider and
// a remove box, and a typed value field for the parameter) or of one source (each
// destination it drives). Every edit goes straight into the rig; the popup keeps no copy
// of the rows. Depth drags stage the depth and publish the matrix at most once per
// editor tick. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/widgets/ScaledFrame.h"
#include "engine/ModSource.h"
#include "params/ModRouting.h"
#include "ui/TextEditor.h"

namespace tarnwick {

class Parameter;
class ParameterRig;

// A text field that reports losing the keyboard focus.
class CommitField : public ui::TextEditor {
public:
    CommitField() = default;
    std::function<void()> onBlur;
    void focusChanged(bool isFocused, bool wasClicked) override;
};

// The display name of a modulation source ("Env 1", a macro's name, "CC 74", ...).
std::string modSourceName(const ParameterRig& rig, dsp::ModSource source);

class ModPopup : public ScaledFrame {
public:
    explicit ModPopup(ParameterRig& rig);
    ~ModPopup() override;

    std::function<void()> onClose;

    // Destination mode: the rows of destinationId, the value of valueId (0: the destination's).
    void attachTo(unsigned int destinationId, unsigned int valueId);
    void attachToSource(dsp::ModSource source);
    // Every editor tick while shown: publishes a staged depth, follows the value.
    void refreshFromParameter();

    unsigned int destination() const;
    unsigned int valueParameter() const;
    dsp::ModSource source() const { return sourceId; }
    std::vector<ModAssignment> rowsShown() const;
    CommitField& valueField() { return *field; }
    float scrollOffset() const { return scroll; }
    bool isDragging() const { return dragActive; }

    // Geometry in design units, popup coordinates.
    ui::Bounds panelBounds() const;
    ui::Bounds valueBounds() const;
    ui::Bounds bodyBounds() const;
    ui::Bounds rowBounds(int row) const;
    ui::Bounds pillBounds(int row) const;
    ui::Bounds closeBounds(int row) const;
    ui::Bounds sliderBounds(int row) const;
    float handleCentreX(int row, double depth) const;
    float valueSpanPx() const;  // design units despite the name: the slider's usable span
    float contentHeight() const;
    // Whether the rows overflow the list body (the scroll thumb then shows).
    bool listScrolls() const;
    int rowAt(ui::Point designPoint) const;
    int zoneAt(ui::Point designPoint, int row) const;

    void syncValueField();
    void commitValue();

    void draw(ui::Canvas& canvas) override;
    void resized() override;
    void dpiChanged() override { resized(); }
    void mouseExit(const ui::MouseEvent& e) override;
    void mouseDown(const ui::MouseEvent& e) override;
    void mouseUp(const ui::MouseEvent& e) override;
    void mouseMove(const ui::MouseEvent& e) override;
    void mouseDrag(const ui::MouseEvent& e) override;
    bool mouseWheel(const ui::MouseEvent& e) override;

private:
    float designW() const;
    float designH() const;
    ui::Point toDesign(ui::Point p) const;
    void resetView();
    void clampScroll();
    void publishDepth();

    ParameterRig& rig;
    Parameter* destinationParam = nullptr;
    Parameter* valueParam = nullptr;
    dsp::ModSource sourceId = 0;
    std::int32_t seenChanges = 0;
    std::unique_ptr<CommitField> field;
    bool cancelling = false;
    float scroll = 0.f;
    int hoveredRow = -1;
    int hoveredZone = 0;
    bool dragActive = false;
    dsp::ModSource dragSource = 0;
    std::uint32_t dragDestination = 0;
    float dragStartX = 0.f;
    double dragStartDepth = 0.0;
};

}  // namespace tarnwick
