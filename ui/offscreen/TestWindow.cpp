/*
 * Drives a Window on a clock moved by hand and reads its pixels back. advance cuts time into
 * display-frame steps. pixel maps a logical point to its device pixel and undoes Cairo's
 * premultiplied alpha. colorsClose compares two colours channel by channel.
 */
#include "ui/offscreen/TestWindow.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ui::offscreen {

// Members are built in declaration order, so the clock is installed before the Window is created.
// In reverse, the Window is destroyed before the backend and clock it uses. The manual clock
// starts at 1000 ms.
TestWindow::TestWindow(Frame& root, float width, float height, float dpiScale)
    : manualClock(1000), scopedClock(manualClock),
      win(std::make_unique<Window>(root, platform, width, height, dpiScale)) {}

TestWindow::~TestWindow() = default;

// advance(40) with 16 ms frames runs steps of 16, 16 and 8, with one display frame after each. An
// ms of 0 or less runs no frame at all.
void TestWindow::advance(int ms, int frameMs) {
    while (ms > 0) {
        const int step = ms < frameMs ? ms : frameMs;
        manualClock.advance(step);
        ms -= step;
        win->displayFrame();
    }
}

void TestWindow::click(float x, float y, MouseButton b, int modifiers) {
    press(x, y, b, modifiers);
    release(x, y, b, modifiers);
}

std::uint32_t TestWindow::pixel(float x, float y) const {
    cairo_surface_t* s = win->surface();
    const float dpi = win->dpiScale();
    // Flooring picks the device pixel that contains the point: at scale 2, x = 1.3 is device
    // column 2.
    const int px = static_cast<int>(std::floor(x * dpi)), py = static_cast<int>(std::floor(y * dpi));
    if (px < 0 || py < 0 || px >= win->deviceWidth() || py >= win->deviceHeight()) return 0;
    // Flushing makes Cairo finish pending drawing into the image data before it is read.
    cairo_surface_flush(s);
    const unsigned char* row = cairo_image_surface_get_data(s) + py * cairo_image_surface_get_stride(s);
    // ARGB32 pixels are native-endian 32-bit words, so reading a word gives alpha in the top byte
    // on any byte order.
    const std::uint32_t premultiplied = reinterpret_cast<const std::uint32_t*>(row)[px];
    const std::uint32_t a = premultiplied >> 24;
    if (a == 0) return 0;
    // Rounds to nearest: a channel of 64 under alpha 128 gives (64·255 + 64) / 128 = 128. The min
    // keeps channels that exceed their alpha at 255.
    const auto unpremultiply = [a](std::uint32_t c) { return std::min<std::uint32_t>(255u, (c * 255u + a / 2) / a); };
    return a << 24 | unpremultiply((premultiplied >> 16) & 0xffu) << 16 |
           unpremultiply((premultiplied >> 8) & 0xffu) << 8 | unpremultiply(premultiplied & 0xffu);
}

bool TestWindow::writePng(const std::string& path) const {
    return cairo_surface_write_to_png(win->surface(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// Alpha is compared too, since all four bytes are checked.
bool colorsClose(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xffu), cb = static_cast<int>((b >> shift) & 0xffu);
        if (std::abs(ca - cb) > tolerance) return false;
    }
    return true;
}

}  // namespace ui::offscreen
