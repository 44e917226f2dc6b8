// Routing, capture, focus and redraw behaviour of the frame tree through the offscreen window.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string_view>

#include "tests/ui/SpyFrame.h"
#include "ui/offscreen/TestWindow.h"

namespace ui::test {
namespace {

using offscreen::TestWindow;

// root 200x200
//  a (10,10,100,100)       with child aOut (90,0,40,10) sticking out of a's right edge
//  top (0,0,30,30) on top  added before b, so only the layer puts it above
//  b (50,50,100,100)       above a where they overlap
//  hiddenParent (150,150,40,40), hidden, with child hiddenChild filling it
//  pass (0,160,40,40)  ignores the mouse but passes it on; child passChild (0,0,20,20)
//  block (50,160,40,40) ignores the mouse and its subtree; child blockChild (0,0,20,20)
struct Tree {
    Journal log;
    SpyFrame root{"root", log}, a{"a", log}, aOut{"aOut", log}, top{"top", log}, b{"b", log};
    SpyFrame hiddenParent{"hiddenParent", log}, hiddenChild{"hiddenChild", log};
    SpyFrame pass{"pass", log}, passChild{"passChild", log}, block{"block", log}, blockChild{"blockChild", log};

    Tree() {
        for (auto [parent, child] : std::initializer_list<std::pair<Frame*, Frame*>>{{&root, &a},
                                                                                     {&a, &aOut},
                                                                                     {&root, &top},
                                                                                     {&root, &b},
                                                                                     {&root, &hiddenParent},
                                                                                     {&hiddenParent, &hiddenChild},
                                                                                     {&root, &pass},
                                                                                     {&pass, &passChild},
                                                                                     {&root, &block},
                                                                                     {&block, &blockChild}})
            parent->addChild(child);
        a.setBounds(10, 10, 100, 100);
        aOut.setBounds(90, 0, 40, 10);
        top.setBounds(0, 0, 30, 30);
        top.setOnTop(true);
        b.setBounds(50, 50, 100, 100);
        hiddenParent.setBounds(150, 150, 40, 40);
        hiddenChild.setBounds(0, 0, 40, 40);
        hiddenParent.setVisible(false);
        pass.setBounds(0, 160, 40, 40);
        passChild.setBounds(0, 0, 20, 20);
        pass.setIgnoresMouseEvents(true, true);
        block.setBounds(50, 160, 40, 40);
        blockChild.setBounds(0, 0, 20, 20);
        block.setIgnoresMouseEvents(true, false);
    }
};

TEST(FrameHitTest, TopmostVisibleFrameThatTakesTheMouse) {
    Tree t;
    TestWindow w(t.root, 200, 200);
    struct Case {
        const char* label;
        float x, y;
        const char* want;
    };
    const Case cases[] = {
        {"inside a only", 20, 40, "a"},
        {"overlap: later sibling above", 60, 60, "b"},
        {"top layer above later siblings", 15, 15, "top"},
        {"left and top edges inside", 50, 50, "b"},
        {"right edge of b outside", 150, 100, "root"},
        {"child inside its parent", 105, 15, "aOut"},
        {"child outside its parent cannot be hit", 120, 15, "root"},
        {"hidden ancestor hides its child", 160, 160, "root"},
        {"ignoring frame passes to its child", 5, 165, "passChild"},
        {"ignoring frame itself is never hit", 30, 190, "root"},
        {"ignoring subtree hides its child", 55, 165, "root"},
        {"empty space hits the root", 190, 5, "root"},
    };
    for (const auto& c : cases) {
        t.log.clear();
        w.move(c.x, c.y);
        w.press(c.x, c.y);
        w.release(c.x, c.y);
        ASSERT_FALSE(t.log.empty()) << c.label;
        const auto down = std::find_if(t.log.begin(), t.log.end(),
                                       [](const std::string& s) { return s.find(":down") != std::string::npos; });
        ASSERT_NE(down, t.log.end()) << c.label;
        EXPECT_EQ(down->substr(0, down->find(':')), c.want) << c.label;
    }
}

TEST(FrameRouting, CaptureHoldsThroughDragAndHoverFollowsAfterRelease) {
    Tree t;
    TestWindow w(t.root, 200, 200);
    w.move(20, 40);
    w.press(20, 40);
    w.move(5, 5);      // over top, outside a: still a's drag, relative to a
    w.move(100, 100);  // over b
    w.release(100, 100);
    w.move(101, 100);
    const Journal want = {"a:enter(10,30)", "a:down(10,30)", "a:drag(-5,-5)",  "a:drag(90,90)",
                          "a:up(90,90)",    "a:exit(90,90)", "b:enter(50,50)", "b:move(51,50)"};
    EXPECT_EQ(t.log, want);
}

TEST(FrameRouting, EnterAndExitFollowTheDeepestFrame) {
    Tree t;
    TestWindow w(t.root, 200, 200);
    w.move(95, 15);   // a
    w.move(105, 15);  // aOut, a child of a: a is exited
    w.move(190, 5);   // root
    w.window().mouseLeave();
    const Journal want = {"a:enter(85,5)",    "a:exit(95,5)",      "aOut:enter(5,5)",
                          "aOut:exit(90,-5)", "root:enter(190,5)", "root:exit(190,5)"};
    EXPECT_EQ(t.log, want);
}

TEST(FrameRouting, ListenersSeeDescendantEventsNamingTheHitFrame) {
    Tree t;
    t.root.setReceiveChildMouseEvents(true);
    t.a.setReceiveChildMouseEvents(true);
    TestWindow w(t.root, 200, 200);
    w.move(105, 15);
    w.press(105, 15);
    w.release(105, 15);
    w.move(190, 5);  // the root is hit itself: it hears its own events once
    const Journal want = {"aOut:enter(5,5)",  "a:enter(5,5)[aOut]",  "root:enter(5,5)[aOut]",
                          "aOut:down(5,5)",   "a:down(5,5)[aOut]",   "root:down(5,5)[aOut]",
                          "aOut:up(5,5)",     "a:up(5,5)[aOut]",     "root:up(5,5)[aOut]",
                          "aOut:exit(90,-5)", "a:exit(90,-5)[aOut]", "root:exit(90,-5)[aOut]",
                          "root:enter(190,5)"};
    EXPECT_EQ(t.log, want);
}

TEST(FrameRouting, WheelBubblesToAncestorsThatTakeTheMouse) {
    Journal log;
    SpyFrame root("root", log), middle("middle", log), inner("inner", log), leaf("leaf", log);
    root.addChild(&middle);
    middle.addChild(&inner);
    inner.addChild(&leaf);
    middle.setBounds(10, 10, 100, 100);
    inner.setBounds(10, 10, 80, 80);
    leaf.setBounds(10, 10, 20, 20);
    inner.setIgnoresMouseEvents(true, true);
    middle.takesWheel = true;
    TestWindow w(root, 200, 200);
    w.wheel(35, 35, 1.f);
    const Journal want = {"leaf:wheel(5,5)", "middle:wheel(25,25)[leaf]"};
    EXPECT_EQ(log, want);
}

TEST(FrameRouting, ClickCountsRiseForStillPressesWithinHalfASecond) {
    Journal log;
    SpyFrame root("root", log);
    std::vector<int> counts;
    root.onMouseDown += [&](const MouseEvent& e) { counts.push_back(e.repeatClickCount); };
    TestWindow w(root, 100, 100);
    w.click(10, 10);
    w.click(10, 10);
    w.clock().advance(100);
    w.click(10, 10);  // triple
    w.clock().advance(600);
    w.click(10, 10);  // too late
    w.click(10, 10);
    w.move(12, 10);
    w.click(12, 10);  // moved since the last press
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 1, 2, 1}));
}

TEST(FrameRouting, FocusLossEndsThePressWithoutAButton) {
    Tree t;
    std::vector<int> buttons;
    t.a.onMouseUp += [&](const MouseEvent& e) { buttons.push_back(e.button); };
    TestWindow w(t.root, 200, 200);
    w.press(20, 40);
    w.window().focusLost();
    w.move(30, 40);  // no capture any more: a plain enter
    EXPECT_EQ(buttons, std::vector<int>{kMouseButtonNone});
    const Journal want = {"a:enter(10,30)", "a:down(10,30)", "a:up(10,30)", "a:exit(10,30)", "a:enter(20,30)"};
    EXPECT_EQ(t.log, want);
}

TEST(FrameRouting, RemovedFrameSilentlyLosesCaptureAndHover) {
    Tree t;
    TestWindow w(t.root, 200, 200);
    w.press(20, 40);
    t.root.removeChild(&t.a);
    w.move(30, 40);
    w.release(30, 40);
    EXPECT_EQ(w.window().capturedFrame(), nullptr);
    const Journal want = {"a:enter(10,30)", "a:down(10,30)", "root:enter(30,40)"};
    EXPECT_EQ(t.log, want);
}

TEST(FrameRouting, FrameDestroyedByItsOwnHandlerIsForgotten) {
    Journal log;
    SpyFrame root("root", log);
    root.setReceiveChildMouseEvents(true);
    auto scrim = std::make_unique<SpyFrame>("scrim", log);
    root.addChild(scrim.get());
    scrim->setBounds(0, 0, 50, 50);
    scrim->onMouseDown += [&](const MouseEvent&) { scrim.reset(); };
    TestWindow w(root, 100, 100);
    w.press(10, 10);
    w.move(20, 10);
    w.release(20, 10);
    EXPECT_EQ(scrim, nullptr);
    const Journal want = {"scrim:enter(10,10)", "root:enter(10,10)[scrim]", "scrim:down(10,10)", "root:down(10,10)",
                          "root:enter(20,10)"};
    EXPECT_EQ(log, want) << "the listener hears the press without the dead frame; no drag or up reach anyone";
}

TEST(FrameRouting, RelativeModeHoldsThePointerAtThePress) {
    Journal log;
    SpyFrame root("root", log), knob("knob", log);
    root.addChild(&knob);
    knob.setBounds(10, 10, 40, 40);
    knob.onMouseDown += [&](const MouseEvent&) {
        knob.setMouseRelativeMode(true);
        knob.setCursorVisible(false);
        knob.setCursorStyle(CursorStyle::PointingHand);
    };
    TestWindow w(root, 100, 100);
    w.press(20, 20);
    EXPECT_TRUE(w.backend().relativeMode);
    EXPECT_FALSE(w.backend().cursorVisible);
    EXPECT_EQ(w.backend().cursorStyle, CursorStyle::PointingHand);
    log.clear();
    w.move(23, 18);
    w.move(20, 20);  // the warp back arrives as an event at the press point: dropped
    w.move(19, 20);
    EXPECT_EQ(log, (Journal{"knob:drag(13,8)", "knob:drag(9,10)"}));
    EXPECT_EQ(w.backend().warps, (std::vector<Point>{{20, 20}, {20, 20}}));
    w.release(19, 20);
    w.press(80, 80);
    EXPECT_FALSE(w.backend().relativeMode) << "every new press ends relative mode";
    w.release(80, 80);
    w.press(20, 20);
    w.window().focusLost();
    EXPECT_FALSE(w.backend().relativeMode) << "so does losing the window focus";
}

TEST(FrameRouting, RelativeModeReportsWhetherItWasGranted) {
    Journal log;
    SpyFrame root("root", log), knob("knob", log);
    root.addChild(&knob);
    knob.setBounds(10, 10, 40, 40);
    EXPECT_FALSE(knob.setMouseRelativeMode(true)) << "outside a window nobody holds the pointer";
    TestWindow w(root, 100, 100);
    w.backend().relativeModeAvailable = false;
    w.press(20, 20);
    EXPECT_FALSE(knob.setMouseRelativeMode(true)) << "the platform refused";
    EXPECT_FALSE(w.window().isMouseRelativeMode());
    log.clear();
    w.move(23, 18);
    w.move(26, 16);
    EXPECT_EQ(log, (Journal{"knob:drag(13,8)", "knob:drag(16,6)"})) << "absolute movement, no warps";
    EXPECT_TRUE(w.backend().warps.empty());
    w.release(26, 16);
    w.backend().relativeModeAvailable = true;
    w.press(20, 20);
    EXPECT_TRUE(knob.setMouseRelativeMode(true));
    EXPECT_TRUE(knob.setMouseRelativeMode(false));
}

TEST(FrameFocus, PressesAndRequestsMoveTheKeyboardFocus) {
    Journal log;
    SpyFrame root("root", log), field("field", log), plain("plain", log), inner("inner", log);
    root.addChild(&field);
    root.addChild(&plain);
    field.addChild(&inner);
    field.setBounds(0, 0, 50, 50);
    inner.setBounds(10, 10, 10, 10);
    plain.setBounds(60, 0, 40, 40);
    field.setAcceptsKeystrokes(true);
    TestWindow w(root, 100, 100);
    const auto focusEntries = [&] {
        Journal out;
        for (const auto& s : log) {
            if (s.find(":focus") != std::string::npos) out.push_back(s);
        }
        log.clear();
        return out;
    };

    w.click(15, 15);  // inner does not accept keys: its accepting ancestor takes the focus
    EXPECT_EQ(focusEntries(), Journal{"field:focus(1,1)"});
    EXPECT_TRUE(field.hasKeyboardFocus());
    w.click(15, 15);  // the holder hears every press
    EXPECT_EQ(focusEntries(), Journal{"field:focus(1,1)"});
    w.click(70, 10);  // no accepting frame: nobody holds the focus
    EXPECT_EQ(focusEntries(), Journal{"field:focus(0,1)"});
    EXPECT_EQ(w.window().focusedFrame(), nullptr);
    plain.requestKeyboardFocus();  // allowed without accepting keys
    EXPECT_EQ(focusEntries(), Journal{"plain:focus(1,0)"});
    EXPECT_FALSE(plain.hasKeyboardFocus());
    plain.requestKeyboardFocus();  // the holder is told it lost and regained it
    EXPECT_EQ(focusEntries(), (Journal{"plain:focus(0,0)", "plain:focus(1,0)"}));
    w.window().focusLost();
    w.window().focusGained();
    EXPECT_EQ(focusEntries(), (Journal{"plain:focus(0,0)", "plain:focus(1,0)"}));
}

TEST(FrameFocus, KeysGoToTheHolderThenToAncestorsThatAcceptKeys) {
    Journal log;
    SpyFrame root("root", log), outer("outer", log), middle("middle", log), holder("holder", log);
    root.addChild(&outer);
    outer.addChild(&middle);
    middle.addChild(&holder);
    outer.setAcceptsKeystrokes(true);
    holder.setAcceptsKeystrokes(true);
    TestWindow w(root, 100, 100);
    EXPECT_FALSE(w.keyDown(KeyCode::A)) << "nobody holds the focus";
    holder.requestKeyboardFocus();
    log.clear();
    EXPECT_FALSE(w.keyDown(KeyCode::A));
    EXPECT_EQ(log, (Journal{"holder:key", "outer:key"})) << "middle does not accept keys";
    outer.takesKeys = true;
    log.clear();
    EXPECT_TRUE(w.keyDown(KeyCode::A, kModifierShift, true));
}

// Frames hear when they enter a window and when they leave it, a subtree with its root.
// One that asks for the keyboard then, as the stand-alone editor does, holds it before
// the window's first frame, and a press into a field takes it for good.
TEST(FrameFocus, FramesHearTheWindowComeAndGoAndMayAskForTheKeysThen) {
    struct Asker : SpyFrame {
        using SpyFrame::SpyFrame;
        void windowChanged() override {
            log.push_back(name() + (eventHandler() ? ":in" : ":out"));
            if (eventHandler()) requestKeyboardFocus();
        }
    };
    Journal log;
    Asker root("root", log), child("child", log);
    SpyFrame field("field", log);
    root.addChild(&field);
    field.setBounds(0, 0, 50, 50);
    field.setAcceptsKeystrokes(true);
    root.setAcceptsKeystrokes(true);
    root.requestKeyboardFocus();  // outside a window: nobody to ask
    EXPECT_TRUE(log.empty());
    const auto windowEntries = [&] {
        Journal out;
        for (const auto& s : log)
            if (s.ends_with(":in") || s.ends_with(":out")) out.push_back(s);
        log.clear();
        return out;
    };
    {
        TestWindow w(root, 100, 100);
        EXPECT_EQ(windowEntries(), Journal{"root:in"});
        EXPECT_TRUE(root.hasKeyboardFocus()) << "before the first frame";
        w.click(10, 10);
        w.advance(100);
        EXPECT_TRUE(field.hasKeyboardFocus()) << "the press moved it, and nothing later took it back";

        root.addChild(&child);
        root.removeChild(&child);
        EXPECT_EQ(windowEntries(), (Journal{"child:in", "child:out"}));
    }
    EXPECT_EQ(windowEntries(), Journal{"root:out"});
}

TEST(FrameRedraw, DrawsOnlyWhenDueAndRetainsPixels) {
    Journal log;
    SpyFrame root("root", log), child("child", log), hidden("hidden", log), empty("empty", log);
    root.addChild(&child);
    root.addChild(&hidden, false);
    root.addChild(&empty);
    child.setBounds(10, 10, 20, 20);
    hidden.setBounds(40, 10, 20, 20);
    child.fill = 0xff00ff00u;
    root.fill = 0xff0000ffu;
    TestWindow w(root, 100, 100);
    w.render();
    EXPECT_EQ(root.draws, 1);
    EXPECT_EQ(child.draws, 1);
    EXPECT_EQ(hidden.draws, 0);
    EXPECT_EQ(empty.draws, 0) << "zero size never draws";
    empty.setBounds(std::nanf(""), 0, std::numeric_limits<float>::infinity(), 10);
    w.render();
    EXPECT_EQ(empty.bounds(), (Bounds{0, 0, 0, 10})) << "non-finite geometry counts as zero";
    EXPECT_EQ(empty.draws, 0);

    root.redraw();
    root.redraw();
    w.render();
    EXPECT_EQ(root.draws, 2) << "redraws coalesce";
    EXPECT_EQ(child.draws, 1) << "a parent's redraw leaves its children's pixels";
    EXPECT_EQ(w.pixel(15, 15), 0xff00ff00u);
    EXPECT_EQ(w.pixel(5, 5), 0xff0000ffu);

    child.redrawInDraw = 2;
    child.redraw();
    w.render();
    EXPECT_EQ(child.draws, 2) << "a redraw inside draw waits for the next frame";
    w.render();
    w.render();
    w.render();
    EXPECT_EQ(child.draws, 4);

    hidden.redraw();
    w.render();
    EXPECT_EQ(hidden.draws, 0);
    hidden.setVisible(true);
    w.render();
    EXPECT_EQ(hidden.draws, 1) << "shown again: draws";

    child.setTopLeft(50, 50);
    w.render();
    EXPECT_EQ(child.draws, 4) << "a move recomposites without drawing";
    EXPECT_EQ(w.pixel(15, 15), 0xff0000ffu);
    EXPECT_EQ(w.pixel(55, 55), 0xff00ff00u);
}

// A frame that painted nothing keeps no pixels; when it paints again, what it drew shows
// exactly as if it had always had a layer, half-covered pixels included.
TEST(FrameRedraw, AFrameThatPaintedNothingShowsItsNextPaintingInFull) {
    for (const float scale : {1.f, 2.f}) {
        Journal log;
        SpyFrame root("root", log), box("box", log);
        root.addChild(&box);
        box.setBounds(10.25f, 10.f, 40.f, 20.f);
        root.fill = 0xff0000ffu;
        TestWindow w(root, 100, 100, scale);
        w.render();
        w.render();
        box.redraw();
        w.render();
        EXPECT_EQ(box.draws, 2);
        EXPECT_EQ(box.layer().surface, nullptr) << "nothing painted, nothing kept";
        EXPECT_EQ(w.pixel(30, 20), 0xff0000ffu);

        SpyFrame twin("twin", log);
        root.addChild(&twin);
        twin.setBounds(10.25f, 50.f, 40.f, 20.f);
        twin.fill = box.fill = 0x80ff0000u;
        box.redraw();
        w.render();
        ASSERT_NE(box.layer().surface, nullptr);
        for (const float x : {10.f, 10.25f, 11.f, 30.f, 50.f, 50.25f})
            for (const float y : {10.f, 20.f, 29.75f})
                EXPECT_EQ(w.pixel(x, y), w.pixel(x, y + 40.f)) << "scale " << scale << " at " << x << ", " << y;
        EXPECT_NE(w.pixel(30, 20), 0xff0000ffu);
    }
}

// A container that painted nothing and paints nothing again changed no pixel: its area
// (a whole page under it) is not composited and presented again. Once it paints, it is.
TEST(FrameRedraw, AnEmptyContainerRedrawnEmptyPresentsNothing) {
    Journal log;
    SpyFrame root("root", log), page("page", log);
    root.addChild(&page);
    page.setBounds(0.f, 0.f, 80.f, 80.f);
    root.fill = 0xff0000ffu;
    TestWindow w(root, 100, 100, 2.f);
    w.render();
    page.redraw();
    w.render();
    const int presents = w.backend().presentCount;
    page.redraw();
    w.render();
    EXPECT_EQ(page.draws, 3);
    EXPECT_EQ(w.backend().presentCount, presents);
    EXPECT_EQ(w.pixel(40, 40), 0xff0000ffu);

    page.fill = 0xff00ff00u;
    page.redraw();
    w.render();
    EXPECT_GT(w.backend().presentCount, presents);
    EXPECT_EQ(w.pixel(40, 40), 0xff00ff00u);
    page.fill = 0u;
    page.redraw();
    w.render();
    EXPECT_EQ(w.pixel(40, 40), 0xff0000ffu) << "the last painting is taken away";
}

// An opaque backdrop redrawn under a translucent panel, in the same frames as a ticker
// that lies half on it and half off it: the window skips clearing the backdrop's layer and
// compositing what lies under it, and must show exactly what a window composited afresh
// shows, at whole and fractional pixel sizes, and when the backdrop stops painting.
TEST(FrameRedraw, AnOpaqueFrameRedrawnShowsWhatAFreshWindowShows) {
    struct Scene {
        Journal log;
        SpyFrame root{"root", log}, backdrop{"backdrop", log}, panel{"panel", log}, badge{"badge", log};
        SpyFrame ticker{"ticker", log};
        Scene(float width, bool opaque) {
            root.addChild(&backdrop);
            backdrop.addChild(&badge);
            root.addChild(&panel);
            root.addChild(&ticker);
            ticker.setBounds(0.f, 60.f, 30.f, 30.f);
            ticker.fill = 0x40ffff00u;
            backdrop.setOpaque(opaque);
            backdrop.setBounds(5.f, 10.f, width, 60.f);
            panel.setBounds(20.f, 20.f, 40.f, 30.f);
            badge.setBounds(50.f, 40.f, 20.f, 10.f);
            root.fill = 0xff0000ffu;
            panel.fill = 0x8000ff00u;
            badge.fill = 0x60ffffffu;
        }
    };
    struct Case {
        float scale, width;
    };
    for (const Case c : {Case{1.f, 80.f}, Case{2.f, 80.f}, Case{1.5f, 80.f}, Case{1.5f, 80.5f}, Case{1.f, 80.25f}}) {
        Scene shown(c.width, true);
        TestWindow w(shown.root, 100, 100, c.scale);
        for (const std::uint32_t fill : {0xffff0000u, 0xff20a0c0u, 0u, 0xff404040u, 0xff808000u}) {
            shown.backdrop.fill = fill;
            shown.ticker.fill = (fill & 0x00ffffffu) | 0x40000000u;
            shown.backdrop.redraw();
            shown.ticker.redraw();
            w.render();
            Scene fresh(c.width, false);  // composited in full
            fresh.backdrop.fill = fill;
            fresh.ticker.fill = shown.ticker.fill;
            TestWindow reference(fresh.root, 100, 100, c.scale);
            reference.render();
            for (float y = 0.25f; y < 100.f; y += 0.5f)
                for (float x = 0.25f; x < 100.f; x += 0.5f)
                    ASSERT_EQ(w.pixel(x, y), reference.pixel(x, y))
                        << "scale " << c.scale << ", width " << c.width << ", fill " << std::hex << fill << std::dec
                        << " at " << x << ", " << y;
        }
    }
}

// A frame that can tell its last painting is still current keeps its layer through a
// redraw: it is neither painted nor composited again. Whatever may have spoiled or
// outdated that layer makes it paint as usual.
TEST(FrameRedraw, AFrameWhosePaintingIsCurrentKeepsItsLayer) {
    struct Keeper : SpyFrame {
        using SpyFrame::SpyFrame;
        bool drawingIsCurrent() const override { return current; }
        bool current = false;
    };
    struct Case {
        const char* what;
        std::function<void(Keeper&, TestWindow&)> change;
        bool paints;
    };
    const Case cases[] = {
        {"nothing", [](Keeper&, TestWindow&) {}, false},
        {"moved", [](Keeper& k, TestWindow&) { k.setTopLeft(30.f, 30.f); }, false},
        {"not current", [](Keeper& k, TestWindow&) { k.current = false; }, true},
        {"resized", [](Keeper& k, TestWindow&) { k.setBounds(10.f, 10.f, 30.f, 20.f); }, true},
        {"dpi scale", [](Keeper&, TestWindow& w) { w.window().setDpiScale(2.f); }, true},
        {"a listener paints too", [](Keeper& k, TestWindow&) { k.onDraw.add([](Canvas&) {}); }, true},
        {"taken out and put back",
         [](Keeper& k, TestWindow&) {
             Frame* parent = k.parent();
             parent->removeChild(&k);
             parent->addChild(&k);
         },
         true},
    };
    for (const Case& c : cases) {
        Journal log;
        SpyFrame root("root", log);
        Keeper keeper("keeper", log);
        root.addChild(&keeper);
        keeper.setBounds(10.f, 10.f, 20.f, 20.f);
        root.fill = 0xff0000ffu;
        keeper.fill = 0x80ff0000u;
        TestWindow w(root, 100, 100);
        w.render();
        const std::uint32_t shown = w.pixel(15, 15);
        keeper.current = true;
        keeper.fill = 0x8000ff00u;  // painted only if it paints again
        c.change(keeper, w);
        keeper.redraw();
        const int presents = w.backend().presentCount;
        w.render();
        EXPECT_EQ(keeper.draws, c.paints ? 2 : 1) << c.what;
        const Point inside = keeper.positionInWindow() + Point{5.f, 5.f};
        if (c.paints) {
            EXPECT_NE(w.pixel(inside.x, inside.y), shown) << c.what;
        } else {
            EXPECT_EQ(w.pixel(inside.x, inside.y), shown) << c.what;
            if (std::string_view(c.what) == "nothing") {
                EXPECT_EQ(w.backend().presentCount, presents) << "nothing changed, nothing presented";
            }
        }
    }
}

TEST(FrameRedraw, DpiScaleReachesChildrenAndRedraws) {
    Journal log;
    SpyFrame root("root", log), child("child", log), late("late", log);
    root.addChild(&child);
    child.setBounds(0, 0, 10, 10);
    child.fill = 0xffff0000u;
    TestWindow w(root, 50, 50, 2.f);
    w.render();
    EXPECT_EQ(child.dpiScale(), 2.f);
    child.addChild(&late);
    EXPECT_EQ(late.dpiScale(), 2.f);
    w.window().setDpiScale(1.f);
    w.render();
    EXPECT_EQ(child.draws, 2);
    EXPECT_EQ(w.pixel(9.5f, 9.5f), 0xffff0000u);
    EXPECT_EQ(w.pixel(10.5f, 9.5f), 0u);
}

// Three nested frames, each offset from its parent, with each of the inner
// frame's edges cut by a different ancestor: its clip rectangle in window
// coordinates is the intersection with every ancestor, both for the area it
// asks the window to recomposite and for the pixels the window shows.
//   outer  (20,30) 110x100  in the window at [20,130) x [30,130)
//   middle (60,-20) 100x80  in the window at [80,180) x [10,90)
//   inner  (-20,10) 120x100 in the window at [60,180) x [20,120)
// Clip: left and bottom from middle, top and right from outer.
TEST(FrameRedraw, NestedFramesClipToEveryAncestor) {
    const Bounds want{80, 30, 50, 60};
    struct Nest {
        Journal log;
        SpyFrame root{"root", log}, outer{"outer", log}, middle{"middle", log}, inner{"inner", log};
        Nest() {
            root.addChild(&outer);
            outer.addChild(&middle);
            middle.addChild(&inner);
            outer.setBounds(20, 30, 110, 100);
            middle.setBounds(60, -20, 100, 80);
            inner.setBounds(-20, 10, 120, 100);
        }
    };

    std::vector<Bounds> invalidated;
    FrameEventHandler handler;
    handler.invalidateWindowRect = [&](const Bounds& b) { invalidated.push_back(b); };
    Nest asked;  // after the handler, so that it goes first
    asked.root.setBounds(0, 0, 300, 300);
    asked.root.setEventHandler(&handler);
    asked.inner.setOnTop(true);
    ASSERT_EQ(invalidated.size(), 1u);
    const Bounds& got = invalidated[0];
    EXPECT_EQ(got, want) << "clip (" << got.x << ", " << got.y << ") " << got.width << "x" << got.height
                         << ", want (80, 30) 50x60";

    Nest shown;
    shown.inner.fill = 0xffff0000u;
    TestWindow w(shown.root, 300, 300);
    w.render();
    EXPECT_EQ(w.pixel(want.x + 1, want.y + 1), 0xffff0000u);
    EXPECT_EQ(w.pixel(want.right() - 1, want.bottom() - 1), 0xffff0000u);
    struct Probe {
        const char* edge;
        float x, y;
    };
    constexpr Probe kOutside[] = {
        {"left, cut by middle", 70, 60},
        {"right, cut by outer", 140, 60},
        {"top, cut by outer", 100, 25},
        {"bottom, cut by middle", 100, 100},
    };
    for (const auto& p : kOutside) EXPECT_NE(w.pixel(p.x, p.y), 0xffff0000u) << p.edge;
}

}  // namespace
}  // namespace ui::test
