#pragma once
// The editor of the operator routing: the six possible modulation connections of the
// four operators as a triangular grid of switches (source operator by row, destination
// by column), one audibility switch per operator under "OUT", and ten buttons that load
// the factory algorithms. Any hand edit turns the patch's algorithm into the custom one.
// The routing lives in the rig (parameter 2128 and the custom graph word); the popup
// only keeps what it last drew. Main thread only.
#include <cstdint>
#include <functional>

#include "editor/widgets/ScaledFrame.h"
#include "engine/AlgoGraph.h"

namespace tarnwick {

class ParameterRig;

class AlgorithmPopup : public ScaledFrame {
public:
    enum Kind : int { kNothing = 0, kConnection = 1, kAudible = 2, kFactory = 3, kClose = 4 };
    struct Hit {
        int kind = kNothing;
        int index = -1;
        bool operator==(const Hit&) const = default;
    };

    explicit AlgorithmPopup(ParameterRig& rig);

    std::function<void()> onClose;

    // The panel's size; the frame adds a 12-unit margin on every side for the shadow.
    static float designWidth() { return 282.f; }
    static float designHeight() { return 227.f; }
    static ui::Bounds panelBounds() { return {12.f, 12.f, 282.f, 227.f}; }
    static ui::Point gridOrigin() { return {93.f, 26.f}; }
    // The switch of row r (source operator r + 1) and column c (destination c + 1, 1..3).
    static ui::Bounds cellBounds(int row, int column);
    static ui::Bounds outBounds(int op);
    static ui::Bounds presetBounds(int index);
    static ui::Bounds closeBounds() { return {266.f, 26.f, 14.f, 14.f}; }
    // The edge number of a switch cell, or -1 for an inert cell.
    static int edgeOf(int row, int column);

    // A point in the frame's pixels.
    Hit hitAt(ui::Point point) const;
    Hit hover() const { return hovered; }

    void toggleEdge(int edge);
    void toggleAudible(int op);
    void choosePreset(int algorithm);
    // Writes the graph as the custom one and switches the algorithm to custom.
    void commitGraph(dsp::AlgoGraph graph);
    void refreshControls();

    TooltipText tooltipAt(ui::Point point) const override;
    void draw(ui::Canvas& canvas) override;
    // The window reports the first position inside a frame as an entry, not a move.
    void mouseEnter(const ui::MouseEvent& e) override { mouseMove(e); }
    void mouseMove(const ui::MouseEvent& e) override;
    void mouseExit(const ui::MouseEvent& e) override;
    void mouseDown(const ui::MouseEvent& e) override;

private:
    int algorithmValue() const;
    void commitFlipped(std::uint8_t edgeBits, std::uint8_t carrierBits);

    ParameterRig& rig;
    Hit hovered;
    int shownAlgorithm = -1;
    dsp::AlgoGraph shownGraph{};
};

}  // namespace tarnwick
