/*
 * Draws the source token and turns raw mouse events into drag, drop, cancel and popup callbacks
 * for whoever owns it. It also draws the thin line the editor stretches from a dragged token to
 * the pointer. A left press hides the cursor, marks the token pressed and reports the drag start.
 * When hold-to-open is on, the press also arms a timer, and moving more than three units disarms
 * it. If the timer fires first, the press ends as a cancelled drag and the popup opens; otherwise
 * the release reports a drop or a cancel.
 */
#include "editor/modulation/MacroDot.h"

#include "editor/widgets/ModGesture.h"
#include "ui/Canvas.h"

namespace tarnwick {

namespace {
constexpr float kSide = 12.f;
constexpr unsigned kAmber = 0xFFFFC44D;
constexpr unsigned kIdle = 0xFF6E6E6E;
constexpr unsigned kGlow = 0x66FFAB1F;
constexpr unsigned kLineColour = 0xB3FFC44D;
}  // namespace

MacroDot::MacroDot() : ScaledFrame("macro_dot") {
    tooltip = {"Token",
               "Drag this onto any control to make a connection, then set its depth in the popup that opens. Open the "
               "popup on the token itself to see everything this source is wired to."};
}

MacroDot::~MacroDot() {
    stopTimer();
    // Only endPress shows the cursor again, so a token destroyed in the middle of a press restores
    // it here.
    if (pressed) setCursorVisible(true);
}

void MacroDot::setGhost(bool g) {
    ghost = g;
    setIgnoresMouseEvents(g, false);
    redraw();
}

void MacroDot::setAssigned(bool a) {
    // Returning early on an unchanged value means a repeated assignment refresh causes no redraw.
    if (a == assigned) return;
    assigned = a;
    redraw();
}

void MacroDot::setAssignedColor(unsigned int argb) {
    if (argb == assignedColour) return;
    assignedColour = argb;
    redraw();
}

unsigned int MacroDot::ringColor() const {
    if (pressed || ghost) return kAmber;
    return assigned ? assignedColour : kIdle;
}

void MacroDot::draw(ui::Canvas& canvas) {
    const float s = pixelScale();
    const bool lit = pressed || ghost;
    if (lit) {
        canvas.setColor(kGlow);
        // Every shape shares the centre of the 12-unit ring: -8 + 28 / 2 = 6 for the glow and 2.5
        // + 7 / 2 = 6 for the inner dot.
        canvas.fadeCircle(-8.f * s, -8.f * s, 28.f * s, 0.35f * 28.f * s);
    }
    canvas.setColor(ringColor());
    canvas.ring(0.f, 0.f, kSide * s, 1.f * s);
    canvas.setColor(lit ? kAmber : kIdle);
    canvas.circle(2.5f * s, 2.5f * s, 7.f * s);
}

void MacroDot::mouseDown(const ui::MouseEvent& e) {
    // A right click or a Ctrl+left click asks for the popup. With hold-to-open on, these gestures
    // do nothing, and the popup opens only from a held press.
    const bool popupGesture = e.isRightButton() || (e.isLeftButton() && e.isCtrlDown());
    if (popupGesture) {
        if (!mod_gesture::holdToOpen() && onOpenPopup) onOpenPopup();
        return;
    }
    // A second press during an active one is ignored, so a running drag is never restarted.
    if (!e.isLeftButton() || pressed) return;
    pressed = true;
    setCursorVisible(false);
    pressPosition = e.windowPosition;
    if (mod_gesture::holdToOpen()) {
        holdArmed = true;
        startTimer(kHoldMs);
    }
    redraw();
    if (onDragStart) onDragStart(e.windowPosition);
}

void MacroDot::mouseDrag(const ui::MouseEvent& e) {
    if (!pressed) return;
    if (holdArmed) {
        const float dx = e.windowPosition.x - pressPosition.x;
        const float dy = e.windowPosition.y - pressPosition.y;
        // 9 is three units squared, so any movement beyond a 3-unit radius counts as a drag and
        // cancels the pending hold.
        if (dx * dx + dy * dy > 9.f) {
            holdArmed = false;
            stopTimer();
        }
    }
    if (onDragMove) onDragMove(e.windowPosition);
}

void MacroDot::endPress() {
    pressed = false;
    setCursorVisible(true);
    redraw();
}

void MacroDot::mouseUp(const ui::MouseEvent& e) {
    if (holdArmed) {
        holdArmed = false;
        stopTimer();
    }
    if (!pressed) return;
    endPress();
    // A release that carries no button is treated as a cancelled drag rather than a drop.
    if (e.button != ui::kMouseButtonNone) {
        if (onDrop) onDrop(e.windowPosition);
    } else if (onDragCancel)
        onDragCancel();
}

void MacroDot::timerCallback() {
    stopTimer();
    // The press may have moved or ended after the timer was started; in that case the tick does
    // nothing.
    if (!holdArmed) return;
    holdArmed = false;
    endPress();
    if (onDragCancel) onDragCancel();
    if (onOpenPopup) onOpenPopup();
}

MacroDragLine::MacroDragLine() : ScaledFrame("macro_drag_line") { setIgnoresMouseEvents(true, false); }

void MacroDragLine::setEndpoints(ui::Point from, ui::Point to) {
    start = from;
    end = to;
    redraw();
}

void MacroDragLine::draw(ui::Canvas& canvas) {
    canvas.setColor(kLineColour);
    canvas.segment(start.x, start.y, end.x, end.y, 1.5f * pixelScale());
}

}  // namespace tarnwick
