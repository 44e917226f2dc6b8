#pragma once
// One folder of the preset tree as a vertical list of rows (its child folders, then its
// presets) and the floating label that follows the pointer while a row is dragged. A
// column knows nothing of files or of the other columns: it draws its rows, keeps its own
// scroll, hover and press state, and reports clicks, double clicks, star clicks and drags
// through callbacks. Lengths are the style's design units times the pixel scale. Main
// thread only.
#include <filesystem>
#include <functional>
#include <string>

#include "editor/widgets/KvScaledFrame.h"
#include "editor/browser/BrowserStyle.h"
#include "kvclap/PresetTree.h"
#include "ui/Geometry.h"

namespace kvclap {

class FolderColumn : public ScaledFrame {
public:
    explicit FolderColumn(const BrowserStyle& style);

    std::function<void(int row)> onChoose;
    std::function<void(int row)> onCommit;
    std::function<bool(const std::filesystem::path&)> isFavorite;
    // Empty: no stars are drawn or hit.
    std::function<void(int row)> onToggleStar;
    // Window coordinates; the begin point is where the button went down.
    std::function<void(int row, ui::Point)> onDragBegin;
    std::function<void(ui::Point)> onDragMove;
    std::function<void(ui::Point)> onDragEnd;

    // A new node starts the column afresh (no selection, no scroll); the same node keeps both.
    void setNode(const FolderNode* folder);
    const FolderNode* folder() const { return node; }
    // Selects a row (-1 clears) and scrolls it into view.
    void setSelectedRow(int row);
    int selectedRow() const { return selected; }
    void setActive(bool isActive);
    bool isActive() const { return active; }
    void setLiftedRow(int row);
    int liftedRow() const { return lifted; }
    // -2 none, -1 the whole column, 0 or more a folder row.
    void setDropHighlight(int row);
    int dropHighlight() const { return drop; }

    bool containsWindowPoint(ui::Point p) const;
    int rowAtWindowPoint(ui::Point p) const;
    ui::Bounds rowBoundsInWindow(int row) const;

    int rowCount() const;
    int folderRows() const { return node ? static_cast<int>(node->children.size()) : 0; }
    float contentHeight() const;
    float rowTop(int row) const;
    int rowAt(ui::Point local) const;
    ui::Bounds starBounds(int row) const;
    bool onStar(ui::Point local) const;
    float scrollOffset() const { return scroll; }
    int hoveredRow() const { return hoverRow; }
    int hoveredStar() const { return hoverStar; }
    bool isDragging() const { return dragging; }

    void draw(ui::Canvas& canvas) override;
    void mouseExit(const ui::MouseEvent& e) override;
    void mouseDown(const ui::MouseEvent& e) override;
    void mouseUp(const ui::MouseEvent& e) override;
    void mouseMove(const ui::MouseEvent& e) override;
    void mouseDrag(const ui::MouseEvent& e) override;
    bool mouseWheel(const ui::MouseEvent& e) override;

private:
    float rowHeight() const { return px(style->rowHeight); }
    float maxScroll() const;
    void clampScroll();
    bool isPresetRow(int row) const { return row >= folderRows() && row < rowCount(); }
    const std::string& rowName(int row) const;

    const BrowserStyle* style;
    const FolderNode* node = nullptr;
    int hoverRow = -1;
    int hoverStar = -1;
    int starPressRow = -1;
    int selected = -1;
    bool active = false;
    float scroll = 0.f;
    int pressedRow = -1;
    int clickCount = 0;
    ui::Point pressPosition;
    bool dragging = false;
    int lifted = -1;
    int drop = -2;
};

// The lifted row's label under the pointer. It ignores the mouse, so the frames under it
// keep receiving events.
class DragGhost : public ScaledFrame {
public:
    explicit DragGhost(const BrowserStyle& style);

    void show(std::string text, bool folder);
    const std::string& label() const { return name; }
    bool showsFolder() const { return isFolder; }

    void draw(ui::Canvas& canvas) override;

private:
    const BrowserStyle* style;
    std::string name;
    bool isFolder = false;
};

namespace browser_draw {

// The folder glyph (a tab over a body) with its left edge at x, centred on centreY.
void folderGlyph(ui::Canvas& canvas, const BrowserStyle& style, float scale, float x, float centreY);
// Every channel, alpha included, 0.35 of the colour and 0.65 of the panel's.
std::uint32_t dimmed(std::uint32_t colour, std::uint32_t panel);
// The thin bar at the right edge of a view of `height` scrolled `scroll` into `content`,
// its thumb at least `minThumb` long; nothing when the content fits.
void columnScrollbar(ui::Canvas& canvas, const BrowserStyle& style, float scale, float width, float height,
                     float content, float scroll, float minThumb);

}  // namespace browser_draw

}  // namespace kvclap
