// Scrolling: height from the children, wheel steps eased on the clock, bubbling when nothing scrolls.
#include <gtest/gtest.h>

#include "tests/ui/SpyFrame.h"
#include "ui/ScrollableFrame.h"
#include "ui/offscreen/TestWindow.h"

namespace ui::test {
namespace {

using offscreen::TestWindow;

TEST(ScrollableFrame, WheelScrollsEasedAndClampedThenBubblesWhenItCannot) {
    Journal log;
    SpyFrame root("root", log), row("row", log), tall("tall", log);
    // The root claims the wheel, so a bubbled event stops there and is logged.
    root.takesWheel = true;
    ScrollableFrame scroll("scroll");
    root.addChild(&scroll);
    scroll.setBounds(0, 0, 100, 100);
    scroll.addScrolledChild(&row);
    row.setBounds(0, 0, 80, 50);
    // The scrollable height is the lowest child's bottom: 0 + 50.
    EXPECT_FLOAT_EQ(scroll.scrollableHeight(), 50.f);
    TestWindow w(root, 100, 100);

    w.wheel(50, 25, -1.f);
    // 50 of content fits the 100-high view, so the scroll frame passes the event on; [row] names
    // the frame under the mouse.
    EXPECT_EQ(log.back(), "root:wheel(50,25)[row]") << "nothing to scroll: the wheel goes to the parent";

    scroll.addScrolledChild(&tall);
    tall.setBounds(0, 50, 80, 200);
    EXPECT_FLOAT_EQ(scroll.scrollableHeight(), 250.f) << "follows the lowest child";
    log.clear();
    w.wheel(50, 25, -1.f);
    EXPECT_TRUE(log.empty() || log.back().find("root") == std::string::npos);
    w.advance(48);
    EXPECT_GT(scroll.yPosition(), 50.f);
    EXPECT_LT(scroll.yPosition(), 100.f) << "eased over 0.1 s";
    w.advance(100);
    // One notch moves 100 once the easing ends; at 48 ms the position was still in between.
    EXPECT_FLOAT_EQ(scroll.yPosition(), 100.f);
    EXPECT_FLOAT_EQ(row.positionInWindow().y, -100.f);

    w.wheel(50, 25, -5.f);
    w.advance(200);
    // 250 of content in a 100-high view allows at most 150, so five notches stop there.
    EXPECT_FLOAT_EQ(scroll.yPosition(), 150.f) << "clamped to content - view";

    w.press(50, 50);  // the content passes the mouse to its children
    // At y 50 with 150 scrolled, the content point is 200, inside tall's 50..250, so tall captures
    // the mouse.
    EXPECT_EQ(w.window().capturedFrame(), &tall);
    w.release(50, 50);

    tall.setBounds(0, 50, 80, 20);
    EXPECT_FLOAT_EQ(scroll.yPosition(), 0.f) << "content shrank below the view";
}

TEST(ScrollableFrame, PositionsRoundToDevicePixels) {
    Frame root, child;
    ScrollableFrame scroll;
    root.addChild(&scroll);
    scroll.setBounds(0, 0, 50, 50);
    scroll.addScrolledChild(&child);
    child.setBounds(0, 0, 50, 500);
    TestWindow w(root, 50, 50, 2.f);
    scroll.setYPosition(10.3f);
    // At scale 2 positions snap to half pixels: 10.3 is 20.6 device pixels, rounded to 21, which
    // is 10.5.
    EXPECT_FLOAT_EQ(scroll.yPosition(), 10.5f);
    scroll.setYPosition(-5.f);
    EXPECT_FLOAT_EQ(scroll.yPosition(), 0.f);
}

}  // namespace
}  // namespace ui::test
