// SilenceWait: the main thread's wait for the audio thread to fade a patch
// out before the patch is replaced. It ends when the audio thread
// acknowledges silence, when the block has gone to sleep (a sleeping block
// was silent when it slept and is not called again until the host has a
// reason), or at the deadline. The clock and the pause are members so that
// tests can step time by hand; the instance keeps the real ones.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace tarnwick {

struct SilenceWait {
    using Clock = std::chrono::steady_clock;
    enum class End { Silent, Asleep, TimedOut };

    // Long enough for a 5 ms fade at any block size a host uses, short
    // enough that a stalled audio thread costs no more than a hiccup of the
    // user interface.
    std::chrono::microseconds patience = std::chrono::milliseconds(200);
    std::chrono::microseconds poll{200};
    std::function<Clock::time_point()> now = [] { return Clock::now(); };
    std::function<void(std::chrono::microseconds)> pause = [](std::chrono::microseconds d) {
        std::this_thread::sleep_for(d);
    };

    End wait(const std::atomic<bool>& silent, const std::atomic<bool>& asleep) const {
        const Clock::time_point deadline = now() + patience;
        while (!silent.load(std::memory_order_acquire)) {
            if (asleep.load(std::memory_order_acquire)) return End::Asleep;
            if (now() >= deadline) return End::TimedOut;
            pause(poll);
        }
        return End::Silent;
    }
};

}  // namespace tarnwick
