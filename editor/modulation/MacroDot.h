#pragma once
// The source token every modulation source carries, the line the editor draws from a
// dragged token to the pointer, and nothing else: the token only reports gestures and
// its owner decides what a drag, a drop or a popup does. Main thread only.
#include <functional>

#include "editor/widgets/ScaledFrame.h"
#include "ui/EventTimer.h"

namespace tarnwick {

class MacroDot : public ScaledFrame, public ui::EventTimer {
public:
    static constexpr int kHoldMs = 650;

    MacroDot();
    ~MacroDot() override;

    std::function<void(ui::Point windowPoint)> onDragStart;
    std::function<void(ui::Point windowPoint)> onDragMove;
    std::function<void(ui::Point windowPoint)> onDrop;
    std::function<void()> onDragCancel;
    std::function<void()> onOpenPopup;

    // A ghost ignores the mouse, so that drops reach what lies beneath.
    void setGhost(bool ghost);
    void setAssigned(bool assigned);
    void setAssignedColor(unsigned int argb);

    bool isGhost() const { return ghost; }
    bool isAssigned() const { return assigned; }
    bool isPressed() const { return pressed; }
    bool isHoldArmed() const { return holdArmed; }
    unsigned int assignedColor() const { return assignedColour; }
    // The ring colour the token draws now.
    unsigned int ringColor() const;

    void draw(ui::Canvas& canvas) override;
    void mouseDown(const ui::MouseEvent& e) override;
    void mouseUp(const ui::MouseEvent& e) override;
    void mouseDrag(const ui::MouseEvent& e) override;
    void timerCallback() override;  // the hold

private:
    void endPress();

    bool pressed = false;
    bool ghost = false;
    bool assigned = false;
    unsigned int assignedColour = 0xFFFFC44D;
    bool holdArmed = false;
    ui::Point pressPosition;
};

// The line from a dragged token to the pointer, over the whole window; the mouse passes through.
class MacroDragLine : public ScaledFrame {
public:
    MacroDragLine();
    void setEndpoints(ui::Point from, ui::Point to);
    ui::Point from() const { return start; }
    ui::Point to() const { return end; }
    void draw(ui::Canvas& canvas) override;

private:
    ui::Point start, end;
};

}  // namespace tarnwick
