/*
 * Measures, places and paints the help bubble. show keeps the title and body pointers, wraps the
 * body at the text column to count its lines, sizes the bubble from that count, clamps it inside
 * the editor, and grows the frame by a shadow margin on every side. draw paints the panel inside
 * that margin, then the title and the wrapped body at fixed offsets from it. show has to run
 * before draw can paint anything, because draw returns at once while no body pointer is set.
 */
#include "editor/widgets/TooltipView.h"

#include <algorithm>

#include "editor/widgets/Fonts.h"
#include "editor/widgets/PopupPanel.h"
#include "ui/Canvas.h"

namespace tarnwick {

namespace {

constexpr std::uint32_t kTitle = 0xFFFFC44D;
constexpr std::uint32_t kBody = 0xFFDCDCDC;
constexpr float kChrome = 38.f;  // title line and margins above and below the body

}  // namespace

TooltipView::TooltipView() : ScaledFrame("tooltip") {
    setIgnoresMouseEvents(true, false);
    body.setJustification(ui::Font::kTopLeft);
    body.setMultiLine(true);
}

void TooltipView::show(TooltipText text, ui::Point point, float editorWidth, float editorHeight) {
    const float s = pixelScale();
    titleText = text.title;
    bodyUtf8 = text.body;
    body.setText(std::string_view(bodyUtf8 != nullptr ? bodyUtf8 : ""));

    // Fonts measure in logical pixels whatever their DPI, so the column width is scaled once.
    const ui::Font font = fonts::get(fonts::Weight::Regular, 11.5f * s, dpiScale());
    body.setFont(font);
    // The break positions plus one give the line count. A body that fits on one line has no breaks
    // and counts as one line.
    lines = static_cast<int>(font.lineBreaks(body.text(), kTextWidth * s).size()) + 1;
    const float bubbleHeight = kChrome * s + static_cast<float>(lines) * font.lineHeight();
    const float bubbleWidth = kBubbleWidth * s;

    float x = point.x + 10.f * s;
    // The upper bound keeps the bubble's right edge kEdgeGap inside the editor. The inner max
    // stops that bound from falling below the left gap, so in an editor too narrow for the bubble
    // it sits at the left gap. At scale 1 in a 400-wide editor, x is at most 400 - 6 - 270 = 124.
    x = std::min(x, std::max(editorWidth - kEdgeGap * s - bubbleWidth, kEdgeGap * s));
    x = std::max(x, kEdgeGap * s);
    float y = point.y + 20.f * s;
    // A bubble that would cross the bottom gap flips above the pointer. The max that follows keeps
    // a flipped bubble from rising past the top gap.
    if (y + bubbleHeight > editorHeight - kEdgeGap * s) y = point.y - 10.f * s - bubbleHeight;
    y = std::max(y, kEdgeGap * s);

    const float margin = kShadowMargin * s;
    // The frame is larger than the bubble by the margin on each side so the shadow has room, and
    // bubbleBounds removes the same margin again.
    setBounds(x - margin, y - margin, bubbleWidth + 2.f * margin, bubbleHeight + 2.f * margin);
    setVisible(true);
    redraw();
}

ui::Bounds TooltipView::bubbleBounds() const {
    const float margin = kShadowMargin * pixelScale();
    return {x() + margin, y() + margin, width() - 2.f * margin, height() - 2.f * margin};
}

void TooltipView::draw(ui::Canvas& canvas) {
    if (bodyUtf8 == nullptr) return;
    const float s = pixelScale();
    const float m = kShadowMargin * s;
    const float bw = width() - 2.f * m;
    const float bh = height() - 2.f * m;
    drawPopupPanel(canvas, {m, m, bw, bh}, s);

    canvas.setColor(kTitle);
    canvas.text(titleText != nullptr ? titleText : "", fonts::get(fonts::Weight::Semibold, 12.f * s, dpiScale()),
                ui::Font::kLeft, 18.f * s, 18.f * s, bw - 20.f * s, 18.f * s);

    body.setFont(fonts::get(fonts::Weight::Regular, 11.5f * s, dpiScale()));
    canvas.setColor(kBody);
    canvas.text(body, 18.f * s, 36.f * s, bw - 20.f * s, bh - 38.f * s);
}

}  // namespace tarnwick
