// The page backdrops: the storm view's worker follows visibility and tier and its frames
// reach the screen; the hidden sand web holds the tier and grows its web.
#include "editor/pages/info/Backdrops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "params/MidiActivity.h"
#include "params/MeterSource.h"
#include "ui/Clock.h"
#include "tests/support/WaitUntil.h"
#include "ui/offscreen/TestWindow.h"

namespace {

using namespace tarnwick;

// Fixture shared by every test. `useClock` is declared after `clock`, so it is built from an
// already constructed manual clock and installed as the UI clock for the whole test. Time starts
// at 1000 and moves only when a test advances it.
class BackdropTest : public ::testing::Test {
protected:
    MeterSource meters;
    MidiActivity activity;
    ui::ManualClock clock{1000};
    ui::ScopedClock useClock{clock};
};

// Euclidean length of a vector, used to check how far shell points lie from the centre.
float length(SandWeb::Vec3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

TEST_F(BackdropTest, StormWorkerRunsOnlyWhileShownWithATierAboveZero) {
    StormView storm(meters, activity);
    ui::offscreen::TestWindow window(storm, 540.f, 375.f);
    // The first render shows the view at its default tier, which is above zero, so the worker is
    // already running when it returns.
    window.render();
    EXPECT_TRUE(storm.workerRunning());
    // The first finished frame reaches the screen: the haze replaces the empty frame.
    testhost::waitUntil([&] {
        // Each poll advances the window 17 ms, so frames keep being requested until the worker's
        // first finished frame is shown.
        window.advance(17);
        // Pixels are packed with alpha in the top byte, so shifting right by 24 leaves only the
        // alpha.
        return (window.pixel(270.f, 187.f) >> 24) != 0;
    });
    // Once anything shows, the haze is fully opaque rather than partly blended.
    EXPECT_EQ(window.pixel(270.f, 187.f) >> 24, 0xffu);

    storm.setVisible(false);
    EXPECT_FALSE(storm.workerRunning());
    // The tick count is taken right after hiding, so any frame drawn while hidden would raise it.
    const auto drawn = storm.tickCount();
    window.advance(100);
    EXPECT_EQ(storm.tickCount(), drawn) << "hidden, the storm draws nothing";
    storm.setVisible(true);
    window.advance(17);
    EXPECT_TRUE(storm.workerRunning());
    // Dropping to tier 0 stops the worker at once, without waiting for a frame.
    storm.setTier(0);
    EXPECT_FALSE(storm.workerRunning());
    window.advance(50);
    EXPECT_FALSE(storm.workerRunning()) << "tier 0 draws without starting the worker";
    EXPECT_FALSE(storm.isRunning());
    storm.setTier(1);
    window.advance(17);
    EXPECT_TRUE(storm.workerRunning());
    // At tier 1 the tenth shader value is 0.22 × 0.55 = 0.121.
    EXPECT_FLOAT_EQ(storm.shaderValues()[9], 0.22f * 0.55f);
}

TEST_F(BackdropTest, SynchronousStormFramesDependOnlyOnClockAndSeed) {
    // Each shot resets the clock to 1000 and builds a fresh synchronous view. Frames are drawn
    // without the worker, so the result can depend only on time and seed. It samples a grid of 13
    // columns (x 10 to 382, step 31) by 10 rows (y 10 to 217, step 23), which is 130 pixels.
    auto shot = [&](std::uint32_t seed) {
        clock.set(1000);
        StormView storm(meters, activity);
        storm.setSynchronous(true);
        storm.setSeed(seed);
        ui::offscreen::TestWindow window(storm, 400.f, 240.f);
        activity.bump(MidiActivity::kNote);
        window.advance(400);
        EXPECT_FALSE(storm.workerRunning());
        std::vector<std::uint32_t> pixels;
        for (float y = 10.f; y < 240.f; y += 23.f)
            for (float x = 10.f; x < 400.f; x += 31.f) pixels.push_back(window.pixel(x, y));
        return pixels;
    };
    EXPECT_EQ(shot(5), shot(5));
}

TEST_F(BackdropTest, SandWebHoldsTheTierAndRunsOnlyWhenShown) {
    SandWeb web(meters, activity);
    ui::offscreen::TestWindow window(web, 300.f, 200.f);
    // A fresh web holds tier 2.
    EXPECT_EQ(web.tier(), 2);
    web.restartTimer();
    EXPECT_TRUE(web.isRunning()) << "shown with a tier above 0";
    web.setVisible(false);
    EXPECT_FALSE(web.isRunning());

    struct Case {
        int asked, held;
        bool newWeb;
    };
    // Each case gives the asked tier, the tier held after clamping to 0..2, and whether a new web
    // grows. Starting from tier 2 the sequence is 2→2, 7→2, 0→0, −3→0, 1→1, 2→2. A new web grows
    // only when the held tier changes to a value above 0, so going to 0 keeps the old web.
    const Case cases[] = {{2, 2, false}, {7, 2, false}, {0, 0, false}, {-3, 0, false}, {1, 1, true}, {2, 2, true}};
    for (const Case& c : cases) {
        const auto hole = web.holeDirection();
        web.setQuality(c.asked);
        EXPECT_EQ(web.tier(), c.held) << c.asked;
        // A new web is detected by a change in the x of its hole direction.
        EXPECT_EQ(web.holeDirection().x != hole.x, c.newWeb) << c.asked;
        // The web stays hidden through every case, so it never runs whatever the tier.
        EXPECT_FALSE(web.isRunning());
    }
    web.setVisible(true);
    EXPECT_TRUE(web.isRunning());
    web.setQuality(0);
    EXPECT_FALSE(web.isRunning()) << "tier 0 has no timer";
}

TEST_F(BackdropTest, SandWebRandomStepsAreXorshift) {
    SandWeb web(meters, activity);
    SandWeb twin(meters, activity);
    // Both start from the same word, so they draw the same numbers.
    EXPECT_EQ(web.nextRandom(), twin.nextRandom());
    // The next output is the xorshift step with shifts 13, 17 and 5 applied to the previous
    // output. This shows the state word is the value returned.
    std::uint32_t x = web.nextRandom();
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    EXPECT_EQ(web.nextRandom(), x);
    for (int i = 0; i < 1000; ++i) {
        const float f = web.randomFloat();
        ASSERT_GE(f, 0.f);
        ASSERT_LT(f, 1.f);
    }
}

TEST_F(BackdropTest, SandWebSeedsAnOpenShellAndGrowsStrandsToItsTarget) {
    SandWeb web(meters, activity);
    ASSERT_EQ(web.webNodes().size(), 20u);
    EXPECT_EQ(web.webEdges().size(), 19u) << "each seed node joins its nearest";
    EXPECT_EQ(web.anchors(), 20);
    const SandWeb::Vec3 hole = web.holeDirection();
    for (int i = 0; i < 200; ++i) {
        const SandWeb::Vec3 p = web.randomShellPoint();
        const float r = length(p);
        // Shell radii stay within 0.72 ± 16 %, that is 0.6048 to 0.8352, with a small float slack.
        ASSERT_GE(r, 0.72f * 0.84f - 1e-5f);
        ASSERT_LE(r, 0.72f * 1.16f + 1e-5f);
        // Every point is at least 0.96 rad from the hole direction, which leaves a cap around the
        // hole empty.
        ASSERT_GE(std::acos((p.x * hole.x + p.y * hole.y + p.z * hole.z) / r), 0.96f - 1e-4f);
    }
    // The first 20 nodes are the anchors; their positions are copied for the later check.
    const std::vector<SandWeb::Vec3> anchors(web.webNodes().begin(), web.webNodes().begin() + 20);

    // A split adds two nodes and three edges (two halves and the strand between them).
    bool split = false;
    for (int i = 0; i < 50 && !split; ++i) split = web.splitOnce();
    ASSERT_TRUE(split);
    EXPECT_EQ(web.webNodes().size(), 22u);
    EXPECT_EQ(web.webEdges().size(), 22u);
    // The degrees are recounted from the edge list and must match the web's own per-node degree
    // cache.
    std::vector<int> degree(web.webNodes().size());
    for (const SandWeb::Edge& e : web.webEdges()) {
        ++degree[static_cast<std::size_t>(e.a)];
        ++degree[static_cast<std::size_t>(e.b)];
    }
    for (std::size_t i = 0; i < degree.size(); ++i) EXPECT_EQ(degree[i], web.nodeDegrees()[i]) << i;

    // Growing at 50 ms ticks: the target edge count, then holding; relaxation never moves an anchor.
    for (int tick = 0; tick < 200 && web.state() == SandWeb::kGrowing; ++tick) web.timerCallback();
    EXPECT_EQ(web.state(), SandWeb::kHolding);
    EXPECT_GE(web.webEdges().size(), 240u);
    for (std::size_t i = 0; i < anchors.size(); ++i) {
        // Only x and z are compared.
        EXPECT_EQ(web.webNodes()[i].x, anchors[i].x);
        EXPECT_EQ(web.webNodes()[i].z, anchors[i].z);
    }
    // Held for 90 s, faded over 3 s, then a new web.
    const auto hole0 = web.holeDirection();
    int held = 0, faded = 0;
    for (; held < 3000 && web.state() == SandWeb::kHolding; ++held) web.timerCallback();
    // At 50 ms per tick, 90 s is 1800 ticks, with ±2 of slack.
    EXPECT_NEAR(held, 1800, 2);
    ASSERT_EQ(web.state(), SandWeb::kFading);
    float fade = web.fadeLevel();
    for (; faded < 3000 && web.state() == SandWeb::kFading; ++faded) {
        web.timerCallback();
        if (web.state() == SandWeb::kFading) {
            // While still fading, every tick strictly lowers the fade level.
            EXPECT_LT(web.fadeLevel(), fade);
        }
        fade = web.fadeLevel();
    }
    // 3 s at 50 ms per tick is 60 ticks.
    EXPECT_NEAR(faded, 60, 2);
    EXPECT_EQ(web.state(), SandWeb::kGrowing);
    // The fade level is reset to full and a new hole direction is picked when the next web starts
    // growing.
    EXPECT_EQ(web.fadeLevel(), 1.f);
    EXPECT_NE(web.holeDirection().x, hole0.x);
}

}  // namespace
