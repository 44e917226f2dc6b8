/*
 * Renders a tree of frames into one cairo image surface of device pixels and routes platform input
 * to them. Frames ask for redraws through the handler set up in the constructor. displayFrame then
 * paints each queued frame into its own layer and marks the window area it shows as dirty.
 * composite rebuilds only that dirty region from the layers and hands the pixels and changed
 * rectangles to the backend. Mouse input is hit-tested, captured by the pressed frame and also
 * passed to listening ancestors, while keys go to the focused frame and its accepting ancestors.
 * frameDetached clears every stored pointer into a removed subtree.
 */
#include "ui/Window.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ui/Canvas.h"
#include "ui/Clock.h"
#include "ui/EventTimer.h"

namespace ui {

namespace {
// Presses no more than this apart, with no pointer movement between them, raise repeatClickCount.
constexpr std::int64_t kDoubleClickMs = 500;
// Upper limit per side for the window surface and for any layer; a larger frame is not drawn at
// all.
constexpr int kMaxDeviceSide = 16384;

int toDevice(float logical, float dpi) { return static_cast<int>(std::lround(logical * dpi)); }

bool isInSubtree(const Frame* f, const Frame* top) {
    for (; f; f = f->parent()) {
        if (f == top) return true;
    }
    return false;
}
}  // namespace

Window::Window(Frame& root, WindowBackend& b, float width, float height, float dpiScale)
    : rootFrame(&root), backend(b), logicalWidth(width), logicalHeight(height), dpi(dpiScale > 0.f ? dpiScale : 1.f) {
    dirty = cairo_region_create();
    startMs = nowMs();
    handler.requestRedraw = [this](Frame* f) { requestRedraw(f); };
    handler.requestKeyboardFocus = [this](Frame* f) { requestFocus(f); };
    handler.frameDetached = [this](Frame* f) { frameDetached(f); };
    handler.invalidateWindowRect = [this](const Bounds& r) { invalidate(r); };
    handler.setCursorStyle = [this](CursorStyle s) { backend.setCursorStyle(s); };
    handler.setCursorVisible = [this](bool v) { backend.setCursorVisible(v); };
    handler.setMouseRelativeMode = [this](bool r) { return setRelativeMode(r); };
    handler.readClipboardText = [this] { return backend.readClipboardText(); };
    handler.setClipboardText = [this](const std::string& t) { backend.setClipboardText(t); };
    handler.screenBounds = [this] {
        const DeviceRect s = backend.screenBounds();
        return Bounds{static_cast<float>(s.x) / dpi, static_cast<float>(s.y) / dpi, static_cast<float>(s.width) / dpi,
                      static_cast<float>(s.height) / dpi};
    };
    // resizeSurface sets deviceW and deviceH, which invalidate clips against, so it must run
    // before invalidateAll.
    resizeSurface();
    root.setDpiScale(dpi);
    root.setBounds(0.f, 0.f, width, height);
    root.setEventHandler(&handler);
    invalidateAll();
}

Window::~Window() {
    if (rootFrame) rootFrame->setEventHandler(nullptr);
    if (pixels) cairo_surface_destroy(pixels);
    cairo_region_destroy(dirty);
}

void Window::resizeSurface() {
    const int w = std::clamp(toDevice(logicalWidth, dpi), 1, kMaxDeviceSide);
    const int h = std::clamp(toDevice(logicalHeight, dpi), 1, kMaxDeviceSide);
    if (pixels && w == deviceW && h == deviceH) return;
    if (pixels) cairo_surface_destroy(pixels);
    pixels = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    deviceW = w;
    deviceH = h;
}

void Window::setSize(float width, float height) {
    logicalWidth = width;
    logicalHeight = height;
    resizeSurface();
    if (rootFrame) rootFrame->setBounds(0.f, 0.f, width, height);
    invalidateAll();
}

void Window::setDpiScale(float scale) {
    if (!(scale > 0.f) || scale == dpi) return;
    dpi = scale;
    resizeSurface();
    if (rootFrame) rootFrame->setDpiScale(scale);
    invalidateAll();
}

// ---- Drawing ----

void Window::invalidate(const Bounds& r) {
    // Grows outward to whole device pixels and clips to the surface: x from 0.3 to 1.2 at scale 2
    // gives floor 0.6 = 0 and ceil 2.4 = 3, so pixels 0 to 3.
    const int x0 = std::max(0, static_cast<int>(std::floor(r.x * dpi)));
    const int y0 = std::max(0, static_cast<int>(std::floor(r.y * dpi)));
    const int x1 = std::min(deviceW, static_cast<int>(std::ceil(r.right() * dpi)));
    const int y1 = std::min(deviceH, static_cast<int>(std::ceil(r.bottom() * dpi)));
    // No part of the rectangle lies on the surface.
    if (x1 <= x0 || y1 <= y0) return;
    const cairo_rectangle_int_t rect{x0, y0, x1 - x0, y1 - y0};
    cairo_region_union_rectangle(dirty, &rect);
}

void Window::invalidateAll() { invalidate(Bounds{0.f, 0.f, logicalWidth, logicalHeight}); }

void Window::requestRedraw(Frame* f) {
    if (!f->isShowingInWindow() || f->width() <= 0.f || f->height() <= 0.f) return;
    Frame::Layer& layer = f->layer();
    if (layer.drawPending) return;
    layer.drawPending = true;
    // A frame asking again while it draws, or after it drew in this pass, waits for the next display frame.
    if (inPass && (f == drawing || layer.drawnInPass == pass))
        nextPending.push_back(f);
    else
        pending.push_back(f);
}

// Paints one frame into its layer, then marks the frame's visible area dirty. A layer of the right
// size is reused and cleared unless the frame covers it; otherwise a new surface replaces it.
// drawnInPass stamps the pass, so another request in this pass waits for the next one.
void Window::drawFrame(Frame* f) {
    if (!f->isShowingInWindow()) return;
    const int w = toDevice(f->width(), dpi), h = toDevice(f->height(), dpi);
    if (w <= 0 || h <= 0 || w > kMaxDeviceSide || h > kMaxDeviceSide) return;
    Frame::Layer& layer = f->layer();
    // Pixels still right need neither painting nor compositing again.
    if (layer.surface && layer.width == w && layer.height == h && f->onDraw.size() == 1 && f->drawingIsCurrent()) {
        layer.drawnInPass = pass;
        return;
    }
    // A container that painted nothing last time is first drawn into a recording, which
    // costs no pixels: a page or a scrolling rail would otherwise clear and free a layer
    // of the window's size (or larger) on every redraw for nothing.
    cairo_surface_t* recording = nullptr;
    if (layer.drewNothing && !layer.surface) {
        const cairo_rectangle_t extents{0.0, 0.0, static_cast<double>(w), static_cast<double>(h)};
        recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
    } else if (layer.surface && layer.width == w && layer.height == h) {
        // Flushing before the raw memset makes cairo finish pending work, and mark_dirty
        // afterwards tells it the memory changed underneath it.
        cairo_surface_flush(layer.surface);
        // An opaque frame paints over every pixel it keeps (one that paints nothing lets
        // its layer go below), so its old pixels need no clearing.
        if (!coversLayer(f))
            std::memset(cairo_image_surface_get_data(layer.surface), 0,
                        static_cast<std::size_t>(cairo_image_surface_get_stride(layer.surface)) *
                            static_cast<std::size_t>(h));
        cairo_surface_mark_dirty(layer.surface);
    } else {
        // Wrong size or no layer: the old layer is released before a new surface of the needed
        // size replaces it.
        f->releaseLayer();
        layer.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        layer.width = w;
        layer.height = h;
    }
    layer.drawnInPass = pass;
    bool drawn = false;
    // drawing lets requestRedraw send a frame that asks during its own draw to the next pass.
    drawing = f;
    {
        Canvas canvas(recording ? recording : layer.surface, dpi, time);
        f->onDraw.callback(canvas);
        drawn = canvas.hasDrawn();
    }
    drawing = nullptr;
    if (recording) {
        if (drawn) {  // it paints again: replay the recording into a layer of its own
            layer.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
            layer.width = w;
            layer.height = h;
            cairo_t* cr = cairo_create(layer.surface);
            cairo_set_source_surface(cr, recording, 0.0, 0.0);
            cairo_paint(cr);
            cairo_destroy(cr);
        }
        cairo_surface_destroy(recording);
    }
    if (layer.surface) cairo_surface_flush(layer.surface);
    // drewNothing selects the recording path next time; a frame that drew nothing keeps no layer
    // and so is not composited.
    layer.drewNothing = !drawn;
    if (!drawn) f->releaseLayer();  // containers that paint nothing keep no pixels
    // Nothing before and nothing now: no pixel changed, so the area under it (a whole page
    // with all its children) is not composited again.
    if (recording && !drawn) return;
    // The dirty area is the frame clipped by each ancestor's bounds, so parts cut off outside them
    // are not repainted.
    const Point p = f->positionInWindow();
    Bounds clip{p.x, p.y, f->width(), f->height()};
    for (const Frame* a = f->parent(); a; a = a->parent()) {
        const Point ap = a->positionInWindow();
        clip = clip.intersection(Bounds{ap.x, ap.y, a->width(), a->height()});
    }
    if (!clip.isEmpty()) invalidate(clip);
}

void Window::displayFrame() {
    const std::int64_t now = nowMs();
    // time, in seconds since the window was made, is given to each Canvas in this pass.
    time = static_cast<double>(now - startMs) / 1000.0;
    // Runs before the drawing loop, so any redraw requested while timers run lands in pending in
    // time to be drawn in this pass.
    EventTimer::serviceAll(now);

    // A new pass number makes every earlier drawnInPass stamp stale.
    ++pass;
    inPass = true;
    // Indexed by position rather than by iterator: drawing can append to pending, and
    // frameDetached can set entries to null.
    for (std::size_t i = 0; i < pending.size(); ++i) {
        Frame* f = pending[i];
        if (f == nullptr) continue;
        // Cleared before drawing, so a frame that asks again during its draw is queued for the
        // next pass.
        f->layer().drawPending = false;
        drawFrame(f);
    }
    inPass = false;
    // Requests deferred during the pass become the queue for the next displayFrame.
    pending.swap(nextPending);
    nextPending.clear();

    composite();
}

void Window::composite() {
    if (cairo_region_is_empty(dirty) || !rootFrame) return;
    const int count = cairo_region_num_rectangles(dirty);
    // The rectangles are copied now because dirty is replaced below, before present.
    std::vector<DeviceRect> rects;
    rects.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(dirty, i, &r);
        rects.push_back({r.x, r.y, r.width, r.height});
    }
    cairo_t* cr = cairo_create(pixels);
    findCover();
    if (cover) {
        // Within the cover's area only it and what lies above it are composited; the rest
        // of the dirty region as usual.
        const cairo_rectangle_int_t area{coverArea.x, coverArea.y, coverArea.width, coverArea.height};
        cairo_region_t* under = cairo_region_create_rectangle(&area);
        cairo_region_intersect(under, dirty);
        // dirty is trimmed to the part outside the cover, which is composited from the root after
        // a clear.
        cairo_region_subtract_rectangle(dirty, &area);
        compositeRegion(cr, dirty, nullptr);
        // Inside the cover's area, compositing starts at the cover and copies it over the old
        // pixels, so frames under it are skipped and no clear is needed.
        compositeRegion(cr, under, cover);
        cairo_region_destroy(under);
        cover = nullptr;
    } else {
        compositeRegion(cr, dirty, nullptr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(pixels);
    cairo_region_destroy(dirty);
    dirty = cairo_region_create();
    backend.present(pixels, rects);
}

// Clips to the region's rectangles and clears them when compositing from the root. It then paints
// the layers of the frames over them. With from set, beneathCover skips every frame before it in
// walking order.
void Window::compositeRegion(cairo_t* cr, cairo_region_t* region, Frame* from) {
    if (cairo_region_is_empty(region)) return;
    cairo_save(cr);
    for (int i = 0, n = cairo_region_num_rectangles(region); i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region, i, &r);
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    }
    cairo_clip(cr);
    if (!from) {
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
    }
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    painting = region;
    paintingFrom = from;
    beneathCover = from != nullptr;
    compositeFrames(cr);
    painting = nullptr;
    paintingFrom = nullptr;
    cairo_restore(cr);
}

// Visits f and its visible descendants in compositing order. Each gets its device position and its
// area clipped to itself and to every ancestor. A frame outside the clip or the region is skipped
// together with its subtree.
void Window::walkLayers(Frame* f, Point origin, const DeviceRect& clip, cairo_region_t* region,
                        const std::function<void(Frame*, int, int, const DeviceRect&)>& visit) {
    if (!f->isVisible()) return;
    // The root sits at the window origin whatever its own bounds say; every other frame adds its
    // top-left to its parent's position.
    const Point p = f == rootFrame ? Point{} : origin + f->bounds().topLeft();
    const int x = toDevice(p.x, dpi), y = toDevice(p.y, dpi);
    const int r = std::min(clip.x + clip.width, x + toDevice(f->width(), dpi));
    const int b = std::min(clip.y + clip.height, y + toDevice(f->height(), dpi));
    const int l = std::max(clip.x, x), t = std::max(clip.y, y);
    if (r <= l || b <= t) return;
    const cairo_rectangle_int_t area{l, t, r - l, b - t};
    if (cairo_region_contains_rectangle(region, &area) == CAIRO_REGION_OVERLAP_OUT) return;
    visit(f, x, y, {l, t, r - l, b - t});
    // Children on top come after all the others, so they composite later and land above them.
    for (const bool topLayer : {false, true}) {
        for (Frame* child : f->children()) {
            if (child->isOnTop() == topLayer) walkLayers(child, p, {l, t, r - l, b - t}, region, visit);
        }
    }
}

void Window::compositeFrames(cairo_t* cr) {
    walkLayers(rootFrame, {}, {0, 0, deviceW, deviceH}, painting,
               [this, cr](Frame* f, int x, int y, const DeviceRect& area) {
                   const Frame::Layer& layer = f->layer();
                   // Reaching the cover ends the skipped stretch; it and every frame after it
                   // paint.
                   if (f == paintingFrom) beneathCover = false;
                   if (!layer.surface || beneathCover) return;
                   cairo_save(cr);
                   cairo_rectangle(cr, area.x, area.y, area.width, area.height);
                   cairo_clip(cr);
                   cairo_set_source_surface(cr, layer.surface, x, y);
                   // Under an opaque layer nothing shows through: copied, not blended.
                   if (f == paintingFrom) cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
                   cairo_paint(cr);
                   cairo_restore(cr);
               });
}

// Opaque, and a whole number of device pixels on each side. Example: width 100.5 at scale 1 rounds
// to 101, which is not 100.5, so it fails because its last column would be only partly painted.
bool Window::coversLayer(const Frame* f) const {
    // Only a layer of whole device pixels is painted to its last row and column.
    return f->isOpaque() && static_cast<float>(toDevice(f->width(), dpi)) == f->width() * dpi &&
           static_cast<float>(toDevice(f->height(), dpi)) == f->height() * dpi;
}

void Window::findCover() {
    // The last opaque frame, in compositing order, whose layer meets the dirty region.
    cover = nullptr;
    walkLayers(rootFrame, {}, {0, 0, deviceW, deviceH}, dirty, [this](Frame* f, int, int, const DeviceRect& area) {
        const Frame::Layer& layer = f->layer();
        // Only a layer of the current device size counts, so a stale layer waiting for its redraw
        // is never taken as the cover.
        if (layer.surface && coversLayer(f) && layer.width == toDevice(f->width(), dpi) &&
            layer.height == toDevice(f->height(), dpi)) {
            cover = f;
            coverArea = area;
        }
    });
}

// ---- Routing ----

Frame* Window::hitTest(Point p) const {
    if (!rootFrame) return nullptr;
    if (Frame* hit = rootFrame->frameAtPoint(p - rootFrame->bounds().topLeft())) return hit;
    return rootFrame;  // empty space reaches the root
}

MouseEvent Window::makeEvent(Point p, int modifiers) const {
    MouseEvent e;
    e.windowPosition = p;
    e.modifiers = modifiers;
    e.buttonState = buttonState;
    e.repeatClickCount = clickCount;
    e.isTouch = (buttonState & kMouseButtonTouch) != 0;
    e.pointerId = pointer;
    return e;
}

// dispatchChain is shared and may still hold an outer delivery's entries. This call works only
// from base upward and trims back to base, so a delivery nested inside a callback does not disturb
// the outer one.
void Window::deliver(Frame* target, MouseEvent e, MouseList list) {
    if (!target) return;
    e.frame = target;
    e.position = e.windowPosition - target->positionInWindow();
    // The hit frame first, then every ancestor that listens, the nearest first; all see the
    // event as the hit frame got it. Frames detached meanwhile are skipped.
    const std::size_t base = dispatchChain.size();
    dispatchChain.push_back(target);
    for (Frame* a = target->parent(); a; a = a->parent()) {
        if (a->receivesChildMouseEvents()) dispatchChain.push_back(a);
    }
    const std::size_t end = dispatchChain.size();
    for (std::size_t i = base; i < end; ++i) {
        if (!dispatchChain[base]) e.frame = nullptr;  // the hit frame is gone: listeners still hear the event
        if (Frame* f = dispatchChain[i]) (f->*list).callback(e);
    }
    dispatchChain.resize(base);
}

void Window::setHovered(Frame* hit, const MouseEvent& e) {
    if (hit == hovered) return;
    Frame* old = hovered;
    hovered = hit;
    if (old) deliver(old, e, &Frame::onMouseExit);
    // An onMouseExit handler may change hovered again, so enter is sent only if hit is still the
    // hovered frame.
    if (hit && hovered == hit) deliver(hit, e, &Frame::onMouseEnter);
}

void Window::mouseMove(Point p, int modifiers) {
    if (p != lastPosition) movedSincePress = true;
    lastPosition = p;
    MouseEvent e = makeEvent(p, modifiers);
    // While a button is held, all movement goes to the captured frame as drags, and hover stays as
    // it was until release.
    if (buttonState != 0) {
        if (!captured) return;
        // In relative mode the pointer is held at the press point; an event there carries no movement.
        if (relativeMode && p == pressPosition) return;
        deliver(captured, e, &Frame::onMouseDrag);
        // The pointer is put back at the press point each time, so drags keep arriving while it
        // never leaves.
        if (relativeMode) backend.warpPointer(pressPosition);
        return;
    }
    Frame* hit = hitTest(p);
    if (hit != hovered)
        setHovered(hit, e);
    else
        deliver(hit, e, &Frame::onMouseMove);
}

void Window::mouseDown(MouseButton button, Point p, int modifiers, bool touch) {
    if (relativeMode) setRelativeMode(false);
    if (p != lastPosition) movedSincePress = true;
    lastPosition = p;
    const std::int64_t now = nowMs();
    // A press counts as repeated only if the pointer has not moved since the last press and it
    // comes within 500 ms: a third quick, still press gives 3.
    clickCount = (!movedSincePress && now - lastPressMs <= kDoubleClickMs) ? clickCount + 1 : 1;
    lastPressMs = now;
    movedSincePress = false;

    if (buttonState != 0 && captured) {
        // Another button while one is held goes to the frame that holds the capture.
        buttonState |= button;
        MouseEvent e = makeEvent(p, modifiers);
        e.button = button;
        deliver(captured, e, &Frame::onMouseDown);
        return;
    }
    // First button: the touch flag joins the button state, and pointerId is 1 for touch and 0 for
    // mouse.
    buttonState = button | (touch ? kMouseButtonTouch : 0);
    pointer = touch ? 1 : 0;
    Frame* hit = hitTest(p);
    MouseEvent e = makeEvent(p, modifiers);
    setHovered(hit, e);

    // Focus moves before the press is delivered: to the nearest frame at or above the hit
    // frame that accepts keystrokes, or to nobody.
    Frame* next = hit;
    while (next && !next->acceptsKeystrokes()) next = next->parent();
    Frame* old = focused;
    focused = next;
    // The old frame is told first, with wasClicked true; the new one is told only if no handler
    // has moved focus elsewhere in the meantime.
    if (old && old != next) {
        old->setKeyboardFocusFlag(false);
        old->focusChanged(false, true);
    }
    if (next && focused == next) {
        next->setKeyboardFocusFlag(true);
        next->focusChanged(true, true);
    }

    if (hit && !isInSubtree(hit, rootFrame)) hit = nullptr;  // detached by a focus handler
    captured = hit;
    pressPosition = p;
    e.button = button;
    deliver(captured, e, &Frame::onMouseDown);
}

void Window::mouseUp(MouseButton button, Point p, int modifiers) {
    if (p != lastPosition) movedSincePress = true;
    lastPosition = p;
    // A release for a button that is not held is ignored, for example a button pressed before a
    // focus loss cleared buttonState.
    if ((buttonState & button) == 0) return;
    buttonState &= ~static_cast<int>(button);
    if ((buttonState & ~kMouseButtonTouch) == 0) buttonState = 0;
    MouseEvent e = makeEvent(p, modifiers);
    e.button = button;
    Frame* pressed = captured;
    // Capture ends before the release is delivered. Hover, frozen during the press, is then
    // recomputed from the release point.
    if (buttonState == 0) captured = nullptr;
    deliver(pressed, e, &Frame::onMouseUp);
    if (buttonState == 0) {
        e.button = kMouseButtonNone;
        setHovered(hitTest(p), e);
    }
}

void Window::mouseWheel(Point p, float deltaX, float deltaY, float preciseX, float preciseY, bool reversed,
                        int modifiers) {
    Frame* hit = hitTest(p);
    if (!hit) return;
    MouseEvent e = makeEvent(p, modifiers);
    e.wheelDeltaX = deltaX;
    e.wheelDeltaY = deltaY;
    e.preciseWheelDeltaX = preciseX;
    e.preciseWheelDeltaY = preciseY;
    e.wheelReversed = reversed;
    e.frame = hit;
    // Offered to the hit frame, then up the ancestors that take the mouse, until one handles it.
    const std::size_t base = dispatchChain.size();
    // The chain is built before any handler runs; frameDetached nulls entries removed meanwhile,
    // and each frame gets the position in its own coordinates.
    for (Frame* f = hit; f; f = f->parent()) {
        if (!f->ignoresMouseEvents()) dispatchChain.push_back(f);
    }
    const std::size_t end = dispatchChain.size();
    for (std::size_t i = base; i < end; ++i) {
        Frame* f = dispatchChain[i];
        if (!f) continue;
        e.position = p - f->positionInWindow();
        if (f->onMouseWheel.callback(e)) break;
    }
    dispatchChain.resize(base);
}

void Window::mouseLeave() {
    if (buttonState != 0) return;
    setHovered(nullptr, makeEvent(lastPosition, 0));
}

bool Window::keyDown(KeyCode key, int modifiers, bool isRepeat) {
    const KeyEvent e{key, modifiers, isRepeat};
    // The focused frame always gets the key; ancestors get it only if they accept keystrokes,
    // nearest first, until one returns true.
    for (Frame* f = focused; f; f = f->parent()) {
        if ((f == focused || f->acceptsKeystrokes()) && f->keyPress(e)) return true;
    }
    return false;
}

bool Window::keyUp(KeyCode key, int modifiers) {
    const KeyEvent e{key, modifiers, false};
    for (Frame* f = focused; f; f = f->parent()) {
        if ((f == focused || f->acceptsKeystrokes()) && f->keyRelease(e)) return true;
    }
    return false;
}

bool Window::textInput(const std::string& utf8) {
    // Text goes only to the focused frame, never to its ancestors, and only while it accepts
    // keystrokes.
    return focused && focused->acceptsKeystrokes() && focused->textInput(utf8);
}

// Unlike a click, this also notifies old when it equals f, so refocusing the same frame sends a
// loss and then a gain, both with wasClicked false.
void Window::requestFocus(Frame* f) {
    Frame* old = focused;
    focused = f;
    if (old) {
        old->setKeyboardFocusFlag(false);
        old->focusChanged(false, false);
    }
    if (f && focused == f) {
        f->setKeyboardFocusFlag(true);
        f->focusChanged(true, false);
    }
}

void Window::focusLost() {
    // Keystrokes end, relative mode is left, any press is ended and hover is cleared; focused
    // stays set, so focusGained can tell it again.
    keyboardLost();
    if (relativeMode) setRelativeMode(false);
    MouseEvent e = makeEvent(lastPosition, 0);
    if (buttonState != 0) {
        // The press ends without a button: the pressed frame is told, and the capture ends.
        Frame* pressed = captured;
        captured = nullptr;
        buttonState = 0;
        e.buttonState = 0;
        deliver(pressed, e, &Frame::onMouseUp);
    }
    setHovered(nullptr, e);
    if (focused) focused->focusChanged(false, false);
}

void Window::keyboardLost() {
    // Every frame that could have received key presses hears of the loss; this is the same chain
    // keyDown walks.
    for (Frame* f = focused; f; f = f->parent()) {
        if (f == focused || f->acceptsKeystrokes()) f->keyboardLost();
    }
}

void Window::focusGained() {
    if (focused) focused->focusChanged(true, false);
}

bool Window::setRelativeMode(bool relative) {
    if (relative == relativeMode) return true;
    // Leaving relative mode always succeeds; entering it needs the platform's consent.
    if (!backend.setMouseRelativeMode(relative) && relative) return false;
    relativeMode = relative;
    return true;
}

// Runs when a subtree is removed and clears each stored pointer into it. Queue entries are set to
// null rather than erased, so loops that index pending or dispatchChain keep their positions.
void Window::frameDetached(Frame* f) {
    if (f == rootFrame) rootFrame = nullptr;
    if (isInSubtree(hovered, f)) hovered = nullptr;
    if (isInSubtree(captured, f)) captured = nullptr;
    if (isInSubtree(focused, f)) {
        focused->setKeyboardFocusFlag(false);
        focused = nullptr;
    }
    for (auto* list : {&pending, &nextPending, &dispatchChain}) {
        for (Frame*& entry : *list) {
            if (entry && isInSubtree(entry, f)) {
                if (list != &dispatchChain) entry->layer().drawPending = false;
                entry = nullptr;
            }
        }
    }
}

}  // namespace ui
