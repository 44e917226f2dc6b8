#pragma once
// The small algorithm selector of the synthesis page: a miniature of the active
// four-operator graph between a left and a right stepper arrow, with the word
// "Algorithm" under it. The arrows ask the owner to step the algorithm, the miniature
// asks for the algorithm popup. The slot keeps a copy of the graph it shows and nothing
// else of the patch; the owner pushes the active graph into it. Main thread only.
#include <array>
#include <cstdint>
#include <functional>

#include "editor/widgets/ScaledFrame.h"
#include "engine/AlgoGraph.h"

namespace tarnwick {

class AlgorithmSlot : public ScaledFrame {
public:
    enum Zone : int { kNone = 0, kLeft = 1, kGraphic = 2, kRight = 3 };

    AlgorithmSlot();

    std::function<void()> onClick;
    std::function<void(int direction)> onStep;

    static float designWidth(float scale) { return 88.f * scale; }
    // The 15-unit label row does not follow the slot scale.
    static float designHeight(float scale) { return 64.f * scale + 15.f; }

    void setSlotScale(float slotScale);
    float slotScale() const { return slot; }
    void setGraph(dsp::AlgoGraph graph);
    dsp::AlgoGraph graph() const { return shown; }
    int hoverZone() const { return zone; }

    // In slot units (pixel scale x slot scale) from the slot's top-left.
    static ui::Bounds graphicBounds() { return {14.f, 4.f, 60.f, 60.f}; }
    static ui::Bounds stepperBounds(bool right) { return {right ? 74.f : 0.f, 4.f, 14.f, 60.f}; }
    // A point in the frame's pixels.
    int zoneAt(ui::Point point) const;

    // The depth of each operator (0: modulates nobody) and the number of levels.
    static void computeLayout(dsp::AlgoGraph graph, int depth[4], int& levels);
    // The centre of each operator's box in slot units.
    static std::array<ui::Point, 4> nodeCentres(dsp::AlgoGraph graph);

    void draw(ui::Canvas& canvas) override;
    // The window reports the first position inside a frame as an entry, not a move.
    void mouseEnter(const ui::MouseEvent& e) override { mouseMove(e); }
    void mouseMove(const ui::MouseEvent& e) override;
    void mouseExit(const ui::MouseEvent& e) override;
    void mouseDown(const ui::MouseEvent& e) override;

private:
    float unit() const { return pixelScale() * slot; }

    float slot = 1.f;
    dsp::AlgoGraph shown{};
    int zone = kNone;
};

}  // namespace tarnwick
