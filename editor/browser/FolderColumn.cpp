/*
 * Lists one folder node's children as fixed-height rows, folders first and then presets, in a
 * vertically scrolling column, and turns mouse input into callbacks. A click chooses a row, a
 * double click also commits it, and a press on a preset's star toggles the favourite. A press
 * moved past dragThreshold becomes a drag reported through onDragBegin, onDragMove and onDragEnd.
 * Selection, hover, lifted and pressed rows are indices with -1 for none; the drop highlight uses
 * -1 for the whole column and -2 for none. The browser_draw helpers take style and scale as
 * arguments, and DragGhost uses the folder glyph too.
 */
#include "editor/browser/FolderColumn.h"

#include <algorithm>
#include <cmath>

#include "editor/widgets/NamedIcons.h"
#include "ui/Canvas.h"
#include "ui/Font.h"
#include "ui/Ellipsis.h"

namespace kvclap {

namespace browser_draw {

// The glyph is folderIconWidth*scale wide and width/aspect tall, centred on centreY. It is a tab
// 46% wide and 52% tall, overlapped by a full-width body that starts 26% down and is 74% tall.
// Width 11 at aspect 1.28 gives about 8.6 tall.
void folderGlyph(ui::Canvas& canvas, const BrowserStyle& style, float scale, float x, float centreY) {
    const float w = style.folderIconWidth * scale;
    const float g = w / std::max(style.folderIconAspect, 0.01f);
    const float r = style.folderIconRadius * scale;
    const float y0 = centreY - g / 2.f;
    canvas.roundedRectangle(x, y0, 0.46f * w, 0.52f * g, r);
    canvas.roundedRectangle(x, y0 + 0.26f * g, w, 0.74f * g, r);
}

// Each of the four bytes, alpha included, is mixed as 35% colour plus 65% panel and rounded. For
// example, byte 0xff over 0x1c gives 89.25 + 18.2 = 107.45, which rounds to 107.
std::uint32_t dimmed(std::uint32_t colour, std::uint32_t panel) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float a = static_cast<float>((colour >> shift) & 0xffu);
        const float b = static_cast<float>((panel >> shift) & 0xffu);
        const auto v = static_cast<std::uint32_t>(std::lround(0.35f * a + 0.65f * b));
        out |= std::min(v, 255u) << shift;
    }
    return out;
}

void columnScrollbar(ui::Canvas& canvas, const BrowserStyle& style, float scale, float width, float height,
                     float content, float scroll, float minThumb) {
    // No bar is drawn when the content fits.
    if (content <= height) return;
    // The thumb is height²/content tall, but never less than minThumb. Height 200 with content 800
    // gives 50.
    const float thumb = std::max(height * height / content, minThumb);
    // The thumb top moves linearly from 0 at scroll 0 to height-thumb at full scroll. Continuing
    // the example, scroll 300 of 600 puts it at 75.
    const float y = scroll / (content - height) * (height - thumb);
    const float bar = style.columnScrollbarWidth * scale;
    canvas.setColor(style.columnScrollbarColor);
    canvas.roundedRectangle(width - bar, y, bar, thumb, style.columnScrollbarRadius * scale);
}

}  // namespace browser_draw

FolderColumn::FolderColumn(const BrowserStyle& s) : ScaledFrame("folder_column"), style(&s) {}

void FolderColumn::setNode(const FolderNode* folder) {
    if (folder == node) return;
    node = folder;
    // A new node resets every row index to none, clears the drop highlight (-2) and scrolls to the
    // top; passing the same node keeps all state.
    selected = hoverRow = hoverStar = lifted = pressedRow = starPressRow = -1;
    drop = -2;
    dragging = false;
    scroll = 0.f;
    redraw();
}

int FolderColumn::rowCount() const { return node ? static_cast<int>(node->children.size() + node->presets.size()) : 0; }

float FolderColumn::contentHeight() const { return static_cast<float>(rowCount()) * rowHeight(); }

float FolderColumn::maxScroll() const { return std::max(0.f, contentHeight() - height()); }

void FolderColumn::clampScroll() { scroll = std::clamp(scroll, 0.f, maxScroll()); }

float FolderColumn::rowTop(int row) const { return static_cast<float>(row) * rowHeight() - scroll; }

int FolderColumn::rowAt(ui::Point local) const {
    // Checking the row height first prevents a division by zero.
    if (!node || rowHeight() <= 0.f) return -1;
    const int r = static_cast<int>((local.y + scroll) / rowHeight());
    // The cast truncates toward zero, so a point just above the first row would map to row 0
    // without the sign test.
    return local.y + scroll >= 0.f && r >= 0 && r < rowCount() ? r : -1;
}

ui::Bounds FolderColumn::starBounds(int row) const {
    if (!isPresetRow(row)) return {};
    const float side = px(style->starSize);
    const float h = rowHeight();
    // Non-preset rows get empty bounds. A preset's star sits textInset from the right edge,
    // centred vertically in its row.
    return {width() - px(style->textInset) - side, rowTop(row) + (h - side) / 2.f, side, side};
}

bool FolderColumn::onStar(ui::Point local) const {
    // Without a toggle handler no star is drawn, so none can be hit either.
    if (!onToggleStar) return false;
    const int row = rowAt(local);
    if (!isPresetRow(row)) return false;
    const ui::Bounds star = starBounds(row);
    // Only x is tested once the row is known, so the hit zone spans the row's full height and
    // extends half a textInset past each side of the star.
    const float widen = px(style->textInset) / 2.f;
    return local.x >= star.x - widen && local.x < star.x + star.width + widen;
}

const std::string& FolderColumn::rowName(int row) const {
    const int folders = folderRows();
    // The row is not checked here; callers must pass 0 to rowCount()-1 while a node is set.
    return row < folders ? node->children[static_cast<std::size_t>(row)].name
                         : node->presets[static_cast<std::size_t>(row - folders)].name;
}

void FolderColumn::setSelectedRow(int row) {
    if (row == selected) return;
    selected = row;
    if (row >= 0) {
        const float h = rowHeight();
        // Scrolling is kept to the minimum that brings the row into view. With h 22 and height
        // 100, row 10 (top 220) at scroll 0 moves the scroll to 142. onChoose is not called here.
        const float top = static_cast<float>(row) * h;
        if (scroll > top)
            scroll = top;
        else if (top + h > scroll + height())
            scroll = top + h - height();
        clampScroll();
    }
    redraw();
}

void FolderColumn::setActive(bool isActive) {
    if (isActive == active) return;
    active = isActive;
    redraw();
}

void FolderColumn::setLiftedRow(int row) {
    if (row == lifted) return;
    lifted = row;
    redraw();
}

void FolderColumn::setDropHighlight(int row) {
    if (row == drop) return;
    drop = row;
    redraw();
}

bool FolderColumn::containsWindowPoint(ui::Point p) const {
    const ui::Point o = positionInWindow();
    // The window rectangle is half-open: the right and bottom edges fall outside.
    return p.x >= o.x && p.y >= o.y && p.x < o.x + width() && p.y < o.y + height();
}

int FolderColumn::rowAtWindowPoint(ui::Point p) const {
    if (!containsWindowPoint(p)) return -1;
    const ui::Point o = positionInWindow();
    return rowAt({p.x - o.x, p.y - o.y});
}

ui::Bounds FolderColumn::rowBoundsInWindow(int row) const {
    const ui::Point o = positionInWindow();
    // The result can lie outside the column when the row is scrolled away; it is not clipped.
    return {o.x, o.y + rowTop(row), width(), rowHeight()};
}

void FolderColumn::mouseMove(const ui::MouseEvent& e) {
    const int row = rowAt(e.position);
    const int star = onStar(e.position) ? row : -1;
    if (row == hoverRow && star == hoverStar) return;
    hoverRow = row;
    hoverStar = star;
    // The pointing hand is shown over any row, whether folder or preset.
    setCursorStyle(row >= 0 ? ui::CursorStyle::PointingHand : ui::CursorStyle::Arrow);
    redraw();
}

void FolderColumn::mouseExit(const ui::MouseEvent&) {
    if (hoverRow < 0) return;
    hoverRow = hoverStar = -1;
    setCursorStyle(ui::CursorStyle::Arrow);
    redraw();
}

void FolderColumn::mouseDown(const ui::MouseEvent& e) {
    dragging = false;
    // A press on a star records only starPressRow, so it can neither choose a row nor start a
    // drag.
    if (onStar(e.position)) {
        starPressRow = rowAt(e.position);
        pressedRow = -1;
        return;
    }
    starPressRow = -1;
    pressedRow = rowAt(e.position);
    clickCount = e.repeatClickCount;
    // The click count and window position are kept for the double click and the drag threshold;
    // window coordinates stay comparable after the pointer leaves the column.
    pressPosition = e.windowPosition;
}

void FolderColumn::mouseDrag(const ui::MouseEvent& e) {
    if (dragging) {
        if (onDragMove) onDragMove(e.windowPosition);
        return;
    }
    if (pressedRow < 0) return;
    const float dx = e.windowPosition.x - pressPosition.x;
    const float dy = e.windowPosition.y - pressPosition.y;
    // The threshold is in design units times scale, so 4 at scale 2 is 8 px of straight-line
    // distance.
    if (std::hypot(dx, dy) < px(style->dragThreshold)) return;
    dragging = true;
    // The drag begins with the pressed row and the original press point, then moves at once to the
    // current position.
    if (onDragBegin) onDragBegin(pressedRow, pressPosition);
    if (onDragMove) onDragMove(e.windowPosition);
}

void FolderColumn::mouseUp(const ui::MouseEvent& e) {
    if (starPressRow >= 0) {
        const int row = starPressRow;
        starPressRow = -1;
        // The star toggles only when the release lands on the star of the same row that was
        // pressed.
        if (onStar(e.position) && rowAt(e.position) == row && onToggleStar) onToggleStar(row);
        return;
    }
    const int row = pressedRow;
    pressedRow = -1;
    if (dragging) {
        // Ending a drag never chooses a row.
        dragging = false;
        if (onDragEnd) onDragEnd(e.windowPosition);
        return;
    }
    if (row < 0) return;
    // The selection is set directly, without setSelectedRow's scrolling. onChoose runs, then
    // onCommit when the press was a double click.
    selected = row;
    redraw();
    if (onChoose) onChoose(row);
    if (clickCount >= 2 && onCommit) onCommit(row);
}

bool FolderColumn::mouseWheel(const ui::MouseEvent& e) {
    // Returns false when the gesture is mostly horizontal or there is nothing to scroll. Each
    // wheel unit moves one row height, and a positive delta scrolls up.
    if (!node || std::abs(e.wheelDeltaX) > std::abs(e.wheelDeltaY) || contentHeight() <= height()) return false;
    scroll -= e.wheelDeltaY * rowHeight();
    clampScroll();
    redraw();
    return true;
}

void FolderColumn::draw(ui::Canvas& canvas) {
    if (!node) return;
    const BrowserStyle& st = *style;
    const float s = pixelScale();
    const float h = rowHeight();
    const float w = width();
    const float inset = px(st.textInset);
    const float iconWidth = px(st.folderIconWidth);
    const float textLeft = inset + iconWidth + px(st.iconGap);
    const float starSide = px(st.starSize);
    const ui::Font font = st.fontFor(FontWeight::Regular, px(st.rowFontSize), dpiScale());
    const int rows = rowCount();
    const int folders = folderRows();
    // Only rows that overlap the view are drawn. Scroll 30 with h 22 starts at row 1, and the last
    // row is clamped to rows-1.
    const int first = std::max(0, static_cast<int>(scroll / h));
    const int last = std::min(rows - 1, static_cast<int>((scroll + height()) / h));

    for (int row = first; row <= last; ++row) {
        const float y = rowTop(row);
        const bool isSelected = row == selected;
        const bool isHovered = row == hoverRow;
        auto colour = [&](std::uint32_t c) {
            // A lifted row, the one being dragged, has every colour mixed toward the panel colour.
            canvas.setColor(row == lifted ? browser_draw::dimmed(c, st.panelColor) : c);
        };
        if (isSelected) {
            std::uint32_t fill = st.rowSelectedColor;
            // In an inactive column the selected fill keeps its colour but its alpha is set to
            // 0x80.
            if (!active) fill = (fill & 0x00ffffffu) | 0x80000000u;
            colour(fill);
            canvas.roundedRectangle(0.f, y, w, h, px(st.rowRadius));
        } else if (isHovered) {
            colour(st.rowHoverColor);
            canvas.roundedRectangle(0.f, y, w, h, px(st.rowRadius));
        }

        float textRight = w - inset;
        if (row < folders) {
            const FolderNode& child = node->children[static_cast<std::size_t>(row)];
            if (child.isVirtual) {
                // A virtual folder shows a filled star where the folder glyph would be.
                colour(isSelected ? st.folderIconSelectedColor : st.favoriteColor);
                icons::draw(canvas, icons::kStarFilled, inset + (iconWidth - starSide) / 2.f, y + (h - starSide) / 2.f,
                            starSide, dpiScale());
            } else {
                colour(isSelected ? st.folderIconSelectedColor : st.folderIconColor);
                browser_draw::folderGlyph(canvas, st, s, inset, y + h / 2.f);
            }
        } else if (onToggleStar) {
            const PresetEntry& preset = node->presets[static_cast<std::size_t>(row - folders)];
            const ui::Bounds star = starBounds(row);
            if (isFavorite && isFavorite(preset.path)) {
                colour(st.favoriteColor);
                icons::draw(canvas, icons::kStarFilled, star.x, star.y, star.width, dpiScale());
            } else {
                // The star colour follows hover first, then selection, then the default.
                colour(row == hoverStar ? st.starHoverColor : isSelected ? st.textSelectedColor : st.starColor);
                icons::draw(canvas, icons::kStar, star.x, star.y, star.width, dpiScale());
            }
            // Preset rows get a star only with a toggle handler, and their text then stops one
            // inset before it.
            textRight = star.x - inset;
        }
        colour(isSelected ? st.textSelectedColor : isHovered ? st.textHoverColor : st.textColor);
        canvas.save();
        // The clip and the ellipsis together keep the name from running into the star.
        canvas.setClip(textLeft, y, std::max(0.f, textRight - textLeft), h);
        const float box = std::max(0.f, textRight - textLeft);
        canvas.text(ui::ellipsize(rowName(row), font, box), font, ui::Font::kLeft, textLeft, y, box, h);
        canvas.restore();
    }

    const float radius = px(st.rowRadius);
    const float border = px(st.dropBorderWidth);
    // The drop highlight fills and outlines a folder row only; a preset row index draws nothing,
    // and -1 outlines the whole column.
    if (drop >= 0 && drop < folders) {
        canvas.setColor(st.dropColor);
        canvas.roundedRectangle(0.f, rowTop(drop), w, h, radius);
        canvas.setColor(st.dropBorderColor);
        canvas.roundedRectangleBorder(0.f, rowTop(drop), w, h, radius, border);
    } else if (drop == -1) {
        canvas.setColor(st.dropBorderColor);
        canvas.roundedRectangleBorder(0.f, 0.f, w, height(), radius, border);
    }

    // The thumb is never shorter than one row.
    browser_draw::columnScrollbar(canvas, st, s, w, height(), contentHeight(), scroll, h);
}

DragGhost::DragGhost(const BrowserStyle& s) : ScaledFrame("drag_ghost"), style(&s) {
    setIgnoresMouseEvents(true, false);
}

void DragGhost::show(std::string text, bool folder) {
    name = std::move(text);
    isFolder = folder;
    redraw();
}

void DragGhost::draw(ui::Canvas& canvas) {
    const BrowserStyle& st = *style;
    const float radius = px(st.rowRadius);
    canvas.setColor(st.ghostColor);
    canvas.roundedRectangle(0.f, 0.f, width(), height(), radius);
    canvas.setColor(st.ghostBorderColor);
    canvas.roundedRectangleBorder(0.f, 0.f, width(), height(), radius, px(1.f));
    const float inset = px(st.textInset);
    if (isFolder) {
        canvas.setColor(st.folderIconSelectedColor);
        browser_draw::folderGlyph(canvas, st, pixelScale(), inset, height() / 2.f);
    }
    // The text always starts after the icon space, so folder and preset labels line up whether a
    // glyph is drawn or not.
    const float left = inset + px(st.folderIconWidth) + px(st.iconGap);
    const ui::Font font = st.fontFor(FontWeight::Regular, px(st.rowFontSize), dpiScale());
    canvas.setColor(st.textColor);
    const float box = std::max(0.f, width() - left - 2.f * inset);
    canvas.text(ui::ellipsize(name, font, box), font, ui::Font::kLeft, left, 0.f, box, height());
}

}  // namespace kvclap
