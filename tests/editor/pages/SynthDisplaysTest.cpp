// The geometry behind the synthesis page's displays and the algorithm miniature, as
// case tables: filter and sub-wave rows, the phosphor fade, routing buses, dotted paths
// and the operator positions of the ten factory graphs.
#include "editor/pages/synthesis/SynthDisplays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "editor/pages/synthesis/AlgorithmSlot.h"

namespace {

using namespace tarnwick;
using namespace tarnwick::synth_display;

dsp::AlgoGraph factory(int i) { return dsp::AlgoGraph::fromCode(dsp::factoryGraph(i)); }

TEST(FilterDisplay, RowsOfTheResponse) {
    struct Case {
        const char* label;
        int type;
        double frequency, q;
        int column;
        int row;
    };
    const Case cases[] = {
        {"off is flat on row 3", 0, 1000.0, 50.0, 0, 3},
        {"off is flat on row 3 at the top", 0, 1000.0, 50.0, 44, 3},
        {"low-pass passes 20 Hz", 1, 1000.0, 0.0, 0, 3},
        {"low-pass at about 1 kHz is -6 dB", 1, 1000.0, 0.0, 25, 4},  // 20 * 1000^(25/44) = 1012 Hz
        {"low-pass at about 10 kHz", 1, 1000.0, 0.0, 40, 8},
        {"low-pass at 20 kHz", 1, 1000.0, 0.0, 44, 8},
        {"high-pass blocks 20 Hz", 2, 1000.0, 0.0, 0, 8},
        {"high-pass passes 20 kHz", 2, 1000.0, 0.0, 44, 3},
        {"a cutoff below 20 Hz counts as 20 Hz", 1, 5.0, 0.0, 0, 4},
        {"an unknown type is flat", 12, 1000.0, 0.0, 20, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filterRows(c.type, c.frequency, c.q)[static_cast<std::size_t>(c.column)], c.row) << c.label;

    // |H| = 0.5 exactly at the cutoff of the low-pass with Q 0 lands on row 4.
    EXPECT_NEAR(filterMagnitude(1, 1.0, 0.0), 0.5, 1e-12);
    EXPECT_EQ(filterRow(0.5), 4);
    struct Level {
        double magnitude;
        int row;
    };
    for (const Level& l :
         {Level{1.0, 3}, Level{100.0, 0}, Level{1e3, 0}, Level{1e-3, 8}, Level{0.0, 8}, Level{std::nan(""), 8}})
        EXPECT_EQ(filterRow(l.magnitude), l.row) << l.magnitude;
}

TEST(FilterDisplay, K35HighPassDividesTheWholeNumerator) {
    // The K35 high-pass has the Sallen-Key high-pass's form: (1 - g)^2 over its feedback term.
    for (double q : {0.0, 0.3, 0.9})
        for (double w : {0.05, 0.5, 1.0, 2.0, 20.0}) {
            const std::complex<double> g = 1.0 / (1.0 + std::complex<double>(0.0, w));
            const double expected = std::abs((1.0 - g) * (1.0 - g) / (1.0 - 1.95 * q * g * (1.0 - g)));
            EXPECT_NEAR(filterMagnitude(11, w, q), expected, 1e-12) << "q " << q << " w " << w;
        }
    // With resonance the peak rises above the pass band, and far below the cutoff the
    // high-pass blocks (the faulty form would read 1 - 2g + ..., near 0 dB there).
    EXPECT_LT(filterMagnitude(11, 0.01, 0.9), 0.01);
    EXPECT_GT(filterMagnitude(11, 1.0, 0.9), 1.0);
}

TEST(SubDisplay, SpansOfTheWave) {
    struct Case {
        const char* label;
        int type;
        double warp;
        std::array<Span, kSubColumns> spans;
    };
    const Span top{0, 0}, bottom{8, 8}, full{0, 8};
    const Case cases[] = {
        {"square: edges in columns 0 and 6",
         0,
         0.0,
         {full, top, top, top, top, top, full, bottom, bottom, bottom, bottom, bottom}},
        {"-2 octave is the same square",
         1,
         0.0,
         {full, top, top, top, top, top, full, bottom, bottom, bottom, bottom, bottom}},
        {"pulse: the falling edge in column 3",
         2,
         0.0,
         {full, top, top, full, bottom, bottom, bottom, bottom, bottom, bottom, bottom, bottom}},
    };
    for (const Case& c : cases) EXPECT_EQ(subSpans(c.type, c.warp), c.spans) << c.label;

    // Warp 100 is the triangle: +1 at a quarter of the cycle, -1 at three quarters.
    EXPECT_NEAR(subWaveValue(0.25, 0, 100.0), 1.0, 1e-12);
    EXPECT_NEAR(subWaveValue(0.75, 0, 100.0), -1.0, 1e-12);
    EXPECT_NEAR(subWaveValue(0.0, 0, 100.0), 0.0, 1e-12);
    // Warp outside 0..100 is taken into it.
    EXPECT_EQ(subSpans(0, -50.0), subSpans(0, 0.0));
    EXPECT_EQ(subSpans(0, 250.0), subSpans(0, 100.0));
}

TEST(PhosphorGrid, LightsFadesAndStops) {
    PhosphorGrid grid;
    std::array<Span, 2> lit{Span{2, 4}, Span{0, 0}};
    EXPECT_TRUE(grid.update(lit.data(), 2, 1000));
    EXPECT_EQ(grid.cells.size(), 2u * kRows);
    EXPECT_EQ(grid.at(0, 3), 1.f);
    EXPECT_EQ(grid.at(0, 5), 0.f);
    EXPECT_FALSE(grid.update(lit.data(), 2, 1033)) << "the same picture changes nothing";

    std::array<Span, 2> moved{Span{5, 5}, Span{0, 0}};
    EXPECT_TRUE(grid.update(moved.data(), 2, 1433));
    EXPECT_NEAR(grid.at(0, 3), std::exp(-1.0), 1e-6) << "0.4 s of fade";
    EXPECT_EQ(grid.at(0, 5), 1.f);

    // ln(255) x 0.4 s = 2.22 s after it was last lit (at 1033) a dot is out.
    std::array<Span, 2> still = moved;
    EXPECT_TRUE(grid.update(still.data(), 2, 1033 + 2100));
    EXPECT_GT(grid.at(0, 3), 0.f);
    EXPECT_TRUE(grid.update(still.data(), 2, 1033 + 2250));
    EXPECT_EQ(grid.at(0, 3), 0.f);
    EXPECT_FALSE(grid.update(still.data(), 2, 1033 + 3000)) << "a fully decayed display stops changing";
}

TEST(DotColors, MixFromTheDarkDot) {
    EXPECT_EQ(dotColor(0.f, 0xFFFFC44D), kDarkDot);
    EXPECT_EQ(dotColor(1.f, 0xFFFFC44D), 0xFFFFC44Du);
    EXPECT_EQ(dotColor(0.5f, 0xFFFFC44D), 0xFF9E7E3Eu);  // (0x3D+0xFF)/2, (0x38+0xC4)/2, (0x2E+0x4D)/2 rounded
    const ui::Point filter = firstDotCentre({790.175f, 43.f, 264.f, 60.f}, kFilterColumns);
    EXPECT_NEAR(filter.x, 797.875f, 1e-3f);
    EXPECT_NEAR(filter.y, 50.4f, 1e-3f);
    const ui::Point sub = firstDotCentre({673.35f, 43.f, 82.6f, 60.f}, kSubColumns);
    EXPECT_NEAR(sub.x, 683.575f, 1e-3f);
    EXPECT_NEAR(sub.y, 50.4f, 1e-3f);
}

TEST(Routing, BusesOfTheGraph) {
    struct Case {
        const char* label;
        dsp::AlgoGraph graph;
        std::vector<float> outputTargets;
        std::vector<float> busYs;
    };
    const Case cases[] = {
        {"four carriers, no modulation", factory(0), {166.5f, 243.f, 319.5f}, {}},
        {"chain: one carrier, three buses in order", factory(9), {}, {198.5f, 207.5f, 216.5f}},
        {"1>3 1>4 2>3 2>4", factory(5), {319.5f}, {198.5f, 207.5f}},
        {"no carriers at all", dsp::AlgoGraph{0x01, 0x00}, {}, {198.5f}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(outputBus(c.graph).targets, c.outputTargets) << c.label;
        std::vector<float> ys;
        for (const Bus& b : modulationBuses(c.graph)) ys.push_back(b.busY);
        EXPECT_EQ(ys, c.busYs) << c.label;
    }
    // Algorithm 3: operator 1 feeds 2, 3 and 4; the bus runs to the farthest, the others drop.
    const std::vector<Bus> buses = modulationBuses(factory(3));
    ASSERT_EQ(buses.size(), 1u);
    EXPECT_EQ(buses[0].operators, 0x0F);
    const auto paths = busPaths(buses[0], 4.5f);
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[0].back().x, 319.5f);
    EXPECT_EQ(paths[1].front().y, 198.5f - 4.5f) << "a drop starts one spacing off the bus, towards its end";
    EXPECT_EQ(paths[1].back().y, 185.f);
}

TEST(Routing, DottedPathSpacing) {
    // A straight path of 9 units: dots at 0, 4.5 and 9.
    auto dots = dottedPath({{0.f, 0.f}, {9.f, 0.f}}, 6.f, 4.5f);
    ASSERT_EQ(dots.size(), 3u);
    EXPECT_NEAR(dots[2].x, 9.f, 1e-3f);
    EXPECT_TRUE(dottedPath({{0.f, 0.f}}, 6.f, 4.5f).empty());
    EXPECT_TRUE(dottedPath({{0.f, 0.f}, {9.f, 0.f}}, 6.f, 0.f).empty());
    // A right-angle corner is cut: no dot reaches the corner point itself.
    dots = dottedPath({{0.f, 0.f}, {0.f, 20.f}, {20.f, 20.f}}, 6.f, 1.f);
    for (const ui::Point& p : dots) EXPECT_GT(std::hypot(p.x, p.y - 20.f), 1.5f);
    // Its length is 40 - 12 + the quarter circle of radius 6 (9.42): about 38 dots of 1 unit.
    EXPECT_NEAR(static_cast<float>(dots.size()), 38.f, 1.5f);
}

TEST(AlgorithmSlotLayout, NodesOfTheTenFactoryGraphs) {
    struct Case {
        int algorithm;
        int levels;
        std::array<ui::Point, 4> centres;
    };
    const float l0 = 48.6f, top2 = 14.4f, mid3 = 31.5f;
    const Case cases[] = {
        {0, 1, {{{26.f, l0}, {38.f, l0}, {50.f, l0}, {62.f, l0}}}},
        {1, 2, {{{44.f, top2}, {28.f, l0}, {44.f, l0}, {60.f, l0}}}},
        {2, 2, {{{32.f, top2}, {32.f, l0}, {56.f, top2}, {56.f, l0}}}},
        {3, 2, {{{44.f, top2}, {28.f, l0}, {44.f, l0}, {60.f, l0}}}},
        {4, 3, {{{44.f, top2}, {44.f, mid3}, {32.f, l0}, {56.f, l0}}}},
        {5, 2, {{{32.f, top2}, {56.f, top2}, {32.f, l0}, {56.f, l0}}}},
        {6, 2, {{{28.f, top2}, {44.f, top2}, {60.f, top2}, {44.f, l0}}}},
        {7, 3, {{{44.f, top2}, {32.f, mid3}, {56.f, mid3}, {44.f, l0}}}},
        {8, 3, {{{32.f, top2}, {56.f, top2}, {44.f, mid3}, {44.f, l0}}}},
        {9, 4, {{{44.f, 14.4f}, {44.f, 25.8f}, {44.f, 37.2f}, {44.f, l0}}}},
    };
    for (const Case& c : cases) {
        int depth[4];
        int levels = 0;
        AlgorithmSlot::computeLayout(factory(c.algorithm), depth, levels);
        EXPECT_EQ(levels, c.levels) << "algorithm " << c.algorithm;
        const auto centres = AlgorithmSlot::nodeCentres(factory(c.algorithm));
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(centres[k].x, c.centres[k].x, 1e-4f) << "algorithm " << c.algorithm << " op " << k + 1;
            EXPECT_NEAR(centres[k].y, c.centres[k].y, 1e-4f) << "algorithm " << c.algorithm << " op " << k + 1;
        }
    }
}

}  // namespace
