#pragma once
// A platform window that shows an ApplicationWindow: it owns the ui::Window over the
// root frame, presents its pixels and turns platform events into the window's calls.
// Nothing here runs on its own: whoever drives the window (a plug-in host's timer and
// descriptor callbacks, or ApplicationWindow::runEventLoop) calls processEvents when
// the connection is readable and displayFrame once per display frame. Main thread only.
#include <cstdint>

namespace ui {

class Window;

class NativeWindow {
public:
    virtual ~NativeWindow() = default;

    virtual Window& window() = 0;
    // The descriptor that becomes readable when events wait; -1 when there is none.
    virtual int fileDescriptor() const = 0;
    // Reads and handles every event that is waiting, without blocking.
    virtual void processEvents() = 0;
    // Due timers, due draws, and the changed pixels onto the screen.
    virtual void displayFrame() = 0;
    // Maps or unmaps the window.
    virtual void setVisible(bool visible) = 0;
    virtual bool isVisible() const = 0;
    // The native size in device pixels; the frames follow at the current DPI scale.
    virtual void setDeviceSize(int width, int height) = 0;
    virtual int deviceWidth() const = 0;
    virtual int deviceHeight() const = 0;
    // Keeps the logical size and changes the number of device pixels per logical pixel.
    virtual void setDpiScale(float scale) = 0;
    virtual float dpiScale() const = 0;
    // The platform's handle of the window (an X window id on X11).
    virtual std::uintptr_t handle() const = 0;
    // The connection to the window system broke; the window shows nothing any more.
    virtual bool isBroken() const = 0;
    // Whether the close button was pressed since the last call.
    virtual bool takeCloseRequest() = 0;
};

}  // namespace ui
