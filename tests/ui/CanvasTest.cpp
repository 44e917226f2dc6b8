// Pixel probes of canvas shapes, with tolerances: anti-aliasing differs between library versions.
#include <gtest/gtest.h>

#include <functional>
#include <numbers>

#include "ui/Canvas.h"
#include "ui/Frame.h"
#include "ui/offscreen/TestWindow.h"

namespace ui::test {
namespace {

using offscreen::colorsClose;
using offscreen::TestWindow;

// Each channel may differ by up to 8, to absorb anti-aliasing.
constexpr int kTolerance = 8;

// A window whose root draws one function; probes are logical points.
struct Painting {
    // Declared before window so it is built first and destroyed after the window that draws it.
    Frame root;
    std::unique_ptr<TestWindow> window;
    Painting(std::function<void(Canvas&)> paint, float scale, float w = 100, float h = 100) {
        root.onDraw = std::move(paint);
        window = std::make_unique<TestWindow>(root, w, h, scale);
        // Rendered once here, so every probe reads the same finished picture.
        window->render();
    }
    std::uint32_t at(float x, float y) const { return window->pixel(x, y); }
};

struct Probe {
    const char* label;
    float x, y;
    std::uint32_t want;
};

void expectProbes(const Painting& p, std::initializer_list<Probe> probes, float scale) {
    for (const auto& probe : probes) {
        // On failure it prints the probe's label, the scale and the pixel read, in hex.
        EXPECT_TRUE(colorsClose(p.at(probe.x, probe.y), probe.want, kTolerance))
            << probe.label << " at scale " << scale << ": got " << std::hex << p.at(probe.x, probe.y);
    }
}

TEST(Canvas, RoundedRectangleFillsInsideItsCorners) {
    // Each case runs at scales 1 and 2 with the same logical probes.
    for (const float scale : {1.f, 2.f}) {
        Painting p(
            [](Canvas& c) {
                c.setColor(0xffff0000u);
                c.roundedRectangle(10, 10, 80, 40, 12);
            },
            scale);
        // The corner arc's centre is (22, 22) with radius 12: (11, 11) lies about 15.6 away and is
        // cut off, while (16, 16) lies about 8.5 away and is filled. The bottom edge is at y = 50,
        // so 50.5 is outside.
        expectProbes(p,
                     {{"centre", 50, 30, 0xffff0000u},
                      {"inside the left edge", 10.6f, 30, 0xffff0000u},
                      {"corner cut away", 11, 11, 0},
                      {"inside the corner arc", 16, 16, 0xffff0000u},
                      {"left of the rectangle", 9, 30, 0},
                      {"below the rectangle", 50, 50.5f, 0}},
                     scale);
    }
}

TEST(Canvas, OutlinesLieInsideTheirRectangle) {
    for (const float scale : {1.f, 2.f}) {
        Painting p(
            [](Canvas& c) {
                c.setColor(0xff00ff00u);
                c.roundedRectangleBorder(10, 10, 80, 80, 8, 2);
                c.rectangleBorder(30, 30, 40, 40, 1);
            },
            scale);
        // The 2-wide rounded outline covers x 10 to 12 inward from its rectangle, so 10.5 and 11.5
        // are green and 9.5 and 13 are not; the 1-wide square outline covers x 30 to 31.
        expectProbes(p,
                     {{"rounded outline on its left edge", 10.5f, 50, 0xff00ff00u},
                      {"rounded outline is 2 wide", 11.5f, 50, 0xff00ff00u},
                      {"inside the rounded outline", 13, 50, 0},
                      {"outside the rounded outline", 9.5f, 50, 0},
                      {"square outline", 30.5f, 50, 0xff00ff00u},
                      {"inside the square outline", 32, 50, 0}},
                     scale);
    }
}

TEST(Canvas, GradientsSpreadOverEachShape) {
    Painting p(
        [](Canvas& c) {
            c.setBrush(Brush::vertical(Color(0xffff0000u), Color(0xff0000ffu)));
            c.fill(0, 0, 50, 100);
            c.setBrush(Brush::horizontal(Color(0xff000000u), Color(0xffffffffu)));
            c.fill(50, 40, 50, 20);
        },
        1.f);
    // Each ramp spans its own shape, not the window. At y 0.5 of 100 the mix is 0.5 %, giving
    // 0xfe0001; at x 50.5, half a point into the 50-wide second shape, it is 1 %, giving 0x02 per
    // channel.
    expectProbes(p,
                 {{"top of the vertical ramp", 25, 0.5f, 0xfffe0001u},
                  {"bottom of the vertical ramp", 25, 99.5f, 0xff0100feu},
                  {"middle of the vertical ramp", 25, 50, 0xff7f0080u},
                  {"start of the second shape's own ramp", 50.5f, 50, 0xff020202u},
                  {"end of it", 99.5f, 50, 0xfffcfcfcu}},
                 1.f);
}

TEST(Canvas, AdditiveBlendingClipAndRestore) {
    Painting p(
        [](Canvas& c) {
            c.setColor(0xff400000u);
            c.fill(0, 0, 100, 100);
            c.save();
            c.setBlendMode(BlendMode::Add);
            c.setClip(0, 0, 50, 100);
            c.fill(0, 0, 100, 100);
            c.restore();
            c.setColor(0xff000040u);
            c.fill(80, 0, 20, 20);  // normal blending again, no clip
        },
        1.f);
    // Adding 0x40 red onto 0x40 red gives 0x80 inside the clip; restore brings back normal
    // blending with no clip.
    expectProbes(p,
                 {{"added inside the clip", 25, 50, 0xff800000u},
                  {"untouched outside the clip", 75, 50, 0xff400000u},
                  {"after restore: over, unclipped", 90, 10, 0xff000040u}},
                 1.f);
}

TEST(Canvas, CirclesRingsArcsAndSoftDiscs) {
    constexpr float kPi = std::numbers::pi_v<float>;
    for (const float scale : {1.f, 2.f}) {
        Painting p(
            [](Canvas& c) {
                c.setColor(0xffffffffu);
                c.circle(0, 0, 40);
                c.ring(50, 0, 40, 4);
                // A power icon: the gap of 1.4 rad faces up, the arc's middle points down.
                c.arc(0, 50, 40, 4, kPi / 2, kPi - 0.7f);
                c.fadeCircle(50, 50, 40, 10);
            },
            scale, 100, 100);
        // Each shape is given by its box's top-left corner and its diameter: the circle at (0, 0)
        // with size 40 is centred at (20, 20), and the soft disc's core is at (70, 70).
        expectProbes(p,
                     {{"circle centre", 20, 20, 0xffffffffu},
                      {"outside the circle, inside its square", 2, 2, 0},
                      {"ring stroke on the circle", 50.5f, 20, 0xffffffffu},
                      {"ring centre", 70, 20, 0},
                      {"arc bottom", 20, 89.5f, 0xffffffffu},
                      {"arc side", 0.5f, 70, 0xffffffffu},
                      {"arc gap at the top", 20, 50.5f, 0},
                      {"arc centre", 20, 70, 0},
                      {"soft disc core", 70, 70, 0xffffffffu}},
                     scale);
        // Probed one point inside the soft disc's left edge at x 50, where the alpha is expected
        // to stay below 0x40.
        const std::uint32_t rim = p.at(50.5f + 1, 70);
        EXPECT_LT(rim >> 24, 0x40u) << "the soft edge fades towards the rim";
    }
}

TEST(Canvas, LinesCurvesAndTriangles) {
    Painting p(
        [](Canvas& c) {
            c.setColor(0xff0000ffu);
            c.segment(10, 10, 90, 10, 4, false);
            c.quadratic(10, 50, 50, 20, 90, 50, 2);
            c.triangle(10, 90, 50, 60, 90, 90);
            c.polyline({{10, 95}, {50, 95}, {50, 99}}, 2, false);
        },
        1.f);
    // The quadratic from (10, 50) through control (50, 20) to (90, 50) at t = 1/2 gives y =
    // 0.25·50 + 0.5·20 + 0.25·50 = 35. The flat-capped segment starts at x 10, so x 8 stays empty.
    expectProbes(p,
                 {{"on the segment", 50, 10, 0xff0000ffu},
                  {"beyond a flat cap", 8, 10, 0},
                  {"quadratic apex at t = 1/2", 50, 35, 0xff0000ffu},
                  {"below the curve", 50, 40, 0},
                  {"inside the triangle", 50, 80, 0xff0000ffu},
                  {"outside the triangle", 20, 70, 0},
                  {"on the polyline", 30, 95, 0xff0000ffu}},
                 1.f);
}

TEST(Canvas, RoundedRectangleShadowRampsAcrossTheEdge) {
    for (const float scale : {1.f, 2.f}) {
        Painting p(
            [](Canvas& c) {
                c.setColor(0xff000000u);
                c.roundedRectangleShadow(20, 20, 60, 60, 5, 16);
            },
            scale);
        const auto alpha = [&](float x, float y) { return static_cast<int>(p.at(x, y) >> 24); };
        // The edge at x 20 sits half way through the ramp, about 128. With a blur of 16, the
        // shadow reaches 8 beyond the edge to x 12, so x 11 reads 0.
        EXPECT_GE(alpha(50, 50), 250) << scale;
        EXPECT_NEAR(alpha(20, 50), 128, 20) << "half way on the original edge, scale " << scale;
        EXPECT_GT(alpha(24, 50), alpha(20, 50)) << scale;
        EXPECT_LT(alpha(16, 50), alpha(20, 50)) << scale;
        EXPECT_EQ(alpha(11, 50), 0) << "beyond half the blur, scale " << scale;
    }
}

}  // namespace
}  // namespace ui::test
