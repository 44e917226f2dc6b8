/*
 * Computes what the synthesis page's dot-matrix displays and routing art show, with no drawing
 * state of its own except PhosphorGrid. For the filter display, filterRows samples 45 log-spaced
 * frequencies, gets each magnitude from filterMagnitude and turns it into a row with filterRow.
 * For the sub display, subSpans samples subWaveValue at 12 phases and joins each column to its
 * neighbour. PhosphorGrid::update turns either result into fading cell brightnesses, which
 * dotColor and firstDotCentre then colour and position. For the routing art, outputBus and
 * modulationBuses build Bus records, busPaths turns each into polylines, and dottedPath turns a
 * polyline into dot centres.
 */
#include "editor/pages/synthesis/SynthDisplays.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "ui/Canvas.h"

namespace tarnwick::synth_display {

namespace {
// The row of 0 dB: filterRow maps magnitude 1 to (0 + 24) / 60 * 8 = 3.2, which rounds to 3, so
// "Off" lines up with a passing filter.
constexpr int kFlatRow = 3;
// Chords per rounded corner; the loop below pushes 13 points, k = 0..12.
constexpr float kCornerSegments = 12.f;
}  // namespace

// Evaluates H at s = jw, where g = 1/(1+s) is a one-pole low-pass and h = 1 - g its high-pass
// complement. Types 1-3 share one second-order denominator; types 4-11 put q-scaled feedback of g
// and h terms in the denominator. Type 0 and any other value leave H = 1.
double filterMagnitude(int type, double w, double q) {
    using C = std::complex<double>;
    const C s(0.0, w);
    const C g = 1.0 / (1.0 + s);
    const C g2 = g * g;
    const C g4 = g2 * g2;
    const C h = 1.0 - g;
    // Damping falls from 2 at q = 0, where svf = (s+1)^2, to 0.02 at q = 1. Example: at w = 1, q =
    // 1, |svf| = 0.02, so type 1 gives 50 (+34 dB), clipped to row 0.
    const C svf = s * s + (2.0 - 1.98 * q) * s + 1.0;
    C H(1.0, 0.0);
    switch (type) {
    case 1: H = 1.0 / svf; break;
    case 2: H = s * s / svf; break;
    case 3: H = s / svf; break;
    // At w = 0, g = 1, so the magnitude is 1/(1+4q): q = 1 gives 0.2, about -14 dB.
    case 4: H = g4 / (1.0 + 4.0 * q * g4); break;
    case 5: H = 4.0 * g2 * h * h / (1.0 + 4.0 * q * g4); break;
    case 6: H = h * h * h * h / (1.0 + 4.0 * q * g4); break;
    case 7: H = (1.0 + 0.5 * q) * g4 / (1.0 + 17.0 * q * g4); break;
    case 8: H = g2 / (1.0 - 1.98 * q * h * h); break;
    case 9: H = h * h / (1.0 - 1.98 * q * h * h); break;
    case 10: H = g2 * g / (1.0 - 1.95 * q * g * h); break;
    // The whole high-pass numerator (1 - g)^2 sits over the feedback term, as in the
    // Sallen-Key high-pass; dividing only g^2 would draw a response the filter never has.
    case 11: H = h * h / (1.0 - 1.95 * q * g * h); break;
    default: break;
    }
    // Only the magnitude is used; the phase is discarded.
    return std::abs(H);
}

int filterRow(double magnitude) {
    // The floor of 1e-6 (-120 dB) keeps log10 finite for zero. std::max returns a NaN first
    // argument unchanged, hence the separate check.
    double m = std::max(magnitude, 1e-6);
    if (std::isnan(m)) m = 1e-6;
    // Inverted dB, offset by 24 and spread over 60 dB. Example: 0.1 (-20 dB) gives 44/60 * 8 =
    // 5.87, which is row 6.
    const double level = std::clamp((-20.0 * std::log10(m) + 24.0) / 60.0, 0.0, 1.0);
    return static_cast<int>(std::lround(8.0 * level));
}

std::array<int, kFilterColumns> filterRows(int type, double frequency, double q) {
    std::array<int, kFilterColumns> rows{};
    if (type == 0) {
        rows.fill(kFlatRow);
        return rows;
    }
    // A NaN or sub-20 Hz cutoff becomes 20 Hz, which also keeps f / fc finite.
    const double fc = std::max(std::isnan(frequency) ? 20.0 : frequency, 20.0);
    for (int i = 0; i < kFilterColumns; ++i) {
        // Column 0 is 20 Hz and column 44 is 20 * 1000 = 20 kHz; the middle column 22 is 20 *
        // sqrt(1000), about 632 Hz.
        const double f = 20.0 * std::pow(1000.0, static_cast<double>(i) / (kFilterColumns - 1));
        rows[static_cast<std::size_t>(i)] = filterRow(filterMagnitude(type, f / fc, q / 100.0));
    }
    return rows;
}

// d is the share of the period spent positive: 0.25 for sub type 2, otherwise 0.5. u is a triangle
// that rises 0→1 and falls back to 0 over [0, d), then goes 0→-1→0 over the rest. Sigma is the
// matching square. The blend at c returns sigma at c = 0 and u at c = 1. The divisor keeps the
// peaks at exactly ±1 for every c. Example: c = 0.5, t = 0 gives (−0.5 + 1) / 1.366 = 0.366.
double subWaveValue(double t, int subType, double warp) {
    const double d = subType == 2 ? 0.25 : 0.5;
    const double c = std::clamp(std::isnan(warp) ? 0.0 : warp / 100.0, 0.0, 1.0);
    const double a = d / 2.0;
    const double z = (1.0 - d) / 2.0;
    double u;
    if (t < a)
        u = t / a;
    else if (t < d)
        u = 1.0 - (t - a) / a;
    else if (t < d + z)
        u = -(t - d) / z;
    else
        u = (t - d - z) / z - 1.0;
    const double sigma = t < d ? 1.0 : -1.0;
    const double root3 = std::sqrt(3.0);
    return ((root3 * u - sigma) * c + sigma) / (1.0 + (root3 - 1.0) * c);
}

std::array<Span, kSubColumns> subSpans(int subType, double warp) {
    auto row = [&](double t) {
        const double v = subWaveValue(t, subType, warp);
        // +1 maps to row 0, 0 to row 4 and -1 to row 8; anything below -1 is pinned to the bottom
        // row.
        if (v < -1.0) return 8;
        return std::clamp(static_cast<int>(std::lround(4.0 * (1.0 - std::min(v, 1.0)))), 0, 8);
    };
    std::array<int, kSubColumns> rows{};
    for (int i = 0; i < kSubColumns; ++i) rows[static_cast<std::size_t>(i)] = row(static_cast<double>(i) / kSubColumns);
    std::array<Span, kSubColumns> spans{};
    // Each span runs from this column's row to the previous column's row, and column 0 pairs with
    // column 11. Example: the square at warp 0 sits on row 0 for columns 0-5 and row 8 from column
    // 6, so columns 0 and 6 light rows 0..8 as vertical edges.
    for (int i = 0; i < kSubColumns; ++i) {
        const int a = rows[static_cast<std::size_t>(i)];
        const int b = rows[static_cast<std::size_t>(i == 0 ? kSubColumns - 1 : i - 1)];
        spans[static_cast<std::size_t>(i)] = {std::min(a, b), std::max(a, b)};
    }
    return spans;
}

bool PhosphorGrid::update(const Span* spans, int count, std::int64_t nowMs) {
    double decay = 1.0;
    // The first call, or a change of column count, resizes and clears the grid and applies no
    // fade. Otherwise the fade follows the time since the last call: 100 ms gives exp(-0.25) =
    // 0.78.
    if (cells.empty() || columns != count) {
        columns = count;
        cells.assign(static_cast<std::size_t>(count * kRows), 0.f);
    } else {
        decay = std::exp(-static_cast<double>(nowMs - lastMs) / 1000.0 / kDecaySeconds);
    }
    lastMs = nowMs;
    bool changed = false;
    for (int c = 0; c < count; ++c) {
        for (int r = 0; r < kRows; ++r) {
            float& cell = cells[static_cast<std::size_t>(c * kRows + r)];
            float next = r >= spans[c].lo && r <= spans[c].hi ? 1.f : static_cast<float>(cell * decay);
            // Snapping below 1/255 to zero lets a fade finish, so `changed` turns false and
            // redraws stop.
            if (next < 1.f / 255.f) next = 0.f;
            if (next != cell) {
                cell = next;
                changed = true;
            }
        }
    }
    return changed;
}

std::uint32_t dotColor(float brightness, std::uint32_t full) {
    // The negated test also catches negative and NaN brightness.
    if (!(brightness > 0.f)) return kDarkDot;
    const float t = std::min(brightness, 1.f);
    std::uint32_t out = 0;
    // All four bytes, alpha included, are mixed linearly and rounded per channel.
    for (int shift = 0; shift < 32; shift += 8) {
        const float a = static_cast<float>((kDarkDot >> shift) & 0xFF);
        const float b = static_cast<float>((full >> shift) & 0xFF);
        out |= static_cast<std::uint32_t>(std::lround(a + (b - a) * t)) << shift;
    }
    return out;
}

// Centres the dot grid in the area. Example: 9 rows span 8 * 5.65 = 45.2 units, so in a 48-unit
// area the first row sits 1.4 units down.
ui::Point firstDotCentre(ui::Bounds area, int columns) {
    return {area.x + (area.width - static_cast<float>(columns - 1) * kDotPitch) / 2.f,
            area.y + (area.height - static_cast<float>(kRows - 1) * kDotPitch) / 2.f};
}

std::vector<ui::Point> dottedPath(const std::vector<ui::Point>& points, float radius, float spacing) {
    std::vector<ui::Point> dots;
    // A spacing near zero would never let the walk below advance.
    if (spacing < 0.001f || points.size() < 2) return dots;
    // The rounded path as a fine polyline: corners become arcs sampled in short chords.
    std::vector<ui::Point> line{points.front()};
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        const ui::Point a = points[i - 1], b = points[i], c = points[i + 1];
        const float l1 = std::hypot(b.x - a.x, b.y - a.y);
        const float l2 = std::hypot(c.x - b.x, c.y - b.y);
        if (l1 < 0.001f || l2 < 0.001f) {
            line.push_back(b);
            continue;
        }
        const ui::Point u1{(b.x - a.x) / l1, (b.y - a.y) / l1};
        const ui::Point u2{(c.x - b.x) / l2, (c.y - b.y) / l2};
        const float cosTurn = std::clamp(u1.x * u2.x + u1.y * u2.y, -1.f, 1.f);
        const float turn = std::acos(cosTurn);
        // The radius is capped at half of each adjacent segment, and the tangent cut r * tan(turn
        // / 2) is capped the same way, so neighbouring corners never overlap. Example: a right
        // angle with radius 4 on long sides is cut back 4 units on each side.
        const float r = std::min({radius, l1 / 2.f, l2 / 2.f});
        if (turn < 1e-4f || r <= 0.f) {
            line.push_back(b);
            continue;
        }
        const float trim = std::min({r * std::tan(turn / 2.f), l1 / 2.f, l2 / 2.f});
        const ui::Point p0{b.x - u1.x * trim, b.y - u1.y * trim};
        const ui::Point p1{b.x + u2.x * trim, b.y + u2.y * trim};
        // A quadratic through the corner approximates the arc closely at these sizes.
        for (int k = 0; k <= static_cast<int>(kCornerSegments); ++k) {
            const float t = static_cast<float>(k) / kCornerSegments;
            const float m = 1.f - t;
            line.push_back(
                {m * m * p0.x + 2.f * m * t * b.x + t * t * p1.x, m * m * p0.y + 2.f * m * t * b.y + t * t * p1.y});
        }
    }
    line.push_back(points.back());

    dots.push_back(line.front());
    // Walks the polyline and drops a dot every `spacing`, carrying the remainder across segments.
    // Example: spacing 3 over two 5-unit segments gives dots at 3, then 1 and 4 into the second
    // segment; carried ends at 1.
    float carried = 0.f;  // length walked since the last dot
    for (std::size_t i = 1; i < line.size(); ++i) {
        const ui::Point a = line[i - 1], b = line[i];
        const float len = std::hypot(b.x - a.x, b.y - a.y);
        if (len <= 0.f) continue;
        float along = spacing - carried;
        // The small tolerance keeps a dot that lands on a segment's end from being lost to
        // rounding.
        while (along <= len + 1e-4f) {
            const float t = along / len;
            dots.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
            along += spacing;
        }
        carried = len - (along - spacing);
    }
    return dots;
}

// The first carrier in operator order becomes the origin and later carriers become targets, so a
// single carrier leaves targets empty. With no carrier, originX and operators stay 0.
Bus outputBus(dsp::AlgoGraph graph) {
    Bus bus;
    bus.busY = 111.5f;
    bus.endY = 125.f;
    bool first = true;
    for (int k = 0; k < dsp::kNumOperators; ++k) {
        if (!graph.isCarrier(k)) continue;
        bus.operators |= static_cast<std::uint8_t>(1u << k);
        if (first)
            bus.originX = operatorColumnX(k);
        else
            bus.targets.push_back(operatorColumnX(k));
        first = false;
    }
    return bus;
}

// Emits one bus per operator that has outgoing edges and skips the others. The bus lines step down
// 9 units per emitted bus: 198.5, 207.5 and so on.
std::vector<Bus> modulationBuses(dsp::AlgoGraph graph) {
    std::vector<Bus> buses;
    for (int k = 0; k < dsp::kNumOperators; ++k) {
        Bus bus;
        bus.originX = operatorColumnX(k);
        bus.operators = static_cast<std::uint8_t>(1u << k);
        for (int e = 0; e < dsp::kNumEdges; ++e) {
            if (!graph.hasEdge(e) || dsp::kEdges[static_cast<std::size_t>(e)].source != k) continue;
            const int to = dsp::kEdges[static_cast<std::size_t>(e)].dest;
            bus.targets.push_back(operatorColumnX(to));
            bus.operators |= static_cast<std::uint8_t>(1u << to);
        }
        if (bus.targets.empty()) continue;
        bus.busY = 198.5f + 9.f * static_cast<float>(buses.size());
        bus.endY = 185.f;
        buses.push_back(std::move(bus));
    }
    return buses;
}

std::vector<std::vector<ui::Point>> busPaths(const Bus& bus, float spacing) {
    std::vector<std::vector<ui::Point>> paths;
    if (bus.targets.empty()) return paths;
    // The target farthest from the origin in x carries the main path; on a tie the earlier one is
    // kept.
    float far = bus.targets.front();
    for (float x : bus.targets)
        if (std::abs(x - bus.originX) > std::abs(far - bus.originX)) far = x;
    paths.push_back({{bus.originX, bus.endY}, {bus.originX, bus.busY}, {far, bus.busY}, {far, bus.endY}});
    // The main path already dots the bus line, so each other drop starts one spacing off it,
    // towards its end. Targets with the far target's x get no drop.
    const float towardsEnd = bus.endY >= bus.busY ? spacing : -spacing;
    for (float x : bus.targets)
        if (x != far) paths.push_back({{x, bus.busY + towardsEnd}, {x, bus.endY}});
    return paths;
}

void fillRoundedTriangle(ui::Canvas& canvas, ui::Point a, ui::Point b, ui::Point c, float rounding) {
    const ui::Point corners[3] = {a, b, c};
    // Each corner is cut back along both sides by `rounding` and bridged by a quadratic.
    auto towards = [rounding](ui::Point from, ui::Point to) {
        const float len = std::hypot(to.x - from.x, to.y - from.y);
        // Each cut is at most half the side, so the two cuts on a side never cross; a zero-length
        // side cuts nothing.
        const float t = len > 0.f ? std::min(rounding, len / 2.f) / len : 0.f;
        return ui::Point{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
    };
    ui::Path path;
    // For each corner: a line to the cut point before it, then a quadratic through the corner to
    // the cut point after it; close() adds the last side.
    for (int i = 0; i < 3; ++i) {
        const ui::Point p = corners[i];
        const ui::Point before = towards(p, corners[(i + 2) % 3]);
        const ui::Point after = towards(p, corners[(i + 1) % 3]);
        if (i == 0)
            path.moveTo(before.x, before.y);
        else
            path.lineTo(before.x, before.y);
        path.quadraticTo(p.x, p.y, after.x, after.y);
    }
    path.close();
    canvas.fill(path);
}

}  // namespace tarnwick::synth_display
