/*
 * Shows a scrolling popup list of text rows with one selected row. `attachTo` loads the rows and
 * asks for the selection to be revealed; `resized` then clamps the scroll and brings the selection
 * into view until the first wheel scroll turns that off. Geometry is in design units (`kMargin`
 * around the panel, `kInset` inside it, `kRowHeight` per row), and `offset` is the scroll, scaled
 * by `pixelScale` when drawn and hit-tested. Hover follows the last pointer position, even when
 * only the content moves. A press outside the panel calls `onDismiss`, and a press on a row calls
 * `onPick`.
 */
#include "editor/widgets/ChoiceMenu.h"

#include <algorithm>
#include <cmath>

#include "editor/widgets/Fonts.h"
#include "editor/widgets/PopupPanel.h"
#include "ui/Canvas.h"
#include "ui/Ellipsis.h"

namespace tarnwick {

namespace {

constexpr std::uint32_t kHoverFill = 0xFF2C2C2C;
constexpr std::uint32_t kSelectedText = 0xFFFFC44D;
constexpr std::uint32_t kHoveredText = 0xFFDCDCDC;
constexpr std::uint32_t kText = 0xFF8C8C8C;
constexpr std::uint32_t kThumb = 0xFF4A4A4A;

}  // namespace

ChoiceMenu::ChoiceMenu() : ScaledFrame("choice_menu") {}

void ChoiceMenu::attachTo(std::vector<std::string> items, int index, float width) {
    rows = std::move(items);
    menuWidth = width;
    selectedRow = index;
    hoveredRow = -1;
    offset = 0.f;
    // The frame is sized after this; the selection is brought into view then.
    revealSelection = true;
    // An unsized frame waits for its first `resized` call; one already sized reveals the selection
    // now.
    if (!localBounds().isEmpty()) resized();
    redraw();
}

float ChoiceMenu::designFrameWidth() const { return menuWidth + 2.f * kMargin; }

float ChoiceMenu::designFrameHeight() const {
    return kRowHeight * static_cast<float>(rows.size()) + 2.f * kInset + 2.f * kMargin;
}

float ChoiceMenu::designFrameHeightWithin(float available) const {
    // At least one row stays visible however small the window.
    const float least = kRowHeight + 2.f * kInset + 2.f * kMargin;
    // The height never exceeds what all rows need, and it never drops below one row plus insets
    // and margins, however small `available` is.
    return std::min(designFrameHeight(), std::max(available, least));
}

float ChoiceMenu::designWidth() const {
    const float s = pixelScale();
    // A zero scale, as before the frame is shown, yields 0 instead of dividing by zero.
    return s > 0.f ? width() / s : 0.f;
}

float ChoiceMenu::designHeight() const {
    const float s = pixelScale();
    return s > 0.f ? height() / s : 0.f;
}

ui::Bounds ChoiceMenu::panelBounds() const {
    const float s = pixelScale();
    return {kMargin * s, kMargin * s, (designWidth() - 2.f * kMargin) * s, (designHeight() - 2.f * kMargin) * s};
}

ui::Bounds ChoiceMenu::rowBounds(int i) const {
    const float s = pixelScale();
    const float top = kMargin + kInset + kRowHeight * static_cast<float>(i) - offset;
    return {kMargin * s, top * s, (designWidth() - 2.f * kMargin) * s, kRowHeight * s};
}

int ChoiceMenu::rowAt(ui::Point p) const {
    if (rows.empty()) return -1;
    const float s = pixelScale();
    const float w = designWidth(), h = designHeight();
    if (p.x < kMargin * s || p.x >= (w - kMargin) * s) return -1;
    // Rows scrolled under the panel's edge cannot be hit there.
    if (maxScrollOffset() > 0.f && (p.y < (kMargin + kInset) * s || p.y >= (h - kMargin - kInset) * s)) return -1;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const float top = kMargin + kInset + kRowHeight * static_cast<float>(i) - offset;
        if (top * s <= p.y && p.y < (top + kRowHeight) * s) return i;
    }
    return -1;
}

float ChoiceMenu::maxScrollOffset() const {
    const float visible = designHeight() - 2.f * kMargin - 2.f * kInset;
    // The result is 0 when every row fits, which disables both scrolling and the thumb.
    return std::max(0.f, kRowHeight * static_cast<float>(rows.size()) - visible);
}

void ChoiceMenu::scrollTo(float designOffset) {
    // An unchanged offset returns early with no redraw. Otherwise the hover is recomputed at the
    // last pointer position, since the rows have moved under a still pointer.
    const float next = std::clamp(designOffset, 0.f, maxScrollOffset());
    if (next == offset) return;
    offset = next;
    updateHover(lastPointer);
    redraw();
}

void ChoiceMenu::revealRow(int i) {
    if (i < 0 || i >= static_cast<int>(rows.size())) return;
    const float visible = designHeight() - 2.f * kMargin - 2.f * kInset;
    const float top = kRowHeight * static_cast<float>(i);
    // Scrolls as little as needed: a row above the view is aligned to the top, and a row below it
    // is aligned to the bottom.
    if (top < offset)
        scrollTo(top);
    else if (top + kRowHeight > offset + visible)
        scrollTo(top + kRowHeight - visible);
}

void ChoiceMenu::resized() {
    // A shrinking frame can lower the maximum scroll, so the offset is clamped before the
    // selection is revealed.
    offset = std::clamp(offset, 0.f, maxScrollOffset());
    if (revealSelection) revealRow(selectedRow);
}

void ChoiceMenu::updateHover(ui::Point p) {
    // A negative x marks the pointer as gone (`mouseExit` stores (-1, -1)), so no row is hovered.
    const int row = p.x < 0.f ? -1 : rowAt(p);
    if (row == hoveredRow) return;
    hoveredRow = row;
    setCursorStyle(row >= 0 ? ui::CursorStyle::PointingHand : ui::CursorStyle::Arrow);
    redraw();
}

void ChoiceMenu::mouseMove(const ui::MouseEvent& e) {
    lastPointer = e.position;
    updateHover(e.position);
}

void ChoiceMenu::mouseExit(const ui::MouseEvent&) {
    lastPointer = {-1.f, -1.f};
    if (hoveredRow == -1) return;
    hoveredRow = -1;
    setCursorStyle(ui::CursorStyle::Arrow);
    redraw();
}

void ChoiceMenu::mouseDown(const ui::MouseEvent& e) {
    const float s = pixelScale();
    const float w = designWidth(), h = designHeight();
    const ui::Point p = e.position;
    // Only a press in the margin outside the panel dismisses the menu; a press inside the panel
    // but on no row does nothing.
    if (p.x < kMargin * s || p.y < kMargin * s || p.x >= (w - kMargin) * s || p.y >= (h - kMargin) * s) {
        if (onDismiss) onDismiss();
        return;
    }
    const int row = rowAt(p);
    if (row >= 0 && onPick) onPick(row);
}

bool ChoiceMenu::mouseWheel(const ui::MouseEvent& e) {
    if (maxScrollOffset() <= 0.f) return false;
    revealSelection = false;  // the user scrolls now
    float delta = e.wheelDeltaY;
    if (e.wheelReversed) delta = -delta;
    // Each wheel unit moves `kWheelRows` rows. A positive delta lowers the offset, scrolling
    // toward the first row.
    scrollTo(offset - delta * kWheelRows * kRowHeight);
    return true;
}

void ChoiceMenu::draw(ui::Canvas& canvas) {
    const float s = pixelScale();
    const ui::Bounds panel = panelBounds();
    drawPopupPanel(canvas, panel, s);

    const bool scrolls = maxScrollOffset() > 0.f;
    canvas.save();
    if (scrolls) canvas.setClip(panel.x, panel.y + kInset * s, panel.width, panel.height - 2.f * kInset * s);
    const ui::Font font = fonts::get(fonts::Weight::Regular, 12.f * s, dpiScale());
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const ui::Bounds row = rowBounds(i);
        // Rows wholly outside the panel are skipped.
        if (row.bottom() < panel.y || row.y > panel.bottom()) continue;
        if (i == hoveredRow) {
            canvas.setColor(kHoverFill);
            canvas.fill(row.x, row.y, row.width, row.height);
        }
        canvas.setColor(i == selectedRow ? kSelectedText : i == hoveredRow ? kHoveredText : kText);
        // The text box spans from 22 units in to 22 units before the right edge, and names longer
        // than that are ellipsized.
        const float box = (designWidth() - 44.f) * s;
        canvas.text(ui::ellipsize(rows[static_cast<std::size_t>(i)], font, box), font, ui::Font::kLeft, 22.f * s, row.y,
                    box, row.height);
    }
    canvas.restore();

    // A slim thumb tells that more rows lie above or below.
    if (scrolls) {
        const float track = panel.height - 2.f * kInset * s;
        const float content = kRowHeight * static_cast<float>(rows.size()) * s;
        // The thumb's length is the visible share of the track, with a 12-unit minimum, and its
        // position maps an offset from 0 to the maximum onto the track. For example, a track of
        // 100 and content of 400 give a 25-long thumb, and half the maximum offset puts it 37.5
        // below the track's top.
        const float thumb = std::max(track * track / content, 12.f * s);
        const float y = panel.y + kInset * s + (track - thumb) * offset / maxScrollOffset();
        canvas.setColor(kThumb);
        canvas.roundedRectangle(panel.right() - 5.f * s, y, 3.f * s, thumb, 1.5f * s);
    }
}

}  // namespace tarnwick
