/*
 * Tests SilenceWait::wait, which keeps checking two atomic flags, silent and asleep, until one is
 * set or a deadline passes. SteppedWait replaces its now and pause hooks, so time moves only by
 * each paused amount, and it counts the pauses. onPause lets a test set a flag partway through a
 * wait. The tests cover running out to 200 ms, returning with no pause when a flag is already set,
 * and returning right after the 30th pause.
 */
#include "plugin/SilenceWait.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// A wait whose clock only moves when it pauses; onPause runs after each step.
struct SteppedWait {
    SilenceWait wait;
    // Starts at the clock's epoch, so the first test reads elapsed time as time minus a default
    // time_point.
    SilenceWait::Clock::time_point time{};
    int pauses = 0;
    std::function<void()> onPause = [] {};

    SteppedWait() {
        wait.now = [this] { return time; };
        wait.pause = [this](microseconds d) {
            time += d;
            ++pauses;
            // Runs after time and the pause count are updated, so a hook that tests pauses == 30
            // fires during the 30th pause.
            onPause();
        };
    }
};

TEST(SilenceWait, EndsAtTheDeadlineWhenNoOneAnswers) {
    SteppedWait w;
    std::atomic<bool> silent{false}, asleep{false};
    EXPECT_EQ(w.wait.wait(silent, asleep), SilenceWait::End::TimedOut);
    EXPECT_EQ(w.time - SilenceWait::Clock::time_point{}, milliseconds(200));
    EXPECT_EQ(w.pauses, 1000);  // 200 ms in 200 us steps
}

TEST(SilenceWait, EndsAtOnceWhenSilentOrAsleep) {
    struct Case {
        const char* label;
        bool silent, asleep;
        SilenceWait::End want;
    };
    // When both flags are set, Silent is expected, so silent is checked ahead of asleep.
    constexpr Case kCases[] = {
        {"already silent", true, false, SilenceWait::End::Silent},
        {"asleep", false, true, SilenceWait::End::Asleep},
        {"silent and asleep", true, true, SilenceWait::End::Silent},
    };
    for (const Case& c : kCases) {
        SteppedWait w;
        std::atomic<bool> silent{c.silent}, asleep{c.asleep};
        EXPECT_EQ(w.wait.wait(silent, asleep), c.want) << c.label;
        EXPECT_EQ(w.pauses, 0) << c.label;
    }
}

TEST(SilenceWait, EndsWhenTheAudioThreadAnswersOrSleepsMidway) {
    for (const bool sleeps : {false, true}) {
        SteppedWait w;
        std::atomic<bool> silent{false}, asleep{false};
        w.onPause = [&] {
            // The flag is set inside the 30th pause, so wait must see it on its next check without
            // pausing again; that gives exactly 30 pauses.
            if (w.pauses == 30) (sleeps ? asleep : silent).store(true);
        };
        EXPECT_EQ(w.wait.wait(silent, asleep), sleeps ? SilenceWait::End::Asleep : SilenceWait::End::Silent);
        EXPECT_EQ(w.pauses, 30) << (sleeps ? "asleep" : "silent");
    }
}

}  // namespace
}  // namespace tarnwick
