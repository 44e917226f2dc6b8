// The drawn icons, the stroke logotype and the named SVG icons.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "editor/widgets/Icons.h"
#include "editor/widgets/NamedIcons.h"
#include "WidgetTestSupport.h"

namespace tarnwick::test {
namespace {

using ui::offscreen::colorsClose;
using ui::offscreen::TestWindow;

// A window whose root paints the background and then one drawing in white.
struct Painting {
    // The root's draw callback sets white and then runs `paint`, and the constructor renders once.
    // A value that `paint` captures is therefore set by the time construction returns.
    Painting(std::function<void(ui::Canvas&)> paint, float w, float h, float dpi = 1.f) {
        root.onDraw.add([paint = std::move(paint)](ui::Canvas& c) {
            c.setColor(0xFFFFFFFFu);
            paint(c);
        });
        window = std::make_unique<TestWindow>(root, w, h, dpi);
        window->render();
    }
    // A pixel counts as lit only when its red channel exceeds 160, so faint antialiased fringes
    // stay unlit.
    bool lit(float x, float y) const { return channels(window->pixel(x, y)).r > 160; }
    DarkRoot root;
    std::unique_ptr<TestWindow> window;
};

// "il" is 1.5 + 6.5 + 1.5: the gap after the i is 6.5, while the other gaps in "filter" are 4.
// "sxb" equals "sub" because the unsupported x takes the same 13 units as the u.
TEST(Logotype, WidthsAndPlacement) {
    EXPECT_FLOAT_EQ(logotype::wordWidth("il"), 9.5f);
    EXPECT_FLOAT_EQ(logotype::wordWidth("sub"), 47.f);
    EXPECT_FLOAT_EQ(logotype::wordWidth("sxb"), 47.f) << "an unsupported letter keeps its 13 units";
    EXPECT_FLOAT_EQ(logotype::wordWidth("filter"), 9 + 4 + 1.5f + 6.5f + 1.5f + 4 + 9 + 4 + 13 + 4 + 11);
    struct Step {
        char c;
        float want;
    };
    // A space advances 6; 'Z' and '7' fall back to 13, the same advance as 'o'.
    for (const Step& s : {Step{' ', 6},
                          {'f', 9},
                          {'t', 9},
                          {'i', 1.5f},
                          {'k', 10},
                          {'m', 26},
                          {'r', 11},
                          {'w', 22},
                          {'o', 13},
                          {'Z', 13},
                          {'7', 13}})
        EXPECT_FLOAT_EQ(logotype::advance(s.c), s.want) << s.c;

    for (float dpi : {1.f, 2.f}) {
        float returned = 0.f;
        // The same design coordinates are checked at dpi 1 and 2. drawWord at x 50 and scale 2
        // draws a 19-unit word from 40.5 = 50 - 9.5, so the word is centred on x.
        Painting p([&](ui::Canvas& c) { returned = logotype::drawWord(c, "il", 50.f, 20.f, 2.f); }, 100, 80, dpi);
        // 3 is the i's 1.5 advance times the scale of 2.
        EXPECT_FLOAT_EQ(returned, 3.f) << "the last glyph's scaled step";
        // "il" at scale 2 is 19 wide, starting at 40.5: the i's stem at x 40.5, the l's at 56.5.
        EXPECT_TRUE(p.lit(40.5f, 35.f)) << dpi;
        // The l's stem sits at 40.5 + (1.5 + 6.5) x 2 = 56.5.
        EXPECT_TRUE(p.lit(56.5f, 15.f)) << "the l rises above the x-height";
        EXPECT_FALSE(p.lit(40.5f, 16.f)) << "the gap between the i's dot and its stem";
        EXPECT_TRUE(p.lit(40.5f, 12.f)) << "the i's dot";
        EXPECT_FALSE(p.lit(48.5f, 30.f)) << "nothing between the letters";
    }
    float empty = 0.f;
    // With no glyphs to step, drawWord returns the x it was given, here 33.
    Painting none([&](ui::Canvas& c) { empty = logotype::drawWord(c, "", 33.f, 0.f, 1.f); }, 40, 40);
    EXPECT_FLOAT_EQ(empty, 33.f);
}

TEST(Logotype, BowlLettersAreRoundAndOpenWhereTheyShouldBe) {
    // "o" at scale 4: a ring of centre-line diameter 52 about (26, 26) from (10, 10).
    Painting o([](ui::Canvas& c) { logotype::drawGlyph(c, 'o', 10, 10, 4); }, 80, 80);
    EXPECT_TRUE(o.lit(36, 10)) << "top of the ring";
    EXPECT_TRUE(o.lit(10, 36)) << "left of the ring";
    EXPECT_FALSE(o.lit(36, 36)) << "hollow centre";
    // "e" is open at the lower right (its arc runs from 55 degrees round to 360).
    Painting e([](ui::Canvas& c) { logotype::drawGlyph(c, 'e', 10, 10, 4); }, 80, 80);
    EXPECT_TRUE(e.lit(36, 36)) << "the crossbar";
    // 30 degrees, with y growing downwards, points to the lower right at about (58.5, 49). That
    // lies in the e's open span between 0 and 55 degrees. The mirrored point at 150 degrees is on
    // the arc.
    const float a = 30.f * 3.14159265f / 180.f;
    EXPECT_FALSE(e.lit(36 + 26 * std::cos(a), 36 + 26 * std::sin(a))) << "the opening";
    EXPECT_TRUE(e.lit(36 - 26 * std::cos(a), 36 + 26 * std::sin(a)));
    // "c" (in the effect titles) is the bowl open on the right.
    Painting c([](ui::Canvas& c) { logotype::drawGlyph(c, 'c', 10, 10, 4); }, 80, 80);
    EXPECT_TRUE(c.lit(10, 36)) << "left of the bowl";
    EXPECT_TRUE(c.lit(36, 62)) << "bottom of the bowl";
    EXPECT_FALSE(c.lit(62, 36)) << "the opening";
    // "y": a "u" whose right stem runs on into a descender hook.
    Painting y([](ui::Canvas& c) { logotype::drawGlyph(c, 'y', 10, 10, 2); }, 80, 80);
    EXPECT_TRUE(y.lit(10, 14)) << "left stem";
    EXPECT_TRUE(y.lit(36, 45)) << "right stem below the baseline";
    EXPECT_TRUE(y.lit(23, 62)) << "the hook";
    EXPECT_FALSE(y.lit(23, 24)) << "open between the stems";
}

TEST(Icons, KeyboardOutlineAndFriends) {
    for (float dpi : {1.f, 2.f}) {
        // The outline's left side is lit at x + 1 but not at x + 0.5, which pins the stroke's
        // position.
        Painting keys([](ui::Canvas& c) { icons::drawKeys(c, 10, 10, 24, 1); }, 50, 50, dpi);
        EXPECT_TRUE(keys.lit(11.5f, 22)) << "left side of the outline at x + 1";
        EXPECT_FALSE(keys.lit(10.5f, 22));
        EXPECT_TRUE(keys.lit(22, 16.5f)) << "top at y + 6";
        EXPECT_TRUE(keys.lit(32.5f, 22)) << "right side at x + 23";
        EXPECT_TRUE(keys.lit(18.3f, 19)) << "a black key";
        EXPECT_FALSE(keys.lit(22, 24)) << "between the keys";

        // Only the centre pip is lit; 8 units above it stays dark.
        Painting die([](ui::Canvas& c) { icons::drawDie(c, 0, 0, 48, 2); }, 50, 50, dpi);
        EXPECT_TRUE(die.lit(24, 24)) << "centre pip";
        EXPECT_FALSE(die.lit(24, 16)) << "no pip above the centre";
        Painting arrow([](ui::Canvas& c) { icons::drawArrowBoth(c, 0, 0, 48, 2); }, 50, 50, dpi);
        EXPECT_TRUE(arrow.lit(24, 24));
        EXPECT_FALSE(arrow.lit(24, 14));
        Painting cycle([](ui::Canvas& c) { icons::drawCycle(c, 0, 0, 48, 2); }, 50, 50, dpi);
        EXPECT_TRUE(cycle.lit(39, 24)) << "the arc's right side";
        EXPECT_FALSE(cycle.lit(24, 24));
    }
}

TEST(NamedIcons, TakeTheCanvasColour) {
    for (float dpi : {1.f, 2.f}) {
        Painting outline([](ui::Canvas& c) { kvclap::icons::draw(c, kvclap::icons::kStar, 0, 0, 48, 1); }, 48, 48, dpi);
        Painting filled([](ui::Canvas& c) { kvclap::icons::draw(c, kvclap::icons::kStarFilled, 0, 0, 48, 1); }, 48, 48,
                        dpi);
        EXPECT_FALSE(outline.lit(24, 26)) << "the outline star is hollow";
        EXPECT_TRUE(filled.lit(24, 26)) << "the filled one is not";
        EXPECT_TRUE(outline.lit(24, 6)) << "both have the top point";
        // Half-transparent white over the 0x0D background should blend to about (255 + 13) / 2 =
        // 134.
        Painting half(
            [](ui::Canvas& c) {
                c.setColor(ui::Color(0xFFFFFFFFu).withAlpha(0.5f));
                kvclap::icons::draw(c, kvclap::icons::kStarFilled, 0, 0, 48, 1);
            },
            48, 48, dpi);
        const Channels mid = channels(half.window->pixel(24, 26));
        EXPECT_NEAR(mid.r, (255 + 0x0D) / 2, 12) << "half-transparent icon";
    }
    // Each named icon must light at least one near-white pixel.
    for (const char* icon : {kvclap::icons::kDices, kvclap::icons::kFolderPlus, kvclap::icons::kSave,
                             kvclap::icons::kTrash, kvclap::icons::kPencil}) {
        Painting p([icon](ui::Canvas& c) { kvclap::icons::draw(c, icon, 0, 0, 48, 1); }, 48, 48);
        EXPECT_TRUE(anyPixelNear(*p.window, {0, 0, 48, 48}, 0xFFFFFFFFu, 10)) << "every icon draws";
    }
    // A string that does not parse as SVG draws nothing and raises no failure in the test.
    Painting broken([](ui::Canvas& c) { kvclap::icons::draw(c, "<svg", 0, 0, 48, 1); }, 48, 48);
    EXPECT_FALSE(anyPixelNear(*broken.window, {0, 0, 48, 48}, 0xFFFFFFFFu, 60)) << "unparsable draws nothing";
}

}  // namespace
}  // namespace tarnwick::test
