/*
 * Scrolls a content frame vertically inside this frame. Scrolled children live in contentFrame,
 * which is shifted up by the scroll position. An on-top scroll bar child shows that position and
 * lets the user drag it. Wheel events set a target, and a timer animates toward it. Call
 * updateContentHeight after scrolled children change.
 */
#include "ui/ScrollableFrame.h"

#include <algorithm>
#include <cmath>

#include "ui/Canvas.h"
#include "ui/Palette.h"

namespace ui {

namespace {
constexpr float kPixelsPerWheelUnit = 100.f;
constexpr int kAnimationTickMs = 16;
}  // namespace

ScrollableFrame::ScrollableFrame(std::string name) : Frame(std::move(name)) {
    // The content frame never takes the mouse itself, but its children still can.
    contentFrame.setIgnoresMouseEvents(true, true);
    addChild(&contentFrame);
    addChild(&bar);
    bar.setOnTop(true);
    // Each tick moves to the animation's current value and stops once the animation settles.
    scrollTimer.onTimer = [this] {
        const float y = scrollAnimation.update();
        setYPosition(y);
        if (!scrollAnimation.isAnimating()) scrollTimer.stopTimer();
    };
}

ScrollableFrame::~ScrollableFrame() {
    // Members are destroyed before the base Frame, so they are detached here while still alive.
    removeChild(&bar);
    removeChild(&contentFrame);
}

void ScrollableFrame::addScrolledChild(Frame* child, bool makeVisible) { contentFrame.addChild(child, makeVisible); }

void ScrollableFrame::removeScrolledChild(Frame* child) { contentFrame.removeChild(child); }

float ScrollableFrame::maxPosition() const { return std::max(0.f, contentHeight - height()); }

void ScrollableFrame::setYPosition(float y) {
    const float dpi = dpiScale();
    const float clamped = std::clamp(y, 0.f, maxPosition());
    // Snaps to whole device pixels. At scale 1.5, 10.2 becomes round(15.3) / 1.5 = 10.
    position = std::round(clamped * dpi) / dpi;
    // The content is at least as tall as the view.
    contentFrame.setBounds(0.f, -position, width(), std::max(contentHeight, height()));
    bar.redraw();
}

void ScrollableFrame::updateContentHeight() {
    float lowest = 0.f;
    for (const Frame* child : contentFrame.children()) lowest = std::max(lowest, child->bounds().bottom());
    if (lowest == contentHeight) return;
    contentHeight = lowest;
    setYPosition(position);
}

void ScrollableFrame::setScrollBarBounds(float x, float y, float w, float h) { bar.setBounds(x, y, w, h); }

void ScrollableFrame::resized() {
    const float barWidth = paletteValue(Palette::kScrollBarWidth);
    bar.setBounds(width() - barWidth, 0.f, barWidth, height());
    setYPosition(position);
}

bool ScrollableFrame::mouseWheel(const MouseEvent& e) {
    if (maxPosition() <= 0.f || e.preciseWheelDeltaY == 0.f) return false;
    // Wheel steps during an animation add to the pending target, not to the current position.
    const float base = scrollTimer.isRunning() ? scrollTarget : position;
    // One precise wheel unit is 100 logical pixels. A positive delta scrolls toward the top.
    scrollTarget = std::clamp(base - e.preciseWheelDeltaY * kPixelsPerWheelUnit, 0.f, maxPosition());
    scrollAnimation.set(position, scrollTarget);
    scrollAnimation.target(false, true);
    scrollAnimation.target(true);
    scrollTimer.startTimer(kAnimationTickMs);
    return true;
}

Bounds ScrollableFrame::ScrollBar::thumb() const {
    const float view = owner.height();
    if (owner.contentHeight <= view || view <= 0.f) return {};
    // The thumb's share of the track equals the visible share of the content, but it is never
    // shorter than the bar's width. For example, view 200, content 800 and track 200 give 50.
    const float length = std::max(height() * view / owner.contentHeight, width());
    const float travel = height() - length;
    const float top = owner.maxPosition() > 0.f ? travel * owner.position / owner.maxPosition() : 0.f;
    const float inset = width() / 4.f;
    return {inset, top, width() - 2.f * inset, length};
}

void ScrollableFrame::ScrollBar::draw(Canvas& canvas) {
    const Bounds t = thumb();
    if (t.isEmpty()) return;
    canvas.setColor(paletteColor(dragging ? Palette::kScrollBarThumbActive : Palette::kScrollBarThumb));
    canvas.roundedRectangle(t.x, t.y, t.width, t.height,
                            std::min(paletteValue(Palette::kScrollBarRounding), t.width / 2.f));
}

void ScrollableFrame::ScrollBar::mouseDown(const MouseEvent& e) {
    const Bounds t = thumb();
    if (t.isEmpty()) return;
    owner.scrollTimer.stopTimer();
    dragging = true;
    // A press inside the thumb keeps the grab point. A press on the track centres the thumb on the
    // pointer.
    grabOffset = e.position.y >= t.y && e.position.y < t.bottom() ? e.position.y - t.y : t.height / 2.f;
    mouseDrag(e);
}

void ScrollableFrame::ScrollBar::mouseDrag(const MouseEvent& e) {
    const Bounds t = thumb();
    if (!dragging || t.isEmpty()) return;
    const float travel = height() - t.height;
    // This is the inverse of thumb(): the thumb's top maps linearly onto 0..maxPosition, and
    // setYPosition clamps the result.
    if (travel > 0.f) owner.setYPosition((e.position.y - grabOffset) / travel * owner.maxPosition());
}

void ScrollableFrame::ScrollBar::mouseUp(const MouseEvent&) {
    dragging = false;
    redraw();
}

}  // namespace ui
