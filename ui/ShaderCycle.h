#pragma once
// Endless motion for CPU shaders whose picture degrades as a phase grows. A swirl that
// turns each radius at its own rate shears the field more and more: soft lights become
// streaks, then rings, and single-precision maths loses the fine positions. Instead the
// phase is cut into cycles of a fixed length and the field is drawn twice, half a cycle
// apart: each copy sees only its own phase, centred on its cycle (from -period/2 to
// period/2), and fades out before it restarts with a fresh random set (a new seed). The
// two weights always sum to one, so the picture's statistics do not change with time.
#include <algorithm>
#include <cmath>

namespace ui {

struct ShaderCycle {
    float phase = 0.f;   // the copy's own phase, |phase| <= period / 2
    float weight = 0.f;  // 0 at the copy's restart, 1 half a cycle later
    int seed = 0;        // 0 .. seeds - 1, a different one for each cycle of each copy
};

// Copy 0 or 1 of a phase cut into cycles of `period`; seeds repeat every `seeds` cycles
// (even). A phase of 0 is copy 0's first cycle at its middle: full weight, seed 0, phase 0.
inline ShaderCycle shaderCycle(double phase, double period, int copy, int seeds) {
    const double x = phase / period + 0.5 * copy;
    const double cycle = std::floor(x + 0.5);
    const double offset = x - cycle;  // -0.5 .. 0.5
    const float t = static_cast<float>(1.0 - 2.0 * std::fabs(offset));
    int seed = static_cast<int>(std::fmod(2.0 * cycle + copy, static_cast<double>(seeds)));
    if (seed < 0) seed += seeds;
    return {static_cast<float>(offset * period), t * t * (3.f - 2.f * t), seed};
}

// Cells hold a light where their random number h (uniform in 0..1) is below a threshold
// a, with a soft edge: presence 1 - smoothstep(a - edge, a, h). The threshold at which
// the expected presence is `share` of what threshold `alive` gives, so that two copies
// whose shares sum to one show as many lights as one copy at `alive`.
inline float presenceThreshold(float alive, float share, float edge) {
    // Expected presence of threshold a: a - edge / 2 above the edge, edge (b^3 - b^4 / 2)
    // with b = a / edge below it.
    const auto expected = [edge](float a) {
        if (a >= edge) return a - 0.5f * edge;
        const float b = std::max(a, 0.f) / edge;
        return edge * b * b * b * (1.f - 0.5f * b);
    };
    if (share >= 1.f) return alive;
    const float want = std::max(share, 0.f) * expected(alive);
    if (want >= 0.5f * edge) return want + 0.5f * edge;
    if (want <= 0.f) return 0.f;
    // b^3 - b^4 / 2 = y rises and is convex on 0..1: Newton from above converges.
    const float y = want / edge;
    float b = std::min(1.f, std::cbrt(2.f * y));
    for (int i = 0; i < 4; ++i) b -= (b * b * b * (1.f - 0.5f * b) - y) / (b * b * (3.f - 2.f * b));
    return b * edge;
}

}  // namespace ui
