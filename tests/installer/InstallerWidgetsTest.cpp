// The installer's widgets, its progress page and its header: click rules,
// the narrow-button fallback, text heights, the page's animation values and
// the header's background rendered off the event loop.

#include "installer/HeaderBar.h"
#include "installer/InstallPage.h"
#include "installer/Widgets.h"

#include "ui/offscreen/TestWindow.h"

#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace kvinstaller;

TEST(InstallerWidgets, SurfaceClicksOnlyWhenPressedAndReleasedInsideWhileEnabled) {
    ui::Frame root;
    IconButton button(IconButton::kInstall, "Install");
    root.addChild(&button);
    button.setFaceBounds(10.f, 10.f, 100.f, 30.f, 3.f);
    // The face grows by the margin on every side: 10 - 3 = 7 for x and y, 100 + 2 × 3 = 106 wide
    // and 30 + 2 × 3 = 36 high.
    EXPECT_EQ(button.bounds(), (ui::Bounds{7.f, 7.f, 106.f, 36.f}));
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    // The window is wider than the button, so a release at x = 150 lands in the window but past
    // the button's right edge at 7 + 106 = 113.
    ui::offscreen::TestWindow tw(root, 200.f, 60.f);
    tw.render();
    const struct {
        const char* what;
        bool enabled;
        float releaseX;
        ui::MouseButton button;
        int clicks;
    } cases[] = {
        {"inside", true, 50.f, ui::kMouseButtonLeft, 1},
        {"released outside", true, 150.f, ui::kMouseButtonLeft, 0},
        {"disabled", false, 50.f, ui::kMouseButtonLeft, 0},
        {"right button", true, 50.f, ui::kMouseButtonRight, 0},
    };
    // Every case presses at (50, 20), inside the face; only the release point, the mouse button
    // and the enabled state vary, and the count starts again from zero each time.
    for (const auto& c : cases) {
        clicks = 0;
        button.setEnabled(c.enabled);
        tw.press(50.f, 20.f, c.button);
        tw.release(c.releaseX, 20.f, c.button);
        EXPECT_EQ(clicks, c.clicks) << c.what;
        // Whatever the outcome, a release leaves the button unpressed, so one case's press never
        // leaks into the next.
        EXPECT_FALSE(button.isPressed()) << c.what;
    }
}

// Both buttons carry the same icon and label; only the face width differs, 120 against 50.
TEST(InstallerWidgets, NarrowButtonShowsTheLabelAloneAndHoverEases) {
    ui::Frame root;
    IconButton wide(IconButton::kInstall, "Install"), narrow(IconButton::kInstall, "Install");
    root.addChild(&wide);
    root.addChild(&narrow);
    wide.setFaceBounds(0.f, 0.f, 120.f, 30.f, 3.f);
    narrow.setFaceBounds(0.f, 40.f, 50.f, 30.f, 3.f);
    ui::offscreen::TestWindow tw(root, 200.f, 80.f);
    tw.render();
    EXPECT_TRUE(wide.showedIcon());
    EXPECT_FALSE(narrow.showedIcon());

    // (60, 15) lies inside the wide button's bounds (-3 to 123 across, -3 to 33 down) and outside
    // the narrow one's, which start at y = 37.
    tw.move(60.f, 15.f);
    // After 75 ms the hover has eased past halfway but not arrived; 200 ms more lets it settle at
    // exactly 1.
    tw.advance(75);
    EXPECT_GT(wide.hoverAmount(), 0.5f);
    EXPECT_LT(wide.hoverAmount(), 1.f);
    tw.advance(200);
    EXPECT_FLOAT_EQ(wide.hoverAmount(), 1.f);
    // (150, 75) is outside both buttons, so the hover eases back and reaches 0 within 300 ms.
    tw.move(150.f, 75.f);
    tw.advance(300);
    EXPECT_FLOAT_EQ(wide.hoverAmount(), 0.f);
}

TEST(InstallerWidgets, TextBlockHeights) {
    TextBlock block;
    block.setFontSize(14.f);
    // With no text the height is zero whatever the width.
    EXPECT_EQ(block.heightForWidth(300.f, 1.f), 0.f) << "empty";
    block.setText("one line");
    const float line = uiFont(14.f, 1.f).lineHeight();
    // A zero width also gives zero height, even with text set.
    EXPECT_EQ(block.heightForWidth(0.f, 1.f), 0.f);
    EXPECT_FLOAT_EQ(block.heightForWidth(300.f, 1.f), line);
    block.setText("first\nsecond\nthird");
    // Each newline starts a line, so three lines measure three line heights of the same font.
    EXPECT_FLOAT_EQ(block.heightForWidth(300.f, 1.f), 3.f * line);
    // At scale 2 the height is still in logical units, so it stays within one unit of the scale 1
    // height.
    EXPECT_NEAR(block.heightForWidth(300.f, 2.f), 3.f * line, 1.f) << "logical at any scale";
}

TEST(InstallPageTest, ValueTable) {
    using P = InstallPage;
    const struct {
        int state;
        float T, E;
        P::Values v;
    } cases[] = {
        // fadeIn, k, A, D, F, S, B, C, finished
        {P::kRunning, 0.f, 0.f, {0.f, 0.f, 0.f, 1.f, 0.f, 1.f, 1.f, 0.f, false}},
        {P::kRunning, 0.25f, 0.f, {1.f, 0.f, 0.f, 1.f, 0.f, 1.f, 1.f, 1.f, false}},
        {P::kSucceeded, 3.f, 0.4f, {1.f, 0.5f, 0.f, 1.f, 0.f, 0.875f, 1.f, 0.f, false}},
        {P::kSucceeded, 3.f, 0.8f, {1.f, 1.f, 0.f, 1.f, 0.f, 0.f, 1.f, 0.f, false}},
        {P::kSucceeded, 3.f, 1.15f, {1.f, 1.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.875f, false}},
        {P::kSucceeded, 3.f, 1.21f, {1.f, 1.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, true}},
        {P::kFailed, 3.f, 0.3f, {1.f, 0.f, 1.f, 1.f, 0.f, 0.88f, 1.4f, 0.f, false}},
        {P::kFailed,
         3.f,
         1.15f,
         {1.f, 0.f, 1.f, 5.f / 22.f, 1.f - 25.f / 484.f, 0.88f, (1.f + 0.4f * 5.f / 22.f) * 25.f / 484.f, 1.f, false}},
        {P::kFailed, 3.f, 1.41f, {1.f, 0.f, 1.f, 0.f, 1.f, 0.88f, 0.f, 1.f, true}},
    };
    for (const auto& c : cases) {
        const P::Values v = P::values(c.state, c.T, c.E);
        // got and want must list the fields in the same order as the column comment, since the
        // message reports only the index.
        const float got[] = {v.fadeIn, v.k, v.A, v.D, v.F, v.S, v.B, v.C};
        const float want[] = {c.v.fadeIn, c.v.k, c.v.A, c.v.D, c.v.F, c.v.S, c.v.B, c.v.C};
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR(got[i], want[i], 1e-4f) << "state " << c.state << " E " << c.E << " value " << i;
        // finished is a flag, so it is compared exactly rather than within the tolerance.
        EXPECT_EQ(v.finished, c.v.finished) << "state " << c.state << " E " << c.E;
    }
}

TEST(InstallPageTest, ParticlesAndRestart) {
    InstallPage page;
    const auto& ps = page.particleList();
    // 1160 points: the first 900 wobble and the last 260 do not.
    ASSERT_EQ(ps.size(), 1160u);
    for (std::size_t i = 0; i < ps.size(); ++i) {
        const auto& p = ps[i];
        const float len =
            std::sqrt(p.position[0] * p.position[0] + p.position[1] * p.position[1] + p.position[2] * p.position[2]);
        // Every particle sits on the unit sphere, whatever its group.
        EXPECT_NEAR(len, 1.f, 1e-4f) << i;
        if (i < 900) {
            EXPECT_GE(p.wobble, 0.035f);
            EXPECT_LE(p.wobble, 0.105f);
        } else {
            EXPECT_EQ(p.wobble, 0.f);
            // The non-wobbling points must move at least 0.2 in either direction and keep a radius
            // of at most 1.14.
            EXPECT_GE(std::fabs(p.speed), 0.2f);
            EXPECT_LE(p.radius, 1.14f);
        }
    }
    // The first point's height is pinned to 1 - 1/900.
    EXPECT_NEAR(ps[0].position[1], 1.f - 1.f / 900.f, 1e-6f);

    ui::Frame root;
    root.addChild(&page, false);
    ui::offscreen::TestWindow tw(root, 400.f, 400.f);
    page.setBounds(0.f, 0.f, 400.f, 400.f);
    page.begin();
    tw.render();
    // The top byte is alpha: before any time passes the page draws nothing at all.
    EXPECT_EQ(tw.pixel(5.f, 5.f) >> 24, 0u) << "transparent at T = 0";
    tw.advance(300);
    // After 300 ms the corner must show the opaque page background, within 3 a channel.
    EXPECT_TRUE(ui::offscreen::colorsClose(tw.pixel(5.f, 5.f), 0xff040809, 3)) << std::hex << tw.pixel(5.f, 5.f);
    std::uint32_t brightest = 0;
    // Scans the centre column from y = 100 to 250, keeping the largest low byte of each pixel.
    for (float y = 100.f; y < 250.f; y += 1.f) brightest = std::max(brightest, tw.pixel(200.f, y) & 0xff);
    EXPECT_GT(brightest, 0x60u) << "the sphere's points glow";
    // A failure centres the status text; begin afterwards must put it back at the top with the
    // running text.
    page.fail("Could not install to /x");
    EXPECT_EQ(page.status().justification(), ui::Font::kCenter);
    page.begin();
    EXPECT_EQ(page.status().justification(), ui::Font::kTop);
    EXPECT_EQ(page.status().text(), U"Installing...");
}

TEST(HeaderBarTest, BackgroundIsRenderedOffTheEventLoop) {
    // The program is deterministic, opaque and dark with warm lights.
    const std::uint32_t a = headerShader(0.1f, -0.2f, 600.f, 300.f, headerFrame(1.5));
    // Two calls with the same arguments must give the same colour.
    EXPECT_EQ(a, headerShader(0.1f, -0.2f, 600.f, 300.f, headerFrame(1.5)));
    EXPECT_EQ(a >> 24, 0xffu);
    std::uint32_t brightest = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x) {
            // The 60 × 30 grid spans the band from -1 towards 1 on both axes; the byte read is
            // bits 16 to 23.
            const std::uint32_t c = headerShader(x / 30.f - 1.f, y / 15.f - 1.f, 600.f, 300.f, headerFrame(2.0));
            brightest = std::max(brightest, (c >> 16) & 0xff);
        }
    EXPECT_GT(brightest, 0x30u) << "some light is seen";

    ui::Frame root;
    HeaderBar header("v1.0.0 for Linux", "setupwright v2.0.0");
    root.addChild(&header);
    // The bar is 216 high in a 300 high window, which leaves a band below it.
    header.setBounds(0.f, 0.f, 600.f, 216.f);
    ui::offscreen::TestWindow tw(root, 600.f, 300.f);
    tw.render();
    // The background comes from the header's own thread, whenever it is done.
    EXPECT_TRUE(testhost::waitUntil([&] {
        // Each poll moves the window's clock by 16 ms so the bar can pick up its finished
        // background.
        tw.advance(16);
        return header.hasBackground();
    }));
    EXPECT_EQ(header.versionLabel().text(), "v1.0.0 for Linux");
    EXPECT_EQ(tw.pixel(300.f, 250.f) >> 24, 0u) << "the band below the bar is clipped away";
}

// The header's picture, read at a grid of points of a 600 x 216 band drawn as the bar
// draws it (one sample for five pixels), moves a little from one frame to the next all
// the way through a whole wrap of the swirl phase: a set of lights changes only while it
// is faded out, so no frame jumps. Each step's change (the mean over the points of the
// largest channel change) stays under three times the median step's; a set swapped in
// sight makes a step ten times the median.
TEST(HeaderBarTest, SwirlIsContinuousInTimeAcrossAWholeCycle) {
    constexpr int kColumns = 24, kRows = 9;
    // Samples the centre of each of the 24 × 9 cells, mapped into -1 to 1, with the bar's own
    // divisor so the picture matches what the bar draws.
    const auto picture = [](double seconds) {
        const HeaderFrame frame = headerFrame(seconds);
        std::vector<std::uint32_t> out;
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kColumns; ++x)
                out.push_back(headerShader((x + 0.5f) / kColumns * 2.f - 1.f, (y + 0.5f) / kRows * 2.f - 1.f, 600.f,
                                           216.f, frame, static_cast<float>(HeaderBar::kDivisor)));
        return out;
    };
    // For each sample, keeps the largest change among the three colour bytes (shifts 0, 8 and 16;
    // alpha is left out), then averages over all samples.
    const auto change = [](const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
        double sum = 0.0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            int most = 0;
            for (int shift : {0, 8, 16})
                most = std::max(most, std::abs(static_cast<int>((a[i] >> shift) & 0xffu) -
                                               static_cast<int>((b[i] >> shift) & 0xffu)));
            sum += most;
        }
        return sum / static_cast<double>(a.size());
    };
    constexpr double kStep = 0.05;
    std::vector<double> steps;
    int wraps = 0;
    std::vector<std::uint32_t> before = picture(0.0);
    float phaseBefore = headerFrame(0.0).phase;
    // Steps of 0.05 s up to 62 s make about 1240 comparisons.
    for (double t = kStep; t < 62.0; t += kStep) {
        std::vector<std::uint32_t> now = picture(t);
        steps.push_back(change(before, now));
        const float phase = headerFrame(t).phase;
        // The phase only ever falls when it wraps, so a drop counts one wrap.
        if (phase < phaseBefore) ++wraps;
        phaseBefore = phase;
        before = std::move(now);
    }
    ASSERT_GE(wraps, 1) << "the scan covers the phase's wrap";
    std::vector<double> sorted = steps;
    std::sort(sorted.begin(), sorted.end());
    // The median is the middle element of the sorted changes.
    const double typical = sorted[sorted.size() / 2];
    const auto worst = std::max_element(steps.begin(), steps.end());
    // Step i compares times i·kStep and (i + 1)·kStep, so the message names the later one.
    EXPECT_LT(*worst, 3.0 * typical) << "at " << static_cast<double>(worst - steps.begin() + 1) * kStep << " s";
}
