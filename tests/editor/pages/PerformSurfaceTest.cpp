// The perform surface over a real rig and gesture loop: which node a press grabs, drags
// clamped to the field, overrides that outlive the release and are handed back on re-aim,
// touch bits cleared on every path that frees a node, the length buttons, the Stop hold on
// the hand-moved clock (also when nothing draws), the axis menu, refreshes that redraw
// only on change, and pixel probes at scales 1 and 2.
#include "editor/pages/genetics/PerformSurface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "params/GestureLoop.h"
#include "params/ParameterRig.h"
#include "tests/editor/widgets/WidgetTestSupport.h"
#include "ui/offscreen/TestWindow.h"

namespace {

using namespace tarnwick;
using tarnwick::test::drainGestures;

constexpr std::uint32_t kMacro1 = 6000;
constexpr std::uint32_t kFilterFreq = 3002;

class PerformSurfaceTest : public ::testing::Test {
protected:
    void open(float scale = 1.f) {
        window.reset();
        surface.reset();
        s = scale;
        surface = std::make_unique<PerformSurface>(rig, loop);
        surface->onChoiceList = [this](std::vector<std::string> items, int selected, ui::Point anchor,
                                       std::function<void(int)> pick, float width) {
            menuItems = std::move(items);
            menuSelected = selected;
            menuAnchor = anchor;
            menuWidth = width;
            menuPick = std::move(pick);
        };
        root.addChild(surface.get());
        window = std::make_unique<ui::offscreen::TestWindow>(root, 1080.f * s, 588.f * s);
        surface->setBounds(0.f, 0.f, 1080.f * s, 588.f * s);
        surface->setPixelScale(s);
        window->render();
        drainGestures(rig);
    }
    void TearDown() override {
        window.reset();
        surface.reset();
    }
    ui::MouseEvent at(ui::Point p, int pointer) const {
        ui::MouseEvent e;
        e.position = p;
        e.windowPosition = p;
        e.pointerId = pointer;
        e.button = ui::kMouseButtonLeft;
        return e;
    }
    void down(ui::Point p, int pointer = 0) { surface->mouseDown(at(p, pointer)); }
    void drag(ui::Point p, int pointer = 0) { surface->mouseDrag(at(p, pointer)); }
    void up(ui::Point p, int pointer = 0) { surface->mouseUp(at(p, pointer)); }
    ui::Point zoneCentre(int zone) const {
        const ui::Bounds b = surface->zoneBounds(zone);
        return {b.x + b.width / 2.f, b.y + b.height / 2.f};
    }
    // A point of the field at normalised (u, v), v counting upwards.
    ui::Point fieldPoint(float u, float v) const {
        const ui::Bounds f = surface->fieldBounds();
        return {f.x + f.width * u, f.y + f.height * (1.f - v)};
    }
    float override(std::uint32_t id) const { return rig.byId(id)->normalizedOverride.load(); }
    std::uint32_t touched() const { return loop.touchedMask.load(); }
    void block() { loop.process(512, 48000.0, 120.0, false, 0.0, 0.0, 4.0); }

    ParameterRig rig;
    GestureLoop loop{&rig};
    tarnwick::test::DarkRoot root;
    std::unique_ptr<PerformSurface> surface;
    std::unique_ptr<ui::offscreen::TestWindow> window;
    float s = 1.f;
    std::vector<std::string> menuItems;
    int menuSelected = -2;
    ui::Point menuAnchor;
    float menuWidth = 0.f;
    std::function<void(int)> menuPick;
};

TEST_F(PerformSurfaceTest, PressesGrabTheNearerFreeNodeOnePerPointer) {
    open();
    // Exactly half-way between the two nodes: a tie goes to node 1.
    surface->moveNode(0, fieldPoint(0.25f, 0.5f));
    surface->moveNode(1, fieldPoint(0.75f, 0.5f));
    const ui::Point a = surface->nodePosition(0);
    const ui::Point b = surface->nodePosition(1);
    ASSERT_EQ(b.x - 540.f, 540.f - a.x);
    down({540.f, a.y + 40.f}, 7);
    EXPECT_EQ(surface->nodeOwner(0), 7);
    EXPECT_EQ(surface->nodeOwner(1), -1);
    EXPECT_EQ(touched(), 0b0011u);

    // A second pointer gets the other node, even right next to the held one.
    const ui::Point held = surface->nodePosition(0);
    down({held.x + 3.f, held.y}, 8);
    EXPECT_EQ(surface->nodeOwner(1), 8);
    EXPECT_EQ(touched(), 0b1111u);
    EXPECT_NEAR(surface->nodePosition(1).x, held.x + 3.f, 0.01f);

    // A third pointer finds both held; the first one's next press keeps its own node.
    down(fieldPoint(0.9f, 0.9f), 9);
    EXPECT_EQ(surface->nodeFor(9), -1);
    down(fieldPoint(0.1f, 0.1f), 7);
    EXPECT_EQ(surface->nodeFor(7), 0);
    EXPECT_NEAR(surface->position(0), 0.1f, 1e-4f);
    EXPECT_EQ(surface->nodeOwner(1), 8);

    // The nearer node wins when there is no tie.
    up({}, 7);
    up({}, 8);
    down(fieldPoint(0.95f, 0.5f), 3);
    EXPECT_EQ(surface->nodeFor(3), 1);
}

TEST_F(PerformSurfaceTest, DragsClampToTheFieldAndDriveOverridesWithoutGestures) {
    for (const float scale : {1.f, 2.f}) {
        open(scale);
        surface->routeAxis(0, kMacro1);
        surface->routeAxis(1, kFilterFreq);
        const double storedFreq = rig.byId(kFilterFreq)->plain();
        down(surface->nodePosition(0));
        const ui::Bounds f = surface->fieldBounds();
        struct Case {
            ui::Point p;
            float x, y;
        };
        const Case cases[] = {
            {{f.x - 50.f, f.y - 50.f}, 0.f, 1.f},
            {{f.right() + 80.f, f.bottom() + 80.f}, 1.f, 0.f},
            {{-1000.f, f.y + f.height * 0.25f}, 0.f, 0.75f},
            {{f.x + f.width * 0.5f, 1e6f}, 0.5f, 0.f},
        };
        for (const Case& c : cases) {
            drag(c.p);
            EXPECT_NEAR(surface->position(0), c.x, 1e-4f) << "scale " << scale;
            EXPECT_NEAR(surface->position(1), c.y, 1e-4f) << "scale " << scale;
            EXPECT_NEAR(loop.touchValues[0].load(), c.x, 1e-4f);
            EXPECT_NEAR(loop.touchValues[1].load(), c.y, 1e-4f);
            EXPECT_NEAR(override(kMacro1), c.x, 1e-4f);
            EXPECT_NEAR(override(kFilterFreq), c.y, 1e-4f);
        }
        // The node never turns the knob: the stored value stays and the host hears nothing.
        EXPECT_EQ(rig.byId(kFilterFreq)->plain(), storedFreq);
        EXPECT_TRUE(drainGestures(rig).empty());
        up({});
        surface->routeAxis(0, 0);
        surface->routeAxis(1, 0);
    }
}

TEST_F(PerformSurfaceTest, AnOverrideOutlivesTheReleaseAndGoesOnlyWithTheLastAxisAimedAtIt) {
    open();
    surface->routeAxis(0, kMacro1);  // 1X
    surface->routeAxis(2, kMacro1);  // 2X, the same macro
    down(surface->nodePosition(0));
    drag(fieldPoint(0.8f, 0.5f));
    up(fieldPoint(0.8f, 0.5f));
    EXPECT_EQ(touched(), 0u);
    EXPECT_NEAR(override(kMacro1), 0.8f, 1e-4f);

    // Node 2 follows the override of its own axis once it is free.
    surface->followAxes();
    EXPECT_NEAR(surface->position(2), 0.8f, 1e-4f);

    surface->routeAxis(0, kMacro1 + 1);  // 2X still aims at the macro
    EXPECT_NEAR(override(kMacro1), 0.8f, 1e-4f);
    surface->routeAxis(2, 0);  // the last one lets go
    EXPECT_TRUE(std::isnan(override(kMacro1)));
    EXPECT_EQ(surface->targetName(loop.targetIds[2].load()), "None");

    // An id the rig does not know is no target.
    surface->routeAxis(3, 999999);
    EXPECT_EQ(loop.targetIds[3].load(), 0u);
    EXPECT_EQ(surface->axisTarget(3), nullptr);
}

TEST_F(PerformSurfaceTest, TouchBitsAreClearedOnUpHideAndDestruction) {
    enum How { kUp, kHide, kDestroy };
    for (const How how : {kUp, kHide, kDestroy}) {
        open();
        down(surface->nodePosition(0), 1);
        down(surface->nodePosition(1), 2);
        down(zoneCentre(PerformSurface::kZoneStop), 3);
        ASSERT_EQ(touched(), 0b1111u);
        if (how == kUp) {
            up({}, 2);
            EXPECT_EQ(touched(), 0b0011u);
            up({}, 1);
        } else if (how == kHide) {
            surface->setVisible(false);
            EXPECT_EQ(surface->pressedZoneNow(), 0);
        } else {
            window.reset();
            surface.reset();
        }
        EXPECT_EQ(touched(), 0u) << how;
        if (surface) {
            EXPECT_EQ(surface->nodeOwner(0), -1);
            EXPECT_EQ(surface->nodeOwner(1), -1);
        }
    }
}

TEST_F(PerformSurfaceTest, LengthButtonsActOnlyWhileStoppedAndStayWithinOneToEight) {
    open();
    struct Case {
        std::int32_t bars;
        int zone;
        std::int32_t want;
    };
    const Case cases[] = {
        {2, PerformSurface::kZoneMinus, 1}, {1, PerformSurface::kZoneMinus, 1}, {5, PerformSurface::kZoneMinus, 4},
        {7, PerformSurface::kZonePlus, 8},  {8, PerformSurface::kZonePlus, 8},  {1, PerformSurface::kZonePlus, 2},
    };
    for (const Case& c : cases) {
        loop.requestedBars.store(c.bars);
        block();
        down(zoneCentre(c.zone), 4);
        up({}, 4);
        EXPECT_EQ(loop.requestedBars.load(), c.want) << c.bars << " zone " << c.zone;
        block();
        EXPECT_EQ(loop.published.bars.load(), c.want);
    }
    EXPECT_EQ(loop.armRequests.load() + loop.stopRequests.load(), 0u);

    // Running: neither button changes the length.
    loop.requestArm();
    block();
    ASSERT_NE(loop.published.state.load(), GestureLoop::kIdle);
    for (const int zone : {PerformSurface::kZoneMinus, PerformSurface::kZonePlus}) {
        down(zoneCentre(zone), 4);
        up({}, 4);
    }
    EXPECT_EQ(loop.requestedBars.load(), 2);
}

TEST_F(PerformSurfaceTest, TransportPressesCountOncePerPressAndOnePressAtATime) {
    open();
    int wakes = 0;
    loop.wake = [&] { ++wakes; };
    down(zoneCentre(PerformSurface::kZoneLoop), 1);
    down(zoneCentre(PerformSurface::kZoneStop), 2);  // another button while Loop is held: ignored
    up({}, 2);                                       // not the holding pointer
    EXPECT_EQ(surface->pressedZoneNow(), PerformSurface::kZoneLoop);
    up({}, 1);
    down(zoneCentre(PerformSurface::kZoneStop), 1);
    up({}, 1);
    EXPECT_EQ(loop.armRequests.load(), 1u);
    EXPECT_EQ(loop.stopRequests.load(), 1u);
    EXPECT_EQ(wakes, 2);
    // The strip between the zones takes no press and grabs no node.
    const ui::Bounds strip = surface->transportBounds();
    down({strip.x + 4.f, strip.y + 4.f}, 5);
    EXPECT_EQ(surface->pressedZoneNow(), 0);
    EXPECT_EQ(surface->nodeFor(5), -1);
}

TEST_F(PerformSurfaceTest, HoldingStopForOneSecondSendsExactlyOneClearEvenWithoutDrawing) {
    open();
    auto& clock = window->clock();
    // Nothing draws: the refresh alone times the hold, as for a covered window.
    down(zoneCentre(PerformSurface::kZoneStop));
    clock.advance(999);
    surface->refresh();
    EXPECT_EQ(loop.clearRequests.load(), 0u);
    clock.advance(1);
    surface->refresh();
    EXPECT_EQ(loop.clearRequests.load(), 1u);
    for (int i = 0; i < 40; ++i) {
        window->advance(33);
        surface->refresh();
    }
    EXPECT_EQ(loop.clearRequests.load(), 1u);
    up({});

    // Released before the second: no clear. Drawn all along: one clear.
    down(zoneCentre(PerformSurface::kZoneStop));
    window->advance(900);
    up({});
    window->advance(500);
    EXPECT_EQ(loop.clearRequests.load(), 1u);
    down(zoneCentre(PerformSurface::kZoneStop));
    window->advance(1200);
    EXPECT_EQ(loop.clearRequests.load(), 2u);
    EXPECT_TRUE(surface->holdHasFired());
    up({});
    EXPECT_EQ(loop.stopRequests.load(), 3u);
}

TEST_F(PerformSurfaceTest, TooltipsFollowTheZonesAndTheField) {
    open(2.f);
    struct Case {
        ui::Point p;
        const char* title;
    };
    const ui::Bounds strip = surface->transportBounds();
    const Case cases[] = {
        {zoneCentre(PerformSurface::kZoneLoop), "Loop"},
        {zoneCentre(PerformSurface::kZoneStop), "Stop"},
        {zoneCentre(PerformSurface::kZoneMinus), "Loop Length"},
        {zoneCentre(PerformSurface::kZonePlus), "Loop Length"},
        {zoneCentre(PerformSurface::kZoneAxis1X + 2), "Node Axis"},
        {fieldPoint(0.5f, 0.5f), "Perform"},
        {{strip.x + 4.f, strip.y + 4.f}, nullptr},
        {{4.f, 4.f}, nullptr},
    };
    for (const Case& c : cases) {
        const TooltipText tip = surface->tooltipAt(c.p);
        if (c.title)
            EXPECT_STREQ(tip.title, c.title);
        else
            EXPECT_TRUE(tip.isEmpty()) << tip.title;
    }
}

TEST_F(PerformSurfaceTest, TheAxisMenuListsNoneAndTheDestinationsAndRoutesThePick) {
    open();
    rig.rename(kMacro1 + 1, "Wobble");
    const ui::Point origin = surface->positionInWindow();
    down(zoneCentre(PerformSurface::kZoneAxis1X + 3), 2);  // 2Y
    ASSERT_EQ(menuItems.size(), 30u);
    EXPECT_EQ(menuItems[0], "None");
    EXPECT_EQ(menuItems[2], "Wobble");
    EXPECT_EQ(menuItems[5], "Xmod");
    EXPECT_EQ(menuItems[13], "Level 4");
    EXPECT_EQ(menuItems[21], "Filter Freq");
    EXPECT_EQ(menuItems[24], "Evil Brannock Mix");
    EXPECT_EQ(menuItems[29], "Vellith Mix");
    EXPECT_EQ(menuSelected, 0);
    EXPECT_EQ(menuWidth, 150.f);
    const ui::Bounds zone = surface->zoneBounds(PerformSurface::kZoneAxis1X + 3);
    EXPECT_EQ(menuAnchor.x, origin.x + zone.x);
    EXPECT_EQ(menuAnchor.y, origin.y + zone.bottom());
    EXPECT_EQ(surface->pressedZoneNow(), 0);

    menuPick(21);
    EXPECT_EQ(loop.targetIds[3].load(), kFilterFreq);
    down(zoneCentre(PerformSurface::kZoneAxis1X + 3), 2);
    EXPECT_EQ(menuSelected, 21);
    menuPick(99);  // beyond the table: none
    EXPECT_EQ(loop.targetIds[3].load(), 0u);
    // A target outside the table shows no selection.
    surface->routeAxis(3, 1001);
    down(zoneCentre(PerformSurface::kZoneAxis1X + 3), 2);
    EXPECT_EQ(menuSelected, -1);
    // Without the editor's list the selectors do nothing.
    surface->onChoiceList = nullptr;
    down(zoneCentre(PerformSurface::kZoneAxis1X), 2);
    EXPECT_EQ(loop.targetIds[0].load(), 0u);
}

TEST_F(PerformSurfaceTest, FreeNodesFollowTheLoopAndRefreshRedrawsOnlyOnChange) {
    open();
    surface->routeAxis(1, kMacro1);
    window->advance(1000);  // the press-free surface settles and stops drawing
    surface->refresh();
    window->render();
    ASSERT_FALSE(window->window().hasPendingDraws());
    surface->refresh();
    EXPECT_FALSE(surface->layer().drawPending);

    rig.setFromUi(kMacro1, rig.byId(kMacro1)->descriptor->normalizedToPlain(0.25));
    surface->refresh();
    EXPECT_TRUE(surface->layer().drawPending);
    EXPECT_NEAR(surface->position(1), 0.25f, 1e-4f);
    window->render();

    // A value the loop plays moves a free node; a held node stays where the finger is.
    loop.playValues[2].store(0.6f);
    surface->refresh();
    EXPECT_NEAR(surface->position(2), 0.6f, 1e-4f);
    down(surface->nodePosition(1));
    drag(fieldPoint(0.1f, 0.1f));
    loop.playValues[2].store(0.9f);
    surface->refresh();
    EXPECT_NEAR(surface->position(2), 0.1f, 1e-4f);
}

TEST_F(PerformSurfaceTest, DrawsTheEmptyLoopAndAHeldNodeAtBothScales) {
    for (const float scale : {1.f, 2.f}) {
        open(scale);
        // An empty loop: a red ring on the Loop button.
        const ui::Point loopCentre = zoneCentre(PerformSurface::kZoneLoop);
        EXPECT_TRUE(tarnwick::test::anyPixelNear(*window, {loopCentre.x + 5.5f * s, loopCentre.y - 1.f, 2.f * s, 2.f},
                                                 0xFFC24444u, 40))
            << scale;
        // A free node's ring is grey, a held one's amber.
        const ui::Point c = surface->nodePosition(0);
        const ui::Bounds ringBox{c.x + 32.f * s, c.y - 1.f, 4.f * s, 2.f};
        EXPECT_TRUE(tarnwick::test::anyPixelNear(*window, ringBox, 0xFF8C8C8Cu, 40)) << scale;
        down(c);
        window->advance(400);
        EXPECT_TRUE(tarnwick::test::anyPixelNear(*window, ringBox, 0xFFFFC44Du, 50)) << scale;
        up({});
    }
}

}  // namespace
