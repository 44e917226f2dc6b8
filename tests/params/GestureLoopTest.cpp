// The gesture loop: lengths, arming at bar lines, recording then playing
// back across the loop's end, requests from the perform surface, the preset
// form and the hand-over from the main thread.
#include "params/GestureLoop.h"

#include "params/ParameterRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace tarnwick {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr std::uint32_t kMacro1 = 6000;  // four macros, 6000..6003
constexpr double kRate = 48000.0;
constexpr double kTempo = 120.0;
// 3000 frames at 48 kHz and 120 bpm are exactly 1/8 beat: 3 steps.
constexpr std::uint32_t kEighthBeat = 3000;
constexpr double kBlockBeats = 0.125;

struct LoopFixture : ::testing::Test {
    ParameterRig rig;
    GestureLoop loop{&rig};
    int wakes = 0;

    LoopFixture() {
        loop.wake = [this] { ++wakes; };
    }

    // A block with the host's transport stopped.
    void free(std::uint32_t frames = kEighthBeat, double beatsPerBar = 4.0) {
        loop.process(frames, kRate, kTempo, false, 0.0, 0.0, beatsPerBar);
    }
    std::int32_t state() const { return loop.published.state.load(); }
    float override(std::uint32_t id) const { return rig.byId(id)->normalizedOverride.load(); }
};

using GestureLoopTest = LoopFixture;

TEST_F(GestureLoopTest, LoopLengthFromBarsAndTimeSignature) {
    struct Case {
        std::int32_t bars;
        double beatsPerBar;
        std::int32_t steps;
    };
    const Case cases[] = {
        {2, 4.0, 192},    // 8 beats
        {8, 16.0, 1536},  // 128 beats cut to 64
        {1, 3.0, 72},
        {1, 0.0, 96},  // no time signature: 4/4
        {1, -2.0, 96},
        {8, std::numeric_limits<double>::quiet_NaN(), 768},
        {8, std::numeric_limits<double>::infinity(), 768},
        {1, 1e-300, 1},  // never less than one step
        {3, 2.5, 180},
    };
    for (const auto& c : cases) {
        loop.requestBars(c.bars);
        free(kEighthBeat, c.beatsPerBar);
        EXPECT_EQ(loop.published.steps.load(), c.steps) << c.bars << " bars of " << c.beatsPerBar;
        EXPECT_EQ(loop.published.bars.load(), c.bars);
    }
    loop.requestBars(0);
    free();
    EXPECT_EQ(loop.published.bars.load(), 1);
    loop.requestBars(99);
    free();
    EXPECT_EQ(loop.published.bars.load(), 8);
}

TEST_F(GestureLoopTest, RecordsThenPlaysBackAcrossTheLoopEnd) {
    loop.requestBars(1);  // 4 beats, 96 steps, 32 blocks
    loop.setTarget(0, kMacro1);
    loop.requestArm();
    EXPECT_EQ(wakes, 1);

    // Recording starts at once, at step 0, and lasts exactly one loop.
    std::vector<float> recorded;
    for (int n = 0; n < 32; ++n) {
        recorded.push_back(static_cast<float>(n) / 31.f);
        loop.touch(0, recorded.back());
        free();
        EXPECT_EQ(state(), n < 31 ? GestureLoop::kRecording : GestureLoop::kPlaying) << n;
        EXPECT_TRUE(std::isnan(loop.playValues[0].load()));
    }
    EXPECT_EQ(loop.published.recordedMask.load(), 1u);
    loop.release(0);

    // Whole steps: every block plays the value recorded at its position,
    // wrapping from the last block's value to the first.
    for (int n = 0; n < 40; ++n) {
        free();
        const float want = recorded[static_cast<std::size_t>(n % 32)];
        EXPECT_FLOAT_EQ(loop.playValues[0].load(), want) << n;
        EXPECT_FLOAT_EQ(override(kMacro1), want) << n;
        EXPECT_NEAR(loop.published.phase.load(), (n % 32) / 32.0, 1e-6) << n;
    }

    // Half steps interpolate, also between the last step and step 0.
    auto stepValue = [&](int step) { return recorded[static_cast<std::size_t>(step / 3)]; };
    double ph = 40 * kBlockBeats;
    for (int n = 0; n < 200; ++n) {
        free(kEighthBeat / 2);
        const double position = 24.0 * std::fmod(ph, 4.0);
        const int k = static_cast<int>(position) % 96;
        const float f = static_cast<float>(position - std::floor(position));
        const float u = stepValue(k), v = stepValue((k + 1) % 96);
        EXPECT_NEAR(loop.playValues[0].load(), u + (v - u) * f, 1e-6) << n;
        ph += kBlockBeats / 2;
    }
    EXPECT_EQ(state(), GestureLoop::kPlaying);

    // Layering starts at the loop's own next bar line, 2.5 beats ahead; the
    // held lane then records over the playing loop and is not played.
    loop.requestArm();
    loop.touch(0, 0.5f);
    for (int n = 0; n < 20; ++n) {
        free();
        ASSERT_EQ(state(), GestureLoop::kPlaying) << n;
        EXPECT_TRUE(loop.published.armed.load());
    }
    free();
    EXPECT_EQ(state(), GestureLoop::kLayering);
    EXPECT_TRUE(std::isnan(loop.playValues[0].load()));
    const auto snap = loop.snapshot();
    EXPECT_EQ(snap.lanes[0][0], 0.5f);
    EXPECT_EQ(snap.lanes[0][3], recorded[1]);
}

TEST_F(GestureLoopTest, FollowingTheHostStartsAtItsNextBarLine) {
    // 4/4, the bar started at 4 beats: from 5.5 the next bar line is at 8.
    loop.requestArm();
    loop.touch(2, 0.25f);
    double s = 5.5;
    for (; s < 8.0; s += kBlockBeats) {
        loop.process(kEighthBeat, kRate, kTempo, true, s, 4.0, 4.0);
        ASSERT_EQ(state(), GestureLoop::kIdle) << s;
        EXPECT_TRUE(loop.published.armed.load());
    }
    loop.process(kEighthBeat, kRate, kTempo, true, s, 4.0, 4.0);
    EXPECT_EQ(state(), GestureLoop::kRecording);
    EXPECT_FALSE(loop.published.armed.load());
    EXPECT_EQ(loop.published.phase.load(), 0.f);
    // The step at the bar line is the loop's step 0.
    const auto snap = loop.snapshot();
    ASSERT_EQ(snap.lanes[2].size(), 192u);
    EXPECT_EQ(snap.lanes[2][0], 0.25f);
    EXPECT_TRUE(std::isnan(snap.lanes[2][3]));
}

TEST_F(GestureLoopTest, ArmRequestsToggleByParity) {
    loop.requestArm();
    loop.requestArm();
    loop.process(kEighthBeat, kRate, kTempo, true, 5.5, 4.0, 4.0);
    EXPECT_FALSE(loop.published.armed.load());
    EXPECT_TRUE(loop.isIdle());
    for (int i = 0; i < 3; ++i) loop.requestArm();
    loop.process(kEighthBeat, kRate, kTempo, true, 5.625, 4.0, 4.0);
    EXPECT_TRUE(loop.published.armed.load());
    EXPECT_FALSE(loop.isIdle());
}

// Plays a one-bar loop holding 0.75 on lane 1.
void recordAndPlay(LoopFixture& t) {
    t.loop.requestBars(1);
    t.loop.requestArm();
    t.loop.touch(1, 0.75f);
    for (int n = 0; n < 32; ++n) t.free();
    t.loop.release(1);
    t.free();
    ASSERT_EQ(t.state(), GestureLoop::kPlaying);
}

TEST_F(GestureLoopTest, ALengthArrivingWhileTheLoopRunsIsHandedBackNotKeptForTheStop) {
    recordAndPlay(*this);
    // What a surface's press does when the loop leaves idle between its check and its store.
    loop.requestedBars.store(4);
    free();
    EXPECT_EQ(loop.published.bars.load(), 1);
    EXPECT_EQ(loop.requestedBars.load(), 1);
    EXPECT_FLOAT_EQ(loop.playValues[1].load(), 0.75f);

    loop.requestStop();
    free();
    EXPECT_EQ(state(), GestureLoop::kIdle);
    EXPECT_EQ(loop.published.bars.load(), 1);
    EXPECT_EQ(loop.published.recordedMask.load(), 0b10u);  // the recording survives the stop

    // Stopped, a new length is taken at once and empties the loop.
    loop.requestBars(4);
    free();
    EXPECT_EQ(loop.published.bars.load(), 4);
    EXPECT_EQ(loop.published.recordedMask.load(), 0u);
    for (const auto& lane : loop.snapshot().lanes) EXPECT_TRUE(lane.empty());
    loop.requestBars(0);
    free();
    EXPECT_EQ(loop.published.bars.load(), 1);
    loop.requestBars(9);
    free();
    EXPECT_EQ(loop.published.bars.load(), 8);
}

TEST_F(GestureLoopTest, PressCountersSurviveWrapAround) {
    // The counters only grow and wrap; the loop judges differences in unsigned 32 bits.
    // Blocks between bar lines of a running host, so an armed loop stays armed.
    auto between = [this] { loop.process(kEighthBeat, kRate, kTempo, true, 5.5, 4.0, 4.0); };
    loop.armRequests.store(0xFFFFFFFFu);
    between();
    EXPECT_TRUE(loop.published.armed.load());  // an odd difference from 0 arms
    loop.requestArm();
    loop.requestArm();  // 0xFFFFFFFF + 2 wraps to 1: an even difference
    between();
    EXPECT_TRUE(loop.published.armed.load());
    loop.requestArm();
    between();
    EXPECT_FALSE(loop.published.armed.load());

    loop.stopRequests.store(0xFFFFFFFFu);
    loop.clearRequests.store(0xFFFFFFFFu);
    between();
    recordAndPlay(*this);
    loop.requestStop();  // wraps to 0
    free();
    EXPECT_EQ(state(), GestureLoop::kIdle);
    EXPECT_EQ(loop.published.recordedMask.load(), 0b10u);
    loop.requestClear();  // wraps to 0
    free();
    EXPECT_EQ(loop.published.recordedMask.load(), 0u);
}

TEST_F(GestureLoopTest, ClearStopsAndEmptiesInTheSameBlock) {
    recordAndPlay(*this);
    loop.requestClear();
    EXPECT_EQ(wakes, 2);  // the arm and the clear
    free();
    EXPECT_EQ(state(), GestureLoop::kIdle);
    EXPECT_EQ(loop.published.recordedMask.load(), 0u);
    EXPECT_TRUE(std::isnan(loop.playValues[1].load()));
    for (const auto& lane : loop.snapshot().lanes) EXPECT_TRUE(lane.empty());
    // Armed again, an empty loop records rather than plays.
    loop.requestArm();
    free();
    EXPECT_EQ(state(), GestureLoop::kRecording);
}

TEST_F(GestureLoopTest, RetargetingHandsTheOldParameterBack) {
    recordAndPlay(*this);
    loop.setTarget(1, kMacro1);
    free();
    EXPECT_FLOAT_EQ(override(kMacro1), 0.75f);

    loop.setTarget(1, kMacro1 + 1);
    EXPECT_TRUE(std::isnan(override(kMacro1)));
    free();
    EXPECT_TRUE(std::isnan(override(kMacro1)));
    EXPECT_FLOAT_EQ(override(kMacro1 + 1), 0.75f);

    // Two lanes on one parameter: moving one away keeps the override.
    loop.setTarget(3, kMacro1 + 1);
    loop.setTarget(1, 0);
    EXPECT_FLOAT_EQ(override(kMacro1 + 1), 0.75f);
    loop.setTarget(3, 999999);  // unknown: no target
    EXPECT_EQ(loop.targetIds[3].load(), 0u);
    EXPECT_TRUE(std::isnan(override(kMacro1 + 1)));
}

TEST_F(GestureLoopTest, LoadClampsAndRebindsThenHandsOver) {
    loop.setTarget(1, kMacro1 + 1);
    rig.byId(kMacro1 + 1)->normalizedOverride.store(0.5f);

    GestureLoop::Snapshot in;
    in.bars = 12;
    in.lanes[0].assign(2000, 0.5f);
    in.lanes[0][0] = 1.5f;
    in.lanes[0][1] = -0.5f;
    in.lanes[0][2] = kNaN;
    in.lanes[3] = {kNaN, kNaN};  // a lane of empty steps still counts as given
    in.targets = {kMacro1, 0, 123456, kMacro1 + 3};
    loop.load(in);
    EXPECT_EQ(wakes, 1);
    EXPECT_TRUE(std::isnan(override(kMacro1 + 1)));
    EXPECT_EQ(loop.published.bars.load(), 8);
    EXPECT_EQ(loop.published.recordedMask.load(), 0b1001u);

    // Before the audio thread takes it, the snapshot is the pending loop.
    auto out = loop.snapshot();
    EXPECT_EQ(out.bars, 8);
    ASSERT_EQ(out.lanes[0].size(), 1537u);
    EXPECT_EQ(out.lanes[0][0], 1.f);
    EXPECT_EQ(out.lanes[0][1], 0.f);
    EXPECT_TRUE(std::isnan(out.lanes[0][2]));
    EXPECT_EQ(out.lanes[0][1536], 0.5f);
    EXPECT_TRUE(out.lanes[1].empty());
    EXPECT_TRUE(out.lanes[2].empty());
    EXPECT_TRUE(out.lanes[3].empty());
    EXPECT_EQ(out.targets, (std::array<std::uint32_t, 4>{kMacro1, 0, 0, kMacro1 + 3}));

    // After the hand-over: the length in force (8 bars of 4/4, 768 steps).
    free();
    out = loop.snapshot();
    EXPECT_EQ(out.bars, 8);
    ASSERT_EQ(out.lanes[0].size(), 768u);
    EXPECT_EQ(out.lanes[0][767], 0.5f);
    EXPECT_EQ(loop.published.recordedMask.load(), 0b1001u);
    loop.requestArm();
    free();
    EXPECT_EQ(state(), GestureLoop::kPlaying);  // a loop that holds data plays

    // An empty loop saves four empty lanes, and loading it leaves no data.
    GestureLoop fresh(&rig);
    loop.load(fresh.snapshot());
    free();
    EXPECT_EQ(state(), GestureLoop::kIdle);
    EXPECT_EQ(loop.published.recordedMask.load(), 0u);
    EXPECT_EQ(loop.published.bars.load(), 2);
}

TEST_F(GestureLoopTest, ASnapshotIsTheLoopAtTheHostsMeterWhileTheLoopKeepsEveryStep) {
    // Two bars recorded in 4/4 hold 192 steps. Under 3/4 the loop is 144
    // steps long, and a preset saved then holds those 144 (the loop as it
    // plays); the loop itself still holds all 192, which 4/4 brings back.
    GestureLoop::Snapshot in;
    in.lanes[0].resize(192);
    for (std::size_t i = 0; i < 192; ++i) in.lanes[0][i] = static_cast<float>(i) / 191.f;
    loop.load(in);
    free(kEighthBeat, 3.0);
    auto out = loop.snapshot();
    ASSERT_EQ(out.lanes[0].size(), 144u);
    EXPECT_EQ(out.lanes[0][143], 143.f / 191.f);
    free(kEighthBeat, 4.0);
    out = loop.snapshot();
    ASSERT_EQ(out.lanes[0].size(), 192u);
    EXPECT_EQ(out.lanes[0][191], 1.f);
}

TEST_F(GestureLoopTest, HostilePositionsAndRatesStayFinite) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::uint32_t frames;
        double rate, tempo, song, bar, beatsPerBar;
        bool following;
    };
    const Case cases[] = {
        {512, nan, kTempo, 0, 0, 4, false},         {512, kRate, nan, 0, 0, 4, false},
        {512, inf, kTempo, 0, 0, 4, true},          {512, kRate, inf, 1, 0, 4, true},
        {512, kRate, kTempo, nan, nan, 4, true},    {512, kRate, kTempo, inf, -inf, 4, true},
        {0, kRate, kTempo, -1e300, 1e300, 4, true}, {0xFFFFFFFFu, 1e-300, 1e300, 3, 0, 4, false},
        {512, -kRate, -kTempo, -7.25, -8, 3, true},
    };
    loop.setTarget(0, kMacro1);
    for (const auto& c : cases) {
        loop.requestArm();
        loop.touch(0, 0.5f);
        for (int n = 0; n < 4; ++n) {
            loop.process(c.frames, c.rate, c.tempo, c.following, c.song, c.bar, c.beatsPerBar);
            if (n == 1) loop.release(0);
            const float phase = loop.published.phase.load();
            EXPECT_TRUE(phase >= 0.f && phase <= 1.f) << c.frames << ' ' << c.rate << ' ' << c.tempo;
            const float o = override(kMacro1);
            EXPECT_TRUE(std::isnan(o) || (o >= 0.f && o <= 1.f));
        }
        loop.requestStop();
    }
}

TEST(GestureLoopThreads, HandOverWhileTheAudioThreadIsBusy) {
    ParameterRig rig;
    GestureLoop loop(&rig);
    GestureLoop::Snapshot a, b;
    a.lanes[0].assign(192, 0.25f);
    b.lanes[0].assign(192, 0.75f);
    b.lanes[1].assign(192, 0.5f);

    std::atomic<bool> done{false};
    std::thread audio([&] {
        double s = 0.0;
        while (!done.load(std::memory_order_acquire)) {
            loop.process(64, kRate, kTempo, true, s, 0.0, 4.0);
            s += 64 / kRate * 2.0;
        }
    });
    for (int i = 0; i < 3000; ++i) {
        loop.load(i % 2 ? b : a);
        const auto snap = loop.snapshot();
        // Always one whole loop, never a mix of the two.
        ASSERT_EQ(snap.lanes[0].size(), 192u) << i;
        const float first = snap.lanes[0][0];
        ASSERT_TRUE(first == 0.25f || first == 0.75f) << i;
        for (const float v : snap.lanes[0]) ASSERT_EQ(v, first) << i;
        ASSERT_EQ(snap.lanes[1].empty(), first == 0.25f) << i;
    }
    done.store(true, std::memory_order_release);
    audio.join();
    loop.process(64, kRate, kTempo, false, 0.0, 0.0, 4.0);
    EXPECT_EQ(loop.snapshot().lanes[0][0], 0.75f);
    EXPECT_EQ(loop.published.recordedMask.load(), 0b11u);
}

TEST(GestureLoopThreads, SurfaceWritesWhileTheAudioThreadPlays) {
    // Everything the perform surface writes, against a running loop: presses, lengths,
    // touches, routes and loads (for the thread sanitizer as much as for the checks). The
    // published words stay in range, and the last loaded loop arrives whole.
    ParameterRig rig;
    GestureLoop loop(&rig);
    GestureLoop::Snapshot loaded;
    loaded.bars = 3;
    loaded.lanes[2].assign(288, 0.5f);

    std::atomic<bool> done{false};
    std::atomic<int> outOfRange{0};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        double s = 0.0;
        while (!done.load(std::memory_order_acquire)) {
            loop.process(64, kRate, kTempo, true, s, 0.0, 4.0);
            blocks.fetch_add(1, std::memory_order_release);
            s += 64 / kRate * 2.0;
            const auto bars = loop.published.bars.load(std::memory_order_relaxed);
            const auto state = loop.published.state.load(std::memory_order_relaxed);
            if (bars < 1 || bars > 8 || state < 0 || state > 3) outOfRange.fetch_add(1);
        }
    });
    for (int i = 0; i < 4000; ++i) {
        const int lane = i % 4;
        loop.touch(lane, static_cast<float>(i % 100) / 100.f);
        if (i % 3 == 0) loop.requestArm();
        loop.requestBars(1 + i % 8);
        if (i % 7 == 0) loop.setTarget(lane, i % 14 ? kMacro1 + lane : 0);
        loop.release(lane);
        if (i % 11 == 0) loop.requestStop();
        if (i % 97 == 0) loop.requestClear();
        if (i % 251 == 0) {
            loop.load(loaded);
            loop.requestArm();  // the loaded loop plays while its length may still be pending
            (void)loop.snapshot();
        }
    }
    // The last presses are taken first: a clear taken in the hand-over's block would
    // rightly empty the loaded loop.
    for (const int seen = blocks.load(std::memory_order_acquire); blocks.load(std::memory_order_acquire) < seen + 2;)
        std::this_thread::yield();
    loop.load(loaded);
    (void)loop.snapshot();
    done.store(true, std::memory_order_release);
    audio.join();
    loop.process(64, kRate, kTempo, false, 0.0, 0.0, 4.0);
    EXPECT_EQ(outOfRange.load(), 0);
    EXPECT_EQ(loop.published.bars.load(), 3);
    EXPECT_EQ(loop.published.recordedMask.load(), 0b100u);
    EXPECT_EQ(loop.snapshot().lanes[2].size(), 288u);
}

}  // namespace
}  // namespace tarnwick
