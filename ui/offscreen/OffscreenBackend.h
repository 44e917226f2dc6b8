#pragma once
// A window backend with no screen: it keeps what the frames asked of the platform
// (cursor, relative mode, clipboard, pointer warps) for tests and tools to read.
#include <string>
#include <vector>

#include "ui/WindowBackend.h"

namespace ui::offscreen {

class OffscreenBackend : public WindowBackend {
public:
    void present(cairo_surface_t*, const std::vector<DeviceRect>& rects) override;
    void setCursorStyle(CursorStyle s) override { cursorStyle = s; }
    void setCursorVisible(bool v) override { cursorVisible = v; }
    bool setMouseRelativeMode(bool r) override {
        if (r && !relativeModeAvailable) return false;
        relativeMode = r;
        return true;
    }
    void warpPointer(Point p) override { warps.push_back(p); }
    std::string readClipboardText() override { return clipboard; }
    void setClipboardText(const std::string& t) override { clipboard = t; }
    DeviceRect screenBounds() override { return screen; }

    CursorStyle cursorStyle = CursorStyle::Arrow;
    bool cursorVisible = true;
    bool relativeMode = false;
    bool relativeModeAvailable = true;  // tests clear it to refuse relative mode
    std::string clipboard;
    DeviceRect screen;  // device pixels; tests set it to stand for a screen (empty: unknown)
    std::vector<Point> warps;
    int presentCount = 0;
    std::vector<DeviceRect> lastPresented;
};

}  // namespace ui::offscreen
