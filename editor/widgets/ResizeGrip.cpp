/*
 * Turns pointer travel since the press into a proposed width for the owner, and draws three dots
 * in the lower-right corner.
 */
#include "editor/widgets/ResizeGrip.h"

#include <algorithm>
#include <cmath>

#include "ui/Canvas.h"

namespace tarnwick {

ResizeGrip::ResizeGrip() : ScaledFrame("resize_grip") {}

int ResizeGrip::proposal(int start, float dx, float dy) {
    // The larger of horizontal travel and vertical travel times the aspect wins: from 1080, dx 10
    // and dy 10 give 14.4, truncated to 14, so 1094, stepped down to 1092.
    const int wanted = start + static_cast<int>(std::trunc(std::max(dx, dy * kAspect)));
    return wanted / 4 * 4;  // integer division truncates towards zero
}

void ResizeGrip::mouseEnter(const ui::MouseEvent&) { setCursorStyle(ui::CursorStyle::Resize); }

void ResizeGrip::mouseExit(const ui::MouseEvent&) { setCursorStyle(ui::CursorStyle::Arrow); }

void ResizeGrip::mouseDown(const ui::MouseEvent& e) {
    pressPoint = e.windowPosition;
    // Without a parent the start width is 0, which mouseDrag treats as no drag.
    startWidth = parent() != nullptr ? static_cast<int>(parent()->width()) : 0;
}

void ResizeGrip::mouseDrag(const ui::MouseEvent& e) {
    if (startWidth < 1 || !onResize) return;
    onResize(proposal(startWidth, e.windowPosition.x - pressPoint.x, e.windowPosition.y - pressPoint.y));
}

void ResizeGrip::draw(ui::Canvas& canvas) {
    const float s = pixelScale();
    const float d = 5.f * s;
    const float w = width(), h = height();
    canvas.setColor(0x808C8C8Cu);
    for (const ui::Point c : {ui::Point{w - 10.f * s, h - 10.f * s}, ui::Point{w - 10.f * s, h - 20.f * s},
                              ui::Point{w - 20.f * s, h - 10.f * s}})
        canvas.circle(c.x - d * 0.5f, c.y - d * 0.5f, d);
}

}  // namespace tarnwick
