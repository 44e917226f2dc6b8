/*
 * Checks FlexibleLfo's mapping from phase to output in three ways: against hand-worked values for
 * each shape, skew and warp; against a raised cosine over a full sweep; and for staying within
 * 0..1 at every setting. It then checks that VoiceLfo adds its step before it reads the output,
 * and that its phase wraps back to 0 after a whole cycle.
 */
#include "engine/FlexibleLfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/VoiceModulators.h"

namespace kv {
namespace {

constexpr double kPi = std::numbers::pi;

// Each call builds a fresh default instance, so a case sees only its own three settings.
FlexibleLfo lfo(float shape, float skew, float warp) {
    FlexibleLfo l;
    l.setShape(shape);
    l.setSkew(skew);
    l.setWarp(warp);
    return l;
}

TEST(FlexibleLfo, ShapesAtTheirCases) {
    struct Case {
        const char* label;
        float shape, skew, warp, phase, want;
    };
    const Case kCases[] = {
        {"cosine/triangle mix peaks at 0.5", 0.5f, 0.5f, 0.5f, 0.5f, 1.f},
        {"cosine/triangle mix at a quarter", 0.5f, 0.5f, 0.5f, 0.25f, 0.5f},
        {"cosine/triangle mix at 0", 0.5f, 0.5f, 0.5f, 0.f, 0.f},
        {"pulse, skew 0.25, high early", 1.f, 0.25f, 0.5f, 0.1f, 1.f},
        {"pulse, skew 0.25, low after a quarter", 1.f, 0.25f, 0.5f, 0.3f, 0.f},
        {"sine is a raised cosine", 0.25f, 0.5f, 0.5f, 0.25f, 0.5f},
        {"double sine peaks at a quarter", 0.f, 0.5f, 0.5f, 0.25f, 1.f},
        {"double sine is 0 at a half", 0.f, 0.5f, 0.5f, 0.5f, 0.f},
        {"skewed triangle rising", 0.75f, 0.25f, 0.5f, 0.125f, 0.5f},
        {"skewed triangle falling", 0.75f, 0.25f, 0.5f, 0.625f, 0.5f},
        {"warp up keeps the top", 0.75f, 0.5f, 1.f, 0.5f, 1.f},
        {"warp up lifts the floor to 0.001", 0.75f, 0.5f, 1.f, 0.f, 0.001f},
        {"warp down keeps the floor", 0.75f, 0.5f, 0.f, 0.f, 0.f},
        {"warp down lowers the top to 0.999", 0.75f, 0.5f, 0.f, 0.5f, 0.999f},
        {"negative warp reads as full down", 0.75f, 0.5f, -2.f, 0.5f, 0.999f},
    };
    // The label streamed after the expectation names the failing case, since every case shares
    // this one line.
    for (const auto& c : kCases)
        EXPECT_NEAR(lfo(c.shape, c.skew, c.warp).getOutputForPhase(c.phase), c.want, 1e-5f) << c.label;
}

TEST(FlexibleLfo, SineSweepAndRange) {
    const FlexibleLfo sine = lfo(0.25f, 0.5f, 0.5f);
    for (int i = 0; i <= 100; ++i) {
        const double x = i / 100.0;
        // Worked point: at x = 0.25, (1 - cos(pi/2)) / 2 = 0.5, which agrees with the "sine is a
        // raised cosine" case above; x is narrowed to float before the call, and the tolerance
        // allows for that.
        EXPECT_NEAR(sine.getOutputForPhase(static_cast<float>(x)), (1 - std::cos(2 * kPi * x)) / 2, 2e-6) << x;
    }
    // Every setting stays within 0..1, including out-of-range and NaN phases.
    for (float shape : {0.f, 0.1f, 0.4f, 0.8f, 1.f})
        for (float skew : {0.f, 0.3f, 1.f})
            for (float warp : {0.f, 0.2f, 0.5f, 0.9f, 1.f})
                for (float phase : {-1.f, 0.f, 0.33f, 0.77f, 1.f, 2.f, std::nanf("")}) {
                    // A NaN output fails the range check as well as an out-of-range one, because
                    // both comparisons are false for NaN.
                    const float v = lfo(shape, skew, warp).getOutputForPhase(phase);
                    ASSERT_TRUE(v >= 0.f && v <= 1.f) << shape << " " << skew << " " << warp << " " << phase;
                }
}

TEST(VoiceLfo, RunningPhaseWrapsAndOffsets) {
    tarnwick::dsp::VoiceLfo l;
    tarnwick::dsp::LfoConfig c;
    c.shape = 0.f;  // double sine: 1 at a quarter
    // With a step of a quarter, four advances cover exactly one cycle and bring the phase back to
    // where it started.
    c.phaseStep = 0.25f;
    c.phase = 0.5f;
    const float wants[] = {1.f, 0.f, 1.f, 0.f};  // read phases 0.75, 0, 0.25, 0.5
    for (float want : wants) {
        l.advance(c);
        EXPECT_NEAR(l.output, want, 1e-6f);
    }
    EXPECT_EQ(l.phase, 0.f);  // four quarters make a whole cycle: 1 becomes 0
}

}  // namespace
}  // namespace kv
