// The Effects page and its rack: layout on the grid, reordering by dragging with the
// order reaching the rig during the drag, scrolling, and every block drawn open and
// collapsed at scales 1 and 2.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/TopBar.h"
#include "editor/pages/effects/EffectsPanel.h"
#include "editor/pages/effects/FxBlocks.h"
#include "params/ParameterRig.h"
#include "tests/editor/EditorFixture.h"
#include "tests/editor/widgets/WidgetTestSupport.h"
#include "ui/offscreen/TestWindow.h"

using namespace tarnwick;
using tarnwick::test::DarkRoot;
using ui::offscreen::TestWindow;

namespace {

constexpr FxOrder kDefault{0, 1, 2, 3, 4, 5};

// The page over a real rig in an offscreen window `width` design units wide.
struct Page {
    explicit Page(float s = 1.f, float width = 1080.f) : scale(s), page(std::make_unique<EffectsPanel>(rig)) {
        root.addChild(page.get());
        page->setPixelScale(s);
        page->setBounds(0.f, 0.f, width * s, FxRack::kHeight * s);
        window = std::make_unique<TestWindow>(root, width * s, FxRack::kHeight * s);
        window->render();
    }
    FxRack& rack() { return page->rack(); }
    // A point on block i's title strip, window coordinates.
    ui::Point title(int i) {
        const ui::Point p = rack().block(i).positionInWindow();
        return {p.x + 30.f * scale, p.y + 8.f * scale};
    }
    void drag(ui::Point from, float dx) { window->move(from.x + dx * scale, from.y); }

    ParameterRig rig;
    float scale;
    DarkRoot root;
    std::unique_ptr<EffectsPanel> page;
    std::unique_ptr<TestWindow> window;
};

ui::MouseEvent wheel(float dx, float dy) {
    ui::MouseEvent e;
    e.wheelDeltaX = dx;
    e.wheelDeltaY = dy;
    return e;
}

}  // namespace

TEST(FxRack, DefaultContentAgainstTheViewportAtBothScales) {
    for (float s : {1.f, 2.f}) {
        Page p(s);
        EXPECT_EQ(p.rack().currentOrder(), kDefault);
        EXPECT_FLOAT_EQ(p.rack().contentDesignWidth(), 1085.5f);
        EXPECT_FLOAT_EQ(p.rack().viewportDesignWidth(), 1052.f);
        EXPECT_FLOAT_EQ(p.rack().maxOffset(), 33.5f);
        EXPECT_TRUE(p.rack().isScrollable());
        EXPECT_EQ(p.rack().scrollTrack(), (ui::Bounds{14.f * s, 363.5f * s, 1052.f * s, 14.f * s}));
        // Slots on the grid: each block's left edge is the sum of (width + 10) before it.
        const std::vector<float> slots{0.f, 178.f, 356.f, 534.f, 712.f, 863.5f};
        EXPECT_EQ(p.rack().slotPositions(), slots);
        EXPECT_FLOAT_EQ(p.rack().block(5).positionInWindow().x, (14.f + 863.5f) * s);
        EXPECT_FLOAT_EQ(p.rack().block(0).positionInWindow().y, 14.f * s);
        EXPECT_FLOAT_EQ(p.rack().block(0).height(), 345.f * s);
    }
}

TEST(FxRack, CollapsingMakesTheScrollbarGoAndPullsTheOffsetBack) {
    Page p;
    p.rack().setOffset(33.5f);
    EXPECT_FLOAT_EQ(p.rack().offset(), 33.5f);
    std::uint32_t stored = 0;
    p.page->onOpenMaskChanged = [&] { stored = p.rack().openMask(); };
    p.rack().block(1).setMinimized(true);
    EXPECT_EQ(stored, 0x3Du);
    float last = 33.5f;
    for (int i = 0; i < 20; ++i) {
        p.window->advance(16);
        EXPECT_LE(p.rack().offset(), last);  // clamped to the shrinking maximum at every step
        last = p.rack().offset();
    }
    EXPECT_FLOAT_EQ(p.rack().contentDesignWidth(), 1085.5f - 142.f);
    EXPECT_FALSE(p.rack().isScrollable());
    EXPECT_TRUE(p.rack().scrollTrack().isEmpty());
    EXPECT_FLOAT_EQ(p.rack().offset(), 0.f);
    EXPECT_FALSE(p.rack().mouseWheel(wheel(0.f, 1.f)));
    // No track left on the screen: the strip under the blocks shows the background.
    EXPECT_TRUE(ui::offscreen::colorsClose(p.window->pixel(500.f, 370.f), 0xFF0D0D07, 3));
}

TEST(FxRack, ApplyOpenMaskDoesNotReportTheMask) {
    Page p;
    int reports = 0;
    p.page->onOpenMaskChanged = [&] { ++reports; };
    p.rack().applyOpenMask(0x3Fu & ~(1u << 4));
    EXPECT_EQ(reports, 0);
    EXPECT_TRUE(p.rack().block(4).isMinimized());
    EXPECT_EQ(p.rack().openMask(), 0x2Fu);
    EXPECT_TRUE(p.rack().block(4).isAnimating());

    // A page that is not shown runs no timers: the blocks jump to their ends.
    p.page->setVisible(false);
    reports = 0;
    p.rack().applyOpenMask(0x3Fu & ~(1u << 2));
    EXPECT_EQ(reports, 0);
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(p.rack().block(i).isRunning()) << i;
    EXPECT_TRUE(p.rack().block(2).isFullyCollapsed());
    EXPECT_FLOAT_EQ(p.rack().contentDesignWidth(), 1085.5f - 142.f);
}

TEST(FxRack, SwapThresholdsAndTheOrderWrittenDuringTheDrag) {
    // The first block swaps with its neighbour once its left edge passes half of
    // (the neighbour's width + 10) = 89; on a tie the earlier place wins.
    struct Step {
        float dx;
        FxOrder order;
    };
    const FxOrder swapped{1, 0, 2, 3, 4, 5};
    for (float s : {1.f, 2.f}) {
        Page p(s);
        std::vector<FxOrder> reported;
        p.rack().onOrderChanged = [&](const FxOrder& o) {
            reported.push_back(o);
            p.rig.setFxOrder(o);
        };
        const ui::Point from = p.title(0);
        p.window->press(from.x, from.y);
        for (const Step& step : {Step{10.f, kDefault}, Step{88.f, kDefault}, Step{89.f, kDefault}, Step{90.f, swapped},
                                 Step{89.f, kDefault}, Step{120.f, swapped}, Step{400.f, {1, 2, 0, 3, 4, 5}}}) {
            p.drag(from, step.dx);
            EXPECT_EQ(p.rack().currentOrder(), step.order) << s << " " << step.dx;
            EXPECT_EQ(p.rig.fxOrder(), step.order) << "before release, " << step.dx;
        }
        EXPECT_EQ(reported.size(), 4u);
        p.window->release(from.x + 400.f * s, from.y);
        EXPECT_EQ(reported.size(), 4u);  // nothing more at release
        EXPECT_EQ(p.rack().draggedIndex(), -1);
        EXPECT_TRUE(p.rack().isSettling());
        p.window->advance(500);
        EXPECT_FALSE(p.rack().isSettling());
        EXPECT_FALSE(p.rack().isRunning());
        EXPECT_EQ(p.rack().slotPositions()[2], p.rack().slotPosition(2));
    }
}

TEST(FxRack, ThePageWiresTheRackToTheRig) {
    Page p;
    const ui::Point from = p.title(0);
    p.window->press(from.x, from.y);
    p.drag(from, 300.f);
    EXPECT_EQ(p.rig.fxOrder(), (FxOrder{1, 2, 0, 3, 4, 5}));
    p.window->release(from.x + 300.f, from.y);
}

TEST(FxRack, HeadingHysteresis) {
    // Moves in design units from the press; the heading with its 6-unit hysteresis.
    struct Step {
        float x;
        int heading;
    };
    for (float s : {1.f, 2.f}) {
        Page p(s);
        const ui::Point from = p.title(0);
        p.rack().beginReorder(&p.rack().block(0), from);
        for (const Step& step : {Step{5.f, 0}, Step{-6.f, 0}, Step{7.f, 1}, Step{30.f, 1}, Step{25.f, 1},
                                 Step{24.5f, 1}, Step{23.5f, -1}, Step{10.f, -1}, Step{15.f, -1}, Step{16.5f, 1}}) {
            p.rack().trackHeading(from.x + step.x * s);
            EXPECT_EQ(p.rack().heading(), step.heading) << s << " " << step.x;
        }
        p.rack().endReorder();
    }
}

TEST(FxRack, AutoScrollStepIsClampedTo4And40) {
    // A 600-unit page: viewport 572, maximum offset 513.5. The dragged first block's
    // right edge overshoots the edge zone (540 units from the left) by dx - 372.
    struct Case {
        float dx;
        float step;
    };
    for (const Case c : {Case{373.f, 4.f}, Case{400.f, 7.f}, Case{600.f, 40.f}}) {
        Page p(1.f, 600.f);
        const ui::Point from = p.title(0);
        p.rack().beginReorder(&p.rack().block(0), from);
        p.rack().moveReorder({from.x + c.dx, from.y});
        ASSERT_EQ(p.rack().heading(), 1);
        p.rack().autoScroll();
        EXPECT_FLOAT_EQ(p.rack().offset(), c.step) << c.dx;
        p.rack().endReorder();
    }
    // Held near the edge, the timer keeps scrolling until the maximum.
    Page p(1.f, 600.f);
    const ui::Point from = p.title(0);
    p.window->press(from.x, from.y);
    p.drag(from, 520.f);
    float last = 0.f;
    for (int i = 0; i < 40; ++i) {
        p.window->advance(16);
        const float step = p.rack().offset() - last;
        if (p.rack().offset() < p.rack().maxOffset()) {
            EXPECT_GE(step, 4.f - 1e-3f);
            EXPECT_LE(step, 40.f + 1e-3f);
        }
        last = p.rack().offset();
    }
    EXPECT_FLOAT_EQ(p.rack().offset(), p.rack().maxOffset());
    p.window->release(from.x + 520.f, from.y);
}

TEST(FxRack, OutsideOrderDuringADragIsIgnoredAndReadAfterIt) {
    Page p;
    const ui::Point from = p.title(2);
    p.window->press(from.x, from.y);
    p.drag(from, 20.f);
    ASSERT_EQ(p.rack().draggedIndex(), 2);
    const FxOrder outside{5, 4, 3, 2, 1, 0};
    p.rig.setFxOrder(outside);  // a preset load or host state meanwhile
    p.page->refreshControls();
    EXPECT_EQ(p.rack().currentOrder(), kDefault);
    p.window->release(from.x + 20.f, from.y);
    p.page->refreshControls();
    EXPECT_EQ(p.rack().currentOrder(), outside);
    EXPECT_EQ(p.rack().block(0).effectId(), 5);
    p.window->advance(400);
    EXPECT_FALSE(p.rack().isSettling());
    EXPECT_EQ(p.rack().slotPositions(), (std::vector<float>{0.f, 232.f, 383.5f, 561.5f, 739.5f, 917.5f}));
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(p.rack().block(i).x(), p.rack().slotPositions()[static_cast<std::size_t>(i)]);
}

TEST(FxRack, WheelThumbAndRailScroll) {
    Page p(1.f, 600.f);
    FxRack& rack = p.rack();
    EXPECT_FALSE(rack.mouseWheel(wheel(0.f, 0.f)));  // a zero delta is not consumed
    EXPECT_TRUE(rack.mouseWheel(wheel(0.f, -1.f)));  // vertical when there is no horizontal
    EXPECT_FLOAT_EQ(rack.offset(), 40.f);
    EXPECT_TRUE(rack.mouseWheel(wheel(0.5f, -3.f)));  // horizontal first
    EXPECT_FLOAT_EQ(rack.offset(), 20.f);

    // Paging: a press on the track right of the thumb moves by one viewport width.
    const ui::Bounds track = rack.scrollTrack();
    p.window->click(track.right() - 3.f, track.y + 7.f);
    EXPECT_FLOAT_EQ(rack.offset(), rack.maxOffset());  // 20 + 572 is beyond 513.5
    p.window->advance(600);

    // The thumb drags along its free travel.
    rack.setOffset(0.f);
    const ui::Bounds thumb = rack.scrollThumb();
    const float freeTravel = track.width - thumb.width;
    p.window->press(thumb.x + 5.f, thumb.y + 7.f);
    EXPECT_TRUE(rack.isThumbDragging());
    p.window->move(thumb.x + 5.f + freeTravel / 2.f, thumb.y + 7.f);
    EXPECT_NEAR(rack.offset(), rack.maxOffset() / 2.f, 1e-3f);
    p.window->release(thumb.x + 5.f + freeTravel / 2.f, thumb.y + 7.f);
    EXPECT_FALSE(rack.isThumbDragging());
    p.window->advance(600);

    // Dragging a block's body scrolls the content with the pointer.
    rack.setOffset(100.f);
    const ui::Point body = rack.block(1).positionInWindow();
    const ui::Point start{body.x + 84.f, body.y + 340.f};
    p.window->press(start.x, start.y);
    EXPECT_TRUE(rack.isRailDragging());
    p.window->move(start.x - 50.f, start.y);
    EXPECT_FLOAT_EQ(rack.offset(), 150.f);
    p.window->release(start.x - 50.f, start.y);
    EXPECT_FALSE(rack.isRailDragging());
}

TEST(FxRack, EveryBlockDrawsOpenAndCollapsedAtBothScales) {
    for (float s : {1.f, 2.f}) {
        Page p(s, 1200.f);
        for (int k = 0; k < 6; ++k)
            p.rig.byId(5000u + 32u * static_cast<std::uint32_t>(k))->value.store(0.0);  // every effect running
        p.page->refreshControls();
        p.window->render();
        const std::uint32_t fill = 0xFF141411;
        for (int i = 0; i < 6; ++i) {
            const ui::Point o = p.rack().block(i).positionInWindow();
            // The panel's fill a little inside the lower-left corner of every block.
            EXPECT_TRUE(ui::offscreen::colorsClose(p.window->pixel(o.x + 3.f * s, o.y + 338.f * s), fill, 3)) << i;
            // The running effect's power icon in amber.
            const ui::Bounds power = p.rack().block(i).powerBounds();
            EXPECT_TRUE(tarnwick::test::anyPixelNear(*p.window, power.translated(o), 0xFFFFC44D, 40)) << i;
        }
        p.rack().applyOpenMask(0);
        p.window->advance(300);
        EXPECT_FLOAT_EQ(p.rack().contentDesignWidth(), 6.f * 26.f + 50.f);
        for (int i = 0; i < 6; ++i) {
            const FxBlock& block = p.rack().block(i);
            EXPECT_TRUE(block.isFullyCollapsed());
            EXPECT_FLOAT_EQ(block.width(), 26.f * s);
            const ui::Point o = block.positionInWindow();
            EXPECT_TRUE(ui::offscreen::colorsClose(p.window->pixel(o.x + 13.f * s, o.y + 330.f * s), fill, 3)) << i;
            // Nothing of the block right of its strip.
            EXPECT_TRUE(ui::offscreen::colorsClose(p.window->pixel(o.x + 31.f * s, o.y + 200.f * s), 0xFF0D0D07, 3))
                << i;
            // The vertical title in light grey somewhere along the strip.
            EXPECT_TRUE(tarnwick::test::anyPixelNear(*p.window, {o.x + 4.f * s, o.y + 30.f * s, 18.f * s, 300.f * s},
                                                     0xFFDCDCDC, 60, 1.f))
                << i;
        }
    }
}

using EffectsPageInEditor = EditorFixture;

TEST_F(EffectsPageInEditor, OpenMaskOrderKnobsAndReadoutGoThroughTheEditor) {
    rig.openEffects = static_cast<std::int32_t>(0x3Fu & ~(1u << 4));
    TarnwickEditor& e = openEditor();
    e.showPanel(kPanelEffects);
    ticks(1);
    FxRack& rack = e.effectsPanel().rack();
    EXPECT_TRUE(rack.block(4).isFullyCollapsed());  // from the stored mask, without an animation

    // A double click on the delay's title collapses it; the editor stores the new mask.
    const ui::Point title = rack.block(1).positionInWindow();
    window->click(title.x + 30.f, title.y + 8.f);
    window->click(title.x + 30.f, title.y + 8.f);
    window->advance(300);
    EXPECT_EQ(rig.openEffects, static_cast<std::int32_t>(0x3Fu & ~(1u << 4) & ~(1u << 1)));

    // An order changed elsewhere reaches the rack on the editor's refresh.
    const FxOrder reversed{5, 4, 3, 2, 1, 0};
    rig.setFxOrder(reversed);
    ticks(1);
    EXPECT_EQ(rack.currentOrder(), reversed);
    ticks(20);
    EXPECT_FALSE(rack.isSettling());

    // Modulation drops find the blocks' knobs; a knob's press starts the top bar's readout.
    const Knob* mix = rack.block(5).mixKnob();  // the compressor, now last
    const ui::Point m = mix->positionInWindow();
    const ui::Point centre{m.x + mix->width() / 2.f, m.y + mix->height() / 2.f};
    EXPECT_EQ(e.effectsPanel().knobAt(centre), mix);
    window->press(centre.x, centre.y);
    EXPECT_TRUE(e.topBar().presetDisplay().isReadoutActive());
    EXPECT_EQ(e.topBar().presetDisplay().readoutName(), rig.displayName(mix->parameter()->descriptor->id));
    window->release(centre.x, centre.y);
}
