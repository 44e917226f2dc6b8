/*
 * Runs the storm renderer on its own thread and hands finished images to the main thread. The main
 * thread stores each frame's inputs in atomics and bumps a generation count. The worker wakes
 * every kFrameMs, renders only when that count has moved, and swaps the finished image into the
 * hand-over slot; `latest` swaps it out again on the main thread. `stopping` ends the loop and
 * also cancels a render that is in progress.
 */
#include "editor/pages/info/StormWorker.h"

#include <chrono>

namespace tarnwick::storm {

void Worker::start() {
    if (running()) return;
    // Clears the flag a previous stop left set, so a restarted worker loops again.
    stopping.store(false);
    thread = std::thread([this] { run(); });
}

void Worker::stop() {
    if (!running()) return;
    {
        // The flag is set under the sleep lock so the worker cannot test the flag, miss it, and
        // only then start waiting after the notify has gone.
        std::lock_guard<std::mutex> lock(sleepMutex);
        stopping.store(true);
    }
    wake.notify_all();
    thread.join();
}

void Worker::publish(const Uniforms& u, int frameWidth, int frameHeight, int divisor) {
    const float values[10] = {u.phase, u.turbulence, u.focus, u.flash, u.qx, u.qy, u.qz, u.qw, u.level, u.density};
    for (std::size_t i = 0; i < inputs.size(); ++i) inputs[i].store(values[i], std::memory_order_relaxed);
    timeIn.store(u.time, std::memory_order_relaxed);
    width.store(frameWidth, std::memory_order_relaxed);
    height.store(frameHeight, std::memory_order_relaxed);
    divisorIn.store(divisor, std::memory_order_relaxed);
    // The release increment makes the relaxed stores above visible to the worker's acquire load of
    // the count.
    generation.fetch_add(1, std::memory_order_release);
}

const Image* Worker::latest() {
    // Takes the fresh image and leaves the one shown until now in the slot, unmarked, for the
    // worker to draw into next.
    if (slot.load(std::memory_order_relaxed) & kFresh) shown = slot.exchange(shown, std::memory_order_acq_rel) & kIndex;
    const Image& image = images[static_cast<std::size_t>(shown)];
    return image.width > 0 ? &image : nullptr;
}

void Worker::run() {
    using Clock = std::chrono::steady_clock;
    // One behind the current count, so inputs published before start are drawn on the first pass.
    std::uint32_t drawn = generation.load(std::memory_order_acquire) - 1;
    auto next = Clock::now();
    while (!stopping.load()) {
        const std::uint32_t now = generation.load(std::memory_order_acquire);
        const int w = width.load(std::memory_order_relaxed), h = height.load(std::memory_order_relaxed);
        // Only new inputs make a new frame: an editor that stopped drawing costs nothing.
        if (now != drawn && w > 0 && h > 0) {
            drawn = now;
            const Uniforms u{inputs[0].load(std::memory_order_relaxed), inputs[1].load(std::memory_order_relaxed),
                             inputs[2].load(std::memory_order_relaxed), inputs[3].load(std::memory_order_relaxed),
                             inputs[4].load(std::memory_order_relaxed), inputs[5].load(std::memory_order_relaxed),
                             inputs[6].load(std::memory_order_relaxed), inputs[7].load(std::memory_order_relaxed),
                             inputs[8].load(std::memory_order_relaxed), inputs[9].load(std::memory_order_relaxed),
                             timeIn.load(std::memory_order_relaxed)};
            Image& target = images[static_cast<std::size_t>(drawing)];
            // Handed over at the buffer's size: the main thread stretches it as it draws it,
            // in one pass instead of a stretch here and a copy there.
            if (renderer.render(u, w, h, divisorIn.load(std::memory_order_relaxed), target, &stopping) &&
                !stopping.load()) {
                // Counted before the hand-over: whoever sees the image also sees the count.
                finished.fetch_add(1, std::memory_order_relaxed);
                // The image goes into the slot marked fresh. The worker takes back whatever waited
                // there: either the image the main thread last gave up, or a fresh image it never
                // took, which is dropped and drawn over.
                drawing = slot.exchange(drawing | kFresh, std::memory_order_acq_rel) & kIndex;
            }
        }
        next += std::chrono::milliseconds(kFrameMs);
        const auto current = Clock::now();
        // After a slow frame the schedule restarts from now instead of running frames back to back
        // to catch up.
        if (next < current) next = current;
        std::unique_lock<std::mutex> lock(sleepMutex);
        wake.wait_until(lock, next, [this] { return stopping.load(); });
    }
}

}  // namespace tarnwick::storm
