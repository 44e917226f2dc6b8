/*
 * Edits the four-operator routing held in the rig. hitAt turns a frame pixel into a Hit on a
 * connection switch, an OUT switch, a preset button or the close cross, and mouseDown sends it to
 * toggleEdge, toggleAudible, choosePreset or onClose. Hand edits flip one bit of the active graph
 * and go through commitGraph, which stores the custom graph word and moves the algorithm parameter
 * to kCustom inside a begin/set/end gesture. Presets store their factory graph and set the
 * parameter to their index. The popup keeps only the hovered hit and the algorithm and graph it
 * last drew, so refreshControls redraws only when the rig has changed.
 */
#include "editor/pages/synthesis/AlgorithmPopup.h"

#include <cmath>
#include <string>

#include "editor/widgets/Fonts.h"
#include "params/ParamIds.h"
#include "params/ParameterRig.h"
#include "ui/Canvas.h"
#include "ui/Font.h"

namespace tarnwick {

namespace {
// The algorithm value that commitGraph writes for a hand-edited graph; algorithmValue also reports
// it when the rig has no algorithm parameter.
constexpr int kCustom = 10;
constexpr std::uint32_t kShadow = 0xB0000000;
constexpr std::uint32_t kPanel = 0xFF141411;
constexpr std::uint32_t kPanelOutline = 0xFF3C3C3C;
constexpr std::uint32_t kHeading = 0xFF8C8C8C;
constexpr std::uint32_t kEdgeOn = 0xFFFF8A2A;
constexpr std::uint32_t kAudibleOn = 0xFF00D9D9;
constexpr std::uint32_t kSelected = 0xFF3FADAE;
constexpr std::uint32_t kHover = 0xFF3A3A3A;
constexpr std::uint32_t kIdle = 0xFF232323;
constexpr std::uint32_t kInert = 0xFF141414;
constexpr std::uint32_t kCloseHover = 0xFFE8E8E8;
constexpr std::uint32_t kPresetsLabel = 0x99FFFFFF;
constexpr std::uint32_t kNumberSelected = 0xFFDCDCDC;
// Sizes in design units: grid switches are 18 square on a 22 pitch and preset buttons 20 square on
// a 24 pitch, so both leave a 4-unit gap.
constexpr float kCell = 18.f;
constexpr float kCellPitch = 22.f;
constexpr float kButton = 20.f;
constexpr float kButtonPitch = 24.f;

// Converts design-unit bounds to frame pixels by multiplying every field by the pixel scale.
ui::Bounds scaled(ui::Bounds b, float s) { return {b.x * s, b.y * s, b.width * s, b.height * s}; }
}  // namespace

AlgorithmPopup::AlgorithmPopup(ParameterRig& r) : ScaledFrame("algorithm_popup"), rig(r) {}

// Columns start at 1, so column 1 sits at x 115; for example, row 2, column 3 gives x 115 + 22 * 2
// = 159 and y 44 + 22 * 2 = 88.
ui::Bounds AlgorithmPopup::cellBounds(int row, int column) {
    return {115.f + kCellPitch * static_cast<float>(column - 1), 44.f + kCellPitch * static_cast<float>(row), kCell,
            kCell};
}

// Each operator's OUT switch shares its row's y but stands at x 193, to the right of the grid.
ui::Bounds AlgorithmPopup::outBounds(int op) {
    return {193.f, 44.f + kCellPitch * static_cast<float>(op), kCell, kCell};
}

// Ten buttons per row: index 12 lands at x 35 + 24 * 2 = 83 and y 160 + 24 * 1 = 184.
ui::Bounds AlgorithmPopup::presetBounds(int index) {
    return {35.f + kButtonPitch * static_cast<float>(index % 10), 160.f + kButtonPitch * static_cast<float>(index / 10),
            kButton, kButton};
}

// Searches the edge table for this source row and destination column one by one; a cell with no
// matching edge reports -1 and is drawn and hit-tested as inert.
int AlgorithmPopup::edgeOf(int row, int column) {
    for (int e = 0; e < dsp::kNumEdges; ++e) {
        const dsp::OpEdge edge = dsp::kEdges[static_cast<std::size_t>(e)];
        if (edge.source == row && edge.dest == column) return e;
    }
    return -1;
}

AlgorithmPopup::Hit AlgorithmPopup::hitAt(ui::Point point) const {
    // Points arrive in frame pixels and are compared in design units; a non-positive scale yields
    // the empty Hit instead of dividing by it.
    const float s = pixelScale();
    if (s <= 0.f) return {};
    const ui::Point p{point.x / s, point.y / s};
    // The close cross is tested first, so it wins wherever it would overlap another zone.
    if (closeBounds().contains(p)) return {kClose, 0};
    for (int r = 0; r < dsp::kNumOperators; ++r) {
        for (int c = 1; c < dsp::kNumOperators; ++c) {
            const int edge = edgeOf(r, c);
            // Inert cells are skipped even when the point lies inside them, so a click there falls
            // through to the empty Hit.
            if (edge >= 0 && cellBounds(r, c).contains(p)) return {kConnection, edge};
        }
        if (outBounds(r).contains(p)) return {kAudible, r};
    }
    for (int i = 0; i < dsp::kNumFactoryGraphs; ++i)
        if (presetBounds(i).contains(p)) return {kFactory, i};
    return {};
}

int AlgorithmPopup::algorithmValue() const {
    const Parameter* algorithm = rig.byId(param_id::kAlgorithm);
    // The parameter's plain value is rounded to the nearest whole algorithm number.
    return algorithm != nullptr ? static_cast<int>(std::lround(algorithm->plain())) : kCustom;
}

void AlgorithmPopup::commitGraph(dsp::AlgoGraph graph) {
    // One atomic word: the audio thread never pairs this edge byte with another carrier byte.
    rig.customGraph.store(graph);
    // The word is stored before the algorithm changes, so the value kCustom never refers to the
    // previous custom graph.
    Parameter* algorithm = rig.byId(param_id::kAlgorithm);
    if (algorithm != nullptr) {
        // A gesture is sent only when the value is not already custom, so repeated edits of a
        // custom graph change only the word; the change count is bumped in both cases.
        if (algorithm->plain() != kCustom) {
            rig.beginGesture(param_id::kAlgorithm);
            rig.setFromUi(param_id::kAlgorithm, kCustom);
            rig.endGesture(param_id::kAlgorithm);
        }
        algorithm->bumpChangeCount();
    }
    // An edit of the custom graph alone sends the host no parameter event: tell it the
    // state changed, or it would not offer to save the patch.
    if (rig.onDirty) rig.onDirty();
}

void AlgorithmPopup::toggleEdge(int edge) {
    // Out-of-range edges are ignored; a valid edge flips only bit 1 << edge of the edge mask.
    if (edge >= 0 && edge < dsp::kNumEdges) commitFlipped(static_cast<std::uint8_t>(1u << edge), 0);
}

void AlgorithmPopup::toggleAudible(int op) {
    if (op >= 0 && op < dsp::kNumOperators) commitFlipped(0, static_cast<std::uint8_t>(1u << op));
}

void AlgorithmPopup::commitFlipped(std::uint8_t edgeBits, std::uint8_t carrierBits) {
    // From the active graph: editing a factory algorithm starts a custom graph equal to it
    // but for the one switch.
    dsp::AlgoGraph graph = rig.activeGraph();
    // XOR flips only the requested bit: edges 0b000101 with edge 1 become 0b000111, and the same
    // call again restores 0b000101.
    graph.edges = static_cast<std::uint8_t>(graph.edges ^ edgeBits);
    graph.carriers = static_cast<std::uint8_t>(graph.carriers ^ carrierBits);
    commitGraph(graph);
}

void AlgorithmPopup::choosePreset(int index) {
    Parameter* algorithm = rig.byId(param_id::kAlgorithm);
    // A missing parameter or an index outside the factory range leaves both the graph word and the
    // parameter untouched.
    if (algorithm == nullptr || index < 0 || index >= dsp::kNumFactoryGraphs) return;
    // The custom word is overwritten with the preset's graph before the value changes to the
    // preset index.
    rig.customGraph.store(dsp::AlgoGraph::fromCode(dsp::factoryGraph(index)));
    rig.beginGesture(param_id::kAlgorithm);
    rig.setFromUi(param_id::kAlgorithm, index);
    rig.endGesture(param_id::kAlgorithm);
    algorithm->bumpChangeCount();
}

void AlgorithmPopup::refreshControls() {
    const int value = algorithmValue();
    const dsp::AlgoGraph graph = rig.activeGraph();
    // Compares both the algorithm and the graph with what was last drawn, so repeated calls with
    // nothing changed cause no redraw.
    if (value == shownAlgorithm && graph == shownGraph) return;
    shownAlgorithm = value;
    shownGraph = graph;
    redraw();
}

TooltipText AlgorithmPopup::tooltipAt(ui::Point point) const {
    const float s = pixelScale();
    // Only the panel itself answers; the shadow margin around it gives no tooltip.
    if (s > 0.f && panelBounds().contains({point.x / s, point.y / s}))
        return {"Algorithm",
                "The column of numbers is the operators as sources; the row across the top is the destinations. "
                "Click a grey square to turn a connection on, and click it again to turn it off. An operator's "
                "switch under OUT makes it audible."};
    return {};
}

void AlgorithmPopup::draw(ui::Canvas& canvas) {
    const float s = pixelScale();
    const ui::Bounds panel = scaled(panelBounds(), s);
    canvas.setColor(kShadow);
    // Shadow, fill and outline are drawn in that order, so the outline sits on top of the fill.
    canvas.roundedRectangleShadow(panel.x, panel.y, panel.width, panel.height, 5.f * s, 16.f * s);
    canvas.setColor(kPanel);
    canvas.roundedRectangle(panel.x, panel.y, panel.width, panel.height, 5.f * s);
    canvas.setColor(kPanelOutline);
    canvas.roundedRectangleBorder(panel.x, panel.y, panel.width, panel.height, 5.f * s, 1.f * s);

    const ui::Font regular = fonts::get(fonts::Weight::Regular, 12.f * s, dpiScale());
    auto label = [&](const char* text, ui::Bounds box, std::uint32_t colour) {
        const ui::Bounds b = scaled(box, s);
        canvas.setColor(colour);
        canvas.text(text, regular, ui::Font::kCenter, b.x, b.y, b.width, b.height);
    };
    // Column headings use digits 2 to 4 and row labels 1 to 4, matching destination columns 1..3
    // and source rows 0..3.
    static const char* const kDigits[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
    for (int c = 1; c < 4; ++c)
        label(kDigits[c], {115.f + kCellPitch * static_cast<float>(c - 1), 26.f, 18.f, 16.f}, kHeading);
    label("OUT", {187.5f, 26.f, 29.f, 16.f}, kHeading);

    const dsp::AlgoGraph graph = rig.activeGraph();
    const int selected = algorithmValue();
    auto cell = [&](ui::Bounds box, std::uint32_t colour) {
        const ui::Bounds b = scaled(box, s);
        canvas.setColor(colour);
        canvas.roundedRectangle(b.x, b.y, b.width, b.height, 4.f * s);
    };
    // A switch that is on keeps its colour under the pointer; only switches that are off take the
    // hover shade.
    auto state = [&](bool on, std::uint32_t onColour, Hit hit) {
        return on ? onColour : hovered == hit ? kHover : kIdle;
    };
    for (int r = 0; r < 4; ++r) {
        label(kDigits[r], {93.f, 44.f + kCellPitch * static_cast<float>(r), 20.f, 18.f}, kHeading);
        for (int c = 1; c < 4; ++c) {
            const int edge = edgeOf(r, c);
            // Cells without an edge are always drawn inert and never take the hover shade.
            cell(cellBounds(r, c), edge < 0 ? kInert : state(graph.hasEdge(edge), kEdgeOn, {kConnection, edge}));
        }
        cell(outBounds(r), state(graph.isCarrier(r), kAudibleOn, {kAudible, r}));
    }

    const ui::Bounds close = scaled(closeBounds(), s);
    // The cross is inset 28% of the box on each side: a 14-unit box at scale 1 leaves about 3.9
    // pixels of margin.
    const float inset = 0.28f * close.width;
    canvas.setColor(hovered.kind == kClose ? kCloseHover : kHeading);
    canvas.segment(close.x + inset, close.y + inset, close.x + close.width - inset, close.y + close.height - inset,
                   1.4f * s);
    canvas.segment(close.x + close.width - inset, close.y + inset, close.x + inset, close.y + close.height - inset,
                   1.4f * s);

    canvas.setColor(kPresetsLabel);
    canvas.text("PRESETS", fonts::get(fonts::Weight::Semibold, 11.f * s, dpiScale()), ui::Font::kLeft, 33.f * s,
                144.f * s, 240.f * s, 16.f * s);
    for (int i = 0; i < dsp::kNumFactoryGraphs; ++i) {
        // The preset whose index equals the current algorithm value is highlighted.
        const bool on = selected == i;
        cell(presetBounds(i), state(on, kSelected, {kFactory, i}));
        label(kDigits[i], presetBounds(i), on ? kNumberSelected : kHeading);
    }
}

void AlgorithmPopup::mouseMove(const ui::MouseEvent& e) {
    const Hit hit = hitAt(e.position);
    // The cursor changes and the popup redraws only when the hit under the pointer changes.
    if (hit == hovered) return;
    hovered = hit;
    setCursorStyle(hit.kind != kNothing ? ui::CursorStyle::PointingHand : ui::CursorStyle::Arrow);
    redraw();
}

void AlgorithmPopup::mouseExit(const ui::MouseEvent&) {
    if (hovered.kind == kNothing) return;
    hovered = {};
    setCursorStyle(ui::CursorStyle::Arrow);
    redraw();
}

void AlgorithmPopup::mouseDown(const ui::MouseEvent& e) {
    const Hit hit = hitAt(e.position);
    switch (hit.kind) {
    case kConnection: toggleEdge(hit.index); break;
    case kAudible: toggleAudible(hit.index); break;
    case kFactory: choosePreset(hit.index); break;
    // Close returns without the redraw that follows an edit.
    case kClose:
        if (onClose) onClose();
        return;
    default: return;
    }
    // Edits redraw at once instead of waiting for refreshControls to notice the changed graph.
    redraw();
}

}  // namespace tarnwick
