/*
 * Draws a small diagram of a routing graph with left and right stepper arrows and an "Algorithm"
 * label, and turns clicks into callbacks. setGraph and setSlotScale store their value and redraw
 * only when it changes. nodeCentres places each operator by the length of its modulation chain,
 * computed in computeLayout, so modulators sit above what they modulate and carriers drop to a bus
 * along the baseline. zoneAt maps a point to the graphic or one of the arrows; mouseMove tracks
 * that zone for hover colours, and mouseDown calls onClick or onStep with -1 or +1.
 */
#include "editor/pages/synthesis/AlgorithmSlot.h"

#include <algorithm>

#include "editor/pages/synthesis/SynthDisplays.h"
#include "editor/widgets/Fonts.h"
#include "ui/Canvas.h"

namespace tarnwick {

namespace {
constexpr std::uint32_t kFill = 0xFF141414;
constexpr std::uint32_t kOutline = 0xFF333333;
constexpr std::uint32_t kOutlineHover = 0xFF5A5A5A;
constexpr std::uint32_t kLine = 0xFF8C8C8C;
constexpr std::uint32_t kCarrier = 0xFF3FADAE;
constexpr std::uint32_t kModulator = 0xFFFF8A2A;
constexpr std::uint32_t kArrowHover = 0xFFE8E8E8;
constexpr std::uint32_t kLabel = 0xFFDCDCDC;
constexpr float kInnerX = 20.f;
constexpr float kInnerWidth = 48.f;
constexpr float kBaseY = 53.f;
constexpr float kBoxWidth = 12.f;
constexpr float kBoxHeight = 8.8f;
constexpr float kLowestCentreY = 48.6f;
constexpr float kTopCentreY = 10.f + kBoxHeight / 2.f;  // the level step spans 53 - 10 - 8.8
constexpr float kArrowY = 34.f;
constexpr float kArrowSize = 7.5f;
constexpr float kLabelTop = 64.f;
constexpr float kLabelHeight = 15.f;
}  // namespace

AlgorithmSlot::AlgorithmSlot() : ScaledFrame("algorithm_slot") {}

void AlgorithmSlot::setSlotScale(float slotScale) {
    // Exact comparison: only a changed scale triggers a redraw.
    if (slotScale == slot) return;
    slot = slotScale;
    redraw();
}

void AlgorithmSlot::setGraph(dsp::AlgoGraph graph) {
    if (graph == shown) return;
    shown = graph;
    redraw();
}

int AlgorithmSlot::zoneAt(ui::Point point) const {
    const float u = unit();
    // A non-positive unit gives no zone instead of dividing by it; the graphic is tested before
    // the arrows.
    if (u <= 0.f) return kNone;
    const ui::Point p{point.x / u, point.y / u};
    if (graphicBounds().contains(p)) return kGraphic;
    if (stepperBounds(false).contains(p)) return kLeft;
    if (stepperBounds(true).contains(p)) return kRight;
    return kNone;
}

// An operator's depth is its longest chain of edges downward: with only the edges 1→2 and 2→3,
// operators 3 and 4 get 0, operator 2 gets 1, operator 1 gets 2, and levels is 3. An operator with
// no outgoing edge has depth 0.
void AlgorithmSlot::computeLayout(dsp::AlgoGraph graph, int depth[4], int& levels) {
    // Edges run from lower to higher operators only, so walking down from operator 4
    // meets every target before its modulators.
    int deepest = 0;
    for (int k = dsp::kNumOperators - 1; k >= 0; --k) {
        depth[k] = 0;
        for (int e = 0; e < dsp::kNumEdges; ++e) {
            const dsp::OpEdge edge = dsp::kEdges[static_cast<std::size_t>(e)];
            if (graph.hasEdge(e) && edge.source == k) depth[k] = std::max(depth[k], 1 + depth[edge.dest]);
        }
        deepest = std::max(deepest, depth[k]);
    }
    levels = 1 + deepest;
}

std::array<ui::Point, 4> AlgorithmSlot::nodeCentres(dsp::AlgoGraph graph) {
    int depth[4];
    int levels = 1;
    computeLayout(graph, depth, levels);
    // The levels share 34.2 units below the top centre: with 3 levels the step is 17.1, so depth 2
    // lands at 48.6 - 34.2 = 14.4, the top centre. With a single level the step is 0 and every box
    // sits at 48.6.
    const float step = levels > 1 ? (kBaseY - kTopCentreY - kBoxHeight / 2.f) / static_cast<float>(levels - 1) : 0.f;
    std::array<ui::Point, 4> centres{};
    for (int k = 0; k < 4; ++k) {
        // j counts operators of the same depth with a lower index, and n counts all operators of
        // that depth, so the row splits into n equal cells: with n = 2 the centres are at x 32 and
        // 56.
        int j = 0, n = 0;
        for (int o = 0; o < 4; ++o) {
            if (depth[o] != depth[k]) continue;
            if (o < k) ++j;
            ++n;
        }
        centres[static_cast<std::size_t>(k)] = {kInnerX + (static_cast<float>(j) + 0.5f) * kInnerWidth /
                                                              static_cast<float>(n),
                                                kLowestCentreY - static_cast<float>(depth[k]) * step};
    }
    return centres;
}

void AlgorithmSlot::draw(ui::Canvas& canvas) {
    const float u = unit();
    const float s = pixelScale();
    const ui::Bounds g = graphicBounds();
    canvas.setColor(kFill);
    canvas.roundedRectangle(g.x * u, g.y * u, g.width * u, g.height * u, 7.f * u);
    canvas.setColor(zone == kGraphic ? kOutlineHover : kOutline);
    canvas.roundedRectangleBorder(g.x * u, g.y * u, g.width * u, g.height * u, 7.f * u, 1.f * s);

    const std::array<ui::Point, 4> c = nodeCentres(shown);
    const float half = kBoxHeight / 2.f;
    canvas.setColor(kLine);
    for (int e = 0; e < dsp::kNumEdges; ++e) {
        if (!shown.hasEdge(e)) continue;
        const dsp::OpEdge edge = dsp::kEdges[static_cast<std::size_t>(e)];
        const ui::Point a = c[edge.source];
        const ui::Point b = c[edge.dest];
        // Each edge runs from the bottom of the source box to the top of the destination box,
        // which sits lower because its depth is smaller.
        canvas.segment(a.x * u, (a.y + half) * u, b.x * u, (b.y - half) * u, 1.f * u, false);
    }
    float firstX = -1.f, lastX = -1.f;
    for (int k = 0; k < 4; ++k) {
        if (!shown.isCarrier(k)) continue;
        const ui::Point p = c[static_cast<std::size_t>(k)];
        // Each carrier drops a line to the baseline; firstX and lastX record the first and last
        // carrier by index.
        canvas.segment(p.x * u, (p.y + half) * u, p.x * u, kBaseY * u, 1.f * u, false);
        if (firstX < 0.f) firstX = p.x;
        lastX = p.x;
    }
    // With two or more carriers, a horizontal bus along the baseline joins the drops of the first
    // and last carrier.
    if (shown.carrierCount() >= 2) canvas.segment(firstX * u, kBaseY * u, lastX * u, kBaseY * u, 1.f * u, false);
    // Boxes are drawn after the lines so that they cover the line ends.
    for (int k = 0; k < 4; ++k) {
        const ui::Point p = c[static_cast<std::size_t>(k)];
        canvas.setColor(shown.isCarrier(k) ? kCarrier : kModulator);
        canvas.roundedRectangle((p.x - kBoxWidth / 2.f) * u, (p.y - half) * u, kBoxWidth * u, kBoxHeight * u, 2.5f * u);
    }

    const float h = kArrowSize / 2.f;
    canvas.setColor(zone == kLeft ? kArrowHover : kLine);
    // The left arrow points left from x 3.25, and the right arrow mirrors it at x 84.75; each
    // brightens while its zone is hovered.
    synth_display::fillRoundedTriangle(canvas, {3.25f * u, kArrowY * u}, {10.75f * u, (kArrowY - h) * u},
                                       {10.75f * u, (kArrowY + h) * u}, 1.f * u);
    canvas.setColor(zone == kRight ? kArrowHover : kLine);
    synth_display::fillRoundedTriangle(canvas, {84.75f * u, kArrowY * u}, {77.25f * u, (kArrowY + h) * u},
                                       {77.25f * u, (kArrowY - h) * u}, 1.f * u);

    canvas.setColor(kLabel);
    canvas.text("Algorithm", fonts::get(fonts::Weight::Regular, 12.f * s, dpiScale()), ui::Font::kCenter, 0.f,
                kLabelTop * u, width(), kLabelHeight * s);
}

void AlgorithmSlot::mouseMove(const ui::MouseEvent& e) {
    const int z = zoneAt(e.position);
    if (z == zone) return;
    zone = z;
    setCursorStyle(z != kNone ? ui::CursorStyle::PointingHand : ui::CursorStyle::Arrow);
    redraw();
}

void AlgorithmSlot::mouseExit(const ui::MouseEvent&) {
    if (zone == kNone) return;
    zone = kNone;
    setCursorStyle(ui::CursorStyle::Arrow);
    redraw();
}

void AlgorithmSlot::mouseDown(const ui::MouseEvent& e) {
    switch (zoneAt(e.position)) {
    case kGraphic:
        // An unset callback makes the click do nothing.
        if (onClick) onClick();
        break;
    case kLeft:
        if (onStep) onStep(-1);
        break;
    case kRight:
        if (onStep) onStep(+1);
        break;
    default: break;
    }
}

}  // namespace tarnwick
