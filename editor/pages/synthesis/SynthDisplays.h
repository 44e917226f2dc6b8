#pragma once
// The geometry behind what the synthesis page draws itself: the filter response and the
// sub-oscillator wave as lit rows of two dot-matrix displays that glow and fade like
// phosphor, the routing buses of the active algorithm, and dotted paths. Pure functions
// and a small grid type, so every rule can be checked without a window. Main thread.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/AlgoGraph.h"
#include "ui/Geometry.h"

namespace tarnwick::synth_display {

constexpr int kFilterColumns = 45;
constexpr int kSubColumns = 12;
constexpr int kRows = 9;
constexpr float kDotPitch = 5.65f;
constexpr float kDotDiameter = 2.1f;
constexpr double kDecaySeconds = 0.4;
constexpr std::uint32_t kDarkDot = 0xFF3D382E;

// The lit rows of one column, inclusive.
struct Span {
    int lo = 0;
    int hi = 0;
    bool operator==(const Span&) const = default;
};

// |H| of a filter type at w = f / fc with q = Q / 100 (type 0 and unknown types: 1).
double filterMagnitude(int type, double w, double q);
// The display row of a magnitude: 0 at +24 dB and above, 8 at -36 dB and below, 0 dB on row 3.
int filterRow(double magnitude);
// The lit row of each of the 45 columns (20 Hz to 20 kHz, logarithmic) for a filter
// type, cutoff in hertz and Q in 0..100; type 0 ("Off") is flat on row 3.
std::array<int, kFilterColumns> filterRows(int type, double frequency, double q);

// The sub oscillator's wave at phase t in [0, 1): square or pulse (warp 0) morphing into
// the triangle (warp 100); +-1 at the extremes.
double subWaveValue(double t, int subType, double warp);
// The lit span of each of the 12 columns, so that the wave's vertical edges light whole runs.
std::array<Span, kSubColumns> subSpans(int subType, double warp);

// A display's cells, column after column, row 0 at the top, each a brightness 0..1. Empty
// until its first update, which sizes it.
struct PhosphorGrid {
    int columns = 0;
    std::vector<float> cells;
    std::int64_t lastMs = 0;

    bool empty() const { return cells.empty(); }
    float at(int column, int row) const { return cells[static_cast<std::size_t>(column * kRows + row)]; }
    // Lights the spans, fades the rest by exp(-dt / 0.4 s) (no fade on the first update)
    // and drops what falls below 1/255. Answers whether any cell changed.
    bool update(const Span* spans, int count, std::int64_t nowMs);
};

// A dot's colour: the dark dot mixed towards the full colour by the brightness.
std::uint32_t dotColor(float brightness, std::uint32_t full);
// The centre of the first dot of a grid centred in an area.
ui::Point firstDotCentre(ui::Bounds area, int columns);

// The centres of the dots along a polyline whose corners are rounded with radius r (at
// most half of each adjacent segment), one at the first point and then every `spacing`.
std::vector<ui::Point> dottedPath(const std::vector<ui::Point>& points, float radius, float spacing);

// One routing bus: from the origin column down (or up) to the bus line, along it to the
// farthest target and on to that target's end; every other target gets its own drop.
struct Bus {
    float originX = 0.f;
    std::vector<float> targets;
    float busY = 0.f;
    float endY = 0.f;
    std::uint8_t operators = 0;  // the operators involved (bit k: operator k), for the highlight
};
// The column centre of operator k on the page.
constexpr float operatorColumnX(int k) { return 90.f + 76.5f * static_cast<float>(k); }
// The output bus (empty targets when fewer than two carriers) and the modulation buses of
// a graph, in drawing order.
Bus outputBus(dsp::AlgoGraph graph);
std::vector<Bus> modulationBuses(dsp::AlgoGraph graph);
// The paths a bus draws: the main path first, then one drop per other target.
std::vector<std::vector<ui::Point>> busPaths(const Bus& bus, float spacing);

}  // namespace tarnwick::synth_display

namespace ui {
class Canvas;
}

namespace tarnwick::synth_display {
// A filled triangle whose corners are rounded by `rounding` (the page's arrows and ramps).
void fillRoundedTriangle(ui::Canvas& canvas, ui::Point a, ui::Point b, ui::Point c, float rounding);
}  // namespace tarnwick::synth_display
