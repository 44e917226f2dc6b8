#pragma once
// Input as a person gives it, through the X server (XTest): clicks at a window's
// coordinates, keys with Control or Shift held, and typed text; and what the server
// shows of a rectangle of that window, so that a test can wait for a change instead of
// for a time. Every call is synchronous with the server, so what it sends has reached
// the window's client by the time it returns.

#include <cstdint>
#include <string>
#include <vector>

namespace testhost {

class XInput {
public:
    // `display` is an open Display*, `window` the X window that clicks, keys and
    // rectangles are aimed at.
    XInput(void* display, unsigned long window) : display(display), window(window) {}

    // Gives the window the keyboard focus, as a window manager does on a click.
    void focus();
    // A left click at (x, y) of the window, in its pixels.
    void click(int x, int y);
    // A key by its keysym, pressed and released, with Control held when asked.
    void press(unsigned long keysym, bool control = false);
    // Letters, digits and spaces, one key each; capitals with Shift held.
    void type(const std::string& text);
    // What the server shows in a rectangle of the window: one 0xRRGGBB value a pixel, row
    // by row; empty when the rectangle cannot be read.
    struct Pixels {
        int width = 0, height = 0;
        std::vector<std::uint32_t> rgb;
        bool operator==(const Pixels&) const = default;
    };
    Pixels pixels(int x, int y, int width, int height) const;
    // One pixel of the window, 0xRRGGBB; 0xdeadbeef when it cannot be read.
    std::uint32_t pixel(int x, int y) const;
    // The whole window as the server shows it, as a PNG for a person to look at.
    bool writePng(const std::string& path) const;

private:
    void key(unsigned long keysym, bool down);

    void* display;
    unsigned long window;
};

// Whether two 0xRRGGBB colours differ by at most `tolerance` in every channel.
bool rgbNear(std::uint32_t a, std::uint32_t b, int tolerance);

}  // namespace testhost
