/*
 * Drives and reads one X window through Xlib and the XTest extension, for tests that act as a
 * user. Clicks are translated from window to root coordinates and sent as a pointer move plus a
 * button press and release. Keys are looked up as keycodes and faked down then up, with Control or
 * Shift held around them. Each public input call ends in XSync, so the server has taken the events
 * before the test looks. pixels reads a window rectangle back as 0xRRGGBB values row by row.
 */
#include "tests/support/XInput.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cctype>
#include <cstdlib>

#include "tests/support/XServer.h"

namespace testhost {

namespace {
// The display is kept as void* in the header, so users of it need not include Xlib.
Display* dpy(void* d) { return static_cast<Display*>(d); }
}  // namespace

void XInput::focus() {
    XSetInputFocus(dpy(display), window, RevertToParent, CurrentTime);
    XSync(dpy(display), False);
}

void XInput::click(int x, int y) {
    Display* d = dpy(display);
    int rx = 0, ry = 0;
    ::Window child = 0;
    // XTest motion is in root-window coordinates, so the window-relative point is translated
    // first.
    XTranslateCoordinates(d, window, DefaultRootWindow(d), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry, CurrentTime);
    XTestFakeButtonEvent(d, Button1, True, CurrentTime);
    XTestFakeButtonEvent(d, Button1, False, CurrentTime);
    XSync(d, False);
}

void XInput::key(unsigned long keysym, bool down) {
    Display* d = dpy(display);
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, keysym), down ? True : False, CurrentTime);
}

void XInput::press(unsigned long keysym, bool control) {
    if (control) key(XK_Control_L, true);
    key(keysym, true);
    key(keysym, false);
    if (control) key(XK_Control_L, false);
    XSync(dpy(display), False);
}

void XInput::type(const std::string& text) {
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        // An uppercase letter holds Shift and looks up the lowercase name, e.g. 'A' becomes Shift
        // plus "a". Space needs its keysym name, since XStringToKeysym takes names, not
        // characters.
        const bool shifted = std::isupper(u) != 0;
        const std::string name(1, static_cast<char>(std::tolower(u)));
        const KeySym sym = c == ' ' ? XK_space : XStringToKeysym(name.c_str());
        if (shifted) key(XK_Shift_L, true);
        key(sym, true);
        key(sym, false);
        if (shifted) key(XK_Shift_L, false);
    }
    XSync(dpy(display), False);
}

XInput::Pixels XInput::pixels(int x, int y, int width, int height) const {
    Display* d = dpy(display);
    // The sync comes first, so input sent earlier has been processed before the read.
    XSync(d, False);
    XImage* image =
        XGetImage(d, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
    // On failure the result has zero size and no pixels.
    if (!image) return {};
    Pixels shot{width, height, {}};
    shot.rgb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            shot.rgb.push_back(static_cast<std::uint32_t>(XGetPixel(image, column, row) & 0xffffff));
    XDestroyImage(image);
    return shot;
}

std::uint32_t XInput::pixel(int x, int y) const {
    const Pixels one = pixels(x, y, 1, 1);
    // Masked pixels never exceed 0xffffff, so this value cannot match a real one.
    return one.rgb.empty() ? 0xdeadbeef : one.rgb[0];
}

bool rgbNear(std::uint32_t a, std::uint32_t b, int tolerance) {
    // The tolerance applies to each channel: 0x1c1c1c against 0x202020 differs by 4 per channel,
    // near at tolerance 4 but not at 3.
    for (int shift : {0, 8, 16}) {
        const int ca = static_cast<int>((a >> shift) & 0xff), cb = static_cast<int>((b >> shift) & 0xff);
        if (std::abs(ca - cb) > tolerance) return false;
    }
    return true;
}

bool XInput::writePng(const std::string& path) const { return writeWindowPng(display, window, path); }

}  // namespace testhost
