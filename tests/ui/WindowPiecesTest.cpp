// The application window's size rules and resize wishes, and the menu tree.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ui/ApplicationWindow.h"
#include "ui/PopupMenu.h"

namespace ui::test {
namespace {

TEST(ApplicationWindow, ConstrainSizeKeepsTheRatioAndMinimum) {
    ApplicationWindow window;
    window.setWindowDimensions(1080, 750);
    window.setFixedAspectRatio(true);
    window.setMinimumDimensions(500, 0);
    // 1080 / 750 = 1.44, taken from the dimensions current when the ratio was fixed.
    EXPECT_FLOAT_EQ(window.aspectRatio(), 1.44f);
    struct Case {
        const char* label;
        float w, h;
        bool widthChanged, heightChanged;
        float wantW, wantH;
    };
    // Width 1440 gives 1440 / 1.44 = 1000, and height 500 gives 720. With both edges moved, the
    // two candidates (1440 x 1000 from the width, 720 x 500 from the height) are compared and the
    // larger wins. Width 100 is below the 500 minimum, so it rises to 500 with height 500 / 1.44.
    const Case cases[] = {
        {"width drives", 1440, 300, true, false, 1440, 1000},
        {"height drives", 300, 500, false, true, 720, 500},
        {"corner keeps the larger", 1440, 500, true, true, 1440, 1000},
        {"corner, height larger", 720, 1000, true, true, 1440, 1000},
        {"below the minimum grows at the ratio", 100, 100, true, false, 500, 500 / 1.44f},
    };
    for (const auto& c : cases) {
        const Bounds b = window.constrainSize(c.w, c.h, c.widthChanged, c.heightChanged);
        EXPECT_NEAR(b.width, c.wantW, 1e-3) << c.label;
        EXPECT_NEAR(b.height, c.wantH, 1e-3) << c.label;
    }
}

TEST(ApplicationWindow, ResizeWishesGoToTheDeciderWhenThereIsOne) {
    ApplicationWindow window;
    window.setWindowDimensions(864, 600);
    int notified = 0;
    window.onContentsResized += [&] { ++notified; };

    window.resizeWindow(1000, 694);  // no native window, nobody to ask: the dimensions change
    EXPECT_EQ(window.bounds(), (Bounds{0, 0, 1000, 694}));
    EXPECT_EQ(notified, 1);
    window.resizeWindow(1000, 694);
    EXPECT_EQ(notified, 1) << "the same size is no change";

    std::vector<Bounds> asked;
    // Once a decider is set, resizeWindow only forwards the wish to it and leaves the bounds
    // alone.
    window.onResizeRequest = [&](float w, float h) { asked.push_back({0, 0, w, h}); };
    window.resizeWindow(1440, 1000);
    // NaN and negative sizes are dropped before reaching the decider.
    window.resizeWindow(std::nanf(""), 500);
    window.resizeWindow(-5, 500);
    EXPECT_EQ(asked, (std::vector<Bounds>{{0, 0, 1440, 1000}})) << "only finite, positive wishes";
    EXPECT_EQ(window.bounds(), (Bounds{0, 0, 1000, 694})) << "the decider alone applies a size";
    EXPECT_EQ(notified, 1);
}

TEST(PopupMenu, SelectionAndKeyEquivalentsSearchTheTree) {
    PopupMenu bar;
    PopupMenu app("Tarnwick");
    app.addOption(1, "Quit Tarnwick").setNativeKeyEquivalent("q");
    bar.addSubMenu(app);
    std::vector<int> chosen;
    bar.onSelection += [&](int id) { chosen.push_back(id); };
    // The search descends into submenus, so the option in the app menu is found from the bar; an
    // unknown equivalent yields -1.
    EXPECT_EQ(bar.findKeyEquivalent("q"), 1);
    EXPECT_EQ(bar.findKeyEquivalent("w"), -1);
    EXPECT_TRUE(bar.select(1));
    EXPECT_FALSE(bar.select(-1)) << "a submenu is not an option";
    EXPECT_EQ(chosen, std::vector<int>{1});
}

}  // namespace
}  // namespace ui::test
