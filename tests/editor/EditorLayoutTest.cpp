// The editor's geometry as pure functions: the frame table, popup and choice-list
// placement, grip and start-up sizes.
#include "editor/EditorLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace tarnwick::layout;

// Compares x, y, width and height one at a time within the tolerance, which defaults to 0.01. The
// label goes on every failure, so the output names the frame that is off.
void expectBounds(const ui::Bounds& got, const ui::Bounds& want, const char* label, float tolerance = 0.01f) {
    EXPECT_NEAR(got.x, want.x, tolerance) << label;
    EXPECT_NEAR(got.y, want.y, tolerance) << label;
    EXPECT_NEAR(got.width, want.width, tolerance) << label;
    EXPECT_NEAR(got.height, want.height, tolerance) << label;
}

// At the 1080 x 750 design size the scale is 1. The page starts under the 56-unit top bar and is
// 588 tall, so it ends at 644, where the macro panel begins. The strip covers the page's lower
// part, from 440 to 644. The 28-unit grip sits in the corner at 1080 - 28 and 750 - 28. The
// browser fills the whole window.
TEST(EditorLayout, FramesFollowTheWindowAtDesignSizeAndAtFourThirds) {
    const EditorBounds a = editorBounds(1080.f, 750.f);
    expectBounds(a.topBar, {0, 0, 1080, 56}, "top bar");
    expectBounds(a.page, {0, 56, 1080, 588}, "page");
    expectBounds(a.strip, {0, 440, 1080, 204}, "strip");
    expectBounds(a.macroPanel, {0, 644, 1080, 106}, "macro panel");
    expectBounds(a.grip, {1052, 722, 28, 28}, "grip");
    expectBounds(a.browser, {0, 0, 1080, 750}, "browser");

    // 1440 x 1000: s = 4/3, the top bar is 74.67 tall and the macro panel starts at 858.67.
    const EditorBounds b = editorBounds(1440.f, 1000.f);
    // Every design value is multiplied by 4/3. The top bar becomes 56 x 4/3 = 74.667, the page 588
    // x 4/3 = 784 and the strip's top 440 x 4/3 = 586.667. The grip becomes 37.333, so it starts
    // at 1440 - 37.333.
    expectBounds(b.topBar, {0, 0, 1440, 74.667f}, "top bar x4/3");
    expectBounds(b.page, {0, 74.667f, 1440, 784.f}, "page x4/3");
    expectBounds(b.strip, {0, 586.667f, 1440, 272.f}, "strip x4/3");
    expectBounds(b.macroPanel, {0, 858.667f, 1440, 141.333f}, "macro panel x4/3");
    expectBounds(b.grip, {1402.667f, 962.667f, 37.333f, 37.333f}, "grip x4/3");
}

TEST(EditorLayout, GripAndStartSizesAreClampedAndKeepTheRatio) {
    struct Case {
        const char* label;
        float wanted;
        Size want;
        // A screen side of 0 means no screen is known. The last case shows that one side at 0
        // counts as no screen at all.
        float screenW = 0.f, screenH = 0.f;
    };
    // Widths are held to the range 500 to 2000. The height is width x 750 / 1080, truncated: 1000
    // gives 694.4, so 694, and 2000 gives 1388.9, so 1388. A NaN or infinite width gives an empty
    // Size. A 1200-tall screen limits the width to 1728, and a 1280-wide screen limits the height
    // to 888.
    const Case cases[] = {
        {"too narrow", 450.f, {500.f, 347.f}},
        {"too wide", 2600.f, {2000.f, 1388.f}},
        {"four thirds", 1440.f, {1440.f, 1000.f}},
        {"truncated", 1000.f, {1000.f, 694.f}},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), {}},
        {"infinite", std::numeric_limits<float>::infinity(), {}},
        {"the screen's height limits", 1868.f, {1728.f, 1200.f}, 1920.f, 1200.f},
        {"the screen's width limits", 1868.f, {1280.f, 888.f}, 1280.f, 1024.f},
        {"a screen in part pixels gives whole ones", 1868.f, {1535.f, 1065.f}, 2560.f / 1.5f, 1600.f / 1.5f},
        {"within the screen", 1000.f, {1000.f, 694.f}, 1920.f, 1200.f},
        {"a screen under the minimum keeps the minimum", 1000.f, {500.f, 347.f}, 400.f, 300.f},
        {"one side unknown is no screen", 2600.f, {2000.f, 1388.f}, 1920.f, 0.f},
    };
    // EXPECT_EQ compares Size exactly, so gripSize must return whole units.
    for (const Case& c : cases) EXPECT_EQ(gripSize(c.wanted, c.screenW, c.screenH), c.want) << c.label;

    struct Start {
        const char* label;
        float displayW, displayH;
        int storedW, storedH;
        Size want;
    };
    // With no stored size, the window height is 0.6 of the display's shorter side: 1600 x 0.6 =
    // 960, and 960 x 1080 / 750 = 1382.4. The start size is not truncated. With no display known
    // the size is 864 x 600. A stored size is used only when both its sides are non-zero, and it
    // is clamped like the others.
    const Start starts[] = {
        {"share of the shorter side", 2560.f, 1600.f, 0, 0, {1382.4f, 960.f}},
        {"no display known", 0.f, 0.f, 0, 0, {864.f, 600.f}},
        {"a huge display is clamped", 8000.f, 5000.f, 0, 0, {2000.f, 1388.f}},
        {"a tiny display is clamped", 400.f, 300.f, 0, 0, {500.f, 347.f}},
        {"the stored size wins", 2560.f, 1600.f, 1000, 694, {1000.f, 694.f}},
        {"a stored size is clamped too", 2560.f, 1600.f, 4000, 2777, {2000.f, 1388.f}},
        {"half a stored size is none", 2560.f, 1600.f, 1000, 0, {1382.4f, 960.f}},
    };
    for (const Start& s : starts) {
        const Size got = startSize(s.displayW, s.displayH, s.storedW, s.storedH);
        EXPECT_NEAR(got.width, s.want.width, 0.01f) << s.label;
        EXPECT_NEAR(got.height, s.want.height, 0.01f) << s.label;
    }
}

TEST(EditorLayout, PopupsFlipLeftAndRestOnTheLowerEdge) {
    // Window 1080 x 750 at s = 1: content 200 x 150, frame 12 beyond it on every side.
    struct Case {
        const char* label;
        ui::Point anchor;
        ui::Bounds want;
    };
    // The 200 x 150 content with a 12-unit margin gives a 224 x 174 frame at the anchor minus 12.
    // From an anchor at x 980, the content would end at 1180, so the popup opens to the left. Its
    // frame then ends at 980 + 12. Content ending at exactly 1080 or 750 still fits. From y 700
    // the frame moves up until the content's bottom is on 750: 588 + 12 + 150.
    const Case cases[] = {
        {"room everywhere", {100, 100}, {88, 88, 224, 174}},
        {"100 from the right edge opens to the left", {980, 100}, {768, 88, 224, 174}},
        {"ending exactly on the right edge stays", {880, 100}, {868, 88, 224, 174}},
        {"near the bottom rests on the lower edge", {100, 700}, {88, 588, 224, 174}},
        {"ending exactly on the lower edge stays", {100, 600}, {88, 588, 224, 174}},
    };
    // In a 180-wide window the popup cannot fit on either side, so the content is pinned at x 0
    // and its frame at -12.
    const Case narrow[] = {
        {"a window narrower than the popup", {150, 100}, {-12, 88, 224, 174}},
    };
    for (const Case& c : cases) expectBounds(popupFrame(c.anchor, 200.f, 150.f, 1080.f, 750.f, 1.f), c.want, c.label);
    for (const Case& c : narrow) expectBounds(popupFrame(c.anchor, 200.f, 150.f, 180.f, 750.f, 1.f), c.want, c.label);
    // At s = 2 the margins double.
    expectBounds(popupFrame({100, 100}, 400.f, 300.f, 2160.f, 1500.f, 2.f), {76, 76, 448, 348}, "scale 2");
}

TEST(EditorLayout, ChoiceListsArePushedBackInside) {
    // A 12-row parameter menu: 150 x 276 content.
    struct Case {
        const char* label;
        ui::Point anchor;
        ui::Bounds want;
    };
    // Choice lists are shifted back inside the window, not flipped. At y 600 the frame becomes
    // 462, so the content ends at 462 + 12 + 276 = 750. At x 1030 the frame becomes 918, so the
    // content ends at 918 + 12 + 150 = 1080.
    const Case cases[] = {
        {"room everywhere", {100, 100}, {88, 88, 174, 300}},
        {"opened at y 600 ends on the lower edge", {100, 600}, {88, 462, 174, 300}},
        {"50 from the right edge ends on the right edge", {1030, 100}, {918, 88, 174, 300}},
    };
    for (const Case& c : cases)
        expectBounds(choiceListFrame(c.anchor, 150.f, 276.f, 1080.f, 750.f, 1.f), c.want, c.label);
    // The algorithm popup has a fixed place that scales linearly, so every value doubles at s = 2.
    expectBounds(algorithmPopupFrame(1.f), {51.75f, 385.f, 306.f, 251.f}, "algorithm popup");
    expectBounds(algorithmPopupFrame(2.f), {103.5f, 770.f, 612.f, 502.f}, "algorithm popup x2");
}

}  // namespace
