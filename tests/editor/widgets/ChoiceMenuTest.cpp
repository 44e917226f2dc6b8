// The choice menu: its hit rule, picks and dismissals, scrolling long lists, and its colours.
#include <gtest/gtest.h>

#include <memory>

#include "editor/widgets/ChoiceMenu.h"
#include "WidgetTestSupport.h"

namespace tarnwick::test {
namespace {

using ui::offscreen::TestWindow;

// A menu of `rows` rows at (0, 0) in a window tall enough, or `maxDesignHeight` high.
struct MenuRig {
    // Each row is labelled "Item 1" to "Item N". The bounds come from the menu's own design sizes
    // times the scale. The default cap of 1e9 design units never limits the height, so only the
    // long-list test scrolls. The pick and dismiss callbacks are installed after the first render.
    MenuRig(int rows, float scale, int selected = -1, float maxDesignHeight = 1e9f) {
        std::vector<std::string> items;
        for (int i = 0; i < rows; ++i) items.push_back("Item " + std::to_string(i + 1));
        menu.setPixelScale(scale);
        menu.attachTo(std::move(items), selected, 150.f);
        menu.setBounds(0, 0, menu.designFrameWidth() * scale, menu.designFrameHeightWithin(maxDesignHeight) * scale);
        root.addChild(&menu);
        // The window is 200 units wide, wider than the 174-unit frame. It is also 20 units taller
        // than the menu, so points beside and below the frame still reach the window.
        window = std::make_unique<TestWindow>(root, 200 * scale, menu.height() + 20 * scale);
        window->render();
        // Picks and dismissals land in one log as strings, so a test compares the whole sequence
        // and catches a pick that also dismisses.
        menu.onPick = [this](int row) { log.push_back("pick " + std::to_string(row)); };
        menu.onDismiss = [this] { log.push_back("dismiss"); };
    }
    DarkRoot root;
    ChoiceMenu menu;
    std::unique_ptr<TestWindow> window;
    std::vector<std::string> log;
};

// Rows are half-open rectangles: the top and left edges hit, the right and bottom edges do not. A
// y of exactly 40 belongs to the second row. rowAt takes window pixels, so each design point is
// multiplied by the scale.
TEST(ChoiceMenu, RowAtEdgesAtBothScales) {
    struct Case {
        const char* label;
        float x, y;  // design units
        int want;
    };
    // Three rows: frame 174 x 102, rows at y 18, 40 and 62, panel x 12 to 162.
    const Case cases[] = {
        {"first row's top-left", 12.f, 18.f, 0},      {"left of the panel", 11.9f, 20.f, -1},
        {"right edge is outside", 162.f, 20.f, -1},   {"just inside the right edge", 161.9f, 20.f, 0},
        {"gap above the first row", 50.f, 17.9f, -1}, {"boundary picks the lower row", 50.f, 40.f, 1},
        {"just above the boundary", 50.f, 39.9f, 0},  {"last row's bottom edge", 50.f, 83.9f, 2},
        {"gap below the last row", 50.f, 84.f, -1},
    };
    for (float s : {1.f, 2.f}) {
        MenuRig r(3, s);
        // 102 is 18 above the rows, 3 x 22 for the rows and 18 below them.
        EXPECT_FLOAT_EQ(r.menu.designFrameHeight(), 102.f);
        for (const Case& c : cases) EXPECT_EQ(r.menu.rowAt({c.x * s, c.y * s}), c.want) << c.label << " at scale " << s;
    }
}

// A null `want` means the press fired neither callback. A press inside the panel but off the rows
// is swallowed, while a press in the shadow margin or past the panel's right edge dismisses.
TEST(ChoiceMenu, PressesPickDismissOrDoNothing) {
    struct Case {
        const char* label;
        int rows;
        float x, y;
        const char* want;  // null: nothing
    };
    const Case cases[] = {
        {"row 1", 3, 60, 30, "pick 0"},
        {"row boundary", 3, 60, 40, "pick 1"},
        {"gap above rows", 3, 60, 15, nullptr},
        {"left panel edge is inside", 3, 12, 50, "pick 1"},
        {"right panel edge dismisses", 3, 162, 50, "dismiss"},
        {"shadow margin dismisses", 3, 5, 50, "dismiss"},
        {"empty list inside", 0, 60, 20, nullptr},
        {"empty list outside", 0, 60, 30, "dismiss"},
    };
    for (const Case& c : cases) {
        MenuRig r(c.rows, 1.f);
        r.window->click(c.x, c.y);
        if (c.want == nullptr)
            EXPECT_TRUE(r.log.empty()) << c.label;
        else
            EXPECT_EQ(r.log, std::vector<std::string>{c.want}) << c.label;
        // Even after a pick the menu's selection stays -1, since the owner decides what a pick
        // means.
        EXPECT_EQ(r.menu.selected(), -1) << c.label << ": the owner answers picks, not the menu";
    }
    // With no rows only the 18 + 18 padding is left. Within that 36-unit frame, y 20 is swallowed
    // and y 30 dismisses.
    EXPECT_FLOAT_EQ(MenuRig(0, 1.f).menu.designFrameHeight(), 36.f);
}

// Forty rows with row 30 selected, capped at 300 design units, make the panel scroll.
TEST(ChoiceMenu, LongListScrollsAndKeepsItsSelectionReachable) {
    for (float s : {1.f, 2.f}) {
        // Forty device names in a window that fits 300 design units.
        MenuRig r(40, s, 30, 300.f);
        EXPECT_FLOAT_EQ(r.menu.height(), 300.f * s);
        // The rows span 40 x 22 = 880 units and the 300-unit frame shows 300 - 36 = 264 of them,
        // so the scroll range is 616.
        EXPECT_FLOAT_EQ(r.menu.maxScrollOffset(), 40 * 22.f - (300.f - 36.f));
        const ui::Bounds panel = r.menu.panelBounds();
        const ui::Bounds selected = r.menu.rowBounds(30);
        EXPECT_GE(selected.y, panel.y) << "scale " << s;
        EXPECT_LE(selected.bottom(), panel.bottom()) << "the selected row is in view";
        EXPECT_EQ(r.menu.rowAt({60 * s, selected.y + 5 * s}), 30);

        // The wheel scrolls to the top and the rows under the pointer follow.
        for (int i = 0; i < 20; ++i) r.window->wheel(60 * s, 100 * s, 1.f);
        EXPECT_FLOAT_EQ(r.menu.scrollOffset(), 0.f);
        r.window->click(60 * s, 30 * s);
        EXPECT_EQ(r.log.back(), "pick 0");
        for (int i = 0; i < 40; ++i) r.window->wheel(60 * s, 100 * s, -1.f);
        EXPECT_FLOAT_EQ(r.menu.scrollOffset(), r.menu.maxScrollOffset());
        // Rows end at 300 - 18 = 282 when fully scrolled, so y 277 falls inside the last row.
        r.window->click(60 * s, (300.f - 18.f - 5.f) * s);
        EXPECT_EQ(r.log.back(), "pick 39") << "the last row is reachable";
        // At y 14, above the row area, a row scrolled under the panel's edge is not hit and the
        // log keeps its last pick.
        r.window->click(60 * s, 14 * s);
        EXPECT_EQ(r.log.back(), "pick 39") << "rows scrolled under the panel's edge are not hit";
    }
    MenuRig shortList(3, 1.f);
    // Returning false from mouseWheel leaves the event for other handlers.
    EXPECT_FALSE(shortList.menu.mouseWheel(ui::MouseEvent{})) << "a list that fits leaves the wheel to others";
}

TEST(ChoiceMenu, PanelHoverAndSelectionColours) {
    for (float s : {1.f, 2.f}) {
        MenuRig r(3, s, 1);
        // The first move enters the menu and the second hovers row 0.
        r.window->move(150 * s, 31 * s);  // entering the menu
        r.window->move(150 * s, 30 * s);  // over row 0, right of its text
        r.window->render();
        EXPECT_EQ(r.menu.hovered(), 0);
        EXPECT_TRUE(ui::offscreen::colorsClose(r.window->pixel(150 * s, 30 * s), 0xFF2C2C2Cu, 4)) << "hover fill";
        // Row 1 is selected, yet right of its text it shows the plain panel colour. Selection
        // shows only as amber text, not as a fill.
        EXPECT_TRUE(ui::offscreen::colorsClose(r.window->pixel(150 * s, 52 * s), 0xFF1C1C1Cu, 4)) << "panel";
        EXPECT_TRUE(anyPixelNear(*r.window, {22 * s, 40 * s, 60 * s, 22 * s}, 0xFFFFC44Du, 40))
            << "the selected row's text is amber at scale " << s;
        EXPECT_FALSE(anyPixelNear(*r.window, {22 * s, 62 * s, 60 * s, 22 * s}, 0xFFFFC44Du, 40));
        // The shadow darkens the margin under the panel but fades out towards the frame's edge.
        const auto shade = channels(r.window->pixel(80 * s, r.menu.height() - 10 * s));
        EXPECT_LT(shade.r, 0x0D);
        // x 199 is outside the 174-unit frame but inside the window, so the hover clears.
        r.window->move(199 * s, 30 * s);
        EXPECT_EQ(r.menu.hovered(), -1);
    }
}

}  // namespace
}  // namespace tarnwick::test
