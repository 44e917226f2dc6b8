// The modulation strip, its module base, the source tokens, the macro panel and the
// modulation popup, driven through the real editor in an offscreen window on a clock
// moved by hand.
#include <gtest/gtest.h>

#include <algorithm>

#include "editor/TarnwickEditor.h"
#include "editor/PresetDisplay.h"
#include "editor/TopBar.h"
#include "editor/modulation/MacroPanel.h"
#include "editor/modulation/ModPopup.h"
#include "editor/modulation/EnvelopeModule.h"
#include "editor/modulation/ModStrip.h"
#include "editor/pages/synthesis/SynthPanel.h"
#include "editor/widgets/Knob.h"
#include "editor/widgets/LedMeter.h"
#include "editor/widgets/Selectors.h"
#include "editor/widgets/ModGesture.h"
#include "params/ParamIds.h"
#include "params/PresetFile.h"
#include "tests/editor/EditorFixture.h"
#include "ui/TextEditor.h"

namespace {

using namespace tarnwick;

ui::Point centreOf(const ui::Frame& f) {
    const ui::Point p = f.positionInWindow();
    return {p.x + f.width() / 2.f, p.y + f.height() / 2.f};
}

struct RingRecorder : ParameterRig::UiEventSink {
    std::vector<ParameterRig::UiEvent> events;
    bool tryPush(const ParameterRig::UiEvent& e) override {
        events.push_back(e);
        return true;
    }
};

std::vector<ParameterRig::UiEvent> drainRing(ParameterRig& rig) {
    RingRecorder ring;
    rig.flushToHost(&ring);
    return ring.events;
}

// Restores the process-wide popup gesture after a test that changes it.
struct GestureSetting {
    explicit GestureSetting(int v) : saved(mod_gesture::detail::g_open) { mod_gesture::detail::g_open = v; }
    ~GestureSetting() { mod_gesture::detail::g_open = saved; }
    std::int32_t saved;
};

using ModulationTest = EditorFixture;

// Drags a token from its centre to a point with the real mouse and releases it there.
void dragToken(ui::offscreen::TestWindow& w, ui::Point from, ui::Point to) {
    w.press(from.x, from.y);
    w.move((from.x + to.x) / 2.f, (from.y + to.y) / 2.f);
    w.move(to.x, to.y);
    w.release(to.x, to.y);
}

// A real mouse drag from the macro dot to the cutoff knob runs the editor's full drag path, from
// press to drop. The assertions after it check the new row, the popup and that the drag state is
// torn down.
TEST_F(ModulationTest, DropTableThroughTheRealStripAndSynthesisPage) {
    TarnwickEditor& e = openEditor();
    SynthPanel& page = e.synthPanel();
    Knob* cutoff = page.knobFor(param_id::kFilterFreq);
    Knob* op2 = page.frequencyKnob(1);
    ASSERT_NE(cutoff, nullptr);
    ASSERT_NE(op2, nullptr);
    int dirty = 0;
    // Counting the dirty callbacks separates a new row, which marks the host state dirty, from a
    // repeated drop, which must not.
    rig.onDirty = [&dirty] { ++dirty; };
    // Macro 2 counts from 0: source 10.
    const ui::Point macro2 = e.macroPanel().dotCentreInWindow(2);

    // Macro 2 onto the filter frequency: the row, then the popup on it.
    dragToken(*window, macro2, centreOf(*cutoff));
    ASSERT_EQ(rig.modAssignments().size(), 1u);
    EXPECT_EQ(rig.modAssignments()[0].source, 10);
    EXPECT_EQ(rig.modAssignments()[0].target, param_id::kFilterFreq);
    // A freshly created row starts at full positive depth, 1.0.
    EXPECT_EQ(rig.modAssignments()[0].depth, 1.0);
    EXPECT_TRUE(e.modPopup().isVisible());
    EXPECT_EQ(e.modPopup().destination(), param_id::kFilterFreq);
    EXPECT_EQ(dirty, 1) << "a new row marks the host state dirty";
    // After the release both the drag line and the pressed state of the source token are gone, so
    // nothing of the drag stays on screen.
    EXPECT_FALSE(e.dragLine().isVisible());
    EXPECT_FALSE(e.macroPanel().control(2).token().isPressed());

    // The same drop again opens the popup and makes no second row.
    e.hidePopups();
    // The popups were hidden just before, so the visibility check after this drop reflects this
    // drop and not the first one.
    dragToken(*window, macro2, centreOf(*cutoff));
    EXPECT_EQ(rig.modAssignments().size(), 1u);
    EXPECT_TRUE(e.modPopup().isVisible());
    EXPECT_EQ(dirty, 1);
    e.hidePopups();

    // Refused pairings highlight nothing and make no row; operator 2's frequency takes its pitch.
    Knob* velocity = page.knobFor(param_id::kOutputVelocity);
    // When accepted is true, dropKnob should report the knob under the pointer, and one row and
    // the popup should appear. The target field is checked only for accepted cases.
    struct Case {
        const char* label;
        dsp::ModSource source;
        Knob* knob;
        bool accepted;
        std::uint32_t target;
    };
    const Case cases[] = {
        {"LFO 1 onto a control that cannot be modulated", 3, velocity, false, 0},
        {"LFO 2 onto operator 2's frequency", 4, op2, true, 2000u + 16u + 7u},
    };
    for (const Case& c : cases) {
        // A missing knob is recorded as a failure, but the loop still runs the remaining cases.
        if (c.knob == nullptr) {
            ADD_FAILURE() << "no knob for " << c.label;
            continue;
        }
        const std::size_t before = rig.modAssignments().size();
        // The drag starts at a point off to the side with the pointer already over the knob. This
        // lets dropKnob report the highlighted knob before dropModDrag commits the drop.
        e.beginModDrag(c.source, {20.f, 700.f}, centreOf(*c.knob));
        EXPECT_EQ(e.dropKnob(), c.accepted ? c.knob : nullptr) << c.label;
        e.dropModDrag(c.source, centreOf(*c.knob));
        // The row count grows by exactly one for an accepted pairing and stays the same for a
        // refused one.
        EXPECT_EQ(rig.modAssignments().size(), before + (c.accepted ? 1u : 0u)) << c.label;
        EXPECT_EQ(e.modPopup().isVisible(), c.accepted) << c.label;
        if (c.accepted) {
            EXPECT_EQ(rig.modAssignments().back().target, c.target) << c.label;
        }
        e.hidePopups();
    }
    // The callback captures a local by reference, so it is cleared before that local goes out of
    // scope.
    rig.onDirty = nullptr;
}

TEST_F(ModulationTest, PopupDepthDragPublishesOncePerTickAndSendsNoGesture) {
    TarnwickEditor& e = openEditor();
    ASSERT_TRUE(rig.addModAssignment(10, param_id::kFilterFreq));
    ASSERT_TRUE(rig.addModAssignment(3, param_id::kFilterFreq));
    ASSERT_TRUE(rig.addModAssignment(23, param_id::kFilterFreq));
    e.showModulationPopup(param_id::kFilterFreq, {300.f, 200.f}, 0);
    ModPopup& popup = e.modPopup();
    const float s = e.pixelScale();
    // Dividing by the pixel scale gives the popup size in design units, 224 by 174.
    ASSERT_NEAR(popup.width() / s, 224.f, 0.01f);
    ASSERT_NEAR(popup.height() / s, 174.f, 0.01f);
    // The value span is 224 - 128 - 4 = 92 design units. The handles for depths -1.0 and +1.0 sit
    // exactly that span apart.
    EXPECT_NEAR(popup.valueSpanPx(), 224.f - 128.f - 4.f, 0.001f);
    EXPECT_NEAR(popup.handleCentreX(0, 1.0) - popup.handleCentreX(0, -1.0), popup.valueSpanPx(), 0.001f);
    // Rendering and draining first means the setup's queued events are not counted by the checks
    // that follow.
    window->render();
    drainRing(rig);
    int dirty = 0;
    rig.onDirty = [&dirty] { ++dirty; };

    const ui::Point origin = popup.positionInWindow();
    const ui::Bounds slider = popup.sliderBounds(0);
    // The press lands 40 units into row 0's slider and 11 units down, in the middle of a 22-high
    // row.
    const ui::Point press{origin.x + (slider.x + 40.f) * s, origin.y + (slider.y + 11.f) * s};
    // (224 - 132) = 92 design units is the value span, converted to pixels. The full range of 2.0
    // covers one span, so a move of half a span changes the depth by 1.0: from 1.0 to 0.0.
    const float span = (popup.width() / s - 132.f) * s;
    const std::uint32_t published = rig.latestModulation().matrix.generation;
    window->press(press.x, press.y);
    EXPECT_TRUE(popup.isDragging());
    // The press lands away from the handle, yet the depth stays at 1.0 until the pointer moves.
    EXPECT_EQ(rig.modAssignments()[0].depth, 1.0) << "a press does not move the handle";
    window->move(press.x - span / 4.f, press.y);
    window->move(press.x - span / 2.f, press.y);
    EXPECT_NEAR(rig.modAssignments()[0].depth, 0.0, 1e-6) << "half the span from 1.0";
    // The rig's depth updates on every move, but the modulation matrix generation advances only on
    // a tick.
    EXPECT_EQ(rig.latestModulation().matrix.generation, published) << "no publication between ticks";
    ticks(1);
    EXPECT_EQ(rig.latestModulation().matrix.generation, published + 1) << "one publication for the tick";
    EXPECT_EQ(dirty, 1);
    ticks(1);
    // A tick with no depth change since the last publication publishes nothing.
    EXPECT_EQ(rig.latestModulation().matrix.generation, published + 1) << "nothing new, nothing published";
    // A move three spans past either end clamps the depth to exactly -1.0 or +1.0.
    window->move(press.x - 3.f * span, press.y);
    EXPECT_EQ(rig.modAssignments()[0].depth, -1.0);
    window->move(press.x + 3.f * span, press.y);
    EXPECT_EQ(rig.modAssignments()[0].depth, 1.0);
    window->move(press.x - span / 2.f, press.y);
    window->release(press.x - span / 2.f, press.y);
    EXPECT_FALSE(popup.isDragging());
    // The release publishes the change made after the last tick, which brings the generation to
    // two past the starting value.
    EXPECT_EQ(rig.latestModulation().matrix.generation, published + 2) << "the release publishes what is left";
    // Depth changes are not host parameters, so no begin, value or end events reach the host.
    EXPECT_TRUE(drainRing(rig).empty()) << "a depth is no host parameter";

    // Removing the middle row keeps the others in order.
    const ui::Bounds close = popup.closeBounds(1);
    // The click lands 6 units inside the remove box of row 1, which holds source 3.
    window->click(origin.x + (close.x + 6.f) * s, origin.y + (close.y + 6.f) * s);
    const std::vector<ModAssignment> left = popup.rowsShown();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].source, 10);
    EXPECT_EQ(left[1].source, 23);
    // This count includes the dirty marks from the depth drag as well as the one from the removal.
    EXPECT_EQ(dirty, 3);
    EXPECT_TRUE(drainRing(rig).empty());
    rig.onDirty = nullptr;
}

TEST_F(ModulationTest, TypedValueTable) {
    TarnwickEditor& e = openEditor();
    e.showModulationPopup(param_id::kFilterFreq, {300.f, 200.f}, 0);
    ModPopup& popup = e.modPopup();
    Parameter* cutoff = rig.byId(param_id::kFilterFreq);
    ASSERT_NE(cutoff, nullptr);
    ASSERT_TRUE(popup.valueField().isVisible());
    // Setting a known cutoff and syncing gives the field a text that the final check compares
    // against.
    rig.setFromUi(param_id::kFilterFreq, 1000.0);
    popup.syncValueField();
    const std::string shown = popup.valueField().text();
    drainRing(rig);

    struct Case {
        const char* typed;
        ui::KeyCode key;
        bool events;
        double after;
    };
    // "2k" commits 2000 with a begin/value/end gesture. The nullptr case presses Return on
    // unchanged text and still commits with three events. Unparseable or non-finite text, and
    // Escape, send nothing and leave 2000.
    const Case cases[] = {
        {"2k", ui::KeyCode::Return, true, 2000.0},   {nullptr, ui::KeyCode::Return, true, 2000.0},  // unchanged text
        {"abc", ui::KeyCode::Return, false, 2000.0}, {"nan", ui::KeyCode::Return, false, 2000.0},
        {"inf", ui::KeyCode::Return, false, 2000.0}, {"500", ui::KeyCode::Escape, false, 2000.0},
    };
    for (const Case& c : cases) {
        const std::string label = c.typed ? c.typed : "(unchanged)";
        // Every case takes focus first, and both Return and Escape must drop it again.
        popup.valueField().requestKeyboardFocus();
        ASSERT_TRUE(popup.valueField().hasKeyboardFocus()) << label;
        if (c.typed) {
            popup.valueField().selectAll();
            window->type(c.typed);
        }
        window->keyDown(c.key);
        EXPECT_FALSE(popup.valueField().hasKeyboardFocus()) << label;
        const auto events = drainRing(rig);
        if (c.events) {
            ASSERT_EQ(events.size(), 3u) << label;
            EXPECT_EQ(events[0].kind, ParameterRig::UiEvent::kGestureBegin);
            EXPECT_EQ(events[1].kind, ParameterRig::UiEvent::kValue);
            EXPECT_EQ(events[2].kind, ParameterRig::UiEvent::kGestureEnd);
            EXPECT_EQ(events[1].id, param_id::kFilterFreq);
        } else
            EXPECT_TRUE(events.empty()) << label;
        EXPECT_DOUBLE_EQ(cutoff->plain(), c.after) << label;
        // After every key the field shows the parameter's formatted value, so rejected or
        // cancelled text reverts.
        EXPECT_EQ(popup.valueField().text(), cutoff->descriptor->toText(cutoff->plain())) << label << " reverts";
    }
    // The field no longer shows the text formatted from 1000.
    EXPECT_NE(shown, popup.valueField().text());
}

TEST_F(ModulationTest, TokenHoldStateMachineOnTheInjectedClock) {
    MacroDot dot;
    dot.setBounds(0.f, 0.f, 12.f, 12.f);
    ui::Frame root;
    root.setBounds(0.f, 0.f, 100.f, 100.f);
    root.addChild(&dot);
    // The dot gets its own root and window, so its gesture handling is tested without the editor
    // in the way.
    ui::offscreen::TestWindow w(root, 100.f, 100.f);
    std::vector<std::string> log;
    dot.onDragStart = [&log](ui::Point) { log.push_back("start"); };
    dot.onDragMove = [&log](ui::Point) { log.push_back("move"); };
    dot.onDrop = [&log](ui::Point) { log.push_back("drop"); };
    dot.onDragCancel = [&log] { log.push_back("cancel"); };
    dot.onOpenPopup = [&log] { log.push_back("popup"); };
    using Log = std::vector<std::string>;

    {
        // In right-click mode, both a right click and a left click with the registered Ctrl
        // modifier open the popup, while a middle click does nothing. That makes exactly two popup
        // entries.
        GestureSetting rightClick(-1);  // unset reads as right-click
        w.click(6.f, 6.f, ui::kMouseButtonRight);
        w.click(6.f, 6.f, ui::kMouseButtonLeft, ui::kModifierRegCtrl);
        w.click(6.f, 6.f, ui::kMouseButtonMiddle);
        EXPECT_EQ(log, (Log{"popup", "popup"}));
        log.clear();
        // In this mode a press does not arm a hold, so waiting 1000 ms before the release yields
        // only a start and a drop.
        w.press(6.f, 6.f);
        EXPECT_FALSE(dot.isHoldArmed());
        w.advance(1000);
        w.release(6.f, 6.f);
        EXPECT_EQ(log, (Log{"start", "drop"}));
        log.clear();
    }
    // This applies to the rest of the test; the saved setting comes back when the function exits.
    GestureSetting longPress(1);
    w.click(6.f, 6.f, ui::kMouseButtonRight);
    EXPECT_TRUE(log.empty()) << "long press mode: the secondary button does nothing";

    // Held still: start at once, then cancel and popup at 650 ms; the release fires nothing.
    w.press(6.f, 6.f);
    // While pressed, the ring shows the same colour value the ghost-mode check further down
    // expects.
    EXPECT_EQ(dot.ringColor(), 0xFFFFC44Du);
    // At 640 ms only the start has fired. At 672 ms the 650 ms hold has passed, so a cancel and
    // then the popup follow, and the dot is released.
    w.advance(640);
    EXPECT_EQ(log, (Log{"start"}));
    w.advance(32);
    EXPECT_EQ(log, (Log{"start", "cancel", "popup"}));
    EXPECT_FALSE(dot.isPressed());
    // The release after a fired hold adds nothing, so the log stays at three entries.
    w.release(6.f, 6.f);
    EXPECT_EQ(log.size(), 3u);
    log.clear();

    // Exactly 3 pixels keeps the hold armed; further disarms it for the rest of the press.
    w.press(6.f, 6.f);
    // A move of exactly 3 px, from 6 to 9, keeps the hold armed; 3.5 px disarms it.
    w.move(9.f, 6.f);
    EXPECT_TRUE(dot.isHoldArmed());
    w.move(9.5f, 6.f);
    EXPECT_FALSE(dot.isHoldArmed());
    // Returning to the start point does not re-arm the hold. So after 1000 ms the release produces
    // a drop rather than a popup, with all three moves logged.
    w.move(6.f, 6.f);
    w.advance(1000);
    w.release(6.f, 6.f);
    EXPECT_EQ(log, (Log{"start", "move", "move", "move", "drop"}));

    // The ring: grey idle, the assigned colour, amber in ghost mode whatever the assigned state.
    EXPECT_EQ(dot.ringColor(), 0xFF6E6E6Eu);
    // After the release the ring is back to the idle grey. Setting the assigned colour and flag
    // switches the ring to that colour.
    dot.setAssignedColor(0xFFFF8A2A);
    dot.setAssigned(true);
    EXPECT_EQ(dot.ringColor(), 0xFFFF8A2Au);
    dot.setGhost(true);
    EXPECT_EQ(dot.ringColor(), 0xFFFFC44Du);
    // In ghost mode the dot also stops taking mouse events.
    EXPECT_TRUE(dot.ignoresMouseEvents());
    root.removeChild(&dot);
}

TEST_F(ModulationTest, StripScrollLimitsWheelThumbAndRailDrag) {
    TarnwickEditor& e = openEditor();
    ModStrip& strip = e.modStrip();
    const float s = e.pixelScale();
    const float most = strip.maxOffset();
    ASSERT_GT(most, 0.f);
    // Keyboard (the viewport's width) + MIDI 200 + 2 x 330 + 2 x 222 + 2 x 276 + 330, 10 apart.
    const float viewport = strip.width() / s - 28.f;
    // The keyboard takes the full viewport width, which is the strip width minus 28. After it come
    // the nine other module widths and eight gaps of 10, 80 in all.
    EXPECT_NEAR(strip.contentDesignWidth(), viewport + 200.f + 660.f + 444.f + 552.f + 330.f + 80.f, 0.01f);
    // The maximum offset is the content minus the viewport: everything after the keyboard, 2266
    // units.
    EXPECT_NEAR(most, strip.contentDesignWidth() - viewport, 0.01f);

    // setOffset clamps: a negative value gives 0, and a value past the maximum gives the maximum.
    strip.setOffset(-50.f);
    EXPECT_EQ(strip.offset(), 0.f);
    strip.setOffset(most + 500.f);
    EXPECT_EQ(strip.offset(), most);
    strip.setOffset(0.f);

    // The wheel: 40 units per notch, either axis, clamped at both ends.
    const ui::Point inside = strip.positionInWindow() + ui::Point{300.f * s, 60.f * s};
    // One notch of -1 scrolls forward 40 units. A -0.5 notch on the vertical axis adds 20 more,
    // reaching 60. A +100 notch clamps back to 0.
    window->wheel(inside.x, inside.y, -1.f);
    EXPECT_NEAR(strip.offset(), 40.f, 0.001f);
    window->wheel(inside.x, inside.y, 0.f, -0.5f);
    EXPECT_NEAR(strip.offset(), 60.f, 0.001f) << "a fraction of a notch moves a fraction";
    window->wheel(inside.x, inside.y, 100.f);
    EXPECT_EQ(strip.offset(), 0.f);

    // The thumb never narrows below a tenth of the track; dragging it covers the whole range.
    const ui::Bounds track = strip.scrollTrack();
    const ui::Bounds thumb = strip.scrollThumb();
    // The thumb is never narrower than a tenth of the track, up to a 0.001 tolerance.
    EXPECT_GE(thumb.width, track.width * 0.1f - 0.001f);
    const ui::Point stripAt = strip.positionInWindow();
    // The grab point is the thumb's horizontal centre, 7 units down from its top.
    const ui::Point grab{stripAt.x + (thumb.x + thumb.width / 2.f) * s, stripAt.y + (thumb.y + 7.f) * s};
    window->press(grab.x, grab.y);
    EXPECT_TRUE(strip.isThumbDragging());
    // Moving by half the free travel (track width minus thumb width) gives half the maximum
    // offset, within 0.5. A move of 5000 px clamps at the maximum.
    window->move(grab.x + (track.width - thumb.width) / 2.f * s, grab.y);
    EXPECT_NEAR(strip.offset(), most / 2.f, 0.5f);
    window->move(grab.x + 5000.f, grab.y);
    EXPECT_EQ(strip.offset(), most);
    window->release(grab.x + 5000.f, grab.y);
    EXPECT_FALSE(strip.isThumbDragging());

    // A press on a module's body, away from its knobs and drawing, drags the rail with the pointer.
    strip.setOffset(500.f);
    // Starting from offset 500, the press lands on the third module in display order, 245 units
    // across and 50 down, away from its controls.
    ModModule* module = strip.displayOrder()[2];
    const ui::Point body = module->positionInWindow() + ui::Point{245.f * s, 50.f * s};
    window->press(body.x, body.y);
    EXPECT_TRUE(strip.isRailDragging());
    // The content follows the pointer. Moving right 120 units lowers the offset from 500 to 380,
    // and moving to 100 units left of the press gives 600. The release keeps 600.
    window->move(body.x + 120.f * s, body.y);
    EXPECT_NEAR(strip.offset(), 380.f, 0.01f);
    window->move(body.x - 100.f * s, body.y);
    EXPECT_NEAR(strip.offset(), 600.f, 0.01f);
    window->release(body.x - 100.f * s, body.y);
    EXPECT_FALSE(strip.isRailDragging());
    EXPECT_NEAR(strip.offset(), 600.f, 0.01f);
}

// After one notch of the wheel the popup's top slot shows its second row, and a
// press there works on that row: the drawing, a depth drag and the remove box agree.
TEST_F(ModulationTest, ClicksInAScrolledPopupLandOnTheRowDrawnUnderThePointer) {
    // The list gets seven rows. Source 1 is the second row and is later set to depth -1.0.
    TarnwickEditor& e = openEditor();
    for (dsp::ModSource source : {9, 1, 3, 10, 23, 6, 27})
        ASSERT_TRUE(rig.addModAssignment(source, param_id::kFilterFreq));
    rig.setModDepth(1, param_id::kFilterFreq, -1.0);  // the only bar drawn left of the centre
    e.showModulationPopup(param_id::kFilterFreq, {600.f, 150.f}, 0);
    ModPopup& popup = e.modPopup();
    const float s = e.pixelScale();
    const ui::Point origin = popup.positionInWindow();
    // Converts popup design coordinates into window pixels.
    auto at = [&](float x, float y) { return ui::Point{origin.x + x * s, origin.y + y * s}; };
    // The list's top slot: rows start at y 55, 22 high; its middle line is 11 below.
    constexpr float kSlotTop = 55.f, kMiddle = kSlotTop + 11.f;
    // Row 0's slider bounds give the x range used for every slot, since the scrolled rows are
    // drawn at the same x.
    const ui::Bounds slider = popup.sliderBounds(0);
    // Samples the rendered top slot at a quarter and at three quarters of the slider width.
    // Exactly one side should match the bar colour within a tolerance of 40; the function returns
    // whether that side is the left.
    auto barLeftOfCentre = [&] {
        window->render();
        const ui::Point left = at(slider.x + slider.width * 0.25f, kMiddle);
        const ui::Point right = at(slider.x + slider.width * 0.75f, kMiddle);
        const bool onLeft = ui::offscreen::colorsClose(window->pixel(left.x, left.y), 0xFFFFC44D, 40);
        const bool onRight = ui::offscreen::colorsClose(window->pixel(right.x, right.y), 0xFFFFC44D, 40);
        EXPECT_NE(onLeft, onRight) << "one bar in the top slot";
        return onLeft;
    };
    EXPECT_FALSE(barLeftOfCentre()) << "unscrolled, the first row is on top";
    const ui::Point inside = centreOf(popup);
    window->wheel(inside.x, inside.y, -1.f);
    // One notch is 28 units, one row pitch, so the second row (source 1, bar left of centre) now
    // sits in the top slot.
    ASSERT_NEAR(popup.scrollOffset(), 28.f, 0.001f);
    EXPECT_TRUE(barLeftOfCentre()) << "one notch down, the second row is on top";

    // Returns -2.0 when the source is not shown. That value is outside the depth range, so the
    // checks below fail visibly.
    auto depthOf = [&](dsp::ModSource source) {
        for (const ModAssignment& r : popup.rowsShown())
            if (r.source == source) return r.depth;
        return -2.0;
    };
    // A 12-unit drag from the slider centre in the top slot must move source 1's depth, the row
    // drawn there, and leave source 9 at 1.0.
    const ui::Point grab = at(slider.x + slider.width / 2.f, kMiddle);
    window->press(grab.x, grab.y);
    window->move(grab.x + 12.f * s, grab.y);
    window->release(grab.x + 12.f * s, grab.y);
    EXPECT_GT(depthOf(1), -1.0) << "the drag moved the row drawn there";
    EXPECT_EQ(depthOf(9), 1.0) << "the first row, scrolled away, stays";

    // The remove box sits at x 83, 5 units below the top of the slot, and is clicked 6 units in.
    // It removes source 1 and keeps the order of the rest.
    const ui::Point cross = at(83.f + 6.f, kSlotTop + 5.f + 6.f);
    window->click(cross.x, cross.y);
    std::vector<int> left;
    for (const ModAssignment& r : popup.rowsShown()) left.push_back(r.source);
    EXPECT_EQ(left, (std::vector<int>{9, 3, 10, 23, 6, 27})) << "the remove box took the row drawn there";
}

// A module half scrolled out of the strip's viewport, at either edge, draws its
// visible half as it draws when wholly in view, and a knob there turns.
TEST_F(ModulationTest, AModulePartlyScrolledOutDrawsAndTakesInputInItsVisiblePart) {
    TarnwickEditor& e = openEditor();
    ModStrip& strip = e.modStrip();
    // The cast both finds the envelope module and proves that moduleFor(1) returns one.
    auto* env = dynamic_cast<EnvelopeModule*>(strip.moduleFor(1));
    ASSERT_NE(env, nullptr);
    const float s = e.pixelScale();
    const float width = env->designWidth();
    const float viewport = strip.viewportBounds().width;

    // What the module shows at points of its own when wholly in view.
    struct Probe {
        ui::Point at;  // design units, module coordinates
        std::uint32_t colour;
    };
    std::vector<Probe> probes;
    // With the module's left edge at the viewport start, the module is wholly in view. Reference
    // colours are sampled every 15 units, starting 5 units in.
    strip.setOffset(strip.moduleLeft(env));
    window->render();
    for (float x = 5.f; x < width; x += 15.f)
        for (float y = 5.f; y < env->height() / s; y += 15.f) {
            const ui::Point w = env->positionInWindow() + ui::Point{x * s, y * s};
            probes.push_back({{x, y}, window->pixel(w.x, w.y)});
        }

    struct Case {
        const char* label;
        float offset;
    };
    // Each offset leaves 130 units of the module in view. The first pushes the left part past the
    // viewport start; the second places the module's left edge 130 units before the viewport end.
    const Case cases[] = {
        {"left part scrolled out", strip.moduleLeft(env) + width - 130.f},
        {"right part scrolled out", strip.moduleLeft(env) - viewport + 130.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        strip.setOffset(c.offset);
        // setOffset must not clamp these offsets, or the cases would not test a partly hidden
        // module.
        ASSERT_EQ(strip.offset(), c.offset);
        window->render();
        const ui::Bounds v = strip.viewportBounds();
        const ui::Point vp = strip.positionInWindow() + ui::Point{v.x * s, v.y * s};
        // The visible area is shrunk by 2 px on each side, so pixels on the viewport edge are not
        // compared.
        const ui::Bounds seen{vp.x + 2.f, vp.y + 2.f, v.width * s - 4.f, v.height * s - 4.f};
        int compared = 0, differing = 0;
        for (const Probe& p : probes) {
            const ui::Point w = env->positionInWindow() + ui::Point{p.at.x * s, p.at.y * s};
            if (!seen.contains(w)) continue;
            ++compared;
            // Each point compares within a tolerance of 8 to its wholly-in-view colour, and any
            // mismatch fails the case.
            if (!ui::offscreen::colorsClose(window->pixel(w.x, w.y), p.colour, 8)) ++differing;
        }
        // At least 21 compared points keep the check from passing on an almost empty view.
        EXPECT_GT(compared, 20);
        EXPECT_EQ(differing, 0) << "of " << compared << " points in view";

        Knob* knob = nullptr;
        // Picks a visible knob whose centre lies in the visible area; if several match, the last
        // child wins.
        for (ui::Frame* f : env->children())
            if (auto* k = dynamic_cast<Knob*>(f); k && k->isVisible() && seen.contains(centreOf(*k))) knob = k;
        ASSERT_NE(knob, nullptr) << "no knob in the visible part";
        const double before = knob->parameter()->plain();
        const ui::Point c0 = centreOf(*knob);
        // An upward drag of 30 units on that knob must change its parameter.
        window->press(c0.x, c0.y);
        window->move(c0.x, c0.y - 30.f * s);
        window->release(c0.x, c0.y - 30.f * s);
        EXPECT_NE(knob->parameter()->plain(), before) << knob->parameter()->descriptor->name;
    }
}

TEST_F(ModulationTest, CollapseAnimatesInFractionsAndTheOpenMask) {
    TarnwickEditor& e = openEditor();
    ModStrip& strip = e.modStrip();
    ModModule* env1 = strip.moduleFor(1);
    ASSERT_NE(env1, nullptr);
    int layouts = 0;
    rig.openModules = -1;
    strip.onLayoutChanged = [&layouts] { ++layouts; };

    // ENV 1 has slot 1: clearing its bit collapses it, without a layout report from the mask itself.
    strip.applyOpenMask(~2u);
    // ~2u clears only bit 1, ENV 1's slot. The module becomes minimized at once, but its width
    // stays at 330 until the clock moves, and the mask itself reports no layout change.
    EXPECT_EQ(layouts, 0);
    EXPECT_TRUE(env1->isMinimized());
    EXPECT_EQ(strip.openMask() & 2u, 0u);
    EXPECT_EQ(env1->designWidth(), 330.f);
    // A 16 ms step leaves the width strictly between 26 and 330, and the animation ticks do report
    // layout changes.
    window->advance(16);
    const float early = env1->designWidth();
    EXPECT_LT(early, 330.f) << "a 16 ms step moves the module";
    EXPECT_GT(early, 26.f);
    EXPECT_GT(layouts, 0) << "the animation ticks report";
    // After 300 ms more the width settles at 26 and the animation has stopped. The token sits at x
    // 7 in design units.
    window->advance(300);
    EXPECT_EQ(env1->designWidth(), 26.f);
    EXPECT_FALSE(env1->isAnimating());
    EXPECT_NEAR(env1->ownToken()->x() / e.pixelScale(), 7.f, 0.001f) << "the token moves to the top centre";

    // A double-click anywhere on the collapsed stub opens it again; the icon moved down for the token.
    EXPECT_NEAR(env1->iconBounds().y, 24.f, 0.001f);
    // Scrolling to the module brings the stub into view. The click point is 13 units across, the
    // centre of the 26-wide stub, and two clicks form the double-click.
    strip.setOffset(strip.moduleLeft(env1));
    const float s = e.pixelScale();
    const ui::Point stub = env1->positionInWindow() + ui::Point{13.f * s, 120.f * s};
    window->click(stub.x, stub.y);
    window->click(stub.x, stub.y);
    EXPECT_FALSE(env1->isMinimized());
    // Once reopened, the module grows back to 330 and the icon returns to y 2.
    window->advance(300);
    EXPECT_EQ(env1->designWidth(), 330.f);
    EXPECT_NEAR(env1->iconBounds().y, 2.f, 0.001f);
    strip.onLayoutChanged = nullptr;
}

TEST_F(ModulationTest, ModuleRowGridAndTooltips) {
    TarnwickEditor& e = openEditor();
    ModModule* midi = e.modStrip().moduleFor(6);
    ASSERT_NE(midi, nullptr);
    // The ten rows are laid out as two columns of five.
    ASSERT_EQ(midi->rows().size(), 10u);
    // Ten rows in a 169-unit module: two columns of five, each 82 wide.
    const ui::Bounds first = midi->rowBounds(0), sixth = midi->rowBounds(5);
    EXPECT_NEAR(first.width, 82.f, 0.001f);
    EXPECT_NEAR(first.x, 16.f, 0.001f);
    // The sixth row starts the second column: 16 + 82 + 12 = 110, on the same y as the first row.
    EXPECT_NEAR(sixth.x, 16.f + 82.f + 12.f, 0.001f);
    EXPECT_NEAR(sixth.y, first.y, 0.001f);
    // Source 30, which modSourceName shows as "?" below, gives an x of 0.
    EXPECT_EQ(midi->ddtCentreFor(30).x, 0.f);
    const float s = e.pixelScale();
    EXPECT_STREQ(midi->tooltipAt({50.f * s, 10.f * s}).title, "MIDI Input");
    EXPECT_EQ(std::string(ModModule::iconTooltip(ModModule::Icon::kEnvelope, 2).title), "ENV 2");
}

TEST_F(ModulationTest, MacroNamesCommitOnceAndAPresetLoadCancelsTheEdit) {
    TarnwickEditor& e = openEditor();
    MacroControl& macro = e.macroPanel().control(1);
    int rescans = 0, dirty = 0;
    rig.onNamesChanged = [&rescans] { ++rescans; };
    rig.onDirty = [&dirty] { ++dirty; };
    // Macro control 1 shows "Macro 2" by default; its name is stored under display name 6001.
    EXPECT_EQ(macro.nameField().text(), "Macro 2");

    // Focus, then a tick, then select, type and Return. The rename is committed once, and the blur
    // two ticks later adds no second rescan or dirty mark.
    macro.nameField().requestKeyboardFocus();
    ticks(1);
    macro.nameField().selectAll();
    window->type("Wobble");
    window->keyDown(ui::KeyCode::Return);
    EXPECT_EQ(rig.displayName(6001), "Wobble");
    ticks(2);
    EXPECT_EQ(rescans, 1) << "the blur after Enter stores nothing new";
    EXPECT_EQ(dirty, 1);
    EXPECT_FALSE(macro.isEditingName());

    // The default text removes the user name.
    macro.nameField().requestKeyboardFocus();
    ticks(1);
    macro.nameField().selectAll();
    window->type("Macro 2");
    window->keyDown(ui::KeyCode::Return);
    // Typing the default text back removes the entry from the user names rather than storing it.
    EXPECT_TRUE(rig.userNames().find(6001) == rig.userNames().end());
    ticks(1);

    // A patch replaced under a running edit voids the edit.
    macro.nameField().requestKeyboardFocus();
    // An edit is left running while the rig renames the macro, as a preset load would. The next
    // tick drops focus, the typed text is discarded, and the only added rescan is the rename's
    // own.
    ticks(1);
    macro.nameField().selectAll();
    window->type("Typed");
    const int before = rescans;
    rig.rename(6001, "From Preset");
    ticks(1);
    EXPECT_FALSE(macro.nameField().hasKeyboardFocus());
    ticks(2);
    EXPECT_EQ(rig.displayName(6001), "From Preset");
    EXPECT_EQ(macro.nameField().text(), "From Preset");
    EXPECT_EQ(rescans, before + 1) << "only the preset's own rename";
    rig.onNamesChanged = nullptr;
    rig.onDirty = nullptr;
}

TEST_F(ModulationTest, MacroPanelLayoutAndSteppedDots) {
    TarnwickEditor& e = openEditor();
    MacroPanel& panel = e.macroPanel();
    const float s = panel.pixelScale();
    // Converts a frame's x into design units.
    auto x = [s](const ui::Frame& f) { return f.x() / s; };
    EXPECT_NEAR(x(panel.outputMeter()), 1011.9f, 0.01f);
    EXPECT_NEAR(x(panel.master()), 937.9f, 0.01f);
    EXPECT_NEAR(x(panel.tune()), 861.4f, 0.01f);
    EXPECT_NEAR(x(panel.rangeGroup()), 764.9f, 0.01f);
    EXPECT_NEAR(x(panel.voiceModeGroup()), 686.2f, 0.01f);
    EXPECT_NEAR(x(panel.portamento()), 609.7f, 0.01f);
    EXPECT_NEAR(x(*panel.iconButtons()[0]), 397.5375f, 0.01f);
    // Indices 4 and -1 are outside the dots and give a zero coordinate.
    EXPECT_EQ(panel.dotCentreInWindow(4).x, 0.f);
    EXPECT_EQ(panel.dotCentreInWindow(-1).y, 0.f);

    Parameter* mode = rig.byId(param_id::kVoiceMode);
    ASSERT_NE(mode, nullptr);
    // The tick and the drain start both the change counter and the event queue from a clean state.
    ticks(1);
    drainRing(rig);
    const auto counter = mode->changeCount.load();
    // Setting a stepped parameter sends three host events, begin, value and end, and raises the
    // change count by exactly one.
    panel.setSteppedParameter(param_id::kVoiceMode, 2);
    EXPECT_EQ(drainRing(rig).size(), 3u);
    EXPECT_EQ(mode->changeCount.load(), counter + 1);
    // A value set from outside reaches the range group after one tick; 2.5 selects entry 3.
    rig.setFromUi(param_id::kRange, 2.5);
    ticks(1);
    EXPECT_EQ(panel.rangeGroup().selected(), 3);
    EXPECT_STREQ(panel.tooltipAt({panel.outputMeter().x() + 1.f, panel.outputMeter().y() + 1.f}).title,
                 "Output Meters");
    // A point in the panel's top-left corner has no tooltip.
    EXPECT_TRUE(panel.tooltipAt({2.f, 2.f}).isEmpty());
}

}  // namespace

namespace {

using namespace tarnwick;
using ModulationRevealTest = EditorFixture;

TEST_F(ModulationRevealTest, RevealSlidesToTheFirstAndASecondClickCollapses) {
    TarnwickEditor& e = openEditor();
    ModStrip& strip = e.modStrip();
    ModModule* env1 = strip.moduleFor(1);
    ModModule* env2 = strip.moduleFor(2);
    ASSERT_NE(env1, nullptr);
    ASSERT_NE(env2, nullptr);
    // ENV 2 is minimized and its animation allowed to finish, so the reveal has to reopen it.
    env2->setMinimized(true);
    window->advance(300);

    // The reveal opens both envelopes and starts a timed slide. At 100 ms the offset lies strictly
    // between 0 and ENV 1's left edge.
    strip.reveal(ModModule::Icon::kEnvelope);
    EXPECT_FALSE(env2->isMinimized()) << "both envelopes open";
    EXPECT_TRUE(strip.isRevealing());
    window->advance(100);
    const float midway = strip.offset();
    EXPECT_GT(midway, 0.f);
    EXPECT_LT(midway, strip.moduleLeft(env1));
    window->advance(400);
    EXPECT_FALSE(strip.isRevealing());
    // By 500 ms the slide has ended at ENV 1's left edge, clamped to the maximum offset.
    EXPECT_NEAR(strip.offset(), std::min(strip.moduleLeft(env1), strip.maxOffset()), 0.01f);

    // There already, open and idle: the second click collapses them and does not scroll.
    const float at = strip.offset();
    // When the strip is already there, with the modules open and no slide running, a second reveal
    // collapses both envelopes and leaves the offset unchanged.
    strip.reveal(ModModule::Icon::kEnvelope);
    EXPECT_TRUE(env1->isMinimized());
    EXPECT_TRUE(env2->isMinimized());
    EXPECT_FALSE(strip.isRevealing());
    EXPECT_EQ(strip.offset(), at);
}

TEST_F(ModulationRevealTest, PopupSourceModeListsDestinationsAndTheWheelScrollsLongLists) {
    TarnwickEditor& e = openEditor();
    for (std::uint32_t id : {param_id::kFilterFreq, param_id::kFilterQ}) ASSERT_TRUE(rig.addModAssignment(9, id));
    // Renaming 6001 changes the name shown for source 9.
    rig.rename(6001, "Wobble");
    ModPopup& popup = e.modPopup();
    // In source mode the popup lists the source's destinations in order, with row 1 on the filter
    // Q.
    e.showSourcePopup(9, e.macroPanel().dotCentreInWindow(1));
    EXPECT_EQ(modSourceName(rig, 9), "Wobble");
    ASSERT_EQ(popup.rowsShown().size(), 2u);
    EXPECT_EQ(popup.rowsShown()[1].target, param_id::kFilterQ);
    EXPECT_FALSE(popup.valueField().isVisible()) << "source mode has no value field";

    // The list fits: the wheel passes through, and the sliders reach the body's right edge.
    const ui::Point in = centreOf(popup);
    // Two rows fit in the body, so the wheel leaves the scroll offset at 0.
    window->wheel(in.x, in.y, -1.f);
    EXPECT_EQ(popup.scrollOffset(), 0.f);
    // W is the panel width plus 24. Without a scroll thumb, the sliders end at W - 22.
    const float W = popup.panelBounds().width + 24.f;
    EXPECT_FALSE(popup.listScrolls());
    EXPECT_FLOAT_EQ(popup.sliderBounds(0).right(), W - 22.f);

    // Seven rows (190 units, the macro's among them) in a 97-unit body: 28 units a notch, stopping at both ends.
    for (dsp::ModSource source : {1, 3, 10, 23, 6, 27}) rig.addModAssignment(source, param_id::kFilterFreq);
    // The destination popup now holds seven rows: source 9 plus the six added here.
    e.showModulationPopup(param_id::kFilterFreq, {600.f, 150.f}, 0);
    const ui::Point at = centreOf(popup);
    window->wheel(at.x, at.y, -1.f);
    EXPECT_NEAR(popup.scrollOffset(), 28.f, 0.001f);
    window->wheel(at.x, at.y, -10.f);
    // Ten notches clamp at 7 × 28 - 6 - 97 = 93, the 190-unit list minus the 97-unit body. Ten
    // notches back clamp at 0.
    EXPECT_NEAR(popup.scrollOffset(), 28.f * 7.f - 6.f - 97.f, 0.001f);
    window->wheel(at.x, at.y, 10.f);
    EXPECT_EQ(popup.scrollOffset(), 0.f);

    // With the thumb on the body's right edge (x = W - 25, 3 wide) the sliders stop short
    // of it, so a +100 % handle (4 wide) stays clear of the thumb, and a drag over the
    // shorter slider still spans -100 % to +100 %.
    ASSERT_TRUE(popup.listScrolls());
    // The right edge of a +100 % handle (centre + 2) stays at least 1 unit left of the thumb at W
    // - 25.
    EXPECT_LE(popup.handleCentreX(0, 1.0) + 2.f, W - 25.f - 1.f);
    EXPECT_EQ(popup.zoneAt({W - 24.f, popup.rowBounds(0).y + 11.f}, 0), 0) << "the thumb is no slider";
    // The drag span is still the slider width minus 4, so the shorter slider covers the full
    // range.
    EXPECT_FLOAT_EQ(popup.valueSpanPx(), popup.sliderBounds(0).width - 4.f);
    // Source 18 is named with a "CC " prefix, and source 30 gets "?".
    EXPECT_EQ(modSourceName(rig, 18).rfind("CC ", 0), 0u);
    EXPECT_EQ(modSourceName(rig, 30), "?");
}

}  // namespace

namespace {

using namespace tarnwick;
using ModulationStarTest = EditorFixture;

// Laying the strip out (the keyboard takes the viewport's width) is no edit of the patch.
TEST_F(ModulationStarTest, OpeningTheEditorLeavesThePresetUnmarked) {
    // The session carries the name and a patch built from the rig's current state, so the editor
    // opens on a preset matching the saved one.
    session.name = "Glass";
    session.patch = presetPatchXml(rig, &loop);
    // The open-module value is recorded so the check after opening can show that laying out the
    // strip left it unchanged.
    const std::int32_t modules = rig.openModules;
    TarnwickEditor& e = openEditor(1200.f, 833.f);
    ticks(2);
    EXPECT_EQ(rig.openModules, modules);
    EXPECT_EQ(e.topBar().presetDisplay().presetName(), "Glass");

    // Collapsing ENV 1 (slot 1) does change the patch.
    e.modStrip().moduleFor(1)->setMinimized(true);
    // After the collapse animation and a tick, the stored mask loses bit 1 and the preset name
    // gains the star.
    window->advance(300);
    ticks(1);
    EXPECT_EQ(rig.openModules, 0x1FF & ~2);
    EXPECT_EQ(e.topBar().presetDisplay().presetName(), "Glass*");
}

// A preset whose only change is the depth of a row it already had is edited; the
// same drag brought back to where it began leaves the preset as saved.
TEST_F(ModulationStarTest, ADepthAloneMarksThePresetAndTheSavedDepthClearsIt) {
    // The preset is saved with this row at depth 0.5.
    ASSERT_TRUE(rig.addModAssignment(10, param_id::kFilterFreq));
    rig.setModDepth(10, param_id::kFilterFreq, 0.5);
    session.name = "Glass";
    session.patch = presetPatchXml(rig, &loop);
    TarnwickEditor& e = openEditor();
    ticks(1);
    ASSERT_EQ(e.topBar().presetDisplay().presetName(), "Glass");

    e.showModulationPopup(param_id::kFilterFreq, {300.f, 200.f}, 0);
    ModPopup& popup = e.modPopup();
    const float s = e.pixelScale();
    const ui::Bounds slider = popup.sliderBounds(0);
    // The press lands 40 units into the slider, 11 down. Moving right 20 units and ticking changes
    // the depth and marks the name with a star.
    const ui::Point press = popup.positionInWindow() + ui::Point{(slider.x + 40.f) * s, (slider.y + 11.f) * s};
    window->press(press.x, press.y);
    window->move(press.x + 20.f * s, press.y);
    ticks(1);
    ASSERT_EQ(rig.modAssignments().size(), 1u);
    EXPECT_NE(rig.modAssignments()[0].depth, 0.5);
    EXPECT_EQ(e.topBar().presetDisplay().presetName(), "Glass*");

    // Moving back to the press point restores exactly 0.5, and the star clears after a tick, even
    // before the release.
    window->move(press.x, press.y);
    ticks(1);
    EXPECT_EQ(rig.modAssignments()[0].depth, 0.5);
    EXPECT_EQ(e.topBar().presetDisplay().presetName(), "Glass");
    window->release(press.x, press.y);
}

}  // namespace
