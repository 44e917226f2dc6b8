/*
 * Exercises the envelope curve mapping and the ADSR envelope at 48 kHz: curve shapes and their
 * inverses, segment lengths, sustain and release, retriggering from the present level, the slew
 * limit on steep attacks and the three-millisecond steal fade. Every envelope comes from
 * prepared(), so all tests share one rate, and the same Config is handed to noteOn, tick and
 * release.
 */
#include "engine/AdsrEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarnwick::dsp {
namespace {

constexpr double kRate = 48000.0;

AdsrEnvelope prepared() {
    AdsrEnvelope e;
    e.prepare(kRate);
    return e;
}

TEST(EnvelopeCurve, Shapes) {
    struct Case {
        const char* label;
        float curve, t, want;
    };
    // Worked values: curve -1 at t 0.25 gives 2 x 0.5 - 0.25 = 0.75, curve +1 at 0.75 gives (1 -
    // 0.5)^2 = 0.25, and the -3 case expects the same as -1, so curves beyond -1 are clamped.
    constexpr Case kCases[] = {
        {"linear", 0.f, 0.3f, 0.3f},
        {"curve -1 is 2 sqrt t - t", -1.f, 0.25f, 0.75f},
        {"curve -1 at 0 is 0, not 0/0", -1.f, 0.f, 0.f},
        {"curve -1 at 1", -1.f, 1.f, 1.f},
        {"curve +1 is (1 - sqrt(1 - t))^2", 1.f, 0.75f, 0.25f},
        {"curve +1 at 0", 1.f, 0.f, 0.f},
        {"curve beyond -1 reads as -1", -3.f, 0.25f, 0.75f},
    };
    for (const auto& c : kCases) {
        const float got = EnvelopeCurve::fromCurve(c.curve).shape(c.t);
        EXPECT_FALSE(std::isnan(got)) << c.label;
        EXPECT_NEAR(got, c.want, 1e-6f) << c.label;
    }
    // inverse undoes shape, including both curve ends at 0 and 1.
    for (float curve : {-1.f, -0.4f, 0.f, 0.3f, 1.f}) {
        const EnvelopeCurve k = EnvelopeCurve::fromCurve(curve);
        for (float y : {0.f, 0.01f, 0.25f, 0.5f, 0.9f, 1.f}) {
            const float t = k.inverse(y);
            ASSERT_FALSE(std::isnan(t)) << curve << " " << y;
            EXPECT_NEAR(k.shape(t), y, 2e-6f) << "curve " << curve << " y " << y;
        }
    }
}

TEST(AdsrEnvelope, ZeroAttackReachesOneInOneSampleThenDecays) {
    AdsrEnvelope e = prepared();
    AdsrEnvelope::Config c;
    c.attack = 0.f;
    e.noteOn(c);
    // With zero attack the first tick already returns exactly 1 and moves on to decay, so no
    // sample is spent at 0.
    EXPECT_EQ(e.tick(c), 1.f);
    EXPECT_EQ(e.stage(), AdsrEnvelope::kDecay);
    EXPECT_LT(e.tick(c), 1.f);
}

TEST(AdsrEnvelope, FadeIncrementAtFortyEightKilohertz) {
    const AdsrEnvelope e = prepared();
    // round(2^32 / (0.003 x 48000)) = round(2^32 / 144)
    EXPECT_EQ(e.fadeIncrement(), 29826162u);
}

// Ticks while the envelope stays in its present stage; returns how many ticks
// that took and the value at tick `probe`.
struct StageRun {
    int ticks = 0;
    float atProbe = -1.f;
};
// The 100000-tick cap ends the loop if a stage never finishes; atProbe stays -1 if the stage ends
// before tick probe.
StageRun runStage(AdsrEnvelope& e, const AdsrEnvelope::Config& c, int probe) {
    StageRun run;
    const auto stage = e.stage();
    while (e.stage() == stage && run.ticks < 100000) {
        const float v = e.tick(c);
        if (++run.ticks == probe) run.atProbe = v;
    }
    return run;
}

TEST(AdsrEnvelope, SegmentTimes) {
    AdsrEnvelope e = prepared();
    AdsrEnvelope::Config c;
    c.attack = 0.01f;
    c.decay = 0.01f;
    c.sustain = 0.5f;
    c.release = 0.01f;
    e.noteOn(c);
    struct Case {
        const char* label;
        int ticks;
        float halfway;
        AdsrEnvelope::Stage next;
        float end;
    };
    // 10 ms segments at 48 kHz: 480 samples each, linear.
    const Case kAttackDecay[] = {
        {"attack", 480, 0.5f, AdsrEnvelope::kDecay, 1.f},
        {"decay to 0.5", 480, 0.75f, AdsrEnvelope::kSustain, 0.5f},
    };
    // Both segments run on the same envelope in turn: tick 240 is the midpoint of 480, so attack
    // reads 0.5 there and decay from 1 down to 0.5 reads 0.75.
    for (const auto& k : kAttackDecay) {
        const StageRun run = runStage(e, c, 240);
        EXPECT_NEAR(run.ticks, k.ticks, 1) << k.label;
        EXPECT_NEAR(run.atProbe, k.halfway, 1e-5f) << k.label;
        EXPECT_EQ(e.stage(), k.next) << k.label;
        EXPECT_EQ(e.value(), k.end) << k.label;
    }
    // Sustain follows a change at once.
    c.sustain = 0.3f;
    EXPECT_EQ(e.tick(c), 0.3f);
    // Release from 0.3 over 10 ms, then idle.
    e.release(c);
    const StageRun release = runStage(e, c, 240);
    EXPECT_NEAR(release.ticks, 480, 1);
    // Release starts from the present value 0.3, not from sustain's earlier 0.5, so half way
    // through its 480 samples it reads 0.15.
    EXPECT_NEAR(release.atProbe, 0.15f, 1e-5f);
    EXPECT_EQ(e.stage(), AdsrEnvelope::kIdle);
    EXPECT_EQ(e.value(), 0.f);
    EXPECT_EQ(e.tick(c), 0.f);
}

TEST(AdsrEnvelope, RetriggerContinuesFromThePresentLevel) {
    for (float curve : {-1.f, 0.f, 1.f}) {
        AdsrEnvelope e = prepared();
        AdsrEnvelope::Config c;
        c.attack = 0.f;
        c.decay = 0.f;
        c.sustain = 0.5f;
        c.attackCurve = curve;
        e.noteOn(c);
        // Zero attack and decay put the envelope at sustain 0.5 long before 200 ticks.
        for (int i = 0; i < 200; ++i) e.tick(c);
        ASSERT_EQ(e.stage(), AdsrEnvelope::kSustain);
        ASSERT_EQ(e.value(), 0.5f);
        c.attack = 0.05f;
        e.noteOn(c);
        const float first = e.tick(c);
        EXPECT_GT(first, 0.5f) << "curve " << curve;
        // The upper bound allows one slew-limited step, twice the linear rate of 1/(0.05 x 48000),
        // about 0.00083 above 0.5, so the retrigger neither drops back to 0 nor leaps upward.
        EXPECT_LT(first, 0.5f + 2.f / (0.05f * 48000.f) + 1e-6f) << "curve " << curve;
        float last = first;
        while (e.stage() == AdsrEnvelope::kAttack) {
            const float v = e.tick(c);
            ASSERT_GE(v, last);
            last = v;
        }
        EXPECT_EQ(last, 1.f);
    }
}

TEST(AdsrEnvelope, CurvedAttackSlewLimited) {
    // Curve -1 starts steeply; the rise per sample is capped at twice the
    // linear rate.
    AdsrEnvelope e = prepared();
    AdsrEnvelope::Config c;
    c.attack = 0.01f;
    c.attackCurve = -1.f;
    e.noteOn(c);
    // 10 ms is 480 samples, so twice the linear rate is 2/480 per sample; wasLimited shows the cap
    // is actually reached, not merely never exceeded.
    const float step = 2.f / 480.f;
    float previous = 0.f;
    bool wasLimited = false;
    while (e.stage() == AdsrEnvelope::kAttack) {
        const float v = e.tick(c);
        ASSERT_LE(v - previous, step + 1e-6f);
        wasLimited |= std::fabs(v - previous - step) < 1e-6f;
        previous = v;
    }
    EXPECT_TRUE(wasLimited);
    // Curve +1 starts slowly: a quarter of the way in it is still low.
    AdsrEnvelope slow = prepared();
    c.attackCurve = 1.f;
    slow.noteOn(c);
    float v = 0.f;
    // 120 ticks is a quarter of the 480-sample attack; curve +1 there is (1 - sqrt 0.75)^2, about
    // 0.018.
    for (int i = 0; i < 120; ++i) v = slow.tick(c);
    EXPECT_NEAR(v, EnvelopeCurve::fromCurve(1.f).shape(0.25f), 1e-5f);
    EXPECT_LT(v, 0.1f);
}

TEST(AdsrEnvelope, StealFadeIsAThreeMillisecondSmoothstep) {
    AdsrEnvelope e = prepared();
    AdsrEnvelope::Config c;
    c.attack = 0.f;
    c.decay = 0.f;
    c.sustain = 0.8f;
    e.noteOn(c);
    for (int i = 0; i < 100; ++i) e.tick(c);
    ASSERT_EQ(e.value(), 0.8f);
    e.beginStealFade();
    // 144 ticks is 3 ms at 48 kHz; at tick 72, half way, the smoothstep gives half of 0.8.
    const StageRun fade = runStage(e, c, 72);
    EXPECT_NEAR(fade.atProbe, 0.4f, 1e-5f);
    EXPECT_EQ(fade.ticks, 144);
    EXPECT_EQ(e.value(), 0.f);
    // Release is refused while fading or idle.
    e.release(c);
    EXPECT_EQ(e.stage(), AdsrEnvelope::kIdle);
}

}  // namespace
}  // namespace tarnwick::dsp
