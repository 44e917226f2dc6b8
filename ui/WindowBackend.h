#pragma once
// What a platform window does for a ui::Window: show pixels and carry out the
// pointer, cursor and clipboard requests. Events travel the other way, into the
// Window's event members. Main thread only.
#include <string>
#include <vector>

#include "ui/Events.h"
#include "ui/Geometry.h"

typedef struct _cairo_surface cairo_surface_t;

namespace ui {

// A rectangle of device pixels.
struct DeviceRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class WindowBackend {
public:
    virtual ~WindowBackend() = default;
    // The window's pixels (ARGB32, premultiplied) changed inside `rects`.
    virtual void present(cairo_surface_t* pixels, const std::vector<DeviceRect>& rects) = 0;
    virtual void setCursorStyle(CursorStyle) {}
    virtual void setCursorVisible(bool) {}
    // Answers false when the platform cannot hold the pointer; the window then stays absolute.
    virtual bool setMouseRelativeMode(bool) { return true; }
    // Puts the pointer at a window position (relative mode holds it at the press point).
    virtual void warpPointer(Point) {}
    virtual std::string readClipboardText() { return {}; }
    virtual void setClipboardText(const std::string&) {}
    // The screen the window is on, in device pixels from the window's top-left corner (a
    // window at 300, 200 on the screen answers -300, -200 and the screen's size); empty
    // when unknown.
    virtual DeviceRect screenBounds() { return {}; }
};

}  // namespace ui
