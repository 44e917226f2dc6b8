#pragma once
// One of the five page buttons of the top bar: a small figure drawn from primitives (a
// double helix, a sine, three rings, three faders, an i in a ring), grey and brightening
// under the pointer, amber and moving while its page is shown. Owned by the top bar.
// Main thread only.
#include <functional>

#include "editor/PanelId.h"
#include "editor/widgets/ScaledFrame.h"
#include "ui/Animation.h"
#include "ui/EventTimer.h"

namespace tarnwick {

class PanelIcon : public ScaledFrame {
public:
    static constexpr int kHoverMs = 80;
    static constexpr float kSide = 30.f;  // design units

    explicit PanelIcon(PanelId id);

    std::function<void(PanelId)> onClick;

    PanelId id() const { return panel; }
    void setSelected(bool selected);
    bool isSelected() const { return selectedFlag; }
    // The hover amount of the last draw, 0..1.
    float hoverAmount() const { return hover; }

    void draw(ui::Canvas& canvas) override;
    void mouseEnter(const ui::MouseEvent& e) override;
    void mouseExit(const ui::MouseEvent& e) override;
    void mouseDown(const ui::MouseEvent& e) override;

    // The figure of a page at time t seconds in a square of side `side` pixels, in the
    // canvas's current colour.
    static void drawFigure(ui::Canvas& canvas, PanelId id, float side, float t);

private:
    PanelId panel;
    bool selectedFlag = false;
    bool inside = false;
    float progress = 0.f;  // hover fade, 0..1
    float hover = 0.f;
    std::int64_t lastStepMs = 0;
    // Moves the selected figure on: a redraw in each display frame whose clock has moved,
    // since a frame at the same time would draw the same picture.
    ui::EventTimer motion;
};

}  // namespace tarnwick
