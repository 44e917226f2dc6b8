#include "engine/FunctionGen.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarnwick::dsp {
namespace {

constexpr double kTickRate = 3000.0;

FunctionGen prepared() {
    FunctionGen g;
    g.prepare(kTickRate);
    return g;
}

// Ticks until the end-of-rise gate turns on after a trigger.
int riseTicks(const FunctionGen::Config& c, FunctionGen::Inputs in) {
    FunctionGen g = prepared();
    g.trigger();
    for (int t = 1; t < 1000000; ++t) {
        g.tick(c, in);
        if (g.endOfRise()) return t;
    }
    return -1;
}

TEST(FunctionGen, RiseTimes) {
    struct Case {
        const char* label;
        float rise, riseMod, timeMod;
        int ticks;
    };
    constexpr Case kCases[] = {
        {"0.1 s", 0.1f, 0.f, 0.f, 300},
        {"one octave slower", 0.1f, 0.f, 1.f, 600},
        {"one octave faster", 0.1f, 0.f, -1.f, 150},
        {"below the minimum reads as 0.5 ms", 0.f, 0.f, 0.f, 2},
        {"modulation 1 spans 0.5 ms to 30 s", 0.0005f, 1.f, 0.f, 90000},
        {"negative modulation floors at 0.5 ms", 1.f, -2.f, 0.f, 2},
    };
    FunctionGen::Config c;
    for (const auto& k : kCases) {
        c.rise = k.rise;
        FunctionGen::Inputs in;
        in.riseMod = k.riseMod;
        in.timeMod = k.timeMod;
        // Within a tick: the phase step is rounded to a whole number.
        EXPECT_NEAR(riseTicks(c, in), k.ticks, k.ticks / 1000 + 1) << k.label;
    }
}

TEST(FunctionGen, LinearOutputIsThePositionAndFallsAfterTheTop) {
    FunctionGen g = prepared();
    FunctionGen::Config c;  // rise 0.1 s, fall 0.4 s, linear
    FunctionGen::Inputs in;
    g.trigger();
    for (int t = 1; t <= 300; ++t) {
        g.tick(c, in);
        ASSERT_EQ(g.output(), t == 300 ? 1.f : static_cast<float>(g.position() / 4294967296.0)) << t;
    }
    EXPECT_TRUE(g.endOfRise());
    EXPECT_EQ(g.stage(), FunctionGen::kFall);
    int t = 0;
    while (g.stage() != FunctionGen::kIdle && t < 5000) {
        g.tick(c, in);
        ++t;
    }
    EXPECT_NEAR(t, 1200, 1);
    EXPECT_EQ(g.output(), 0.f);
    EXPECT_FALSE(g.endOfRise());
}

TEST(FunctionGen, CyclingFasterThanTwentyMillisecondsIsSlowed) {
    FunctionGen g = prepared();
    FunctionGen::Config c;
    c.rise = 0.001f;
    c.fall = 0.001f;
    c.cycle = 1;
    FunctionGen::Inputs in;
    int lastOnset = -1, onsets = 0;
    bool wasOn = false;
    for (int t = 0; t < 3000; ++t) {
        g.tick(c, in);
        if (g.endOfRise() && !wasOn) {
            if (lastOnset >= 0) {
                EXPECT_NEAR(t - lastOnset, 60, 1) << t;
            }  // 20 ms at 3000 ticks per second
            lastOnset = t;
            ++onsets;
        }
        wasOn = g.endOfRise();
    }
    EXPECT_NEAR(onsets, 50, 1);
}

TEST(FunctionGen, FollowsItsInputAndRisesFullyOnATrigger) {
    FunctionGen g = prepared();
    FunctionGen::Config c;
    FunctionGen::Inputs in;
    in.hasInput = 1;
    in.input = 0.5f;
    for (int t = 0; t < 200; ++t) g.tick(c, in);
    EXPECT_EQ(g.output(), 0.5f);
    in.trigger = 1;
    int t = 0;
    while (g.position() < FunctionGen::kOne && t < 1000) {
        g.tick(c, in);
        ++t;
    }
    EXPECT_NEAR(t, 150, 1);  // half the range at the 0.1 s rise rate
    // From the top the input takes over again; the end-of-rise gate is on
    // while the output sits above it.
    g.tick(c, in);
    EXPECT_TRUE(g.endOfRise());
    t = 1;
    while (g.position() > FunctionGen::kOne / 2 && t < 5000) {
        g.tick(c, in);
        ++t;
    }
    EXPECT_NEAR(t, 600, 1);  // half the range at the 0.4 s fall rate
    EXPECT_EQ(g.output(), 0.5f);
}

TEST(FunctionGen, CurvedResponseAndItsInverse) {
    struct Case {
        const char* label;
        float response, input;
    };
    constexpr Case kCases[] = {
        {"slow start, zero input: 0, not 0/0", 1.f, 0.f},
        {"slow start", 1.f, 0.3f},
        {"fast start", -1.f, 0.3f},
        {"fast start, zero input", -1.f, 0.f},
        {"gentle", 0.4f, 0.7f},
        {"full input", 1.f, 1.f},
    };
    for (const auto& k : kCases) {
        FunctionGen g = prepared();
        FunctionGen::Config c;
        c.response = k.response;
        c.rise = c.fall = 0.0005f;
        FunctionGen::Inputs in;
        in.hasInput = 1;
        in.input = k.input;
        for (int t = 0; t < 20; ++t) g.tick(c, in);
        ASSERT_FALSE(std::isnan(g.output())) << k.label;
        // The output lands on the input: the target is the inverse curve.
        EXPECT_NEAR(g.output(), k.input, 2e-6f) << k.label;
    }
    // The curve itself: response 1 is the Bezier through (1, 0).
    FunctionGen g = prepared();
    FunctionGen::Config c;
    c.response = 1.f;
    c.rise = 1.f;
    g.trigger();
    for (int t = 0; t < 1500; ++t) g.tick(c, FunctionGen::Inputs{});
    const double p = g.position() / 4294967296.0;
    EXPECT_NEAR(g.output(), std::pow(1 - std::sqrt(1 - p), 2), 1e-5);
}

}  // namespace
}  // namespace tarnwick::dsp
