#pragma once
// The editor's drop-down list: a shadowed panel of text rows from which the user picks
// one. The editor owns one, fills it with attachTo, sizes it from designFrameWidth and
// designFrameHeight (no taller than its window), shows it over its scrim and hides it
// again on a pick or a dismissal. When the frame is shorter than all its rows (long
// device lists), the rows scroll with the wheel and the selected row is scrolled into
// view when the menu is sized. Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "editor/widgets/ScaledFrame.h"

namespace tarnwick {

class ChoiceMenu : public ScaledFrame {
public:
    static constexpr float kRowHeight = 22.f;
    static constexpr float kMargin = 12.f;    // room for the shadow around the panel
    static constexpr float kInset = 6.f;      // between the panel's edges and the rows
    static constexpr float kWheelRows = 3.f;  // rows scrolled per wheel notch

    ChoiceMenu();

    std::function<void(int row)> onPick;
    std::function<void()> onDismiss;

    void attachTo(std::vector<std::string> items, int index, float width);

    float designFrameWidth() const;
    float designFrameHeight() const;
    // The frame height to give the menu where at most `available` design units fit.
    float designFrameHeightWithin(float available) const;
    ui::Bounds panelBounds() const;
    ui::Bounds rowBounds(int i) const;  // no range check; includes the scroll offset
    int rowAt(ui::Point point) const;

    // Scroll position in design units from the first row; 0 when everything fits.
    float scrollOffset() const { return offset; }
    float maxScrollOffset() const;
    void scrollTo(float designOffset);
    // Scrolls the least distance that shows the whole row.
    void revealRow(int i);

    const std::vector<std::string>& items() const { return rows; }
    int selected() const { return selectedRow; }
    int hovered() const { return hoveredRow; }

    void draw(ui::Canvas& canvas) override;
    void resized() override;
    void mouseExit(const ui::MouseEvent& e) override;
    void mouseDown(const ui::MouseEvent& e) override;
    void mouseMove(const ui::MouseEvent& e) override;
    bool mouseWheel(const ui::MouseEvent& e) override;

private:
    float designWidth() const;  // the frame's size in design units
    float designHeight() const;
    void updateHover(ui::Point point);

    std::vector<std::string> rows;
    float menuWidth = 150.f;
    int selectedRow = -1;
    int hoveredRow = -1;
    float offset = 0.f;
    bool revealSelection = false;
    ui::Point lastPointer{-1.f, -1.f};
};

}  // namespace tarnwick
