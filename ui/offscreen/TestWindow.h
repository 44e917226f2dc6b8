#pragma once
// A window of any size and scale that renders into an image, for tests, tools and
// benchmarks: events are injected at logical points, the clock is moved by hand
// (it installs its own ManualClock for its lifetime), and pixels are read back or
// written as PNG.
#include <cstdint>
#include <memory>
#include <string>

#include "ui/Clock.h"
#include "ui/Window.h"
#include "ui/offscreen/OffscreenBackend.h"

namespace ui::offscreen {

class TestWindow {
public:
    static constexpr int kFrameMs = 16;

    TestWindow(Frame& root, float width, float height, float dpiScale = 1.f);
    ~TestWindow();

    Window& window() { return *win; }
    OffscreenBackend& backend() { return platform; }
    ManualClock& clock() { return manualClock; }

    // One display frame at the current time.
    void render() { win->displayFrame(); }
    // Moves the clock by `ms` in display frames of `frameMs`, running a display frame after each step.
    void advance(int ms, int frameMs = kFrameMs);

    void move(float x, float y, int modifiers = 0) { win->mouseMove({x, y}, modifiers); }
    void press(float x, float y, MouseButton b = kMouseButtonLeft, int modifiers = 0) {
        win->mouseDown(b, {x, y}, modifiers);
    }
    void release(float x, float y, MouseButton b = kMouseButtonLeft, int modifiers = 0) {
        win->mouseUp(b, {x, y}, modifiers);
    }
    void click(float x, float y, MouseButton b = kMouseButtonLeft, int modifiers = 0);
    void wheel(float x, float y, float deltaY, float deltaX = 0.f, int modifiers = 0) {
        win->mouseWheel({x, y}, deltaX, deltaY, deltaX, deltaY, false, modifiers);
    }
    bool keyDown(KeyCode k, int modifiers = 0, bool repeat = false) { return win->keyDown(k, modifiers, repeat); }
    bool keyUp(KeyCode k, int modifiers = 0) { return win->keyUp(k, modifiers); }
    bool type(const std::string& utf8) { return win->textInput(utf8); }

    // The colour at a logical point (the device pixel containing it), straight alpha, 0xAARRGGBB.
    std::uint32_t pixel(float x, float y) const;
    bool writePng(const std::string& path) const;

private:
    ManualClock manualClock;
    ScopedClock scopedClock;
    OffscreenBackend platform;
    std::unique_ptr<Window> win;
};

// Whether two 0xAARRGGBB colours differ by at most `tolerance` in every channel.
bool colorsClose(std::uint32_t a, std::uint32_t b, int tolerance);

}  // namespace ui::offscreen
