/*
 * Counts each present and keeps the latest rectangles; the pixels themselves are ignored.
 */
#include "ui/offscreen/OffscreenBackend.h"

namespace ui::offscreen {

void OffscreenBackend::present(cairo_surface_t*, const std::vector<DeviceRect>& rects) {
    ++presentCount;
    lastPresented = rects;
}

}  // namespace ui::offscreen
