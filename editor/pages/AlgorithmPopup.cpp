/*
 * Draws a dimmed popup panel: a shadowed, bordered rounded rectangle inset by a 12-unit margin,
 * with an "Algorithm" title and an X-shaped close mark. A press on the mark's square calls
 * onClose. All lengths are design units multiplied by pixelScale.
 */
#include "editor/pages/AlgorithmPopup.h"

#include "editor/widgets/Fonts.h"
#include "ui/Canvas.h"
#include "ui/Font.h"

namespace tarnwick {

namespace {
constexpr float kMargin = 12.f;
constexpr float kCloseSide = 16.f;
}  // namespace

AlgorithmPopup::AlgorithmPopup(ParameterRig& rig) : ScaledFrame("algorithm_popup"), rig(rig) {}

void AlgorithmPopup::draw(ui::Canvas& canvas)
{
    const float s = pixelScale();
    const float m = kMargin * s;
    canvas.setColor(0xB0000000);
    canvas.roundedRectangleShadow(m, m, width() - 2.f * m, height() - 2.f * m, 5.f * s, 16.f * s);
    canvas.setColor(0xFF1C1C1C);
    canvas.roundedRectangle(m, m, width() - 2.f * m, height() - 2.f * m, 5.f * s);
    canvas.setColor(0xFF3C3C3C);
    canvas.roundedRectangleBorder(m, m, width() - 2.f * m, height() - 2.f * m, 5.f * s, 1.f * s);
    canvas.setColor(0xFF8C8C8C);
    canvas.text("Algorithm", fonts::get(fonts::Weight::Regular, 12.f * s, dpiScale()), ui::Font::kCenter, m, m,
                width() - 2.f * m, 24.f * s);
    // The two strokes cross inside the 16-unit close square, inset 4 units from its edges.
    canvas.segment(width() - m - 12.f * s, m + 4.f * s, width() - m - 4.f * s, m + 12.f * s, 1.5f * s);
    canvas.segment(width() - m - 4.f * s, m + 4.f * s, width() - m - 12.f * s, m + 12.f * s, 1.5f * s);
}

void AlgorithmPopup::mouseDown(const ui::MouseEvent& e)
{
    const float s = pixelScale();
    // The same square as the drawn mark, in pixels. A press elsewhere, or with no onClose set,
    // does nothing.
    const ui::Bounds close{width() - (kMargin + kCloseSide) * s, kMargin * s, kCloseSide * s, kCloseSide * s};
    if (close.contains(e.position) && onClose)
        onClose();
}

}  // namespace tarnwick
