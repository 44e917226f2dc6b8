#pragma once
// The X11 window of an ApplicationWindow, over Xlib. Each window has its own display
// connection, so a plug-in's editor shares nothing with its host or with other
// instances. Embedded (a child of a host's window, for a plug-in) or top-level (size
// hints with the fixed aspect and the minimum size, a title, the close button).
//
// Pixels: the ui::Window composites into a Cairo image surface; present() copies only
// the dirty rectangles to the server, through MIT-SHM when the server offers it.
// Events: pointer (click counting happens in ui::Window), wheel notches as buttons 4 to
// 7, keys by physical position (XKB key names, so AC01 is the A key on any layout),
// auto-repeat told apart from real presses, focus (and the keyboard lost to another
// client's grab or with the window hidden), enter and leave, cursors, pointer warping
// for relative mouse mode, where the screen lies from the window, and the CLIPBOARD
// selection.
//
// X errors caused by this window's requests (for example a host that destroyed its
// window before the plug-in's) are caught and ignored; a lost connection marks the
// window broken instead of ending the process. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ui/Geometry.h"
#include "ui/NativeWindow.h"

namespace ui {
class ApplicationWindow;
}

namespace ui::x11 {

class X11Window final : public NativeWindow {
public:
    // parent 0 opens a top-level window. dpiScale 0 takes the X resource DPI (Xft.dpi / 96,
    // 1 when unset). Null with a reason in `error` when there is no display or no usable visual.
    static std::unique_ptr<X11Window> open(ApplicationWindow& root, std::uintptr_t parent, float dpiScale,
                                           std::string* error = nullptr);
    ~X11Window() override;

    Window& window() override;
    int fileDescriptor() const override;
    void processEvents() override;
    void displayFrame() override;
    void setVisible(bool visible) override;
    bool isVisible() const override;
    void setDeviceSize(int width, int height) override;
    int deviceWidth() const override;
    int deviceHeight() const override;
    void setDpiScale(float scale) override;
    float dpiScale() const override;
    std::uintptr_t handle() const override;
    bool isBroken() const override;
    bool takeCloseRequest() override;

    // Moves the window under a new parent (0: the root window).
    void reparent(std::uintptr_t parent);
    // Whether pixels travel through shared memory.
    bool usesSharedMemory() const;
    // Lets tests exercise the plain path on servers that offer MIT-SHM.
    static void setSharedMemoryAllowed(bool allowed);

    struct State;

private:
    explicit X11Window(std::unique_ptr<State> state);
    std::unique_ptr<State> s;
};

// The default screen's size in logical pixels at the X resource DPI; 0 x 0 without a display.
Bounds screenSize();

// The display's resource DPI scale (Xft.dpi / 96); 0 without a display or without the resource.
float resourceDpiScale();

// The DPI scale a resource string gives (Xft.dpi / 96); 0 when it names none or an unusable value.
float dpiScaleFromResources(std::string_view resources);

}  // namespace ui::x11
