// The LED meter, the resize grip and the tooltip bubble.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "editor/widgets/LedMeter.h"
#include "editor/widgets/ResizeGrip.h"
#include "editor/widgets/TooltipView.h"
#include "editor/widgets/Fonts.h"
#include "params/MeterSource.h"
#include "WidgetTestSupport.h"

namespace tarnwick::test {
namespace {

using ui::offscreen::colorsClose;
using ui::offscreen::TestWindow;

// Each column has 11 LEDs. The cases show 11 lit at 0.631 and above but 10 at 0.63, one lit at
// 0.00631 but none at 0.0063, none at zero or below, and the count capped at 11 for levels above
// 1.
TEST(LedMeter, LitCountsAtTheThresholds) {
    LedMeter meter;
    struct Case {
        float level;
        int want;
    };
    const Case cases[] = {{1.f, 11}, {0.631f, 11}, {0.63f, 10}, {0.00631f, 1}, {0.0063f, 0},
                          {0.f, 0},  {-0.5f, 0},   {4.f, 11},   {0.5f, 10},    {0.1f, 6}};
    for (const Case& c : cases) EXPECT_EQ(meter.litFor(c.level), c.want) << c.level;
}

// Counts calls to draw so the test can see whether a refresh led to a repaint.
struct CountingMeter : LedMeter {
    void draw(ui::Canvas& c) override {
        ++draws;
        LedMeter::draw(c);
    }
    int draws = 0;
};

// At scales 2 and 4: the first refresh after a source is attached draws, and a repeat with the
// same levels does not. Levels 1 and 0.1 light 11 and 6 LEDs, drawn teal at the bottom, amber at
// LED 8, red at the top and grey when unlit.
TEST(LedMeter, RedrawsOnChangeAndShowsItsColours) {
    for (float s : {2.f, 4.f}) {
        DarkRoot root;
        CountingMeter meter;
        meter.setPixelScale(s);
        meter.setBounds(0, 0, LedMeter::designWidth() * s, LedMeter::designHeight() * s);
        root.addChild(&meter);
        TestWindow window(root, 40 * s, 70 * s);
        window.render();
        const int initial = meter.draws;
        MeterSource source;
        meter.source = &source;
        meter.refresh();
        window.render();
        // The first render happened before any source was set, so this one repaint comes from the
        // refresh.
        EXPECT_EQ(meter.draws, initial + 1) << "the first refresh always draws";
        meter.refresh();
        window.render();
        EXPECT_EQ(meter.draws, initial + 1);

        source.outputLeft.store(1.f);
        source.outputRight.store(0.1f);
        meter.refresh();
        window.render();
        EXPECT_EQ(meter.litLeft(), 11);
        EXPECT_EQ(meter.litRight(), 6);
        // LED d of column c has its centre at (c * 6 + 1.05, (10 - d) * 5.65 + 2.825) design units.
        auto at = [&](int column, int led) {
            return window.pixel((column * 6.f + 1.05f) * s, ((10 - led) * 5.65f + 2.825f) * s);
        };
        EXPECT_TRUE(colorsClose(at(0, 0), 0xFF3FADAEu, 24)) << s;
        EXPECT_TRUE(colorsClose(at(0, 8), 0xFFFFC44Du, 24));
        EXPECT_TRUE(colorsClose(at(0, 10), 0xFFC24444u, 24));
        EXPECT_TRUE(colorsClose(at(1, 5), 0xFF3FADAEu, 24));
        EXPECT_TRUE(colorsClose(at(1, 6), 0xFF2A2A2Au, 24)) << "unlit";

        const int lit = meter.draws;
        // Without a source the next refresh draws once with every LED unlit; the refresh after it
        // draws nothing more.
        meter.source = nullptr;
        meter.refresh();
        meter.refresh();
        window.render();
        EXPECT_EQ(meter.draws, lit + 1) << "clearing the source turns the meter off once";
        EXPECT_TRUE(colorsClose(at(0, 10), 0xFF2A2A2Au, 24));
    }
}

// A proposal is always a multiple of four, e.g. 1000 with 10 px right gives 1008 and with 2 px
// right stays 1000. For a start width of 0 the sum is negative and truncates towards zero, giving
// -8.
TEST(ResizeGrip, ProposesWidthsInStepsOfFour) {
    struct Case {
        float dx, dy;
        int want;
    };
    const Case cases[] = {{10, 0, 1008}, {2, 0, 1000}, {0, 10, 1012}, {-30, -20, 972}, {10, 10, 1012}};
    for (const Case& c : cases) EXPECT_EQ(ResizeGrip::proposal(1000, c.dx, c.dy), c.want) << c.dx << "," << c.dy;
    EXPECT_EQ(ResizeGrip::proposal(0, -10, -20), -8) << "a negative sum truncates towards zero";

    ui::Frame root("editor");
    ResizeGrip grip;
    // The grip fills the last 28 by 28 pixels of the 1000 by 600 editor, so the press at (990,
    // 590) lands on it.
    grip.setBounds(972, 572, 28, 28);
    root.addChild(&grip);
    TestWindow window(root, 1000, 600);
    std::vector<int> proposals;
    grip.onResize = [&](int w) { proposals.push_back(w); };
    window.press(990, 590);
    EXPECT_EQ(window.backend().cursorStyle, ui::CursorStyle::Resize);
    // Each move is measured from the press point against a start width of 1000: 10 px right
    // proposes 1008, then 10 px down proposes 1012. The release proposes nothing more.
    window.move(1000, 590);
    window.move(990, 600);
    window.release(990, 600);
    EXPECT_EQ(proposals, (std::vector<int>{1008, 1012}));
}

// Hosts a tooltip in a window of the editor's size at a pixel scale; width and height are that
// size in pixels, passed to show as the space the bubble must stay inside.
struct TooltipRig {
    explicit TooltipRig(float scale, float w = 1080, float h = 750) {
        view.setPixelScale(scale);
        root.addChild(&view);
        window = std::make_unique<TestWindow>(root, w * scale, h * scale);
        width = w * scale;
        height = h * scale;
    }
    DarkRoot root;
    TooltipView view;
    std::unique_ptr<TestWindow> window;
    float width, height;
};

// The bubble is 270 units wide inside a 286-unit view and 38 units plus one line height per body
// line tall. Near a pointer it sits at (+10, +20), e.g. (110, 120) for (100, 100). It is pinned 6
// units inside the right or left edge when it would cross it, flips above the pointer near the
// bottom, and pins 6 units from the top when even that overflows.
TEST(TooltipView, MeasuresAndPlacesNearTheEdges) {
    static const char kShort[] = "The instrument's output level.";
    static const char kLong[] =
        "RATIO tracks the keyboard at a whole-number harmonic of the note. FREE tracks it at any multiplier from "
        "0.5 to 18, which is where bell-like and metallic sounds live.";
    struct Case {
        const char* label;
        const char* body;
        float editorW;
        float px, py;
        float wantX, wantY;  // bubble, design units; NaN: worked out from the height
    };
    const float flip = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"open space", kShort, 1080, 100, 100, 110, 120},
        {"right edge", kShort, 1080, 1000, 100, 1080 - 6 - 270, 120},
        {"narrow editor", kShort, 250, 100, 100, 6, 120},
        {"lower edge flips above", kShort, 1080, 100, 740, 110, flip},
        {"flip above the top pins", kLong, 1080, 100, 40, 110, 6},
    };
    for (float s : {1.f, 2.f}) {
        for (const Case& c : cases) {
            // A 60-unit-high editor forces the long body to flip above the pointer and then pin at
            // the top.
            TooltipRig r(s, c.editorW, c.label == std::string("flip above the top pins") ? 60.f : 750.f);
            r.view.show({"Title", c.body}, {c.px * s, c.py * s}, r.width, r.height);
            // The body font at 11.5 scaled units, used to work out the expected height.
            const ui::Font font = fonts::get(fonts::Weight::Regular, 11.5f * s, 1.f);
            const ui::Bounds bubble = r.view.bubbleBounds();
            EXPECT_NEAR(bubble.height, 38.f * s + r.view.lineCount() * font.lineHeight(), 1e-3) << c.label;
            EXPECT_NEAR(bubble.width, 270.f * s, 1e-3);
            EXPECT_NEAR(r.view.width(), 286.f * s, 1e-3) << "8 units of shadow margin each side";
            EXPECT_NEAR(bubble.x, c.wantX * s, 1e-3) << c.label << " at " << s;
            const float wantY = std::isnan(c.wantY) ? c.py * s - 10.f * s - bubble.height : c.wantY * s;
            EXPECT_NEAR(bubble.y, wantY, 1e-3) << c.label << " at " << s;
            EXPECT_TRUE(r.view.isVisible());
        }
        // A short body fits one line, while the long one wraps into at least three.
        TooltipRig r(s);
        r.view.show({"Title", kShort}, {10, 10}, r.width, r.height);
        EXPECT_EQ(r.view.lineCount(), 1);
        r.view.show({"Title", kLong}, {10, 10}, r.width, r.height);
        EXPECT_GE(r.view.lineCount(), 3) << "wrapped at 250 units at scale " << s;
    }
}

// Checks the dark bubble fill near its lower-right corner, an amber title in the band 10 units
// below the top and light body text under it.
TEST(TooltipView, DrawsTheBubbleTitleAndBody) {
    for (float s : {1.f, 2.f}) {
        TooltipRig r(s);
        r.view.show({"Freq Mode", "RATIO tracks the keyboard."}, {100 * s, 100 * s}, r.width, r.height);
        r.window->render();
        const ui::Bounds b = r.view.bubbleBounds();
        EXPECT_TRUE(colorsClose(r.window->pixel(b.right() - 4 * s, b.bottom() - 4 * s), 0xFF1C1C1Cu, 4));
        EXPECT_TRUE(anyPixelNear(*r.window, {b.x + 10 * s, b.y + 10 * s, 60 * s, 18 * s}, 0xFFFFC44Du, 40))
            << "amber title at scale " << s;
        EXPECT_TRUE(anyPixelNear(*r.window, {b.x + 10 * s, b.y + 28 * s, 60 * s, 16 * s}, 0xFFDCDCDCu, 40))
            << "light body";
        // With no title the same band must hold no amber; b is still the previous bubble's bounds,
        // which the new show is expected to reuse.
        r.view.show({nullptr, "Body only."}, {100 * s, 100 * s}, r.width, r.height);
        r.window->render();
        EXPECT_FALSE(anyPixelNear(*r.window, {b.x + 10 * s, b.y + 10 * s, 60 * s, 18 * s}, 0xFFFFC44Du, 40));
    }
}

}  // namespace
}  // namespace tarnwick::test
