#pragma once
// The engine of one window: routes platform events into the frame tree (hit test,
// capture, hover, focus, listeners, wheel bubbling), runs the display frame (timers,
// then the draws that are due) and composites the retained frame pixels of the dirty
// region into the window's pixels, which the backend presents. The window borrows its
// root frame and backend and must be destroyed before them. Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/Events.h"
#include "ui/Frame.h"
#include "ui/WindowBackend.h"

typedef struct _cairo_region cairo_region_t;
typedef struct _cairo cairo_t;

namespace ui {

class Window {
public:
    Window(Frame& root, WindowBackend& backend, float width, float height, float dpiScale = 1.f);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    Frame* root() const { return rootFrame; }
    float width() const { return logicalWidth; }
    float height() const { return logicalHeight; }
    float dpiScale() const { return dpi; }
    int deviceWidth() const { return deviceW; }
    int deviceHeight() const { return deviceH; }
    void setSize(float width, float height);
    void setDpiScale(float scale);

    // Events at window positions in logical pixels. A move with a button held is a drag.
    void mouseMove(Point p, int modifiers = 0);
    void mouseDown(MouseButton button, Point p, int modifiers = 0, bool touch = false);
    void mouseUp(MouseButton button, Point p, int modifiers = 0);
    void mouseWheel(Point p, float deltaX, float deltaY, float preciseX, float preciseY, bool reversed = false,
                    int modifiers = 0);
    void mouseLeave();
    // Key events answer whether a frame took them, so a plug-in can pass the rest to its host.
    bool keyDown(KeyCode key, int modifiers = 0, bool isRepeat = false);
    bool keyUp(KeyCode key, int modifiers = 0);
    bool textInput(const std::string& utf8);
    // The window's focus left: presses end, nothing stays hovered, and the keyboard is lost.
    void focusLost();
    void focusGained();
    // The window lost the keyboard but keeps its focus (another client took the keyboard
    // for a while, or the window was hidden): the frames keys reach hear of it.
    void keyboardLost();

    // One display frame: due timers, then due draws, then composite and present.
    void displayFrame();
    // Seconds since the window's frame clock started, fixed for one display frame.
    double canvasTime() const { return time; }

    cairo_surface_t* surface() const { return pixels; }
    Frame* hoveredFrame() const { return hovered; }
    Frame* capturedFrame() const { return captured; }
    Frame* focusedFrame() const { return focused; }
    // The buttons of the press in progress (MouseButton bits); 0 when none is.
    int pressedButtons() const { return buttonState; }
    bool isMouseRelativeMode() const { return relativeMode; }
    bool hasPendingDraws() const { return !pending.empty(); }

private:
    using MouseList = CallbackList<void(const MouseEvent&)> Frame::*;

    Frame* hitTest(Point p) const;
    MouseEvent makeEvent(Point p, int modifiers) const;
    void deliver(Frame* target, MouseEvent e, MouseList list);
    void setHovered(Frame* hit, const MouseEvent& e);
    void requestRedraw(Frame* f);
    void requestFocus(Frame* f);
    void frameDetached(Frame* f);
    void invalidate(const Bounds& logical);
    void invalidateAll();
    void drawFrame(Frame* f);
    void composite();
    void compositeRegion(cairo_t* cr, cairo_region_t* region, Frame* from);
    void compositeFrames(cairo_t* cr);
    // Visits f and its descendants in compositing order that are visible and meet `region`,
    // with each one's device position and its area clipped by its ancestors.
    void walkLayers(Frame* f, Point origin, const DeviceRect& clip, cairo_region_t* region,
                    const std::function<void(Frame*, int, int, const DeviceRect&)>& visit);
    bool coversLayer(const Frame* f) const;
    void findCover();
    bool setRelativeMode(bool relative);
    void resizeSurface();

    Frame* rootFrame;
    WindowBackend& backend;
    FrameEventHandler handler;
    float logicalWidth;
    float logicalHeight;
    float dpi;
    int deviceW = 0;
    int deviceH = 0;
    cairo_surface_t* pixels = nullptr;
    cairo_region_t* dirty = nullptr;
    // The last opaque frame, in compositing order, whose layer meets the dirty region:
    // within its area nothing under it is composited, and nothing is cleared.
    Frame* cover = nullptr;
    DeviceRect coverArea;
    // The part of the dirty region being composited, and the frame its compositing starts
    // from (null: from the bottom, on cleared pixels).
    cairo_region_t* painting = nullptr;
    Frame* paintingFrom = nullptr;
    bool beneathCover = false;

    // Drawing passes.
    std::vector<Frame*> pending;
    std::vector<Frame*> nextPending;
    Frame* drawing = nullptr;
    bool inPass = false;
    std::uint64_t pass = 0;
    std::int64_t startMs = 0;
    double time = 0.0;

    // Routing.
    Frame* hovered = nullptr;
    Frame* captured = nullptr;
    Frame* focused = nullptr;
    std::vector<Frame*> dispatchChain;  // frames an event is being delivered to; detached ones become null
    int buttonState = 0;
    int pointer = 0;  // id of the pointer that pressed: 0 the mouse, 1 touch
    int clickCount = 0;
    std::int64_t lastPressMs = 0;
    bool movedSincePress = true;
    Point pressPosition;
    Point lastPosition;
    bool relativeMode = false;
};

}  // namespace ui
