/*
 * Tests the step sequencer by ticking it at a fixed 3000 Hz tick rate, driven either by an
 * external clock or by its own internal rate. The external clock is fed as a high tick followed by
 * a low tick. Each StepSeq is prepared with the tick rate before it ticks, and restart puts it on
 * the first step for its direction. The checks cover the order of steps for each direction,
 * clamping of the length, repeatable random steps, the internal rate and rate modulation, gate
 * length against an internal or measured period, and slew of the output.
 */
#include "engine/StepSeq.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarnwick::dsp {
namespace {

constexpr double kTickRate = 3000.0;

StepSeq::Config configWith(int length, int direction) {
    StepSeq::Config c;
    // Each step's value equals its index, so output() can be compared with step() directly, as the
    // restart test does.
    for (int i = 0; i < StepSeq::kMaxSteps; ++i) c.steps[i] = static_cast<float>(i);
    c.length = length;
    c.direction = direction;
    c.slew = 0.f;
    c.rate = 50.f;  // one step per 60 ticks
    return c;
}

// The steps visited, one per clock edge.
std::vector<int> visit(const StepSeq::Config& c, int edges, bool resetFirst = false) {
    StepSeq s;
    s.prepare(kTickRate);
    StepSeq::Inputs in;
    in.externalClock = 1;
    std::vector<int> steps;
    // The step a reset lands on is recorded first, so the list has one more entry than there are
    // edges.
    if (resetFirst) {
        in.reset = 1;
        s.tick(c, in);
        in.reset = 0;
        steps.push_back(s.step());
    }
    for (int e = 0; e < edges; ++e) {
        // The step is read right after the high tick, where a rising edge has just moved it.
        in.clock = 1;
        s.tick(c, in);
        steps.push_back(s.step());
        in.clock = 0;
        s.tick(c, in);
    }
    return steps;
}

TEST(StepSeq, DirectionsVisitStepsInOrder) {
    struct Case {
        const char* label;
        int length, direction;
        bool resetFirst;
        std::vector<int> want;
    };
    // Without a reset, a fresh sequencer's first edge goes to step 1 going forward and to the last
    // step going backward, the same as after a reset for backward.
    const Case kCases[] = {
        {"forward", 4, StepSeq::kForward, false, {1, 2, 3, 0, 1}},
        {"backward", 4, StepSeq::kBackward, false, {3, 2, 1, 0, 3}},
        {"backward after reset starts on the last step", 4, StepSeq::kBackward, true, {3, 2, 1, 0, 3}},
        {"ping-pong over four", 4, StepSeq::kPingPong, true, {0, 1, 2, 3, 2, 1, 0, 1, 2}},
        {"ping-pong over one stays", 1, StepSeq::kPingPong, true, {0, 0, 0, 0}},
        {"ping-pong over two", 2, StepSeq::kPingPong, true, {0, 1, 0, 1, 0}},
        {"length 0 reads as 1", 0, StepSeq::kForward, false, {0, 0, 0}},
        {"length 40 reads as 16", 40, StepSeq::kForward, false, {1, 2, 3}},
    };
    for (const auto& c : kCases) {
        // The reset's entry counts toward want, so the nine ping-pong steps over four come from
        // one reset and eight edges.
        const auto got = visit(configWith(c.length, c.direction),
                               static_cast<int>(c.want.size()) - (c.resetFirst ? 1 : 0), c.resetFirst);
        EXPECT_EQ(got, c.want) << c.label;
    }
}

TEST(StepSeq, RandomIsSeededAndInRange) {
    const StepSeq::Config c = configWith(5, StepSeq::kRandom);
    const auto a = visit(c, 200);
    // A second fresh sequencer repeats the same 200 steps, so the random choice starts from a
    // fixed state.
    EXPECT_EQ(a, visit(c, 200));
    std::vector<int> seen(5, 0);
    for (int s : a) {
        ASSERT_GE(s, 0);
        ASSERT_LT(s, 5);
        ++seen[s];
    }
    // Over 200 picks of five steps each is expected about 40 times; requiring more than 10 catches
    // a step that is rarely or never picked.
    for (int n : seen) EXPECT_GT(n, 10);
}

TEST(StepSeq, InternalRateAndGate) {
    StepSeq::Config c = configWith(16, StepSeq::kForward);
    c.rate = 4.f;  // 750 ticks per step
    c.gates.fill(1);
    c.gateLength = 0.5f;
    StepSeq s;
    s.prepare(kTickRate);
    StepSeq::Inputs in;
    int gateTicks = 0, firstMove = -1;
    for (int t = 1; t <= 751; ++t) {
        s.tick(c, in);
        gateTicks += s.gate();
        if (s.step() == 1 && firstMove < 0) firstMove = t;
    }
    // 750 ticks per step, rounded to a whole phase step: the first move lands
    // on tick 751, and the remainder carries into the next step.
    EXPECT_EQ(firstMove, 751);
    // A gate length of 0.5 on a 750-tick step keeps the gate on for about 375 of the 751 ticks.
    EXPECT_NEAR(gateTicks, 375, 1);
    // Rate modulation in octaves: +1 doubles the rate.
    in.rateMod = 1.f;
    StepSeq fast;
    fast.prepare(kTickRate);
    // At 8 steps per second a step is 375 ticks, and as at the base rate the move lands one tick
    // past the period, on tick 376.
    int t = 0;
    while (fast.step() == 0 && t < 10000) {
        fast.tick(c, in);
        ++t;
    }
    EXPECT_EQ(t, 376);
}

TEST(StepSeq, ExternalClockGateFollowsTheMeasuredPeriod) {
    StepSeq::Config c = configWith(16, StepSeq::kForward);
    c.gates.fill(1);
    c.gateLength = 0.25f;
    StepSeq s;
    s.prepare(kTickRate);
    StepSeq::Inputs in;
    in.externalClock = 1;
    // Edges every 40 ticks. Until a period is measured the gate stays on.
    std::vector<int> gates;
    for (int t = 0; t < 200; ++t) {
        // The clock is high for the first 20 of every 40 ticks, so rising edges fall on ticks 0,
        // 40, 80 and so on.
        in.clock = (t % 40) < 20;
        s.tick(c, in);
        gates.push_back(s.gate());
    }
    for (int t = 0; t < 40; ++t) EXPECT_EQ(gates[t], 1) << t;
    // From the second edge on: on for 0.25 x 40 = 10 ticks after each edge.
    for (int t = 40; t < 200; ++t) EXPECT_EQ(gates[t], (t % 40) < 10 ? 1 : 0) << t;
}

TEST(StepSeq, SlewLimitsTheSwing) {
    StepSeq::Config c = configWith(2, StepSeq::kForward);
    c.steps[0] = -1.f;
    c.steps[1] = 1.f;
    c.slew = 0.01f;  // a swing of 2 takes 30 ticks
    StepSeq s;
    s.prepare(kTickRate);
    s.restart(c);
    EXPECT_EQ(s.output(), -1.f);
    StepSeq::Inputs in;
    in.externalClock = 1;
    in.clock = 1;
    s.tick(c, in);
    EXPECT_NEAR(s.output(), -1.f + 2.f / 30.f, 1e-6f);
    in.clock = 0;
    // The edge tick and 28 more make 29 ticks of 2/30 each, putting the output near 0.933, below
    // 0.99; the 30th tick reaches 1 and the next one holds it exactly.
    for (int t = 0; t < 28; ++t) s.tick(c, in);
    EXPECT_LT(s.output(), 0.99f);
    s.tick(c, in);
    EXPECT_NEAR(s.output(), 1.f, 1e-6f);
    s.tick(c, in);
    EXPECT_EQ(s.output(), 1.f);
}

TEST(StepSeq, RestartPicksTheFirstStepForTheDirection) {
    struct Case {
        int direction;
        int want;
    };
    constexpr Case kCases[] = {{StepSeq::kForward, 0}, {StepSeq::kBackward, 5}, {StepSeq::kPingPong, 0}};
    for (const auto& c : kCases) {
        StepSeq s;
        s.prepare(kTickRate);
        const StepSeq::Config config = configWith(6, c.direction);
        // Backward starts on the last of six steps, index 5; the other directions start on 0.
        s.restart(config);
        EXPECT_EQ(s.step(), c.want);
        EXPECT_EQ(s.output(), static_cast<float>(c.want));
        EXPECT_FALSE(s.gate());
    }
}

}  // namespace
}  // namespace tarnwick::dsp
