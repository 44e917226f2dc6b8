#pragma once
// Input as a person gives it, through the X server (XTest): clicks at a window's
// coordinates, keys with Control or Shift held, and typed text; and what the server
// shows of a rectangle of that window, so that a test can wait for a change instead of
// for a time. Every call is synchronous with the server, so what it sends has reached
// the window's client by the time it returns.

#include <string>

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
    // The pixels the server shows in the rectangle, as bytes to compare; empty when
    // the rectangle cannot be read.
    std::string pixels(int x, int y, int width, int height) const;

private:
    void key(unsigned long keysym, bool down);

    void* display;
    unsigned long window;
};

}  // namespace testhost
