// The storm backdrop over hours of the injected clock. A swirl phase that kept growing
// wound the soft particles into dotted streaks within seconds and into rings within
// minutes; the frames of the second hour must look like those of the first seconds:
// the same brightness, and the light spread the same way over spatial frequencies and
// directions.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "editor/pages/info/StormMotion.h"
#include "editor/pages/info/StormRenderer.h"
#include "params/MeterSource.h"
#include "params/MidiActivity.h"

namespace {

using namespace tarnwick;

constexpr int kBands = 4;

struct Look {
    double brightness = 0.0;
    // The luminance's energy between box blurs of radius 2^(k-1) and 2^k pixels (the
    // unblurred image for k = 0): fine detail first, broad shapes last.
    std::array<double, kBands> bands{};
    // Horizontal over vertical detail: streaks and rings about the vertical axis lie flat.
    double flatness = 0.0;
};

// Mean of a w x h image over a square of radius r around each pixel (edges held).
std::vector<double> boxBlur(const std::vector<double>& in, int w, int h, int r) {
    std::vector<double> rows(in.size()), out(in.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double s = 0.0;
            for (int k = -r; k <= r; ++k) s += in[static_cast<std::size_t>(y * w + std::clamp(x + k, 0, w - 1))];
            rows[static_cast<std::size_t>(y * w + x)] = s / (2 * r + 1);
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double s = 0.0;
            for (int k = -r; k <= r; ++k) s += rows[static_cast<std::size_t>(std::clamp(y + k, 0, h - 1) * w + x)];
            out[static_cast<std::size_t>(y * w + x)] = s / (2 * r + 1);
        }
    return out;
}

Look lookOf(const storm::Image& image) {
    const int w = image.width, h = image.height;
    std::vector<double> lum(image.pixels.size());
    for (std::size_t i = 0; i < lum.size(); ++i) {
        const std::uint32_t p = image.pixels[i];
        lum[i] = (((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff)) / (3.0 * 255.0);
    }
    Look look;
    for (double v : lum) look.brightness += v / static_cast<double>(lum.size());
    std::vector<double> finer = lum;
    for (int k = 0; k < kBands; ++k) {
        const std::vector<double> coarser = boxBlur(lum, w, h, 1 << k);
        for (std::size_t i = 0; i < lum.size(); ++i)
            look.bands[static_cast<std::size_t>(k)] += (finer[i] - coarser[i]) * (finer[i] - coarser[i]);
        look.bands[static_cast<std::size_t>(k)] /= static_cast<double>(lum.size());
        finer = coarser;
    }
    double across = 0.0, down = 0.0;
    for (int y = 0; y + 1 < h; ++y)
        for (int x = 0; x + 1 < w; ++x) {
            const double v = lum[static_cast<std::size_t>(y * w + x)];
            across += std::fabs(lum[static_cast<std::size_t>(y * w + x + 1)] - v);
            down += std::fabs(lum[static_cast<std::size_t>((y + 1) * w + x)] - v);
        }
    look.flatness = down / across;
    return look;
}

// The storm of one editor, idle (no notes, silent output), drawn by the renderer the
// worker uses, on a display that runs at 20 frames a second.
class IdleStorm {
public:
    // Moves the clock to `seconds`, frame by frame.
    void runTo(double seconds) {
        for (; micros < static_cast<std::int64_t>(seconds * 1e6); micros += 50'000) motion.frame(micros, midi);
    }
    // The look of frames from `seconds` on, averaged over one period of the focus's swing
    // (2 pi / 0.13 s), which blurs and sharpens the particles.
    Look lookFrom(double seconds) {
        Look sum;
        constexpr int kFrames = 24;
        for (int i = 0; i < kFrames; ++i) {
            runTo(seconds + 2.0 * i);
            EXPECT_LT(motion.phase(), storm::kPhaseWrap) << "the renderer's phase stays small";
            storm::Image image;
            renderer.render(storm::uniformsFrom(motion.values(meters), static_cast<double>(micros) * 1e-6), 540, 376, 2,
                            image);
            const Look one = lookOf(image);
            sum.brightness += one.brightness / kFrames;
            for (int k = 0; k < kBands; ++k)
                sum.bands[static_cast<std::size_t>(k)] += one.bands[static_cast<std::size_t>(k)] / kFrames;
            sum.flatness += one.flatness / kFrames;
        }
        return sum;
    }

private:
    MidiActivity midi;
    MeterSource meters;
    StormMotion motion{11};
    storm::Renderer renderer;
    std::int64_t micros = 1;
};

TEST(StormLongRun, TwoHoursOnTheCloudLooksAsItDidAtTenSeconds) {
    IdleStorm storm;
    const Look early = storm.lookFrom(10.0);
    // A wound-up swirl was 17 % brighter, 27 % less detailed in the broadest band and
    // 28 % flatter at these times; a few random particles near the camera still move
    // these figures by a few percent from one stretch of frames to another.
    for (double at : {240.0, 7200.0}) {
        const Look later = storm.lookFrom(at);
        EXPECT_NEAR(later.brightness, early.brightness, 0.05 * early.brightness) << at << " s";
        for (int k = 0; k < kBands; ++k)
            EXPECT_NEAR(later.bands[static_cast<std::size_t>(k)], early.bands[static_cast<std::size_t>(k)],
                        0.12 * early.bands[static_cast<std::size_t>(k)])
                << at << " s, band " << k;
        EXPECT_NEAR(later.flatness, early.flatness, 0.05 * early.flatness) << at << " s";
    }
}

}  // namespace
