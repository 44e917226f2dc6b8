// The knob: sweeps, gestures on the rig's ring, the hold, change detection, the pointer
// lock and its LED ring.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "editor/widgets/Knob.h"
#include "editor/widgets/Tooltips.h"
#include "params/ParamIds.h"
#include "WidgetTestSupport.h"

namespace tarnwick::test {
namespace {

using ui::offscreen::TestWindow;

constexpr unsigned kMaster = param_id::kMasterLevel;  // linear 0..100, default 80
// The second parameter, used as a rebinding target and for the kHz text case.
constexpr unsigned kFilterFreq = param_id::kFilterFreq;

// Counts calls to draw so a test can tell whether a render repainted the knob or kept its old
// pixels; drawing itself is left to Knob.
struct CountingKnob : Knob {
    using Knob::Knob;
    void draw(ui::Canvas& c) override {
        ++draws;
        Knob::draw(c);
    }
    int draws = 0;
};

// One knob at (20, 20) in a dark window, drawn at a pixel scale.
struct Rig {
    // `prepare` changes the knob or its parameters before its window first draws it.
    explicit Rig(float scale = 1.f, unsigned id = kMaster, float designWidth = 60.f,
                 const std::function<void(Rig&)>& prepare = {}) {
        // The knob is built against this rig, and tests read values back through the same rig.
        knob = std::make_unique<CountingKnob>(rig, id);
        knob->setDesignWidth(designWidth);
        knob->setPixelScale(scale);
        // Side of the knob's square in pixels, e.g. 60 design units at scale 2 gives 120.
        const float d = designWidth * scale;
        // The bounds are the square plus 10 scaled design units below it; the centre helpers use
        // the width, so they point at the middle of the square and not of the whole bounds.
        knob->setBounds(20, 20, d, d + 10 * scale);
        root.addChild(knob.get());
        // Runs before the window exists and before the first render, so whatever it sets is
        // already in place when the knob is painted for the first time.
        if (prepare) prepare(*this);
        // The window leaves room around the knob: 200 by 200 pixels for the default 60-unit knob
        // at scale 1.
        window = std::make_unique<TestWindow>(root, 80 + 2 * d, 80 + 2 * d);
        window->render();
        // The callbacks are installed only after the first render; each one appends a short string
        // to log so tests can compare the whole sequence at once.
        knob->onReadoutBegin = [this](unsigned int pid) { log.push_back("readout " + std::to_string(pid)); };
        knob->onReadoutEnd = [this] { log.push_back("readout end"); };
        knob->onModulationPopup = [this](unsigned int pid, ui::Point p) {
            log.push_back("popup " + std::to_string(pid));
            popupAt = p;
        };
    }
    // Resets the shared modulation-gesture setting that some tests write, so the next Rig starts
    // from -1, which the secondary-press cases read as unset.
    ~Rig() { mod_gesture::detail::g_open = -1; }

    float centreX() const { return 20 + knob->width() / 2; }
    float centreY() const { return 20 + knob->width() / 2; }
    // Reads through the knob's current parameter, so after a rebind it follows the new one; it
    // needs a bound knob.
    double value() const { return rig.byId(knob->parameter()->descriptor->id)->plain(); }
    void setValue(double v) {
        rig.setFromUi(knob->parameter()->descriptor->id, v);
        // Without the bump the knob's change detection would not see the write as coming from
        // elsewhere.
        knob->parameter()->bumpChangeCount();  // as every writer other than the knob does
        // Empties the rig's gesture log, so a later drain holds only events that follow this call.
        drainGestures(rig);
    }
    // Pointer travel in `steps` equal moves. In relative mode each event is measured from
    // the press point (the window holds the pointer there); otherwise from the last one.
    void drag(float dx, float dy, int steps, int modifiers = 0) {
        // Every path starts at the knob's centre, so drag assumes the press was made there.
        const float x0 = centreX(), y0 = centreY();
        for (int i = 1; i <= steps; ++i) {
            // Locked: each event sits one step away from the press point, e.g. -500 over 50 steps
            // is fifty moves to y0 - 10. Unlocked: the i-th event sits i steps away, ending at y0
            // - 500.
            if (knob->isPointerLocked())
                window->move(x0 + dx / steps, y0 + dy / steps, modifiers);
            else
                window->move(x0 + dx * i / steps, y0 + dy * i / steps, modifiers);
        }
    }

    // Members are destroyed in reverse order: window first, then knob, then root and the rig the
    // knob was built against.
    ParameterRig rig;
    DarkRoot root;
    std::unique_ptr<CountingKnob> knob;
    std::unique_ptr<TestWindow> window;
    std::vector<std::string> log;
    // The point handed to the most recent modulation popup, in window pixels.
    ui::Point popupAt;
};

// The cases show that a full sweep is 500 design units, i.e. 500 × scale pixels, and that
// rightward travel counts like upward travel. So 250 right plus 250 up is full range, and at scale
// 2 500 px is half. Shift divides the travel by three, and absolute mode keeps the same ratios.
TEST(Knob, SweepCoversTheRangeOverFiveHundredDesignUnits) {
    struct Case {
        const char* label;
        float scale;
        float dx, dy;  // pixels; up is negative y
        int modifiers;
        bool refuseRelative;
        double want;  // plain value of 0..100 from 0
    };
    const Case cases[] = {
        {"500 up", 1.f, 0, -500, 0, false, 100.0},
        {"250 right + 250 up", 1.f, 250, -250, 0, false, 100.0},
        {"250 up", 1.f, 0, -250, 0, false, 50.0},
        {"500 up with Shift", 1.f, 0, -500, ui::kModifierShift, false, 100.0 / 3.0},
        {"scale 2: 500 px is half", 2.f, 0, -500, 0, false, 50.0},
        {"scale 2: 1000 px is all", 2.f, 0, -1000, 0, false, 100.0},
        {"scale 2: Shift third", 2.f, 0, -1000, ui::kModifierShift, false, 100.0 / 3.0},
        {"absolute: 500 up", 1.f, 0, -500, 0, true, 100.0},
        {"absolute: Shift third", 1.f, 0, -500, ui::kModifierShift, true, 100.0 / 3.0},
        {"absolute scale 2", 2.f, 0, -500, 0, true, 50.0},
        {"down and left clamps at 0", 1.f, -100, 300, 0, false, 0.0},
    };
    for (const Case& c : cases) {
        Rig r(c.scale);
        r.setValue(0.0);
        // Decides, before the press, whether the backend grants relative pointer mode; the press
        // then locks or does not.
        r.window->backend().relativeModeAvailable = !c.refuseRelative;
        r.window->press(r.centreX(), r.centreY());
        EXPECT_EQ(r.knob->isPointerLocked(), !c.refuseRelative) << c.label;
        // 50 small moves, e.g. 10 px each for a 500 px sweep, so the result does not hinge on one
        // large jump.
        r.drag(c.dx, c.dy, 50, c.modifiers);
        r.window->release(r.centreX(), r.centreY());
        EXPECT_NEAR(r.value(), c.want, 1e-3) << c.label;
    }
}

// Four moves yield four value events inside one begin/end pair, and the readout opens at the press
// and closes at the release.
TEST(Knob, DragIsOneGestureAndWheelAndDoubleClickOneEach) {
    Rig r;
    r.setValue(50.0);
    r.window->press(r.centreX(), r.centreY());
    r.drag(0, -20, 4);
    r.window->release(r.centreX(), r.centreY());
    const std::vector<std::string> drag = {"begin 1000", "value 1000", "value 1000",
                                           "value 1000", "value 1000", "end 1000"};
    EXPECT_EQ(drainGestures(r.rig), drag);
    EXPECT_EQ(r.log, (std::vector<std::string>{"readout 1000", "readout end"}));

    r.window->advance(600);  // no double-click with the next press
    // One notch up is a complete gesture of its own: begin, one value, end.
    r.window->wheel(r.centreX(), r.centreY(), 1.f);
    EXPECT_EQ(drainGestures(r.rig), (std::vector<std::string>{"begin 1000", "value 1000", "end 1000"}));

    r.window->advance(1000);
    r.setValue(10.0);
    // Two clicks inside the double-click window: the first gives an empty gesture, the second
    // resets to Master's default of 80.
    r.window->click(r.centreX(), r.centreY());
    r.window->click(r.centreX(), r.centreY());
    // The first click is a press without movement; the second sets the default in its own gesture.
    EXPECT_EQ(drainGestures(r.rig),
              (std::vector<std::string>{"begin 1000", "end 1000", "begin 1000", "value 1000", "end 1000"}));
    EXPECT_DOUBLE_EQ(r.value(), 80.0);
}

// From 50 a notch adds 2 (2% of 100) and 5 px up adds 1 (5/500 of 100), so 52 then 53. Both edits
// fall inside the press's single begin/end.
TEST(Knob, WheelDuringADragJoinsItsGesture) {
    Rig r;
    r.setValue(50.0);
    r.window->press(r.centreX(), r.centreY());
    r.window->wheel(r.centreX(), r.centreY(), 1.f);
    EXPECT_NEAR(r.value(), 52.0, 1e-5);
    r.drag(0, -5, 1);
    EXPECT_NEAR(r.value(), 53.0, 1e-5) << "the drag goes on from where the wheel left it";
    r.window->release(r.centreX(), r.centreY());
    EXPECT_EQ(drainGestures(r.rig), (std::vector<std::string>{"begin 1000", "value 1000", "value 1000", "end 1000"}));
}

// One notch is 2 of Master's 100; with Shift a notch is 2/3, and a horizontal wheel only counts
// with Shift held.
TEST(Knob, WheelStepsAndItsReadoutTimer) {
    Rig r;
    r.setValue(50.0);
    r.window->wheel(r.centreX(), r.centreY(), 1.f);
    EXPECT_NEAR(r.value(), 52.0, 1e-5) << "a notch is 2% of the range";
    r.window->wheel(r.centreX(), r.centreY(), -1.f, 0.f, ui::kModifierShift);
    EXPECT_NEAR(r.value(), 52.0 - 2.0 / 3.0, 1e-5) << "Shift makes it a third";
    r.window->wheel(r.centreX(), r.centreY(), 0.f, 1.f, ui::kModifierShift);
    EXPECT_NEAR(r.value(), 52.0, 1e-5) << "with Shift a horizontal wheel counts";
    r.window->wheel(r.centreX(), r.centreY(), 0.f, 1.f);
    EXPECT_NEAR(r.value(), 52.0, 1e-5) << "without Shift it does not";

    // 900 ms lets the readout from the earlier steps expire before the log is cleared.
    r.window->advance(900);
    r.log.clear();
    // Three notches 100 ms apart keep a single readout open. The last one comes 200 ms after the
    // first, so 780 ms later is still inside the 800 ms window, and 40 ms more passes it.
    r.window->wheel(r.centreX(), r.centreY(), 1.f);
    r.window->advance(100);
    r.window->wheel(r.centreX(), r.centreY(), 1.f);
    r.window->advance(100);
    r.window->wheel(r.centreX(), r.centreY(), 1.f);
    r.window->advance(780);
    EXPECT_EQ(r.log, (std::vector<std::string>{"readout 1000"})) << "still within 800 ms of the last step";
    r.window->advance(40);
    EXPECT_EQ(r.log, (std::vector<std::string>{"readout 1000", "readout end"}));

    // At the top of the range three notches up leave the value at 100.
    r.setValue(100.0);
    r.window->wheel(r.centreX(), r.centreY(), 3.f);
    EXPECT_DOUBLE_EQ(r.value(), 100.0) << "the descriptor clamps past the end";
}

// g_open = 1 selects hold mode. The hold must not have fired at 640 ms and must have fired by 656,
// and a move of up to 3 px still lets it fire. When it fires the drag stops, the lock is released,
// the readout ends and the popup opens at the knob's centre.
TEST(Knob, HoldFiresAtSixHundredFiftyAndMovementCancelsIt) {
    struct Case {
        const char* label;
        float move;  // pixels right after the press
        bool fires;
    };
    const Case cases[] = {{"still", 0.f, true}, {"3 px", 3.f, true}, {"3.5 px", 3.5f, false}};
    for (const Case& c : cases) {
        Rig r;
        // Set after the Rig is built; the Rig destructor puts it back to -1.
        mod_gesture::detail::g_open = 1;
        r.window->press(r.centreX(), r.centreY());
        if (c.move > 0) r.window->move(r.centreX() + c.move, r.centreY());
        r.window->advance(640);
        EXPECT_TRUE(r.knob->dragging) << c.label;
        // The single entry is the readout opened by the press.
        EXPECT_EQ(r.log.size(), 1u) << c.label << ": only the readout so far";
        r.window->advance(16);
        if (c.fires) {
            EXPECT_FALSE(r.knob->dragging) << c.label;
            EXPECT_FALSE(r.knob->isPointerLocked()) << c.label;
            EXPECT_EQ(r.log, (std::vector<std::string>{"readout 1000", "readout end", "popup 1000"})) << c.label;
            // 50 = 20 + 60 / 2, the centre of the default 60-unit knob at scale 1.
            EXPECT_FLOAT_EQ(r.popupAt.x, 50.f) << "the knob's centre in the window";
            EXPECT_FLOAT_EQ(r.popupAt.y, 50.f);
        } else {
            EXPECT_TRUE(r.knob->dragging) << c.label;
            EXPECT_EQ(r.log.size(), 1u) << c.label;
        }
        r.window->release(r.centreX(), r.centreY());
        // Rightward travel counts as a drag, so even a 3 px move adds one value event; a still
        // press gives an empty begin/end pair.
        const std::vector<std::string> moved = {"begin 1000", "value 1000", "end 1000"};
        const std::vector<std::string> still = {"begin 1000", "end 1000"};
        EXPECT_EQ(drainGestures(r.rig), c.move > 0 ? moved : still)
            << c.label << ": the hold's end closes the gesture, the release adds nothing";
    }
}

// In click mode (0, or unset at -1) a right-click or a Control-left-click opens the popup. Hold
// mode (1) ignores the right-click, and a knob that cannot modulate opens nothing. None of these
// presses starts a drag.
TEST(Knob, SecondaryPressFollowsTheSetting) {
    struct Case {
        const char* label;
        int open;
        bool canModulate;
        ui::MouseButton button;
        int modifiers;
        bool popup;
    };
    const Case cases[] = {
        {"unset reads as click mode", -1, true, ui::kMouseButtonRight, 0, true},
        {"right-click", 0, true, ui::kMouseButtonRight, 0, true},
        {"Control-click", 0, true, ui::kMouseButtonLeft, ui::kModifierRegCtrl, true},
        {"hold mode ignores right-click", 1, true, ui::kMouseButtonRight, 0, false},
        {"cannot modulate", 0, false, ui::kMouseButtonRight, 0, false},
    };
    for (const Case& c : cases) {
        Rig r;
        mod_gesture::detail::g_open = c.open;
        r.knob->setCanModulate(c.canModulate);
        r.window->press(r.centreX(), r.centreY(), c.button, c.modifiers);
        r.window->release(r.centreX(), r.centreY(), c.button, c.modifiers);
        EXPECT_EQ(std::count(r.log.begin(), r.log.end(), "popup 1000"), c.popup ? 1 : 0) << c.label;
        EXPECT_FALSE(r.knob->dragging) << c.label;
        EXPECT_TRUE(drainGestures(r.rig).empty()) << c.label << ": no drag begins";
    }
}

// Checks that refreshFromParameter schedules a redraw only for a changed value or modulation
// offset. A value change from setValue redraws once, the knob's own drag adds nothing, and a
// modulation offset of 0.0005 is below the threshold while 5.0 is not.
TEST(Knob, RedrawsOnlyForChangesFromElsewhere) {
    Rig r;
    r.window->render();
    const int before = r.knob->draws;
    r.knob->refreshFromParameter();
    r.window->render();
    EXPECT_EQ(r.knob->draws, before) << "nothing changed";

    Parameter* p = r.rig.byId(kMaster);
    r.setValue(p->plain() + 5.0);  // host automation
    r.knob->refreshFromParameter();
    r.window->render();
    EXPECT_EQ(r.knob->draws, before + 1);

    // Dragging repaints on its own; afterDrag captures that count, so the next refresh must not
    // add a draw.
    r.window->press(r.centreX(), r.centreY());
    r.drag(0, -30, 3);
    r.window->release(r.centreX(), r.centreY());
    r.window->render();
    const int afterDrag = r.knob->draws;
    r.knob->refreshFromParameter();
    r.window->render();
    EXPECT_EQ(r.knob->draws, afterDrag) << "the knob's own edit causes no extra redraw";

    p->hostModulation.store(0.0005);
    r.knob->refreshFromParameter();
    r.window->render();
    EXPECT_EQ(r.knob->draws, afterDrag) << "below the offset threshold";
    p->hostModulation.store(5.0);
    r.knob->refreshFromParameter();
    r.window->render();
    EXPECT_EQ(r.knob->draws, afterDrag + 1) << "a modulation offset moved";
}

// With relative mode refused the cursor stays visible and the drag is absolute, so 100 px up is
// 100/500 of the range, i.e. 20.
TEST(Knob, RelativeModeRefusedLeavesTheCursorAndDragsAbsolutely) {
    Rig r;
    r.setValue(0.0);
    r.window->backend().relativeModeAvailable = false;
    r.window->press(r.centreX(), r.centreY());
    EXPECT_FALSE(r.knob->isPointerLocked());
    EXPECT_TRUE(r.window->backend().cursorVisible);
    // Absolute movement: 100 px up in ten events is 100 px, not ten times the distance from the press.
    for (int i = 1; i <= 10; ++i) r.window->move(r.centreX(), r.centreY() - 10.f * i);
    EXPECT_NEAR(r.value(), 20.0, 1e-3);
    r.window->release(r.centreX(), r.centreY());

    r.window->backend().relativeModeAvailable = true;
    // Keeps the second press out of the double-click window, so it does not reset the value to the
    // default.
    r.window->advance(600);
    r.window->press(r.centreX(), r.centreY());
    EXPECT_TRUE(r.knob->isPointerLocked());
    EXPECT_TRUE(r.window->backend().relativeMode);
    EXPECT_FALSE(r.window->backend().cursorVisible);
    r.window->release(r.centreX(), r.centreY());
    // Releasing turns relative mode off and shows the cursor again.
    EXPECT_FALSE(r.window->backend().relativeMode);
    EXPECT_TRUE(r.window->backend().cursorVisible);
}

// Destroying the knob mid-drag must close the open gesture and restore the cursor and relative
// mode.
TEST(Knob, DestroyedMidDragEndsTheGestureAndShowsTheCursor) {
    Rig r;
    r.window->press(r.centreX(), r.centreY());
    r.drag(0, -10, 2);
    ASSERT_FALSE(r.window->backend().cursorVisible);
    // Taken before the reset, because centreX and centreY read the knob's width.
    const float x = r.centreX(), y = r.centreY();
    r.knob.reset();
    const std::vector<std::string> events = drainGestures(r.rig);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "begin 1000");
    EXPECT_EQ(events.back(), "end 1000");
    EXPECT_TRUE(r.window->backend().cursorVisible);
    EXPECT_FALSE(r.window->backend().relativeMode);
    r.window->release(x, y);  // the capture went with the knob
}

// Rebinding mid-drag must end the gesture on the old parameter; later moves then change neither
// parameter, since the new one never had a begin.
TEST(Knob, RebindDuringADragEndsIt) {
    Rig r;
    r.window->press(r.centreX(), r.centreY());
    r.drag(0, -10, 2);
    r.knob->setParameter(kFilterFreq);
    // Read after the rebind but before the further moves, so any edit from them would show as a
    // difference.
    const double freqBefore = r.rig.byId(kFilterFreq)->plain();
    r.drag(0, -50, 5);
    r.window->release(r.centreX(), r.centreY());
    EXPECT_EQ(r.rig.byId(kFilterFreq)->plain(), freqBefore) << "no edit of the new parameter without a begin";
    const std::vector<std::string> events = drainGestures(r.rig);
    EXPECT_EQ(events, (std::vector<std::string>{"begin 1000", "value 1000", "value 1000", "end 1000"}));
    EXPECT_FALSE(r.knob->dragging);
    EXPECT_TRUE(r.window->backend().cursorVisible);
}

// ledLit takes an LED's position in 0..1 and a normalised value. FromMinimum lights from 0 up to
// the value (0.5 lights LEDs 0..10). Bipolar lights between the centre and the value (0.75 lights
// 10..15). Spread lights a span of the value's width centred on the middle (0.5 lights 5..15).
TEST(Knob, LedRuleByMode) {
    ParameterRig rig;
    Knob knob(rig, kMaster);
    struct Case {
        LedMode mode;
        double value;
        const char* lit;  // 21 LEDs, '#' lit
    };
    const Case cases[] = {
        {LedMode::FromMinimum, 0.0, "#...................."}, {LedMode::FromMinimum, 0.5, "###########.........."},
        {LedMode::FromMinimum, 1.0, "#####################"}, {LedMode::Bipolar, 0.5, "..........#.........."},
        {LedMode::Bipolar, 0.75, "..........######....."},    {LedMode::Bipolar, 0.25, ".....######.........."},
        {LedMode::Spread, 0.0, "..........#.........."},      {LedMode::Spread, 0.5, ".....###########....."},
        {LedMode::Spread, 1.0, "#####################"},
    };
    for (const Case& c : cases) {
        knob.setLedMode(c.mode);
        std::string got;
        // LED i sits at position i/20, so the 21 LEDs run 0, 0.05, ... 1.
        for (int i = 0; i < Knob::kLedCount; ++i) got += knob.ledLit(static_cast<float>(i) / 20.f, c.value) ? '#' : '.';
        EXPECT_EQ(got, c.lit) << "mode " << static_cast<int>(c.mode) << " value " << c.value;
    }
}

// valueText formats through the parameter's descriptor: a frequency in kHz with two decimals, a
// choice by name, a level with a percent sign.
TEST(Knob, ValueTextThroughTheDescriptor) {
    struct Case {
        unsigned id;
        double value;
        const char* want;
    };
    const Case cases[] = {
        {kFilterFreq, 1200.0, "1.20 kHz"},
        {param_id::kFilterType, 4.0, "Ladder LP"},
        {kMaster, 80.0, "80 %"},
    };
    for (const Case& c : cases) {
        ParameterRig rig;
        rig.setFromUi(c.id, c.value);
        Knob knob(rig, c.id);
        EXPECT_EQ(knob.valueText(), c.want);
    }
    ParameterRig rig;
    // A knob built for an id with no parameter gives empty text.
    EXPECT_EQ(Knob(rig, 424242u).valueText(), "");
}

// With no parameter the knob ignores press, release and wheel, logs nothing and has an empty
// tooltip. Binding later gives the tooltip its title and allows modulation.
TEST(Knob, UnboundKnobIgnoresEverythingAndAnswersIdZero) {
    Rig r(1.f, 424242u);
    EXPECT_EQ(r.knob->parameter(), nullptr);
    r.window->press(r.centreX(), r.centreY());
    r.window->release(r.centreX(), r.centreY());
    r.window->wheel(r.centreX(), r.centreY(), 1.f);
    EXPECT_TRUE(drainGestures(r.rig).empty());
    EXPECT_TRUE(r.log.empty());
    EXPECT_TRUE(r.knob->tooltipAt({}).isEmpty());

    r.knob->setParameter(param_id::kFilterQ);
    EXPECT_STREQ(r.knob->tooltipAt({}).title, "Filter Q");
    EXPECT_TRUE(r.knob->canModulate());
}

// The LEDs of the ring at position p, in window pixels.
ui::Point ledCentre(const Rig& r, int i) {
    // The ring spans 1.5π (270°), centred on 1.5π, which is straight up because window y grows
    // downwards. LED 0 is at 0.75π (lower left), LED 10 at the top and LED 20 at 2.25π (lower
    // right).
    const float d = r.knob->width();
    const float a = 1.5f * 3.14159265f + (i / 20.f - 0.5f) * 1.5f * 3.14159265f;
    // Radius 0.42 of the width around the square's centre, e.g. LED 10 of a 100 px knob at (70,
    // 28).
    return {20 + d / 2 + 0.42f * d * std::cos(a), 20 + d / 2 + 0.42f * d * std::sin(a)};
}

// At 50% in the default fill, LEDs 0 to 10 must be lit blue and 12 to 20 unlit grey, at scale 1
// and 2 alike.
TEST(Knob, LedRingAndArcPixels) {
    for (float scale : {1.f, 2.f}) {
        Rig r(scale, kMaster, 100.f);
        r.setValue(50.0);
        r.knob->refreshFromParameter();
        r.window->render();
        for (int i : {0, 5, 10}) {
            const ui::Point p = ledCentre(r, i);
            const Channels c = channels(r.window->pixel(p.x, p.y));
            EXPECT_GT(c.b, 150) << "lit LED " << i << " at scale " << scale;
            EXPECT_GT(c.b, c.r + 60) << "lit LED " << i << " is blue";
        }
        for (int i : {12, 16, 20}) {
            const ui::Point p = ledCentre(r, i);
            const Channels c = channels(r.window->pixel(p.x, p.y));
            EXPECT_LT(c.b, 90) << "unlit LED " << i << " at scale " << scale;
            EXPECT_NEAR(c.r, 0x3D, 24) << "unlit LED " << i;
        }
        // The body is dark and the pointer (at the top for 50%) light.
        const float d = r.knob->width();
        // A point 0.15 of the width below the centre lies on the dark body.
        EXPECT_TRUE(ui::offscreen::colorsClose(r.window->pixel(20 + d / 2, 20 + d / 2 + 0.15f * d), 0xFF131313u, 6));
        // 0.1775 of the width above the centre lies on the pointer, which points straight up at
        // 50%.
        const Channels pointer = channels(r.window->pixel(20 + d / 2, 20 + d / 2 - (0.29f - 0.1125f) * d));
        EXPECT_GT(pointer.r, 80) << "pointer at scale " << scale;

        // A positive modulation offset draws the light-blue arc clockwise from the top.
        r.rig.byId(kMaster)->hostModulation.store(25.0);
        r.knob->refreshFromParameter();
        r.window->render();
        // The angle of 62.5%, where the arc is sampled at radius 0.35 of the width.
        const float a = 1.5f * 3.14159265f + 0.125f * 1.5f * 3.14159265f;  // halfway to 75%
        const float rad = 0.35f * d;
        const std::uint32_t arc = r.window->pixel(20 + d / 2 + rad * std::cos(a), 20 + d / 2 + rad * std::sin(a));
        EXPECT_TRUE(ui::offscreen::colorsClose(arc, 0xFF82C3D9u, 40)) << std::hex << arc << " at scale " << scale;
        // The mirror angle, 37.5%, where no arc is drawn.
        const float b = 1.5f * 3.14159265f - 0.125f * 1.5f * 3.14159265f;  // the other side stays dark
        const Channels other =
            channels(r.window->pixel(20 + d / 2 + rad * std::cos(b), 20 + d / 2 + rad * std::sin(b)));
        EXPECT_LT(other.b, 60);
    }
}

// The painted ring, LED by LED: each LED's core and a point of its halo, read from the
// pixels and judged against the colours a lit LED (resting or dragged) or an unlit one
// must show, for each fill mode at values on and between LED positions.
TEST(Knob, PaintedRingLightsTheLedsItsModeNamesInTheRestingOrDraggedColours) {
    // Reads every LED's pixels and accepts it as lit only when both the core colour and the halo's
    // blend over the background match. Each case is checked once resting and once pressed.
    struct Case {
        LedMode mode;
        double value;     // normalised; Master is linear 0..100
        const char* lit;  // LEDs 0..20, '#' lit
    };
    // Values off the LED grid show the rounding, e.g. FromMinimum 0.62 lights 0..12 (12/20 = 0.6)
    // and Spread 0.3 lights 7..13 (0.35..0.65).
    const Case cases[] = {
        {LedMode::FromMinimum, 0.0, "#...................."},  {LedMode::FromMinimum, 0.25, "######..............."},
        {LedMode::FromMinimum, 0.62, "#############........"}, {LedMode::FromMinimum, 1.0, "#####################"},
        {LedMode::Bipolar, 0.5, "..........#.........."},      {LedMode::Bipolar, 0.75, "..........######....."},
        {LedMode::Bipolar, 0.25, ".....######.........."},     {LedMode::Bipolar, 0.03, ".##########.........."},
        {LedMode::Bipolar, 1.0, "..........###########"},      {LedMode::Spread, 0.0, "..........#.........."},
        {LedMode::Spread, 0.3, ".......#######......."},       {LedMode::Spread, 0.5, ".....###########....."},
        {LedMode::Spread, 1.0, "#####################"},
    };
    // Orange LEDs; dragging moves each channel 45 % towards white and the halo's alpha
    // from 0.4 to 0.6 of the LED's.
    constexpr std::uint32_t kBackground = 0xFF0D0D07, kUnlit = 0xFF3D382E;
    struct Look {
        double r, g, b, glowAlpha;
    };
    const Look resting{255, 138, 42, 0.4};
    // 45% towards 255 per channel: 138 + 117 × 0.45 = 190.65 and 42 + 213 × 0.45 = 137.85; red is
    // already 255.
    const Look dragged{255, 138 + 117 * 0.45, 42 + 213 * 0.45, 0.6};
    // Picks one 8-bit channel: shift 16 is red, 8 green, 0 blue.
    const auto channel = [](std::uint32_t argb, int shift) { return static_cast<double>((argb >> shift) & 0xffu); };

    const float scale = 2.f;
    for (const Case& c : cases) {
        // Labels, fill mode, colour and value are set in prepare, so the first paint already shows
        // them.
        Rig r(scale, kMaster, 100.f, [&](Rig& rr) {
            rr.knob->setHasLabels(false);
            rr.knob->setLedMode(c.mode);
            rr.knob->setLedColor(ui::Color(0xFFFF8A2Au));
            rr.setValue(100.0 * c.value);
        });
        const float d = r.knob->width();
        // At scale 2 with width 200: ledD = 7, glowR = 8.4, glowInner = 8.4 - 7.56 = 0.84, so the
        // halo fades between 0.84 and 8.4 px from the LED's centre.
        const float ledD = 0.035f * d, glowR = 1.2f * ledD, glowInner = glowR - 0.45f * 2.4f * ledD;
        for (const bool drag : {false, true}) {
            // The second pass presses at the centre without moving, so the knob is dragged but the
            // value is unchanged.
            if (drag) r.window->press(r.centreX(), r.centreY());
            r.window->render();
            ASSERT_EQ(r.knob->dragging, drag);
            const Look& want = drag ? dragged : resting;
            std::string got;
            for (int i = 0; i < Knob::kLedCount; ++i) {
                const ui::Point at = ledCentre(r, i);
                const std::uint32_t core = r.window->pixel(at.x, at.y);
                // A point of the halo outside the core, away from the body and the neighbours.
                const float ux = (at.x - r.centreX()) / (0.42f * d), uy = (at.y - r.centreY()) / (0.42f * d);
                // 0.8 of the glow radius outward, e.g. 6.72 px at scale 2.
                const ui::Point h{at.x + ux * 0.8f * glowR, at.y + uy * 0.8f * glowR};
                const std::uint32_t halo = r.window->pixel(h.x, h.y);
                // The halo fades linearly to nothing at its rim; cairo reads it at the pixel's centre.
                const float dist = std::hypot(std::floor(h.x) + 0.5f - at.x, std::floor(h.y) + 0.5f - at.y);
                // Expected alpha falls linearly from full at glowInner to zero at glowR, e.g.
                // about 0.4 × (8.4 - 6.72) / 7.56 ≈ 0.09 for a resting halo.
                const double a = want.glowAlpha * std::clamp((glowR - dist) / (glowR - glowInner), 0.f, 1.f);
                // The halo is expected as the LED colour composited over the background at alpha
                // a.
                const auto blend = [&](double fg, int shift) { return channel(kBackground, shift) * (1 - a) + fg * a; };
                const bool litCore = std::abs(channel(core, 16) - want.r) <= 3 &&
                                     std::abs(channel(core, 8) - want.g) <= 3 &&
                                     std::abs(channel(core, 0) - want.b) <= 3;
                const bool litHalo = std::abs(channel(halo, 16) - blend(want.r, 16)) <= 3 &&
                                     std::abs(channel(halo, 8) - blend(want.g, 8)) <= 3 &&
                                     std::abs(channel(halo, 0) - blend(want.b, 0)) <= 3;
                const bool dark =
                    ui::offscreen::colorsClose(core, kUnlit, 3) && ui::offscreen::colorsClose(halo, kBackground, 3);
                // '?' marks an LED whose pixels match neither the lit colours nor the unlit ones.
                got += litCore && litHalo ? '#' : dark ? '.' : '?';
            }
            EXPECT_EQ(got, c.lit) << "mode " << static_cast<int>(c.mode) << " value " << c.value
                                  << (drag ? " dragged" : " resting")
                                  << " ('?': neither lit in these colours nor unlit)";
        }
        // Ends the press made for the dragged pass.
        r.window->release(r.centreX(), r.centreY());
    }
}

// A knob keeps its pixels through a redraw that finds nothing it draws changed (a page
// shown again). After each change it must show exactly what a knob that never showed the
// old state shows, and when nothing changed it must not paint again.
TEST(Knob, RedrawnAfterAChangeShowsWhatAFreshKnobShows) {
    // Each case changes a knob already shown at 50% and compares it with a knob that had the
    // change before its first paint. A second redraw with nothing changed must not call draw and
    // must leave the pixels as they are.
    struct Case {
        const char* change;
        std::function<void(Rig&)> apply;
    };
    const Case cases[] = {
        {"value", [](Rig& r) { r.setValue(30.0); }},
        {"host modulation", [](Rig& r) { r.rig.byId(kMaster)->hostModulation.store(25.0); }},
        {"engine modulation", [](Rig& r) { r.rig.byId(kMaster)->modulationOffset.store(-20.0); }},
        {"played override", [](Rig& r) { r.rig.byId(kMaster)->normalizedOverride.store(0.9f); }},
        {"modulation of another parameter",
         [](Rig& r) {
             r.rig.byId(kFilterFreq)->hostModulation.store(0.2);
             r.knob->setModParameter(kFilterFreq);
         }},
        {"modulation not shown",
         [](Rig& r) {
             r.rig.byId(kMaster)->hostModulation.store(25.0);
             r.knob->setCanModulate(false);
         }},
        {"dragged", [](Rig& r) { r.knob->dragging = true; }},
        {"LED colour", [](Rig& r) { r.knob->setLedColor(ui::Color(0xFFFF8020u)); }},
        {"LED mode", [](Rig& r) { r.knob->setLedMode(LedMode::Spread); }},
        {"design width", [](Rig& r) { r.knob->setDesignWidth(50.f); }},
        {"pixel scale", [](Rig& r) { r.knob->setPixelScale(0.8f); }},
        {"label", [](Rig& r) { r.knob->setLabel("Gain"); }},
        {"no label", [](Rig& r) { r.knob->setHasLabels(false); }},
        {"parameter", [](Rig& r) { r.knob->setParameter(kFilterFreq); }},
    };
    // Compares raw surface bytes; equal height and stride mean equal buffer sizes, so stride ×
    // height bytes cover each buffer.
    const auto samePixels = [](TestWindow& a, TestWindow& b) {
        cairo_surface_t* sa = a.window().surface();
        cairo_surface_t* sb = b.window().surface();
        const int h = cairo_image_surface_get_height(sa);
        const auto bytes = static_cast<std::size_t>(cairo_image_surface_get_stride(sa)) * static_cast<std::size_t>(h);
        return cairo_image_surface_get_height(sb) == h &&
               cairo_image_surface_get_stride(sb) == cairo_image_surface_get_stride(sa) &&
               std::memcmp(cairo_image_surface_get_data(sa), cairo_image_surface_get_data(sb), bytes) == 0;
    };
    for (const float scale : {1.f, 2.f}) {
        for (const Case& c : cases) {
            Rig shown(scale);
            shown.setValue(50.0);
            shown.knob->refreshFromParameter();
            shown.window->render();
            c.apply(shown);
            // Requests a repaint after the change; the rendered pixels must match the knob built
            // with the change from the start.
            shown.knob->redraw();
            shown.window->render();
            // Uses the Rig's default 60-unit width so it matches shown, and applies the change in
            // prepare, before the first paint.
            Rig fresh(scale, kMaster, 60.f, [&](Rig& r) {
                r.setValue(50.0);
                c.apply(r);
            });
            fresh.window->render();
            EXPECT_TRUE(samePixels(*shown.window, *fresh.window)) << c.change << " at scale " << scale;

            const int draws = shown.knob->draws;
            // Nothing has changed since the last render, so this redraw must keep the pixels
            // without calling draw.
            shown.knob->redraw();
            shown.window->render();
            EXPECT_EQ(shown.knob->draws, draws) << "nothing changed since " << c.change;
            EXPECT_TRUE(samePixels(*shown.window, *fresh.window)) << c.change << " at scale " << scale;
        }
    }
}

}  // namespace
}  // namespace tarnwick::test
