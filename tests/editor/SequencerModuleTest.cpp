// The sequencer module driven through the real editor in an offscreen window on the
// hand-moved clock: painting strokes and their gestures, the double-click, the toggle and
// jack press machines, the rate knob following Sync, teardown mid-stroke and its drawing.
#include <gtest/gtest.h>

#include "editor/TarnwickEditor.h"
#include "editor/modulation/EnvelopeModule.h"
#include "editor/modulation/ModStrip.h"
#include "editor/modulation/SequencerModule.h"
#include "editor/widgets/Tooltips.h"
#include "params/MeterSource.h"
#include "params/ParamIds.h"
#include "params/Parameter.h"
#include "tests/editor/EditorFixture.h"
#include "tests/editor/RigEvents.h"

namespace {

using namespace tarnwick;
using Event = ParameterRig::UiEvent;

// Step s's value parameter is the base id plus s, so step 3 of the sixteen is kSeqStepValueBase +
// 3; gateId below builds gate ids from their own base in the same way.
constexpr std::uint32_t valueId(int s) { return param_id::kSeqStepValueBase + static_cast<std::uint32_t>(s); }
constexpr std::uint32_t gateId(int s) { return param_id::kSeqStepGateBase + static_cast<std::uint32_t>(s); }

// Each test opens the real editor through the fixture, scrolls the mod strip to the sequencer,
// then drives it with window-level presses and moves on the hand-moved clock. It checks the rig's
// parameter values and the events drained from it.
class SequencerModuleTest : public EditorFixture {
protected:
    // Opens the editor at the given size and scrolls the strip so the module's left edge sits at
    // the strip offset. It keeps the module in seq and reroutes its popup requests into popups, so
    // tests can count them.
    SeqModule& showSequencer(float width = 1080.f, float height = 750.f) {
        TarnwickEditor& e = openEditor(width, height);
        ModStrip& strip = e.modStrip();
        ModModule* m = strip.moduleFor(27);
        strip.setOffset(strip.moduleLeft(m));
        // Two clock ticks let the strip take the new offset before positionInWindow and pixelScale
        // are read by the helpers below.
        ticks(2);
        seq = dynamic_cast<SeqModule*>(m);
        EXPECT_NE(seq, nullptr);
        seq->onModulationPopup = [this](unsigned int id, ui::Point at) { popups.push_back({id, at}); };
        // Drops the events produced by opening and scrolling, so each test's first drain holds
        // only what the test itself caused.
        rig_events::drain(rig);
        return *seq;
    }
    // Converts design units to window pixels as origin plus design times scale; with origin (100,
    // 50) and scale 2, design (34, 28) lands at (168, 106).
    ui::Point at(ui::Point design) const {
        const ui::Point o = seq->positionInWindow();
        const float s = seq->pixelScale();
        return {o.x + design.x * s, o.y + design.y * s};
    }
    ui::Point centre(const ui::Bounds& b) const { return at({b.x + b.width / 2.f, b.y + b.height / 2.f}); }
    // The middle of step s's column at a design height.
    ui::Point stepPoint(int s, float y) const {
        // stepColumn is in design units, so the point goes through at() like every other module
        // coordinate.
        const ui::Bounds c = seq->stepColumn(s);
        return at({c.x + c.width / 2.f, y});
    }
    // These forward to the offscreen window in window pixels; the left button is the default.
    void press(ui::Point p, ui::MouseButton b = ui::kMouseButtonLeft) { window->press(p.x, p.y, b); }
    void release(ui::Point p, ui::MouseButton b = ui::kMouseButtonLeft) { window->release(p.x, p.y, b); }
    void move(ui::Point p) { window->move(p.x, p.y); }

    // One onModulationPopup call: the parameter id it asked for and the anchor it gave, in window
    // pixels.
    struct Popup {
        unsigned int id;
        ui::Point at;
    };
    // Set by showSequencer; null until a test calls it.
    SeqModule* seq = nullptr;
    std::vector<Popup> popups;
};

// Pins the layout in design units. The lane is 266 wide from x 34, and columns start 6 units in at
// 40. Sixteen pitches of 15.875 span 254 = 266 − 2·6, and each column is 13.875 wide, leaving a
// 2-unit gap.
TEST_F(SequencerModuleTest, GeometryOfTheOpenModule) {
    SeqModule& m = showSequencer();
    EXPECT_FLOAT_EQ(m.designWidth(), 330.f);
    EXPECT_NEAR(m.height() / m.pixelScale(), 169.f, 0.01f);
    const ui::Bounds lane = m.laneBounds(), gates = m.gateRowBounds(), bars = m.barsBounds();
    EXPECT_EQ(lane, ui::Bounds(34.f, 28.f, 266.f, 69.f));
    EXPECT_EQ(gates, ui::Bounds(34.f, 28.f, 266.f, 10.f));
    EXPECT_EQ(bars, ui::Bounds(34.f, 42.f, 266.f, 55.f));
    EXPECT_FLOAT_EQ(m.stepColumn(1).x - m.stepColumn(0).x, 15.875f);
    EXPECT_FLOAT_EQ(m.stepColumn(0).x, 40.f);
    EXPECT_FLOAT_EQ(m.stepColumn(0).width, 13.875f);
    EXPECT_EQ(m.toggleIconBounds(1).topLeft(), ui::Point(8.f, 64.5f));
    EXPECT_EQ(m.jackIconBounds(0).topLeft(), ui::Point(304.f, 42.5f));
    EXPECT_EQ(m.jackIconBounds(1).topLeft(), ui::Point(304.f, 64.5f));
    EXPECT_EQ(m.knobRowBounds(), ui::Bounds(8.f, 106.f, 314.f, 54.f));
    EXPECT_EQ(m.directionIconBounds(2).topLeft(), ui::Point(139.5f, 109.5f));
    EXPECT_EQ(m.rowBounds(0), ui::Bounds(248.f, 0.f, 54.f, 20.f));
    const float s = m.pixelScale();
    EXPECT_NEAR(m.knob(SeqModule::kSlewSlot)->x() / s, 224.f, 0.01f);
    // The test expects no knob in slot 2.
    EXPECT_EQ(m.knob(2), nullptr);

    // The 6-unit margins belong to the end steps; the gap above the bars is still a step.
    struct Case {
        ui::Point p;
        int step;
    };
    // (34, 60) and (39.9, 30) fall in the left margin, so step 0; 299.9 is inside the right
    // margin, so step 15. x 300 is the lane's right edge (34 + 266), so −1. (120, 40) lies between
    // the gate row (ends at 38) and the bars (start at 42), and (120−40)/15.875 ≈ 5.04 gives step
    // 5. y 97 is the lane bottom (28 + 69) and is outside.
    for (const Case& c : {Case{{34.f, 60.f}, 0}, Case{{39.9f, 30.f}, 0}, Case{{299.9f, 90.f}, 15},
                          Case{{300.f, 90.f}, -1}, Case{{120.f, 40.f}, 5}, Case{{120.f, 97.f}, -1}})
        EXPECT_EQ(m.stepAt(c.p), c.step) << c.p.x << "," << c.p.y;
}

// Heights map linearly from +100 at the bars' top to −100 at their bottom. 0.05 units above the
// 55-unit-tall bars' bottom gives about −100 + 0.05·200/55 ≈ −99.8, inside the accepted range.
TEST_F(SequencerModuleTest, AValuePressWritesTheHeightOfThePointInOneGesture) {
    showSequencer();
    const ui::Bounds bars = seq->barsBounds();
    struct Case {
        const char* label;
        float y;
        double low, high;
    };
    const Case cases[] = {
        {"top edge of the bars", bars.y, 100.0, 100.0},
        {"middle of the bars", bars.y + bars.height / 2.f, 0.0, 0.0},
        {"just above the lower edge", bars.bottom() - 0.05f, -100.0, -99.5},
    };
    // Steps 2, 5 and 8 are used, so no press repeats the previous step within the double-click
    // window.
    int s = 2;
    for (const Case& c : cases) {
        const ui::Point p = stepPoint(s, c.y);
        press(p);
        release(p);
        const double v = rig.byId(valueId(s))->plain();
        EXPECT_GE(v, c.low) << c.label;
        EXPECT_LE(v, c.high) << c.label;
        const auto events = rig_events::drain(rig);
        // A press and release on one step yields exactly begin, value, end, all for that step's
        // id.
        ASSERT_EQ(events.size(), 3u) << c.label;
        EXPECT_EQ(events[0].kind, Event::kGestureBegin);
        EXPECT_EQ(events[1].kind, Event::kValue);
        EXPECT_EQ(events[2].kind, Event::kGestureEnd);
        for (const auto& e : events) EXPECT_EQ(e.id, valueId(s)) << c.label;
        s += 3;  // a fresh step each time: no double-click
    }
}

// A value stroke opens a step's gesture on its first touch only and keeps all of them open until
// release. Leaving the lane pauses painting without ending anything.
TEST_F(SequencerModuleTest, OneStrokeHoldsAGesturePerStepUntilReleaseAndEndsThemInFirstTouchOrder) {
    showSequencer();
    const ui::Bounds bars = seq->barsBounds();
    // The return pass runs 20 units lower, so steps 5 to 15 really get new values on their second
    // touch.
    const float y = bars.y + 10.f;
    // From step 5 right to the end, then back left to step 0: steps 5 to 15 are touched again.
    std::vector<std::uint32_t> firstTouch;
    press(stepPoint(5, y));
    for (int s = 6; s <= 15; ++s) move(stepPoint(s, y));
    for (int s = 15; s >= 0; --s) move(stepPoint(s, y + 20.f));
    // Out of the lane the stroke pauses, and up in the gate row it still paints values, at +100.
    const ui::Point outside = at({seq->laneBounds().right() + 1.f, y});
    // One unit right of the lane; the later release happens here and must still end every gesture.
    move(outside);
    move(stepPoint(0, seq->gateRowBounds().y + 2.f));
    // Expected order: the outward pass touches 5..15 first, then the return pass first reaches 4
    // down to 0.
    for (int s = 5; s <= 15; ++s) firstTouch.push_back(valueId(s));
    for (int s = 4; s >= 0; --s) firstTouch.push_back(valueId(s));

    EXPECT_EQ(seq->openGestures(), firstTouch);
    EXPECT_EQ(seq->paintMode(), 1);
    auto events = rig_events::drain(rig);
    EXPECT_EQ(rig_events::ids(events, Event::kGestureBegin), firstTouch);
    EXPECT_TRUE(rig_events::ids(events, Event::kGestureEnd).empty());
    // The gate-row point sits above the bars, so step 0 is painted at the top value, +100.
    EXPECT_DOUBLE_EQ(rig.byId(valueId(0))->plain(), 100.0);

    // Release outside the lane still closes every gesture, in first-touch order, and puts
    // paintMode back to 0.
    release(outside);
    EXPECT_TRUE(seq->openGestures().empty());
    EXPECT_EQ(seq->paintMode(), 0);
    events = rig_events::drain(rig);
    EXPECT_EQ(rig_events::ids(events, Event::kGestureEnd), firstTouch);
    EXPECT_TRUE(rig_events::ids(events, Event::kGestureBegin).empty());
}

// The first gate pressed decides the stroke's value: its inverse is written to every gate touched.
// Only gates whose value actually changes open a gesture.
TEST_F(SequencerModuleTest, AGateStrokeWritesTheInverseOfItsFirstGate) {
    showSequencer();
    // Even steps on, odd steps off, so a stroke over 0..5 alternates between gates that change and
    // gates that don't.
    for (int s = 0; s < 6; ++s) rig.setFromUi(gateId(s), s % 2 == 0 ? 1.0 : 0.0);
    // Drops the setup's events so only the strokes' events are counted.
    rig_events::drain(rig);
    const float y = seq->gateRowBounds().y + 5.f;

    // Starts on an on gate: turns gates off; the off ones on the way open no gesture.
    press(stepPoint(0, y));
    for (int s = 1; s < 6; ++s) move(stepPoint(s, y));
    for (int s = 0; s < 6; ++s) EXPECT_EQ(rig.byId(gateId(s))->plain(), 0.0) << s;
    release(stepPoint(5, y));
    auto events = rig_events::drain(rig);
    // Gates 1, 3 and 5 were already off when step 0's stroke wrote off, so only 0, 2 and 4 report
    // gestures.
    const std::vector<std::uint32_t> touched{gateId(0), gateId(2), gateId(4)};
    EXPECT_EQ(rig_events::ids(events, Event::kGestureBegin), touched);
    EXPECT_EQ(rig_events::ids(events, Event::kGestureEnd), touched);

    // Starts on an off gate: turns every touched gate on, one gesture each.
    press(stepPoint(3, y));
    move(stepPoint(4, y));
    release(stepPoint(4, y));
    EXPECT_EQ(rig.byId(gateId(3))->plain(), 1.0);
    EXPECT_EQ(rig.byId(gateId(4))->plain(), 1.0);
    EXPECT_EQ(rig.byId(gateId(5))->plain(), 0.0);
    events = rig_events::drain(rig);
    EXPECT_EQ(rig_events::ids(events, Event::kGestureBegin), (std::vector<std::uint32_t>{gateId(3), gateId(4)}));
}

// At bars.y + 5 the first press writes about 100 − 5·200/55 ≈ 81.8, above the 50 checked. With the
// clock not advanced, the second press on the same point is a double-click.
TEST_F(SequencerModuleTest, ADoubleClickZeroesTheStepAndDoesNotPaint) {
    showSequencer();
    const ui::Bounds bars = seq->barsBounds();
    const ui::Point p = stepPoint(4, bars.y + 5.f);
    press(p);
    release(p);
    ASSERT_GT(rig.byId(valueId(4))->plain(), 50.0);
    rig_events::drain(rig);

    // The double-click zeroes the step at once and enters no paint mode, so the following moves
    // over steps 5 and 6 write nothing.
    press(p);  // the second press of a double-click
    EXPECT_EQ(rig.byId(valueId(4))->plain(), 0.0);
    EXPECT_EQ(seq->paintMode(), 0);
    const double before = rig.byId(valueId(6))->plain();
    move(stepPoint(5, bars.y + 2.f));
    move(stepPoint(6, bars.y + 2.f));
    release(stepPoint(6, bars.y + 2.f));
    EXPECT_EQ(rig.byId(valueId(4))->plain(), 0.0);
    EXPECT_EQ(rig.byId(valueId(6))->plain(), before);
    const auto events = rig_events::drain(rig);
    // Begin, value, end for step 4 from the double-click alone.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(rig_events::ids(events, Event::kGestureBegin), std::vector<std::uint32_t>{valueId(4)});
    EXPECT_EQ(rig_events::ids(events, Event::kGestureEnd), std::vector<std::uint32_t>{valueId(4)});
}

// Each case gives how many popups exist at press, just before release and after release. The hold
// fires between 448 and 464 ms. A move of 7 units cancels the press, while 6 still counts as a
// click. A right button opens at press.
TEST_F(SequencerModuleTest, JackPressesOpenThePopupOnClickHoldAndRightClick) {
    showSequencer();
    const ui::Point clock = centre(seq->jackIconBounds(0));
    const ui::Point reset = centre(seq->jackIconBounds(1));

    struct Case {
        const char* label;
        ui::Point press;
        ui::MouseButton button;
        int holdMs;
        float moveBy;
        std::size_t atPress, beforeRelease, afterRelease;
        unsigned int id;
    };
    const Case cases[] = {
        {"click", clock, ui::kMouseButtonLeft, 0, 0.f, 0, 0, 1, param_id::kSeqClock},
        {"short of the hold", reset, ui::kMouseButtonLeft, 448, 0.f, 0, 0, 1, param_id::kSeqReset},
        {"held", reset, ui::kMouseButtonLeft, 464, 0.f, 0, 1, 1, param_id::kSeqReset},
        {"moved 7 units, held", clock, ui::kMouseButtonLeft, 600, 7.f, 0, 0, 0, 0},
        {"moved 6 units", clock, ui::kMouseButtonLeft, 0, 6.f, 0, 0, 1, param_id::kSeqClock},
        {"right-click", reset, ui::kMouseButtonRight, 0, 0.f, 1, 1, 1, param_id::kSeqReset},
    };
    for (const Case& c : cases) {
        popups.clear();
        press(c.press, c.button);
        EXPECT_EQ(popups.size(), c.atPress) << c.label;
        // The move offset is in design units, scaled to pixels; the popup anchor is still expected
        // at the jack's centre, not the release point.
        const ui::Point to{c.press.x + c.moveBy * seq->pixelScale(), c.press.y};
        if (c.moveBy > 0.f) move(to);
        // Advances the hand-moved clock, which is the only way the hold timer can fire here.
        if (c.holdMs > 0) window->advance(c.holdMs);
        EXPECT_EQ(popups.size(), c.beforeRelease) << c.label;
        release(to, c.button);
        ASSERT_EQ(popups.size(), c.afterRelease) << c.label;
        if (c.afterRelease > 0) {
            EXPECT_EQ(popups[0].id, c.id) << c.label;
            // Anchored on the jack's centre.
            EXPECT_NEAR(popups[0].at.x, c.press.x, 0.01f) << c.label;
            EXPECT_NEAR(popups[0].at.y, c.press.y, 0.01f) << c.label;
        }
        // After every case, whether it fired, was cancelled or clicked, no hold is left pending.
        EXPECT_FALSE(seq->isHoldPending()) << c.label;
    }
    // Jack presses write no parameters, and none of them fall through to the strip as a rail drag.
    EXPECT_TRUE(rig_events::drain(rig).empty());
    EXPECT_FALSE(editor->modStrip().isRailDragging());
}

// Toggles flip only on a release that ends a short, still press on the same icon; a flip yields
// begin, value, end.
TEST_F(SequencerModuleTest, TogglesSwitchOnReleaseOnlyAndSyncIsInertWhileTheClockIsRouted) {
    showSequencer();
    const ui::Point sync = centre(seq->toggleIconBounds(0));
    const ui::Point trig = centre(seq->toggleIconBounds(1));
    rig.setFromUi(param_id::kSeqSync, 0.0);
    rig.setFromUi(param_id::kSeqTrigMode, 0.0);
    rig_events::drain(rig);

    struct Case {
        const char* label;
        ui::Point press, release;
        int holdMs;
        std::uint32_t flipped;  // 0: nothing changes
    };
    const Case cases[] = {
        {"sync clicked", sync, sync, 0, param_id::kSeqSync},
        {"sync held", sync, sync, 464, 0},
        {"sync moved 7 units", sync, {sync.x, sync.y + 7.f * seq->pixelScale()}, 0, 0},
        {"sync released on trig", sync, trig, 0, 0},
        {"trig clicked", trig, trig, 0, param_id::kSeqTrigMode},
    };
    for (const Case& c : cases) {
        const double syncBefore = rig.byId(param_id::kSeqSync)->plain();
        const double trigBefore = rig.byId(param_id::kSeqTrigMode)->plain();
        press(c.press);
        EXPECT_EQ(rig.byId(param_id::kSeqSync)->plain(), syncBefore) << c.label;  // never on press
        // Only cases whose release point differs from the press get a move first.
        if (c.release.x != c.press.x || c.release.y != c.press.y) move(c.release);
        if (c.holdMs > 0) window->advance(c.holdMs);
        release(c.release);
        const auto events = rig_events::drain(rig);
        // Changed-or-not is compared with whether this case names the parameter, so a flip of the
        // wrong toggle also fails.
        EXPECT_EQ(rig.byId(param_id::kSeqSync)->plain() != syncBefore, c.flipped == param_id::kSeqSync) << c.label;
        EXPECT_EQ(rig.byId(param_id::kSeqTrigMode)->plain() != trigBefore, c.flipped == param_id::kSeqTrigMode)
            << c.label;
        EXPECT_EQ(events.size(), c.flipped != 0 ? 3u : 0u) << c.label;
        EXPECT_TRUE(popups.empty()) << c.label;
        EXPECT_FALSE(editor->modStrip().isRailDragging()) << c.label;
    }

    // With a row on the Clock, Sync is no target: the press goes to the strip like empty body.
    ASSERT_TRUE(rig.addModAssignment(3, param_id::kSeqClock));
    ticks(1);
    const double syncBefore = rig.byId(param_id::kSeqSync)->plain();
    press(sync);
    // An inert toggle isn't a target, so the press starts the strip's rail drag just as empty
    // module body would.
    EXPECT_TRUE(editor->modStrip().isRailDragging());
    release(sync);
    EXPECT_EQ(rig.byId(param_id::kSeqSync)->plain(), syncBefore);
    EXPECT_TRUE(rig_events::drain(rig).empty());
    // The tooltip still names Sync even while the toggle is inert.
    EXPECT_STREQ(seq->tooltipAt(sync - seq->positionInWindow()).title,
                 tooltips::forParameter(param_id::kSeqSync).title);
}

// Pressing direction icon 3 sets the direction parameter to 3.0, with the value event between
// begin and end.
TEST_F(SequencerModuleTest, ADirectionIconChoosesInOneGesture) {
    showSequencer();
    press(centre(seq->directionIconBounds(3)));
    release(centre(seq->directionIconBounds(3)));
    EXPECT_EQ(rig.byId(param_id::kSeqDirection)->plain(), 3.0);
    const auto events = rig_events::drain(rig);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].id, param_id::kSeqDirection);
}

// The Rate slot keeps one Knob object and only rebinds it, between Rate and Division, as Sync
// changes, even in the middle of a drag.
TEST_F(SequencerModuleTest, SyncRebindsTheRateKnobEvenMidDrag) {
    showSequencer();
    rig.setFromUi(param_id::kSeqSync, 0.0);
    ticks(1);
    Knob* first = seq->knob(SeqModule::kRateSlot);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->parameter(), rig.byId(param_id::kSeqRate));
    const ui::Bounds place = first->bounds();
    rig_events::drain(rig);

    // A drag on Rate is running when automation switches Sync on.
    const ui::Point p = first->positionInWindow() + ui::Point{first->width() / 2.f, first->width() / 2.f};
    press(p);
    // Dragging up 20 pixels opens the Rate gesture before Sync changes.
    move({p.x, p.y - 20.f});
    ASSERT_TRUE(first->isGestureOpen());
    // setFromUi stands for automation here: the value changes without any editor gesture.
    rig.setFromUi(param_id::kSeqSync, 1.0);
    ticks(1);
    EXPECT_EQ(seq->knob(SeqModule::kRateSlot), first);
    EXPECT_EQ(first->parameter(), rig.byId(param_id::kSeqDivision));
    EXPECT_EQ(first->label(), "Div");
    EXPECT_EQ(first->bounds(), place);
    // Rebinding closes the open Rate gesture, which is why Rate gets exactly one end and Division
    // never gets a begin.
    EXPECT_FALSE(first->isGestureOpen());
    // The rest of the drag and its release touch neither parameter.
    const double division = rig.byId(param_id::kSeqDivision)->plain();
    // The drag continues on the rebound knob, but the value must not move.
    move({p.x, p.y - 60.f});
    release({p.x, p.y - 60.f});
    EXPECT_EQ(rig.byId(param_id::kSeqDivision)->plain(), division);
    const auto events = rig_events::drain(rig);
    EXPECT_EQ(rig_events::count(events, Event::kGestureBegin, param_id::kSeqRate), 1);
    EXPECT_EQ(rig_events::count(events, Event::kGestureEnd, param_id::kSeqRate), 1);
    EXPECT_EQ(rig_events::count(events, Event::kGestureBegin, param_id::kSeqDivision), 0);

    // And back to Rate when Sync goes off.
    rig.setFromUi(param_id::kSeqSync, 0.0);
    ticks(1);
    EXPECT_EQ(seq->knob(SeqModule::kRateSlot), first);
    EXPECT_EQ(first->label(), "Rate");
}

// Both ways a stroke can lose its release must end the gestures opened so far, in first-touch
// order. The loop reopens the editor for each case.
TEST_F(SequencerModuleTest, StrokeGesturesEndWhenTheEditorClosesOrTheReleaseIsLost) {
    struct Case {
        const char* label;
        bool close;  // else a move with no button held arrives
    };
    for (const Case& c : {Case{"editor closed", true}, Case{"release lost", false}}) {
        showSequencer();
        const float y = seq->barsBounds().y + 5.f;
        press(stepPoint(0, y));
        move(stepPoint(1, y));
        move(stepPoint(2, y));
        ASSERT_EQ(seq->openGestures().size(), 3u) << c.label;
        if (c.close) {
            closeEditor();
        } else {
            // A move is delivered straight to the module in module coordinates (window point minus
            // module origin) with no button held, and is taken as a lost release.
            ui::MouseEvent e;
            e.position = stepPoint(2, y) - seq->positionInWindow();
            seq->mouseMove(e);
            EXPECT_EQ(seq->paintMode(), 0) << c.label;
            EXPECT_TRUE(seq->openGestures().empty()) << c.label;
        }
        const auto events = rig_events::drain(rig);
        const std::vector<std::uint32_t> touched{valueId(0), valueId(1), valueId(2)};
        EXPECT_EQ(rig_events::ids(events, Event::kGestureBegin), touched) << c.label;
        EXPECT_EQ(rig_events::ids(events, Event::kGestureEnd), touched) << c.label;
    }
}

TEST_F(SequencerModuleTest, EnvelopeHandleDragEndsWhenTheReleaseIsLost) {
    TarnwickEditor& e = openEditor();
    ModStrip& strip = e.modStrip();
    auto* env = dynamic_cast<EnvelopeModule*>(strip.moduleFor(1));
    ASSERT_NE(env, nullptr);
    strip.setOffset(strip.moduleLeft(env));
    ticks(2);
    rig_events::drain(rig);
    // Handle 0's centre is in design units, so it is scaled and offset into window pixels before
    // pressing.
    const ui::Point h = env->positionInWindow() + env->handleCentres(env->displayBounds())[0] * env->pixelScale();
    window->press(h.x, h.y);
    window->move(h.x + 5.f, h.y);
    ASSERT_EQ(env->draggedHandle(), 0);
    ui::MouseEvent moved;
    moved.position = ui::Point{h.x + 5.f, h.y} - env->positionInWindow();
    // Same lost-release path as the stroke test: a buttonless move ends the handle drag and closes
    // its one gesture.
    env->mouseMove(moved);
    EXPECT_EQ(env->draggedHandle(), -1);
    const auto events = rig_events::drain(rig);
    EXPECT_EQ(rig_events::count(events, Event::kGestureBegin, param_id::kEnvBase), 1);
    EXPECT_EQ(rig_events::count(events, Event::kGestureEnd, param_id::kEnvBase), 1);
}

// Sixteen full bars with gates on, except step 2 at −100 and step 3 at 0. Length 8, Reset routed,
// and the running step forced to 3 through the meter source.
TEST_F(SequencerModuleTest, DrawsTheLanesLengthRunningStepAndJacks) {
    showSequencer();
    for (int s = 0; s < 16; ++s) {
        rig.setFromUi(valueId(s), 100.0);
        rig.setFromUi(gateId(s), 1.0);
    }
    rig.setFromUi(valueId(2), -100.0);
    rig.setFromUi(valueId(3), 0.0);
    rig.setFromUi(param_id::kSeqLength, 8.0);
    rig.addModAssignment(3, param_id::kSeqReset);
    const_cast<MeterSource*>(editor->context().meters)->sequencerStep.store(3);
    ticks(1);

    using ui::offscreen::colorsClose;
    const ui::Bounds bars = seq->barsBounds();
    // Sample points sit 3 units inside the bars' top and bottom edges.
    const float top = bars.y + 3.f, bottom = bars.bottom() - 3.f;
    auto px = [&](int s, float y) {
        const ui::Point p = stepPoint(s, y);
        return window->pixel(p.x, p.y);
    };
    // Takes bits 8–15 as brightness; lit is a grey with equal channels.
    auto brightness = [](std::uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); };
    const std::uint32_t lit = 0xFFDCDCDC;
    EXPECT_TRUE(colorsClose(px(0, top), lit, 8));     // a full bar within the length
    EXPECT_TRUE(colorsClose(px(2, bottom), lit, 8));  // -100 reaches the lower edge
    EXPECT_LT(brightness(px(2, top)), 0x40);          // and leaves the upper half to the track
    // Step 10 is past length 8, so its full bar is drawn dimmer, yet still brighter than step 2's
    // empty track.
    EXPECT_LT(brightness(px(10, top)), 0x70);         // beyond the length: dimmed
    EXPECT_GT(brightness(px(10, top)), brightness(px(2, top)));
    EXPECT_TRUE(colorsClose(px(1, seq->gateRowBounds().y + 5.f), lit, 8));  // gate on within the length
    // The running step's track is brighter than another empty one.
    EXPECT_GT(brightness(px(3, top)), brightness(px(2, top)) + 10);
    // A routed jack is lit, the other one grey.
    const ui::Bounds reset = seq->jackIconBounds(1), clock = seq->jackIconBounds(0);
    // Icon points are scaled by 18/24 from the icon's top-left; (5, 12) becomes (3.75, 9) design
    // units.
    const ui::Point resetBar = at({reset.x + 5.f * 18.f / 24.f, reset.y + 12.f * 18.f / 24.f});
    const ui::Point clockHand = at({clock.x + 12.f * 18.f / 24.f, clock.y + 9.f * 18.f / 24.f});
    EXPECT_GT(brightness(window->pixel(resetBar.x, resetBar.y)), 0xA0);
    EXPECT_LT(brightness(window->pixel(clockHand.x, clockHand.y)), 0x80);

    // A running step beyond the length gets no bright track.
    const_cast<MeterSource*>(editor->context().meters)->sequencerStep.store(11);
    rig.setFromUi(valueId(11), 0.0);
    rig.setFromUi(valueId(12), 0.0);
    ticks(1);
    EXPECT_EQ(brightness(px(11, top)), brightness(px(12, top)));
}

}  // namespace
