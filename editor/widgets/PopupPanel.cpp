/*
 * Paints the shared popup look in three layers, shadow first so the panel covers its inner part.
 */
#include "editor/widgets/PopupPanel.h"

#include <algorithm>

namespace tarnwick {

namespace {

constexpr std::uint32_t kShadow = 0xB0000000;
constexpr std::uint32_t kPanel = 0xFF1C1C1C;
constexpr std::uint32_t kOutline = 0xFF3C3C3C;
constexpr float kBlur = 16.f;
constexpr float kCorner = 5.f;

}  // namespace

void drawPopupPanel(ui::Canvas& canvas, const ui::Bounds& panel, float s) {
    const float devicePixel = 1.f / canvas.dpiScale();
    // Blur and panel corner are floored at one device pixel, 0.5 logical pixels at a DPI scale of
    // 2, so tiny scales still draw them.
    const float blur = std::max(kBlur * s, devicePixel);
    canvas.setColor(kShadow);
    // The shadow box and its corner both grow by half the blur, keeping its curve concentric with
    // the panel's.
    canvas.roundedRectangleShadow(panel.x - blur * 0.5f, panel.y - blur * 0.5f, panel.width + blur, panel.height + blur,
                                  kCorner * s + blur * 0.5f, blur);
    canvas.setColor(kPanel);
    canvas.roundedRectangle(panel.x, panel.y, panel.width, panel.height, std::max(kCorner * s, devicePixel));
    canvas.setColor(kOutline);
    canvas.roundedRectangleBorder(panel.x, panel.y, panel.width, panel.height, kCorner * s, s);
}

}  // namespace tarnwick
