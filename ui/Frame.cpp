/*
 * Manages a tree of rectangular frames whose bounds are relative to their parent. Each frame
 * forwards its callback lists to virtual hooks. The event handler pointer is pushed down the whole
 * tree, and every window service (invalidation, redraw requests, focus, cursor, clipboard, screen
 * bounds) goes through an optional handler callback. A frame with no handler or no matching
 * callback does nothing and returns empty or false. Invalidation is computed from the window
 * position and clipped by every ancestor, and only while the frame and all its ancestors are
 * visible.
 */
#include "ui/Frame.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "ui/Palette.h"

namespace ui {

Frame::Frame(std::string name) : frameName(std::move(name)) {
    onDraw = [this](Canvas& c) { draw(c); };
    onResize = [this] { resized(); };
    onMouseEnter = [this](const MouseEvent& e) { mouseEnter(e); };
    onMouseExit = [this](const MouseEvent& e) { mouseExit(e); };
    onMouseDown = [this](const MouseEvent& e) { mouseDown(e); };
    onMouseUp = [this](const MouseEvent& e) { mouseUp(e); };
    onMouseMove = [this](const MouseEvent& e) { mouseMove(e); };
    onMouseDrag = [this](const MouseEvent& e) { mouseDrag(e); };
    onMouseWheel = [this](const MouseEvent& e) { return mouseWheel(e); };
}

Frame::~Frame() {
    // A child leaves through its parent's removeChild, which invalidates its area and notifies the
    // handler; a root that has a handler does the same itself.
    if (parentFrame) {
        parentFrame->removeChild(this);
    } else if (handler && handler->frameDetached) {
        invalidateOwnRect();
        handler->frameDetached(this);
    }
    // Children are detached, not destroyed: they lose their parent and their handler.
    for (Frame* child : childFrames) {
        child->parentFrame = nullptr;
        child->setEventHandler(nullptr);
    }
    releaseLayer();
}

void Frame::releaseLayer() {
    if (pixels.surface) cairo_surface_destroy(pixels.surface);
    pixels.surface = nullptr;
    pixels.width = pixels.height = 0;
}

void Frame::addChild(Frame* child, bool makeVisible) {
    if (child == nullptr || child == this) return;
    // Reparenting first removes the child from its old parent, so the old area is invalidated and
    // the handler is notified.
    if (child->parentFrame) child->parentFrame->removeChild(child);
    childFrames.push_back(child);
    child->parentFrame = this;
    child->visibleFlag = makeVisible;
    child->setPalette(framePalette);
    child->setDpiScale(dpi);
    // Giving the child this handler makes it request a redraw, after it has taken the palette and
    // DPI scale.
    child->setEventHandler(handler);
    child->invalidateOwnRect();
    childrenChanged();
}

void Frame::removeChild(Frame* child) {
    const auto it = std::find(childFrames.begin(), childFrames.end(), child);
    if (it == childFrames.end()) return;
    // Invalidation needs the handler and the parent chain, so it runs before either is cleared.
    child->invalidateOwnRect();
    if (handler && handler->frameDetached) handler->frameDetached(child);
    childFrames.erase(it);
    child->parentFrame = nullptr;
    child->setEventHandler(nullptr);
    childrenChanged();
}

void Frame::removeAllChildren() {
    while (!childFrames.empty()) removeChild(childFrames.back());
}

// Depth-first and pre-order; the first match wins.
Frame* Frame::findByName(std::string_view name) {
    if (frameName == name) return this;
    for (Frame* child : childFrames) {
        if (Frame* found = child->findByName(name)) return found;
    }
    return nullptr;
}

void Frame::setBounds(float x, float y, float width, float height) {
    // Non-finite geometry would reach pixel rounding; it counts as zero.
    const auto finite = [](float v) { return std::isfinite(v) ? v : 0.f; };
    // For example, a NaN x becomes 0 and a width of -5 becomes 0.
    const Bounds next{finite(x), finite(y), std::max(finite(width), 0.f), std::max(finite(height), 0.f)};
    if (next == rect) return;
    const bool sizeChanged = next.width != rect.width || next.height != rect.height;
    // Both the old and the new area are invalidated.
    invalidateOwnRect();
    rect = next;
    invalidateOwnRect();
    // A pure move only repaints; resize hooks run only when the size changes.
    if (sizeChanged) {
        onResize.callback();
        redraw();
    }
    if (parentFrame) parentFrame->childBoundsChanged(this);
}

Point Frame::positionInWindow() const {
    Point p;
    for (const Frame* f = this; f; f = f->parentFrame) p += f->rect.topLeft();
    return p;
}

Bounds Frame::windowClipRect() const {
    const Point position = positionInWindow();
    Bounds clip{position.x, position.y, rect.width, rect.height};
    // For example, a child at (40,40) in a parent at (100,50) sits at (140,90); the origin
    // (100,50) places the parent's box, and each step up subtracts that ancestor's offset.
    Point origin = position - rect.topLeft();  // the parent's position in the window
    for (const Frame* f = parentFrame; f; f = f->parentFrame) {
        clip = clip.intersection(Bounds{origin.x, origin.y, f->rect.width, f->rect.height});
        origin -= f->rect.topLeft();
    }
    return clip;
}

void Frame::invalidateOwnRect() {
    // Does nothing unless the frame is attached and every ancestor is visible.
    if (!handler || !handler->invalidateWindowRect || !isShowingInWindow()) return;
    const Bounds clip = windowClipRect();
    if (!clip.isEmpty()) handler->invalidateWindowRect(clip);
}

void Frame::setVisible(bool visible) {
    if (visible == visibleFlag) return;
    // Invalidates before the flag clears, because afterwards isShowingInWindow would report false.
    if (!visible) invalidateOwnRect();
    visibleFlag = visible;
    visibilityChanged();
    if (visible) {
        showSubtree();
        invalidateOwnRect();
    }
}

bool Frame::isShowingInWindow() const {
    if (!handler) return false;
    for (const Frame* f = this; f; f = f->parentFrame) {
        if (!f->visibleFlag) return false;
    }
    return true;
}

void Frame::showSubtree() {
    // A hidden frame's whole subtree is skipped.
    if (!visibleFlag) return;
    redraw();
    for (Frame* child : childFrames) child->showSubtree();
}

void Frame::setOnTop(bool onTop) {
    if (onTop == onTopFlag) return;
    onTopFlag = onTop;
    invalidateOwnRect();
}

void Frame::redraw() {
    if (handler && handler->requestRedraw) handler->requestRedraw(this);
}

void Frame::setDpiScale(float scale) {
    if (scale != dpi) {
        dpi = scale;
        dpiChanged();
        redraw();
    }
    // Recurses even when this frame's scale did not change, so children that differ are brought
    // into line.
    for (Frame* child : childFrames) child->setDpiScale(scale);
}

void Frame::setPalette(Palette* p) {
    framePalette = p;
    for (Frame* child : childFrames) child->setPalette(p);
}

Color Frame::paletteColor(int id) const { return framePalette ? framePalette->color(id) : Palette::defaultColor(id); }

float Frame::paletteValue(int id) const { return framePalette ? framePalette->value(id) : Palette::defaultValue(id); }

void Frame::setIgnoresMouseEvents(bool ignore, bool passToChildrenFlag) {
    ignoreMouse = ignore;
    passToChildren = passToChildrenFlag;
}

void Frame::requestKeyboardFocus() {
    if (handler && handler->requestKeyboardFocus) handler->requestKeyboardFocus(this);
}

Frame* Frame::frameAtPoint(Point p) {
    // Ignoring without passing hides the whole subtree from the mouse; ignoring with passing lets
    // children be hit but never this frame.
    if (ignoreMouse && !passToChildren) return nullptr;
    // Top layer first, then the ordinary children, each from the last added to the first.
    for (const bool topLayer : {true, false}) {
        for (auto it = childFrames.rbegin(); it != childFrames.rend(); ++it) {
            Frame* child = *it;
            if (child->onTopFlag != topLayer || !child->visibleFlag || !child->rect.contains(p)) continue;
            // The point is moved into the child's local coordinates.
            if (Frame* hit = child->frameAtPoint(p - child->rect.topLeft())) return hit;
        }
    }
    return ignoreMouse ? nullptr : this;
}

void Frame::setEventHandler(FrameEventHandler* h) {
    if (h == handler) return;
    handler = h;
    // Once detached, the frame drops keyboard focus, any pending draw and its layer surface.
    if (!h) {
        keyboardFocus = false;
        pixels.drawPending = false;
        releaseLayer();
    }
    for (Frame* child : childFrames) child->setEventHandler(h);
    if (h) redraw();
    windowChanged();
}

void Frame::setCursorStyle(CursorStyle style) {
    if (handler && handler->setCursorStyle) handler->setCursorStyle(style);
}

void Frame::setCursorVisible(bool visible) {
    if (handler && handler->setCursorVisible) handler->setCursorVisible(visible);
}

bool Frame::setMouseRelativeMode(bool relative) {
    return handler && handler->setMouseRelativeMode && handler->setMouseRelativeMode(relative);
}

std::string Frame::readClipboardText() {
    return handler && handler->readClipboardText ? handler->readClipboardText() : std::string();
}

void Frame::setClipboardText(const std::string& text) {
    if (handler && handler->setClipboardText) handler->setClipboardText(text);
}

Bounds Frame::screenBounds() const { return handler && handler->screenBounds ? handler->screenBounds() : Bounds{}; }

}  // namespace ui
