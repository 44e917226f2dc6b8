#pragma once
// STAND-IN for the macro panel with its four macro tokens. The real panel replaces this
// file and keeps these members: the nine callbacks the editor fills and the calls of
// its refresh, page switching and modulation drag.
#include <functional>
#include <vector>

#include "editor/modulation/ModModule.h"

namespace tarnwick {

class ParameterRig;
struct MeterSource;

class MacroPanel : public ScaledFrame {
public:
    explicit MacroPanel(ParameterRig& rig);

    void setMeterSource(const MeterSource* source) { meters = source; }

    std::function<void(int macro)> onOpenPopup;
    std::function<void(int macro, ui::Point windowPoint)> onDragStart;
    std::function<void(int macro, ui::Point windowPoint)> onDragMove;
    std::function<void(int macro, ui::Point windowPoint)> onDrop;
    std::function<void()> onDragCancel;
    std::function<void(unsigned int id)> onReadoutBegin;
    std::function<void()> onReadoutEnd;
    std::function<void(unsigned int id, int index)> onChoiceReadout;
    std::function<void(ModModule::Icon icon)> onRevealModule;

    void setDotsVisible(bool visible);
    bool dotsVisible() const { return dots; }
    // The centre of macro 0..3's token in window coordinates; (0, 0) for any other index.
    ui::Point dotCentreInWindow(int macro) const;
    void refreshAssignments(const std::vector<ModAssignment>& rows);
    void refreshControls() {}

    void draw(ui::Canvas& canvas) override;
    void mouseDown(const ui::MouseEvent& e) override;
    void mouseDrag(const ui::MouseEvent& e) override;
    void mouseUp(const ui::MouseEvent& e) override;

private:
    ui::Bounds dotBounds(int macro) const;  // frame pixels
    int dotAt(ui::Point p) const;

    [[maybe_unused]] ParameterRig& rig;
    const MeterSource* meters = nullptr;
    bool dots = true;
    bool assigned[4] = {};
    int dragging = -1;
};

// The line from a dragged token to the pointer, over the whole window.
class MacroDragLine : public ScaledFrame {
public:
    MacroDragLine();
    void setEndpoints(ui::Point from, ui::Point to);
    void draw(ui::Canvas& canvas) override;

private:
    ui::Point start, end;
};

// A source token; the editor's ghost token follows the pointer during a drag.
class MacroDot : public ScaledFrame {
public:
    MacroDot();
    // A ghost ignores the mouse, so that drops reach what lies beneath.
    void setGhost(bool ghost);
    void setAssigned(bool assigned);
    void setAssignedColor(unsigned int argb);
    void draw(ui::Canvas& canvas) override;

private:
    bool ghost = false;
    bool assignedFlag = false;
    unsigned int assignedColour = 0xFFFF8A2A;
};

}  // namespace tarnwick
