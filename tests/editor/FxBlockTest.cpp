// The effect block base and the six blocks: gestures, the title drag, the collapse
// animation, and each block's refresh from the rig and the meters.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "editor/pages/effects/FxBlocks.h"
#include "editor/widgets/Selectors.h"
#include "editor/widgets/Tooltips.h"
#include "params/MeterSource.h"
#include "params/ParamIds.h"
#include "params/ParameterRig.h"
#include "tests/editor/widgets/WidgetTestSupport.h"
#include "ui/offscreen/TestWindow.h"

using namespace tarnwick;
using tarnwick::test::DarkRoot;
using tarnwick::test::drainGestures;
using ui::offscreen::TestWindow;

namespace {

// The block's offset inside the test window. at() adds it, and the window is padded by twice each
// value so there is an equal margin on every side.
constexpr float kLeft = 20.f;
constexpr float kTop = 10.f;

// One block in an offscreen window at a pixel scale, its callbacks recorded.
template <typename Block>
struct Hosted {
    // The callbacks are wired before the block joins the root, and the scale is set before the
    // bounds. drainGestures empties the rig of anything the build recorded, so each test sees only
    // its own gestures.
    explicit Hosted(float s = 1.f, float width = Block::designWidth())
        : scale(s), block(std::make_unique<Block>(rig, effectId())) {
        block->onWidthChanged = [this] { ++widthCalls; };
        block->onReorderBegin = [this](ui::Point p) { events.push_back("begin " + point(p)); };
        block->onReorderMove = [this](ui::Point p) { events.push_back("move " + point(p)); };
        block->onReorderEnd = [this] { events.push_back("end"); };
        block->onBodyPress = [this](const ui::MouseEvent&) { events.push_back("body"); };
        block->onChoiceMenu = [this](std::uint32_t id, ui::Point p) {
            events.push_back("menu " + std::to_string(id) + " " + point(p));
        };
        root.addChild(block.get());
        block->setPixelScale(s);
        block->setBounds(kLeft, kTop, width * s, FxBlock::kHeight * s);
        window = std::make_unique<TestWindow>(root, kLeft * 2 + width * s, kTop * 2 + FxBlock::kHeight * s);
        drainGestures(rig);
        window->render();
    }
    // Maps each block type to the effect index its constructor takes. Any other type, here
    // CorvielBlock, gets 5.
    static int effectId() {
        if constexpr (std::is_same_v<Block, BrannockBlock>)
            return 0;
        else if constexpr (std::is_same_v<Block, EchomireBlock>)
            return 1;
        else if constexpr (std::is_same_v<Block, HalcyraBlock>)
            return 2;
        else if constexpr (std::is_same_v<Block, LunesseBlock>)
            return 3;
        else if constexpr (std::is_same_v<Block, KessanBlock>)
            return 4;
        else
            return 5;
    }
    // Rounds each coordinate to the nearest integer, so recorded points compare as whole pixels.
    static std::string point(ui::Point p) {
        return std::to_string(static_cast<int>(std::lround(p.x))) + "," +
               std::to_string(static_cast<int>(std::lround(p.y)));
    }
    // A point of the block in window coordinates, from design units.
    ui::Point at(float x, float y) const { return {kLeft + x * scale, kTop + y * scale}; }
    void click(ui::Point p) { window->click(p.x, p.y); }
    // Stores straight into the parameter's value, which records no gesture. value() reads it back
    // through plain().
    void setValue(std::uint32_t id, double v) { rig.byId(id)->value.store(v); }
    // The current width (each block's own static designWidth() is its full width).
    float current() const { return static_cast<const FxBlock&>(*block).designWidth(); }
    double value(std::uint32_t id) { return rig.byId(id)->plain(); }

    ParameterRig rig;
    float scale;
    DarkRoot root;
    std::unique_ptr<Block> block;
    std::unique_ptr<TestWindow> window;
    int widthCalls = 0;
    std::vector<std::string> events;
};

// Counts the redraw requests of one frame, outside any window.
struct RedrawCounter {
    explicit RedrawCounter(ui::Frame& frame) : target(&frame) {
        handler.requestRedraw = [this](ui::Frame* f) {
            if (f == target) ++count;
        };
        frame.setEventHandler(&handler);
        // Resets the count after joining the handler, so only the redraws that the test itself
        // causes are counted.
        count = 0;  // joining a handler asks for a first draw
    }
    // The block outlives the counter in the tests; its frames must not call a
    // handler that is gone.
    ~RedrawCounter() { target->setEventHandler(nullptr); }
    RedrawCounter(const RedrawCounter&) = delete;
    RedrawCounter& operator=(const RedrawCounter&) = delete;
    ui::Frame* target;
    ui::FrameEventHandler handler;
    int count = 0;
};

}  // namespace

// ---- block base ----------------------------------------------------------------------------

TEST(FxBlockBase, PowerClickIsOneGestureAndOneCounterBump) {
    // Runs at scale 1 and 2, so every click point goes through at() and scales with the block.
    for (float s : {1.f, 2.f}) {
        Hosted<EchomireBlock> h(s);
        Parameter* bypass = h.rig.byId(5032);
        const int counter = bypass->changeCount.load();
        const bool before = h.block->bypassed();
        // The icon's centre is 13.25 units in from the right edge, 15.5 down; the hit
        // square reaches below the 20-unit title strip.
        h.click(h.at(168.f - 13.25f, 15.5f + 12.f));
        // One click gives exactly one begin/value/end on 5032 and a single change-count bump. It
        // raises no reorder or body event.
        EXPECT_EQ(drainGestures(h.rig), (std::vector<std::string>{"begin 5032", "value 5032", "end 5032"}));
        EXPECT_EQ(bypass->changeCount.load(), counter + 1);
        EXPECT_EQ(h.block->bypassed(), !before);
        EXPECT_TRUE(h.events.empty());
    }
}

// A move of 3 x s from the press records nothing. At 4 x s the drag begins at the press point,
// with a move at the current point, and later moves and the release follow.
TEST(FxBlockBase, TitleDragStartsAtFourUnitsNotThree) {
    for (float s : {1.f, 2.f}) {
        Hosted<EchomireBlock> h(s);
        const ui::Point press = h.at(40.f, 8.f);
        h.window->press(press.x, press.y);
        h.window->move(press.x + 3.f * s, press.y);
        EXPECT_TRUE(h.events.empty()) << s;
        h.window->move(press.x + 4.f * s, press.y);
        h.window->move(press.x + 9.f * s, press.y);
        h.window->release(press.x + 9.f * s, press.y);
        const std::string start = Hosted<EchomireBlock>::point(press);
        const std::string four = Hosted<EchomireBlock>::point({press.x + 4.f * s, press.y});
        const std::string nine = Hosted<EchomireBlock>::point({press.x + 9.f * s, press.y});
        EXPECT_EQ(h.events, (std::vector<std::string>{"begin " + start, "move " + four, "move " + nine, "end"})) << s;
    }
}

TEST(FxBlockBase, PressBelowTheTitleGoesToTheBody) {
    Hosted<EchomireBlock> h;
    h.click(h.at(84.f, 330.f));
    EXPECT_EQ(h.events, std::vector<std::string>{"body"});
}

// A double click on the title collapses the block. It calls the width callback once at once and
// then once per 16 ms frame. 250 / 16 = 15.6, so the 250 ms run takes 16 frames and ends at 26
// units.
TEST(FxBlockBase, CollapseEndsAt26WithAWidthCallbackOnEveryStep) {
    Hosted<EchomireBlock> h;
    const ui::Point title = h.at(40.f, 8.f);
    h.click(title);
    h.click(title);  // a double click
    EXPECT_TRUE(h.block->isMinimized());
    EXPECT_EQ(h.widthCalls, 1);
    float last = h.current();
    int steps = 0;
    // The 40-step cap ends the loop if the animation never stops.
    while (h.block->isAnimating() && steps < 40) {
        h.window->advance(16);
        ++steps;
        EXPECT_EQ(h.widthCalls, 1 + steps);
        EXPECT_LT(h.current(), last);
        last = h.current();
    }
    EXPECT_EQ(steps, 16);  // 250 ms in 16 ms steps
    EXPECT_FLOAT_EQ(h.current(), 26.f);
    EXPECT_FALSE(h.block->isRunning());
    EXPECT_TRUE(h.block->isFullyCollapsed());
}

// 96 ms is six 16 ms frames, so progress is about 96 / 250 = 0.38. Reversing keeps that progress,
// and each later frame takes away 16 / 250 = 0.064. The 400 ms that follow are enough to widen all
// the way back to 168.
TEST(FxBlockBase, ReversalRunsBackFromTheCurrentPoint) {
    Hosted<EchomireBlock> h;
    h.block->setMinimized(true);
    h.window->advance(96);
    const float t = h.block->collapseProgress();
    const float width = h.current();
    ASSERT_GT(t, 0.2f);
    ASSERT_LT(t, 0.6f);
    h.block->setMinimized(false);
    EXPECT_FLOAT_EQ(h.block->collapseProgress(), t);
    h.window->advance(16);
    EXPECT_NEAR(h.block->collapseProgress(), t - 16.f / 250.f, 1e-4f);
    EXPECT_GT(h.current(), width);  // widening again, not starting over
    h.window->advance(400);
    EXPECT_FLOAT_EQ(h.current(), 168.f);
}

// Asking for the state the block is already in starts no animation and calls back nothing.
TEST(FxBlockBase, SameStateDoesNothingAndCollapsedBlockHasNoKnobs) {
    Hosted<EchomireBlock> h;
    h.block->setMinimized(false);
    EXPECT_EQ(h.widthCalls, 0);
    EXPECT_FALSE(h.block->isRunning());

    const Knob* mix = h.block->mixKnob();
    const ui::Point p = mix->positionInWindow();
    const ui::Point centre{p.x + mix->width() / 2.f, p.y + mix->height() / 2.f};
    EXPECT_EQ(h.block->knobAt(centre), mix);
    h.block->setMinimized(true);
    h.window->advance(300);
    // Once collapsed, knobAt finds no knob down the whole height of the 26-unit strip.
    for (float y = 0.f; y < 345.f; y += 5.f) EXPECT_EQ(h.block->knobAt(h.at(13.f, y)), nullptr);
    EXPECT_FALSE(mix->isVisible());
    for (const auto& knob : h.block->knobList()) EXPECT_FALSE(knob->isVisible());
}

TEST(FxBlockBase, CollapsedBlockActsAsTitleStrip) {
    Hosted<EchomireBlock> h;
    h.block->setMinimized(true);
    h.window->advance(300);
    // The bounds are resized to the collapsed 26 x 345 by hand, since onWidthChanged here only
    // counts calls.
    h.block->setBounds(kLeft, kTop, 26.f, 345.f);
    const ui::Point p = h.at(13.f, 200.f);
    h.window->press(p.x, p.y);
    h.window->move(p.x, p.y + 10.f);
    h.window->release(p.x, p.y + 10.f);
    ASSERT_FALSE(h.events.empty());
    EXPECT_EQ(h.events.front().rfind("begin", 0), 0u);
    // The 600 ms wait keeps the next two clicks from joining the drag's release in a double click.
    // The two clicks then expand the block.
    h.window->advance(600);
    h.click(p);
    h.click(p);
    EXPECT_FALSE(h.block->isMinimized());
}

TEST(FxBlockBase, TooltipsOfPowerAndTitle) {
    Hosted<EchomireBlock> h;
    // tooltipAt takes design units inside the block, without kLeft and kTop.
    const TooltipText power = h.block->tooltipAt({168.f - 13.25f, 15.5f});
    EXPECT_STREQ(power.body, tooltips::forParameter(5032).body);
    const TooltipText title = h.block->tooltipAt({40.f, 8.f});
    EXPECT_STREQ(title.title, "Echomire");
    EXPECT_TRUE(h.block->tooltipAt({40.f, 300.f}).isEmpty());
}

// The 44-wide radio has two 22-wide cells: x 5 and 2 fall in cell 0 and x 40 in cell 1. A single
// pick of 0 is expected over all three presses, so neither setSelected(1) nor a press on the
// already selected cell calls onSelect.
TEST(FxInlineRadio, ClickOnSelectedCellOrSetSelectedNeverCallsBack) {
    FxInlineRadio radio({"6", "12"});
    radio.setBounds(0.f, 0.f, 44.f, 15.f);
    std::vector<int> picks;
    radio.onSelect = [&](int i) { picks.push_back(i); };
    ui::MouseEvent e;
    e.position = {5.f, 5.f};
    radio.mouseDown(e);
    radio.setSelected(1);
    e.position = {40.f, 5.f};
    radio.mouseDown(e);
    e.position = {2.f, 5.f};
    radio.mouseDown(e);
    EXPECT_EQ(picks, std::vector<int>{0});
}

// ---- compressor ----------------------------------------------------------------------------

TEST(BrannockBlock, LitSegmentCounts) {
    struct Case {
        float db;
        int lit;
    };
    // 44 segments give 22 per side for ±24 dB, and counts round down. -12 dB lights 11, -11.9
    // lights 10 and 1.1 lights 1. The sign does not change the count.
    for (const Case c :
         {Case{-12.f, 11}, Case{-11.9f, 10}, Case{24.f, 22}, Case{-24.f, 22}, Case{0.f, 0}, Case{1.1f, 1}})
        EXPECT_EQ(BrannockBlock::litSegments(c.db, 44), c.lit) << c.db;
}

TEST(BrannockBlock, SmoothsClampsAndRedrawsOnlyOnVisibleChange) {
    ParameterRig rig;
    MeterSource meters;
    BrannockBlock block(rig, 0);
    block.setBounds(0.f, 0.f, 168.f, 345.f);
    block.setMeterSource(&meters);
    RedrawCounter redraws(block);

    // Each refresh moves the smoothed value a fifth of the way to the reading, so from 0 a reading
    // of 0.04 moves it 0.008.
    meters.bandLow.store(0.04f);  // moves the smoothed value by 0.008
    block.refreshControls();
    EXPECT_EQ(redraws.count, 0);
    meters.bandLow.store(0.1f);  // by about 0.018
    block.refreshControls();
    EXPECT_EQ(redraws.count, 1);

    // Readings are clamped to ±24 before smoothing. Band 0 goes from 0.0264 to 0.8 x 0.0264 + 0.2
    // x (-24), and band 2 goes from 0 to 0.2 x 7 = 1.4. Sixty more refreshes bring band 0 to -24.
    meters.bandLow.store(-100.f);
    meters.bandHigh.store(7.f);
    block.refreshControls();
    EXPECT_NEAR(block.smoothedBand(0), 0.8f * (0.8f * 0.008f + 0.02f) - 0.2f * 24.f, 1e-4f);
    EXPECT_NEAR(block.smoothedBand(2), 1.4f, 1e-5f);
    for (int i = 0; i < 60; ++i) block.refreshControls();
    EXPECT_NEAR(block.smoothedBand(0), -24.f, 1e-3f);
}

TEST(BrannockBlock, MeterDrawsRedLeftAndTealRight) {
    for (float s : {1.f, 2.f}) {
        Hosted<BrannockBlock> h(s);
        MeterSource meters;
        h.block->setMeterSource(&meters);
        meters.bandLow.store(-24.f);
        meters.bandHigh.store(24.f);
        for (int i = 0; i < 60; ++i) h.block->refreshControls();
        h.window->render();
        const ui::Bounds low = h.block->meterBounds(0).translated({kLeft, kTop});
        const ui::Bounds high = h.block->meterBounds(2).translated({kLeft, kTop});
        // 66 x s from the meter's left marks a middle between the cut and boost halves. Full cut
        // on the low band must draw red only left of it. Full boost on the high band must draw
        // teal only right of it.
        const float mid = low.x + 66.f * s;
        using tarnwick::test::anyPixelNear;
        EXPECT_TRUE(anyPixelNear(*h.window, {low.x + 4.f * s, low.y, 40.f * s, low.height}, 0xFFC24444, 12)) << s;
        EXPECT_FALSE(anyPixelNear(*h.window, {mid + 2.f * s, low.y, 60.f * s, low.height}, 0xFFC24444, 12)) << s;
        EXPECT_TRUE(anyPixelNear(*h.window, {mid + 30.f * s, high.y, 30.f * s, high.height}, 0xFF3FADAE, 12)) << s;
        EXPECT_FALSE(anyPixelNear(*h.window, {high.x, high.y, 60.f * s, high.height}, 0xFF3FADAE, 12)) << s;
    }
}

// ---- delay ---------------------------------------------------------------------------------

TEST(EchomireBlock, SyncRebindsTheTimeKnobsToTheDivisions) {
    Hosted<EchomireBlock> h;
    const auto& knobs = h.block->knobList();
    struct Case {
        double sync;
        std::uint32_t left, right;
        const char* leftLabel;
        const char* rightLabel;
    };
    // Sync on binds the two time knobs to the division parameters 5037 and 5038 and relabels them.
    // Sync off goes back to 5034 and 5035.
    for (const Case c : {Case{1.0, 5037, 5038, "Div L", "Div R"}, Case{0.0, 5034, 5035, "Time L", "Time R"}}) {
        h.setValue(param_id::kEchSync, c.sync);
        h.block->refreshControls();
        EXPECT_EQ(knobs[0]->parameter(), h.rig.byId(c.left));
        EXPECT_EQ(knobs[1]->parameter(), h.rig.byId(c.right));
        EXPECT_EQ(knobs[0]->label(), c.leftLabel);
        EXPECT_EQ(knobs[1]->label(), c.rightLabel);
    }

    // A delay that is synced when the block is built shows the divisions at once.
    ParameterRig synced;
    // The value is set before the block is built, so the constructor itself chooses the division
    // knobs.
    synced.byId(param_id::kEchSync)->value.store(1.0);
    EchomireBlock block(synced, 1);
    EXPECT_EQ(block.knobList()[0]->label(), "Div L");
    EXPECT_EQ(block.knobList()[1]->parameter(), synced.byId(5038));
}

TEST(EchomireBlock, SwitchClicksAreGesturesThatNeverReachTheBase) {
    Hosted<EchomireBlock> h;
    const ui::Bounds note = h.block->toggleIconBounds(0);
    const ui::Point centre{kLeft + note.x + note.width / 2.f, kTop + note.y + note.height / 2.f};
    h.click(centre);
    // The note toggle writes 5036 as one gesture. The 600 ms wait keeps the second click from
    // being a double click, and that click turns sync off again. h.events stays empty, so the
    // clicks never reach the title or body handlers.
    EXPECT_EQ(drainGestures(h.rig), (std::vector<std::string>{"begin 5036", "value 5036", "end 5036"}));
    EXPECT_EQ(h.value(param_id::kEchSync), 1.0);
    h.window->advance(600);
    h.click(centre);
    EXPECT_EQ(h.value(param_id::kEchSync), 0.0);
    EXPECT_TRUE(h.events.empty());
    EXPECT_STREQ(h.block->tooltipAt({note.x + 2.f, note.y + 2.f}).body, tooltips::forParameter(5036).body);
    const ui::Bounds rings = h.block->toggleIconBounds(1);
    EXPECT_STREQ(h.block->tooltipAt({rings.x + 2.f, rings.y + 2.f}).body, tooltips::forParameter(5048).body);
    // Hovering the rings icon marks toggle 1 as hovered.
    h.window->move(kLeft + rings.x + 11.f, kTop + rings.y + 11.f);
    EXPECT_EQ(h.block->hoveredToggle(), 1);
}

// ---- reverb, modulation, distortion --------------------------------------------------------

TEST(HalcyraBlock, DotsStandForValuesTopDown) {
    Hosted<HalcyraBlock> h;
    h.setValue(param_id::kHalDiffusion, 2.0);
    h.setValue(param_id::kHalContourHigh, 0.0);
    h.block->refreshControls();
    // The dots run top-down from the highest value, so value 2 is the top dot, index 0, and a
    // click 40 units down picks the lowest dot, value 0.
    EXPECT_EQ(h.block->dotSwitch(0).selected(), 0);  // the top dot: value 2
    EXPECT_EQ(h.block->dotSwitch(3).selected(), 2);
    drainGestures(h.rig);
    const DotGroup& group = h.block->dotSwitch(0);
    const ui::Point p = group.positionInWindow();
    h.click({p.x + group.width() / 2.f, p.y + 40.f});  // the lowest dot
    EXPECT_EQ(drainGestures(h.rig), (std::vector<std::string>{"begin 5070", "value 5070", "end 5070"}));
    EXPECT_EQ(h.value(param_id::kHalDiffusion), 0.0);
}

TEST(SelectorPills, StepsWrapAndTheMiddleAsksForTheMenu) {
    Hosted<HalcyraBlock> h;
    const int n = static_cast<int>(h.rig.byId(param_id::kHalAlgorithm)->descriptor->valueNames.size());
    ASSERT_GT(n, 1);
    h.setValue(param_id::kHalAlgorithm, 0.0);
    // Stepping wraps: -1 from the first algorithm gives the last, n - 1, and +1 from the last
    // gives 0. Each step records one gesture on 5066.
    h.block->stepAlgorithm(-1);
    EXPECT_EQ(h.value(param_id::kHalAlgorithm), n - 1);
    EXPECT_EQ(drainGestures(h.rig), (std::vector<std::string>{"begin 5066", "value 5066", "end 5066"}));
    h.block->stepAlgorithm(1);
    EXPECT_EQ(h.value(param_id::kHalAlgorithm), 0.0);
    h.block->refreshControls();
    const ParamDesc& desc = *h.rig.byId(param_id::kHalAlgorithm)->descriptor;
    EXPECT_EQ(h.block->pill().text(), desc.toText(0.0));

    const PillButton& pill = h.block->pill();
    const ui::Point p = pill.positionInWindow();
    // A click in the pill's middle steps nothing. It asks for the 5066 menu at the pill's
    // bottom-left corner.
    h.click({p.x + pill.width() / 2.f, p.y + pill.height() / 2.f});
    EXPECT_EQ(h.events,
              std::vector<std::string>{"menu 5066 " + Hosted<HalcyraBlock>::point({p.x, p.y + pill.height()})});
}

TEST(LunesseBlock, ModeTableRebindsKnobsAndSwitch) {
    Hosted<LunesseBlock> h;
    h.block->refreshControls();
    const auto& knobs = h.block->knobList();
    ASSERT_EQ(knobs.size(), 5u);
    for (const auto& knob : knobs) EXPECT_TRUE(knob->isVisible());

    // For each mode, the five knobs follow kLunSlots: a slot with no label hides its knob, and the
    // others bind to the slot's id and label. The mode switch follows kLunSwitches, so setting its
    // parameter to 1 selects dot 1, and its tooltip comes from that parameter.
    for (int mode = 0; mode < 4; ++mode) {
        h.setValue(param_id::kLunMode, mode);
        const LunesseBlock::Switch& sw = LunesseBlock::kLunSwitches[static_cast<std::size_t>(mode)];
        h.setValue(sw.id, 1.0);
        h.block->refreshControls();
        for (std::size_t i = 0; i < 5; ++i) {
            const LunesseBlock::Slot& slot = LunesseBlock::kLunSlots[static_cast<std::size_t>(mode)][i];
            EXPECT_EQ(knobs[i]->isVisible(), slot.label != nullptr) << mode << "/" << i;
            if (slot.label != nullptr) {
                EXPECT_EQ(knobs[i]->parameter(), h.rig.byId(slot.id));
                EXPECT_EQ(knobs[i]->label(), slot.label);
            }
        }
        EXPECT_EQ(h.block->modeSwitch().selected(), 1);
        const ui::Bounds dots = h.block->modeSwitch().bounds();
        EXPECT_STREQ(h.block->tooltipAt({dots.x + 2.f, dots.y + 2.f}).body, tooltips::forParameter(sw.id).body);
    }
    // Chorus: 5105 to 5108, the fifth slot hidden, the switch on 5109.
    h.setValue(param_id::kLunMode, 1);
    h.block->refreshControls();
    EXPECT_EQ(knobs[2]->label(), "Time");
    EXPECT_FALSE(knobs[4]->isVisible());
    EXPECT_STREQ(LunesseBlock::kLunSwitches[1].caption, "Mode");
}

TEST(KessanBlock, KnobNamesComeTitleCasedFromTheProcessor) {
    Hosted<KessanBlock> h;
    struct Case {
        int algorithm;
        const char* names[3];
    };
    // The knob names follow the algorithm's value. An unused knob shows "-", and algorithm 0
    // leaves all three unused.
    for (const Case& c : {Case{4, {"Gain", "Low", "High"}}, Case{1, {"Amount", "-", "-"}}, Case{0, {"-", "-", "-"}},
                          Case{13, {"Thresh", "Decay", "Gain"}}}) {
        h.setValue(param_id::kKesAlgorithm, c.algorithm);
        h.block->refreshControls();
        for (int k = 0; k < 3; ++k) EXPECT_EQ(h.block->knobName(k), c.names[k]) << c.algorithm;
    }
    // The mix knob sits in the left column under In.
    const Knob* mix = h.block->mixKnob();
    const ui::Point o = h.block->contentOrigin();
    // The mix knob is placed from the content origin, 246 units down.
    EXPECT_FLOAT_EQ(mix->x(), o.x);
    EXPECT_FLOAT_EQ(mix->y(), o.y + 246.f);
}

// ---- phaser --------------------------------------------------------------------------------

TEST(CorvielBlock, SweepColours) {
    struct Case {
        float sweep;
        std::uint32_t argb;
    };
    // Colours are clamped to the range 0 to 1. 0 and below give the rest colour and 1 and above
    // full orange, with 0.25 in between.
    for (const Case c : {Case{0.f, 0xFF3D382Eu}, Case{-1.f, 0xFF3D382Eu}, Case{1.f, 0xFFFF8A2Au},
                         Case{7.f, 0xFFFF8A2Au}, Case{0.25f, 0xFF9E612Cu}})
        EXPECT_EQ(CorvielBlock::sweepColor(c.sweep), c.argb) << c.sweep;
}

TEST(CorvielBlock, SweepLightsRedrawOnlyOnAVisibleStep) {
    ParameterRig rig;
    MeterSource meters;
    CorvielBlock block(rig, 5);
    block.setBounds(0.f, 0.f, 222.f, 345.f);
    block.refreshControls();
    RedrawCounter redraws(block);
    block.refreshControls();
    // The first refresh ran before the counter joined, so this count starts from a steady state.
    EXPECT_EQ(redraws.count, 0);  // no meter source: lights at rest
    block.setMeterSource(&meters);
    block.refreshControls();
    // Attaching a meter source makes the next refresh redraw, even with the reading at 0. A later
    // change of 0.003 draws nothing, while 0.005 redraws and becomes the cached sweep.
    EXPECT_EQ(redraws.count, 1);  // the first reading always counts
    meters.sweepA.store(0.003f);
    block.refreshControls();
    EXPECT_EQ(redraws.count, 1);
    meters.sweepA.store(0.005f);
    block.refreshControls();
    EXPECT_EQ(redraws.count, 2);
    EXPECT_FLOAT_EQ(block.cachedSweep(0), 0.005f);
}

TEST(CorvielBlock, PhasorToggleAndStageSelector) {
    Hosted<CorvielBlock> h;
    h.setValue(param_id::kCvAActive, 1.0);
    h.block->refreshControls();
    EXPECT_TRUE(h.block->phasorToggle(0).isOn());
    const FxPowerToggle& toggle = h.block->phasorToggle(0);
    const ui::Point p = toggle.positionInWindow();
    // A click on the phasor toggle turns it off in one gesture on 5167, and a refresh from the rig
    // keeps it off.
    h.click({p.x + 10.f, p.y + 10.f});
    EXPECT_EQ(drainGestures(h.rig), (std::vector<std::string>{"begin 5167", "value 5167", "end 5167"}));
    EXPECT_FALSE(toggle.isOn());
    h.block->refreshControls();
    EXPECT_FALSE(toggle.isOn());

    const FxInlineRadio& stagesB = h.block->stageSelector(1);
    EXPECT_EQ(stagesB.options(), (std::vector<std::string>{"6", "12"}));
    const ui::Point q = stagesB.positionInWindow();
    // Three quarters across the selector falls in its second cell, setting 5171's stage value to
    // 1. After the 600 ms wait the same click lands on the now selected cell and records no
    // gesture.
    h.click({q.x + stagesB.width() * 0.75f, q.y + 5.f});
    EXPECT_EQ(h.value(param_id::kCvBStages), 1.0);
    drainGestures(h.rig);
    h.window->advance(600);
    h.click({q.x + stagesB.width() * 0.75f, q.y + 5.f});
    EXPECT_TRUE(drainGestures(h.rig).empty());
    EXPECT_EQ(h.block->directionSelector().options(), (std::vector<std::string>{"Reverse", "Normal"}));
}
