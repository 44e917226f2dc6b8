#pragma once
// Renders the storm backdrop on a thread of its own, at most 20 frames a second (the particles are soft
// and slow; more frames cost more than they show) and
// only while the editor keeps publishing fresh inputs, at the renderer's fraction of the
// frame size (the view stretches it as it draws it). Three images change hands
// through one atomic word: the worker owns the one it draws into, the main thread the
// one it shows, and the third waits in the hand-over slot, marked fresh when the worker
// has just finished it. Neither side ever waits for the other, and no lock is held
// while rendering; the only lock guards the worker's sleep, so that stopping wakes it.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "editor/pages/info/StormRenderer.h"

namespace tarnwick::storm {

class Worker {
public:
    static constexpr int kFrameMs = 50;

    Worker() = default;
    ~Worker() { stop(); }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Main thread. Starting a running worker or stopping a stopped one does nothing.
    // Stopping abandons the frame being drawn and joins the thread.
    void start();
    void stop();
    bool running() const { return thread.joinable(); }

    // Main thread: what the next frame shows, for a frame of frameWidth x frameHeight
    // pixels drawn at 1 / divisor of that.
    void publish(const Uniforms& u, int frameWidth, int frameHeight, int divisor);
    // Main thread: the newest finished image at the buffer's size (taken over from the
    // hand-over slot when a fresher one waits there), else the one taken last; null before
    // the first frame.
    const Image* latest();
    // Main thread: whether a finished image waits that `latest` has not taken yet.
    bool hasFresh() const { return (slot.load(std::memory_order_relaxed) & kFresh) != 0; }

    // Frames finished so far (any thread).
    std::int64_t framesRendered() const { return finished.load(std::memory_order_relaxed); }

private:
    static constexpr int kFresh = 4, kIndex = 3;

    void run();

    std::array<Image, 3> images;
    std::atomic<int> slot{1};
    int shown = 0;    // main thread only
    int drawing = 2;  // worker thread only

    std::array<std::atomic<float>, 10> inputs{};
    std::atomic<double> timeIn{0.0};
    std::atomic<int> width{0}, height{0}, divisorIn{Renderer::kDivisor};
    std::atomic<std::uint32_t> generation{0};
    std::atomic<std::int64_t> finished{0};

    std::atomic<bool> stopping{false};
    std::mutex sleepMutex;
    std::condition_variable wake;
    std::thread thread;
    Renderer renderer;  // worker thread only
};

}  // namespace tarnwick::storm
