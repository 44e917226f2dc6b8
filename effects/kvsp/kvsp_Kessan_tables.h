#pragma once

#include <array>
#include <cstddef>

// The fuzz curve of the distortion, sampled at 512 equal steps of its input:
// entry i is the output for the input (i - 256) / 255. Entry 512 is 0 and is
// only ever read with weight 0; entry 0 is never read.
//
// The table is built at compile time by monotone cubic (Fritsch-Carlson)
// interpolation through the curve's measured points below, so it rises
// monotonically from entry 0 to 511, passes exactly through each point and
// is 0 at entry 255. The curve is slightly asymmetric: its zero sits one entry
// below the entry 256 that a silent input reads, leaving a small offset that
// the fuzz's DC blocker removes.
namespace kvsp_kessan_tables {

struct CurvePoint {
    int index;
    double value;
};

constexpr std::array<CurvePoint, 16> kMXRPoints{{
    {0, -0.98868197},    // full negative drive (never read)
    {1, -0.987793},      // the lowest entry an input can reach
    {32, -0.93972701},   //
    {64, -0.876845},     //
    {128, -0.70518202},  //
    {192, -0.431714},    //
    {224, -0.231045},    //
    {255, 0.0},          // the curve's zero
    {256, 0.001333},     // silent input
    {288, 0.236449},     //
    {320, 0.448938},     //
    {384, 0.722957},     //
    {448, 0.882956},     //
    {480, 0.940057},     //
    {510, 0.98073},      //
    {511, 0.98073},      // full positive drive
}};

constexpr std::array<float, 513> makeMXRTable() {
    constexpr std::size_t n = kMXRPoints.size();
    std::array<double, n - 1> secant{};
    for (std::size_t k = 0; k + 1 < n; ++k)
        secant[k] = (kMXRPoints[k + 1].value - kMXRPoints[k].value) /
                    static_cast<double>(kMXRPoints[k + 1].index - kMXRPoints[k].index);
    // Tangents: a weighted harmonic mean of the neighbouring secants, 0 at a
    // flat neighbour, which keeps every piece monotone.
    std::array<double, n> tangent{};
    tangent[0] = secant[0];
    tangent[n - 1] = secant[n - 2];
    for (std::size_t k = 1; k + 1 < n; ++k) {
        const double d0 = secant[k - 1], d1 = secant[k];
        if (d0 * d1 <= 0.0) continue;
        const double h0 = kMXRPoints[k].index - kMXRPoints[k - 1].index;
        const double h1 = kMXRPoints[k + 1].index - kMXRPoints[k].index;
        const double w1 = 2.0 * h1 + h0, w2 = h1 + 2.0 * h0;
        tangent[k] = (w1 + w2) / (w1 / d0 + w2 / d1);
    }
    std::array<float, 513> table{};
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const int i0 = kMXRPoints[k].index, i1 = kMXRPoints[k + 1].index;
        const double h = i1 - i0;
        for (int i = i0; i <= i1; ++i) {
            const double t = (i - i0) / h;
            const double t2 = t * t, t3 = t2 * t;
            const double v = (2 * t3 - 3 * t2 + 1) * kMXRPoints[k].value + (t3 - 2 * t2 + t) * h * tangent[k] +
                             (-2 * t3 + 3 * t2) * kMXRPoints[k + 1].value + (t3 - t2) * h * tangent[k + 1];
            table[static_cast<std::size_t>(i)] = static_cast<float>(v);
        }
    }
    table[512] = 0.f;
    return table;
}

}  // namespace kvsp_kessan_tables
