#pragma once
// The root frame of a top-level or embedded window: its size before it is shown, its
// title, an optional fixed aspect ratio and minimum size, and the native window that
// shows it once it is opened. onContentsResized runs on every size change of the
// root frame, the host's included. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/CallbackList.h"
#include "ui/Frame.h"
#include "ui/NativeWindow.h"

namespace ui {

class ApplicationWindow : public Frame {
public:
    explicit ApplicationWindow(std::string name = "application");
    ~ApplicationWindow() override;

    void setWindowDimensions(float width, float height) { setBounds(0.f, 0.f, width, height); }
    void setTitle(std::string title) { windowTitle = std::move(title); }
    const std::string& title() const { return windowTitle; }
    // Captures the current width / height ratio, so set the size first.
    void setFixedAspectRatio(bool fixed);
    bool isFixedAspectRatio() const { return aspect > 0.f; }
    float aspectRatio() const { return aspect; }
    void setMinimumDimensions(float width, float height) {
        minWidth = width;
        minHeight = height;
    }
    float minimumWidth() const { return minWidth; }
    float minimumHeight() const { return minHeight; }

    // A size the user asked for, kept at the fixed ratio and above the minimum: a
    // horizontal-only change sets the height from the width, a vertical-only one the
    // width from the height, and a corner change keeps the larger of the two.
    Bounds constrainSize(float width, float height, bool widthChanged, bool heightChanged) const;

    // ---- the native window ----
    // Opens a top-level window, or maps the open one again. False when there is no display.
    bool show();
    // Embeds the window in a native parent (an X window id on X11). False when that fails.
    bool show(std::uintptr_t parentWindow);
    // Unmaps the window; show() maps it again.
    void hide();
    // Frees the native window; the frame tree stays.
    void close();
    bool isOpen() const { return native != nullptr; }
    NativeWindow* nativeWindow() const { return native.get(); }
    // The DPI scale to open with; 0 (the default) lets the platform decide.
    void setPreferredDpiScale(float scale) { preferredDpi = scale > 0.f ? scale : 0.f; }
    float preferredDpiScale() const { return preferredDpi; }
    // Sets the native window's size in device pixels; the window dimensions follow.
    void setNativeSize(int deviceWidth, int deviceHeight);
    // A size change the window wants for itself (logical pixels). When onResizeRequest is
    // set, it alone decides and applies (an embedded window's size belongs to its host);
    // otherwise an open window takes round(size x DPI) device pixels and a closed one the
    // window dimensions.
    void resizeWindow(float width, float height);

    std::function<void(float width, float height)> onResizeRequest;
    CallbackList<void()> onContentsResized;
    // The close button of a top-level window. When the list is empty the window closes.
    CallbackList<void()> onCloseRequested;

    // Runs every open top-level window until closeApplication() or until none is open.
    static void runEventLoop();
    static void closeApplication();

    // The screen's size in logical pixels; 0 x 0 when no display is known.
    static Bounds displaySize();
    // The DPI scale the platform suggests (on X11 the resource DPI / 96); 1 when it suggests none.
    static float platformDpiScale();

private:
    bool open(std::uintptr_t parent);

    std::string windowTitle;
    float aspect = 0.f;
    float minWidth = 0.f;
    float minHeight = 0.f;
    float preferredDpi = 0.f;
    bool embedded = false;
    std::unique_ptr<NativeWindow> native;
};

}  // namespace ui
