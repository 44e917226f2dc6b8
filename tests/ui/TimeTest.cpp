// Timers and animations on the injected clock, serviced once per display frame.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "ui/Animation.h"
#include "ui/Canvas.h"
#include "ui/EventTimer.h"
#include "ui/Frame.h"
#include "ui/offscreen/TestWindow.h"

namespace ui::test {
namespace {

using offscreen::TestWindow;

struct CountingTimer : EventTimer {
    std::vector<std::int64_t> fired;
    std::function<void()> onFire;
    void timerCallback() override {
        fired.push_back(nowMs());
        if (onFire) onFire();
    }
};

// Each frame advances the clock by 17, 17, 16 ms in turn, so it reads start+17, 34, 50, 67, 84,
// 100. The 33 ms timer fires once 33 ms have passed since its last firing: at 34, then 67 (33
// after 34), then 100. The frame at 50 is only 16 ms after 34, so it is skipped.
TEST(EventTimer, FiresOnFrameBoundariesWithoutCatchingUp) {
    Frame root;
    TestWindow w(root, 10, 10);
    CountingTimer t33, t1;
    t33.startTimer(33);
    t1.startTimer(1);
    const std::int64_t start = nowMs();
    for (int frame = 0; frame < 6; ++frame) {
        w.clock().advance(frame % 3 == 2 ? 16 : 17);  // 60 Hz: 17, 17, 16, ...
        w.render();
    }
    EXPECT_EQ(t33.fired, (std::vector<std::int64_t>{start + 34, start + 67, start + 100})) << "every second frame";
    EXPECT_EQ(t1.fired.size(), 6u) << "a 1 ms timer fires once per frame";

    w.clock().advance(500);  // a long stall gives one firing, not fifteen
    w.render();
    // Four is the three firings above plus exactly one for the 500 ms jump.
    EXPECT_EQ(t33.fired.size(), 4u);
}

TEST(EventTimer, RestartResetsThePhaseAndStopsAreHonouredInThePass) {
    Frame root;
    TestWindow w(root, 10, 10);
    CountingTimer hold, victim, starter, late;
    hold.startTimer(800);
    w.advance(400);
    // The first start at 0 would have fired at 800. This restart at 400 moves it to 1200, so 784
    // ms later (1184) it is still silent and the next 16 ms reach 1200.
    hold.startTimer(800);  // restart: counts from now
    w.advance(784);
    EXPECT_TRUE(hold.fired.empty());
    w.advance(16);
    EXPECT_EQ(hold.fired.size(), 1u);

    // A timer stopped by another timer's callback stays silent in that pass; one started
    // in a callback is first checked at the next frame.
    starter.startTimer(10);
    victim.startTimer(10);
    starter.onFire = [&] {
        victim.stopTimer();
        // Even a zero interval waits for the next frame's check rather than firing in the pass
        // that started it.
        late.startTimer(0);
        starter.stopTimer();
    };
    w.advance(16);
    EXPECT_EQ(starter.fired.size(), 1u);
    EXPECT_TRUE(victim.fired.empty());
    EXPECT_TRUE(late.fired.empty());
    w.advance(16);
    EXPECT_EQ(late.fired.size(), 1u);
}

TEST(EventTimer, OnTimerListsCallTheVirtualFirstAndDestructionStops) {
    Frame root;
    TestWindow w(root, 10, 10);
    int listened = 0;
    auto timer = std::make_unique<CountingTimer>();
    // The listener and the overridden timerCallback both run in the same single firing.
    timer->onTimer += [&] { ++listened; };
    timer->startTimer(16);
    w.advance(16);
    EXPECT_EQ(timer->fired.size(), 1u);
    EXPECT_EQ(listened, 1);
    // Destroying the timer must remove it from the service. The listener captures `listened` by
    // reference, so a firing after destruction would still show up as a count change.
    timer.reset();
    w.advance(32);  // a destroyed timer is gone from the service
    EXPECT_EQ(listened, 1);
}

TEST(Animation, EasingsInBothDirections) {
    constexpr double kPi = std::numbers::pi;
    ManualClock clock(0);
    ScopedClock scoped(clock);
    struct Case {
        const char* label;
        Easing forward, backward;
        float t;
        double wantForward;   // value at progress t moving forward from 0
        double wantBackward;  // value at progress t moving back from 1
    };
    // The backward value is taken after (1 - t) of the duration has run from 1. An ease-in return
    // retraces the ease-out curve, so both give sin(pi*t/2). An ease-out return instead eases from
    // its own start, giving 1 - sin(pi*0.7/2) for t = 0.3.
    const Case cases[] = {
        {"linear", Easing::Linear, Easing::Linear, 0.25f, 0.25, 0.25},
        {"ease-out fwd, ease-in back: sin both ways", Easing::EaseOut, Easing::EaseIn, 0.3f, std::sin(kPi * 0.3 / 2),
         std::sin(kPi * 0.3 / 2)},
        {"ease-out both ways", Easing::EaseOut, Easing::EaseOut, 0.3f, std::sin(kPi * 0.3 / 2),
         1.0 - std::sin(kPi * 0.7 / 2)},
        {"ease-in-out both ways", Easing::EaseInOut, Easing::EaseInOut, 0.2f, (1 - std::cos(kPi * 0.2)) / 2,
         (1 - std::cos(kPi * 0.2)) / 2},
    };
    for (const auto& c : cases) {
        Animation<float> a(1000, c.forward, c.backward);
        a.set(0.f, 1.f);
        clock.set(0);
        a.target(true);
        // For example, t = 0.3 sets the clock to 300 ms into the 1000 ms run.
        clock.set(static_cast<std::int64_t>(c.t * 1000.f));
        EXPECT_NEAR(a.update(), c.wantForward, 1e-5) << c.label;
        EXPECT_TRUE(a.isAnimating()) << c.label;
        // 5000 ms is far past the duration, so the value settles at 1 and the animation stops.
        clock.set(5000);
        a.update();
        EXPECT_FALSE(a.isAnimating()) << c.label;
        EXPECT_FLOAT_EQ(a.value(), 1.f) << c.label;
        a.target(false);
        // Reversing stamps its start at 5000, so (1 - t) * 1000 ms of backward progress follows.
        clock.set(5000 + static_cast<std::int64_t>((1.f - c.t) * 1000.f));
        EXPECT_NEAR(a.update(), c.wantBackward, 1e-5) << c.label;
    }
}

TEST(Animation, DirectionStampsTimeJumpsAndZeroDuration) {
    ManualClock clock(100);
    ScopedClock scoped(clock);
    Animation<float> a(200, Easing::Linear, Easing::Linear);
    a.set(10.f, 20.f);
    EXPECT_FLOAT_EQ(a.value(), 10.f);
    clock.set(1000);
    a.target(true);  // the time before the direction was set does not count
    EXPECT_FLOAT_EQ(a.update(), 10.f);
    clock.set(1050);
    // 50 of 200 ms is a quarter of the range, so 10 + 0.25 * (20 - 10) = 12.5.
    EXPECT_FLOAT_EQ(a.update(), 12.5f);
    // The second argument jumps straight to the end of the new direction, here the start value 10,
    // with nothing left to animate.
    a.target(false, true);
    EXPECT_FLOAT_EQ(a.value(), 10.f);
    EXPECT_FALSE(a.isAnimating());
    // With zero duration, the first update after targeting already yields the end value.
    Animation<float> instant(0, Easing::Linear, Easing::Linear);
    instant.target(true);
    EXPECT_FLOAT_EQ(instant.update(), 1.f);
}

TEST(CanvasTime, FixedWithinAFrameAndCountedFromTheWindowStart) {
    std::vector<double> seen;
    Frame root;
    // Asking for a redraw from inside the draw keeps every rendered frame drawing again, so each
    // frame's time gets recorded.
    root.onDraw += [&](Canvas& c) {
        seen.push_back(c.time());
        root.redraw();
    };
    TestWindow w(root, 10, 10);
    w.render();
    // The window started at 0 ms. After 250 ms the draw sees 0.25 s, and 16 ms more gives 266 ms,
    // which is 0.266 s.
    w.advance(250, 250);
    w.advance(16);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_DOUBLE_EQ(seen[0], 0.0);
    EXPECT_DOUBLE_EQ(seen[1], 0.25);
    EXPECT_DOUBLE_EQ(seen[2], 0.266);
    EXPECT_DOUBLE_EQ(w.window().canvasTime(), 0.266);
}

}  // namespace
}  // namespace ui::test
