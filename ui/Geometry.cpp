/*
 * Packs the float channels into 0xAARRGGBB, each clamped to 0..255 and rounded.
 */
#include "ui/Geometry.h"

namespace ui {

std::uint32_t Color::toArgb() const {
    const auto channel = [](float v) -> std::uint32_t {
        if (!(v > 0.f)) return 0;  // also NaN
        if (v >= 1.f) return 255;
        // For example, 0.5 × 255 + 0.5 = 128.
        return static_cast<std::uint32_t>(v * 255.f + 0.5f);
    };
    return channel(alpha) << 24 | channel(red) << 16 | channel(green) << 8 | channel(blue);
}

}  // namespace ui
