#pragma once
// The handle in the editor's lower-right corner. While dragged it proposes window widths
// to its owner in steps of four pixels, vertical movement counting at the window's aspect
// ratio; the owner applies its limits, keeps the aspect and asks the host. Main thread only.
#include <functional>

#include "editor/widgets/ScaledFrame.h"

namespace tarnwick {

class ResizeGrip : public ScaledFrame {
public:
    static constexpr float kAspect = 1.44f;

    ResizeGrip();

    std::function<void(int width)> onResize;

    // The width proposed for a pointer movement from the press, unclamped.
    static int proposal(int startWidth, float dx, float dy);

    void draw(ui::Canvas& canvas) override;
    void mouseEnter(const ui::MouseEvent& e) override;
    void mouseExit(const ui::MouseEvent& e) override;
    void mouseDown(const ui::MouseEvent& e) override;
    void mouseDrag(const ui::MouseEvent& e) override;

private:
    ui::Point pressPoint;
    int startWidth = 0;
};

}  // namespace tarnwick
