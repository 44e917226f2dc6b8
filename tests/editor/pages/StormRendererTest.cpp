// The CPU storm renderer against a direct ray-march of the same cloud, and the worker
// that renders it on a thread of its own.
#include "editor/pages/info/StormRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "editor/pages/info/StormWorker.h"
#include "tests/editor/pages/StormReference.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace tarnwick::storm;

Uniforms turned(Uniforms u, float angle, float ax, float ay, float az) {
    const float n = std::sqrt(ax * ax + ay * ay + az * az), s = std::sin(angle / 2.f) / n;
    u.qx = ax * s;
    u.qy = ay * s;
    u.qz = az * s;
    u.qw = std::cos(angle / 2.f);
    return u;
}

struct Scene {
    const char* name;
    Uniforms u;
};

std::vector<Scene> scenes() {
    Uniforms calm;  // phase, turbulence, focus, flash | q | level, density | time
    calm.density = 0.22f;
    Uniforms busy{3.7f, 0.8f, 6.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.6f, 0.85f, 12.f};
    Uniforms far{41.f, 0.3f, 10.5f, 0.4f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.5f, 300.f};
    Uniforms sheared{16.f, 0.3f, 8.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.5f, 3.f};
    Uniforms wound{100.f, 0.3f, 8.f, 0.7f, 0.f, 0.f, 0.f, 1.f, 0.2f, 0.5f, 3.f};
    return {{"calm", calm},
            {"a few cycles on", sheared},
            {"many cycles on", wound},
            {"busy, flashed", busy},
            {"busy, turned", turned(busy, 1.9f, 0.3f, 1.f, -0.4f)},
            {"long run, far focus", turned(far, 0.8f, 1.f, 0.2f, 0.f)}};
}

TEST(StormRenderer, AgreesWithTheRayMarchInBrightnessAndColourBalance) {
    constexpr int kWidth = 192, kHeight = 108;
    Renderer renderer;
    for (const Scene& scene : scenes()) {
        const FrameStats want = statsOf(renderReference(scene.u, kWidth, kHeight));
        for (int divisor : {2, 4}) {
            Image image;
            ASSERT_TRUE(renderer.render(scene.u, kWidth, kHeight, divisor, image));
            EXPECT_EQ(image.width, kWidth / divisor);
            EXPECT_EQ(image.height, kHeight / divisor);
            const FrameStats got = statsOf(image);
            EXPECT_NEAR(got.brightness(), want.brightness(), 0.09 * want.brightness())
                << scene.name << " at 1/" << divisor;
            EXPECT_NEAR(got.cyanBalance(), want.cyanBalance(), 0.07 * want.cyanBalance())
                << scene.name << " at 1/" << divisor;
        }
    }
}

// The renderer keeps what a frame shares with the last (the cells of each copy, the haze,
// the vignette): one drawing a run of frames through new seeds, haze steps, sizes (one
// with the buffer of the last) and divisors must draw each exactly as a renderer that
// never drew before.
TEST(StormRenderer, AReusedRendererDrawsWhatAFreshOneDraws) {
    struct Step {
        float phase, density;
        double time;
        int width, height, divisor;
    };
    const Step steps[] = {
        {0.2f, 0.22f, 10.0, 270, 150, 4}, {0.3f, 0.22f, 10.05, 270, 150, 4},   {1.4f, 0.6f, 10.2, 270, 150, 4},
        {3.9f, 0.6f, 10.21, 270, 150, 4}, {-2.6f, 0.9f, 10.4, 270, 150, 4},    {-2.6f, 0.9f, 10.4, 272, 150, 4},
        {-2.6f, 0.9f, 10.4, 193, 111, 2}, {-2.5f, 0.05f, 3600.7, 193, 111, 3}, {7.7f, 0.4f, 3600.7, 270, 150, 4},
    };
    Renderer reused;
    Uniforms u{0.f, 0.5f, 7.f, 0.6f, 0.1f, 0.2f, 0.f, 0.97467943f, 0.3f, 0.f, 0.0};
    for (const Step& step : steps) {
        u.phase = step.phase;
        u.density = step.density;
        u.time = step.time;
        Image got, want;
        ASSERT_TRUE(reused.render(u, step.width, step.height, step.divisor, got));
        Renderer fresh;
        ASSERT_TRUE(fresh.render(u, step.width, step.height, step.divisor, want));
        EXPECT_EQ(got.width, want.width);
        EXPECT_EQ(got.height, want.height);
        EXPECT_TRUE(got.pixels == want.pixels) << "phase " << step.phase << ", time " << step.time << ", " << step.width
                                               << "x" << step.height << " at 1/" << step.divisor;
    }
}

TEST(StormRenderer, LouderOutputBrightensTheCloud) {
    Renderer renderer;
    Uniforms u{2.f, 0.4f, 8.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.85f, 5.f};
    Image quiet, loud;
    ASSERT_TRUE(renderer.render(u, 270, 188, 2, quiet));
    u.level = 1.f;
    ASSERT_TRUE(renderer.render(u, 270, 188, 2, loud));
    EXPECT_GT(statsOf(loud).brightness(), statsOf(quiet).brightness() * 1.1);
    EXPECT_GT(statsOf(renderReference(u, 96, 54)).brightness(),
              statsOf(renderReference({2.f, 0.4f, 8.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.85f, 5.f}, 96, 54)).brightness());
}

TEST(StormRenderer, ACancelledFrameStopsEarly) {
    Renderer renderer;
    std::atomic<bool> cancel{true};
    Image image;
    EXPECT_FALSE(renderer.render({}, 200, 100, 4, image, &cancel));
    cancel = false;
    EXPECT_TRUE(renderer.render({}, 200, 100, 4, image, &cancel));
    EXPECT_EQ(image.pixels.size(), 50u * 25u);
    for (std::uint32_t p : image.pixels) ASSERT_EQ(p >> 24, 0xffu) << "opaque";
}

TEST(StormRenderer, UpscaleBlendsNeighboursAndHoldsTheEdges) {
    const Image low{2, 1, {0xff000000u, 0xffc86400u}};
    Image out;
    upscale(low, 8, 2, out);
    ASSERT_EQ(out.pixels.size(), 16u);
    // Source centres at 1.5 and 5.5: a ramp between them, the ends held.
    const std::uint32_t row[8] = {0xff000000u, 0xff000000u, 0xff190c00u, 0xff4b2500u,
                                  0xff7d3e00u, 0xffaf5700u, 0xffc86400u, 0xffc86400u};
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(out.pixels[static_cast<std::size_t>(x)], row[x]) << x;
        EXPECT_EQ(out.pixels[static_cast<std::size_t>(8 + x)], row[x]) << x;
    }
}

// The main thread publishes inputs and takes images while the worker renders; run under
// ThreadSanitizer this checks the hand-over itself.
TEST(StormWorker, HandsFinishedFramesToTheMainThreadWithoutWaiting) {
    Worker worker;
    EXPECT_EQ(worker.latest(), nullptr);
    worker.stop();  // stopping a stopped worker does nothing
    Uniforms u;
    u.density = 0.6f;
    for (int round = 0; round < 2; ++round) {
        // Stopped, the worker hands over nothing more; new inputs before it starts again.
        const Image* last = worker.latest();
        worker.publish(u, 320 + 40 * round, 180, 2);
        // Read before the start: the first frame may be finished before the next line runs.
        const std::int64_t before = worker.framesRendered();
        worker.start();
        worker.start();
        EXPECT_TRUE(worker.running());
        int changes = 0;
        // Bounded by iterations, not time: a loaded machine only makes it slower.
        for (int i = 0; i < 60000 && changes < 3; ++i) {
            u.phase += 0.01f;
            worker.publish(u, 320 + 40 * round, 180, 2);
            const Image* image = worker.latest();
            if (image && image != last) {
                ++changes;
                last = image;
                EXPECT_EQ(image->width, (320 + 40 * round) / 2) << "half the frame's size";
                EXPECT_EQ(image->pixels.size(), static_cast<std::size_t>(image->width * 90));
                std::uint32_t sum = 0;
                for (std::uint32_t p : image->pixels) sum += p >> 24;  // reads the whole image
                EXPECT_EQ(sum, 0xffu * image->pixels.size());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_GE(changes, 3);
        EXPECT_GE(worker.framesRendered() - before, 3);
        worker.stop();
        EXPECT_FALSE(worker.running());
        // Stopped, it still shows a finished image.
        EXPECT_NE(worker.latest(), nullptr);
    }
}

// The ids of this process' threads.
std::set<std::string> threadIds() {
    std::set<std::string> ids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ids.insert(entry.path().filename().string());
    return ids;
}

// How often a thread of this process has gone to sleep (its voluntary context switches,
// as the kernel counts them); -1 when it cannot be read.
long sleepsOf(const std::string& thread) {
    std::ifstream status("/proc/self/task/" + thread + "/status");
    const std::string field = "voluntary_ctxt_switches:";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
    return -1;
}

TEST(StormWorker, RendersNothingWithoutFreshInputs) {
    // A sanitizer's runtime may start a thread of its own along with the process' first:
    // one started and ended here first leaves the worker's as the only new thread.
    std::thread([] {}).join();
    const std::set<std::string> before = threadIds();
    Worker worker;
    worker.publish({}, 64, 36, 2);
    worker.start();
    std::vector<std::string> started;
    const std::set<std::string> after = threadIds();
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(started));
    ASSERT_EQ(started.size(), 1u) << "the worker's thread among this process' threads";
    ASSERT_TRUE(testhost::waitUntil([&] { return worker.framesRendered() > 0; })) << "no first frame";
    ASSERT_EQ(worker.framesRendered(), 1);
    // The worker sleeps once after each look at its inputs: four more sleeps take at least
    // three looks at the same inputs.
    const long slept = sleepsOf(started.front());
    ASSERT_GE(slept, 0) << "the worker's sleeps cannot be read";
    long now = slept;
    ASSERT_TRUE(testhost::waitUntil([&] { return (now = sleepsOf(started.front())) >= slept + 4; }))
        << "the worker slept " << now - slept << " times since its first frame";
    EXPECT_EQ(worker.framesRendered(), 1) << "the same inputs twice make no second frame";
}

}  // namespace
