// The strip's modulation modules driven through the real editor in an offscreen window:
// their handle drags, gestures and drawings.
#include <gtest/gtest.h>

#include "editor/TarnwickEditor.h"
#include "editor/modulation/EnvelopeModule.h"
#include "editor/modulation/LfoModule.h"
#include "editor/modulation/MacroDot.h"
#include "editor/modulation/ModStrip.h"
#include "params/Parameter.h"
#include "params/ParamIds.h"
#include "tests/editor/EditorFixture.h"
#include "tests/editor/RigEvents.h"

namespace {

using namespace tarnwick;

// Returns every event queued since the last drain and leaves the queue empty: a drain before an
// action means the next drain holds only that action's events.
std::vector<ParameterRig::UiEvent> drainRing(ParameterRig& rig) { return rig_events::drain(rig); }

int countKind(const std::vector<ParameterRig::UiEvent>& events, std::uint8_t kind, std::uint32_t id) {
    return rig_events::count(events, kind, id);
}

// Adds two helpers to EditorFixture: one brings a strip module into view, the other turns a
// module's design units into window pixels.
class StripModuleTest : public EditorFixture {
protected:
    // Opens the editor with the strip slid to a module so its whole body shows.
    template <typename Module>
    Module& showModule(dsp::ModSource source) {
        TarnwickEditor& e = openEditor();
        ModStrip& strip = e.modStrip();
        ModModule* m = strip.moduleFor(source);
        // Slides the rail so the module's left edge is at the strip's start and its whole body is
        // on screen.
        strip.setOffset(strip.moduleLeft(m));
        // Lets the editor's refresh run after the slide, so positions and bounds are read from the
        // new layout.
        ticks(2);
        auto* module = dynamic_cast<Module*>(m);
        EXPECT_NE(module, nullptr);
        return *module;
    }
    ui::Point toWindow(const ModModule& m, ui::Point design) const {
        const ui::Point o = m.positionInWindow();
        const float s = m.pixelScale();
        // Scales the design point by the module's pixel scale, then adds the module's window
        // origin. For example, origin (100, 50), scale 2 and design (10, 5) give (120, 60).
        return {o.x + design.x * s, o.y + design.y * s};
    }
};

TEST_F(StripModuleTest, EnvelopeDecayHandleHoldsDecayAndSustainGesturesForTheDrag) {
    auto& env = showModule<EnvelopeModule>(1);
    const std::uint32_t decay = param_id::kEnvBase + 1, sustain = param_id::kEnvBase + 2;
    std::vector<unsigned int> readouts;
    int readoutEnds = 0;
    env.onReadoutBegin = [&](unsigned int id) { readouts.push_back(id); };
    env.onReadoutEnd = [&] { ++readoutEnds; };
    drainRing(rig);

    const ui::Bounds d = env.displayBounds();
    ASSERT_GT(d.height, 0.f);
    // Index 1 is the decay handle: the press below must report draggedHandle 1 and a decay
    // readout.
    const ui::Point handle = env.handleCentres(d)[1];
    // Pressed two units off the centre: the grab offset keeps the handle where it is.
    const ui::Point press = toWindow(env, {handle.x + 2.f, handle.y + 1.f});
    window->press(press.x, press.y);
    EXPECT_EQ(env.draggedHandle(), 1);
    ASSERT_EQ(readouts, std::vector<unsigned int>{decay});
    const double decayBefore = rig.byId(decay)->plain();
    // A target a quarter of the height down is a sustain of 0.75, since the top is 1. The extra
    // unit in y matches the one-unit grab offset of the press. The 22 units in x are 20 units
    // right of the grabbed point.
    const ui::Point to = toWindow(env, {handle.x + 22.f, d.y + d.height * 0.25f + 1.f});
    // The halfway move makes the drag deliver two moves, so value events repeat inside one
    // gesture.
    window->move((press.x + to.x) / 2.f, (press.y + to.y) / 2.f);
    window->move(to.x, to.y);
    EXPECT_GT(rig.byId(decay)->plain(), decayBefore);
    const Parameter& s = *rig.byId(sustain);
    EXPECT_NEAR(s.descriptor->plainToNormalized(s.plain()), 0.75, 0.02);
    window->release(to.x, to.y);
    EXPECT_EQ(env.draggedHandle(), -1);
    EXPECT_EQ(readoutEnds, 1);

    const auto events = drainRing(rig);
    for (std::uint32_t id : {decay, sustain}) {
        EXPECT_EQ(countKind(events, ParameterRig::UiEvent::kGestureBegin, id), 1) << id;
        EXPECT_GE(countKind(events, ParameterRig::UiEvent::kValue, id), 1) << id;
        EXPECT_EQ(countKind(events, ParameterRig::UiEvent::kGestureEnd, id), 1) << id;
    }
    // Every value lies inside its gesture.
    int open = 0;
    // The open counter rises at a begin and falls at an end. Any value event seen with open other
    // than 1 lies outside the gesture or inside a nested one.
    for (const auto& e : events) {
        if (e.id != decay) continue;
        if (e.kind == ParameterRig::UiEvent::kGestureBegin)
            ++open;
        else if (e.kind == ParameterRig::UiEvent::kGestureEnd)
            --open;
        else
            EXPECT_EQ(open, 1);
    }
}

TEST_F(StripModuleTest, EnvelopeContourEndsAndHandlePicking) {
    auto& env = showModule<EnvelopeModule>(1);
    // Offsets 0, 1 and 3 go to their minimum; sustain at offset 2 keeps its value.
    for (int offset : {0, 1, 3})
        rig.setFromUi(param_id::kEnvBase + offset, rig.byId(param_id::kEnvBase + offset)->descriptor->minValue);
    float a, dEnd, e, r;
    env.contour(a, dEnd, e, r);
    EXPECT_FLOAT_EQ(a, 0.f);
    EXPECT_FLOAT_EQ(dEnd, 0.f);
    EXPECT_FLOAT_EQ(e, 0.1f);
    EXPECT_FLOAT_EQ(r, 0.1f);
    for (int offset : {0, 1, 3})
        rig.setFromUi(param_id::kEnvBase + offset, rig.byId(param_id::kEnvBase + offset)->descriptor->maxValue);
    env.contour(a, dEnd, e, r);
    // With those three at their maximum, the release end reaches the far edge, 1.
    EXPECT_NEAR(r, 1.f, 1e-6f);

    // Attack and Decay at 0, Sustain full: the attack and decay handles coincide and the decay wins.
    rig.setFromUi(param_id::kEnvBase, 0.0);
    rig.setFromUi(param_id::kEnvBase + 1, rig.byId(param_id::kEnvBase + 1)->descriptor->minValue);
    rig.setFromUi(param_id::kEnvBase + 2, rig.byId(param_id::kEnvBase + 2)->descriptor->maxValue);
    const ui::Bounds d = env.displayBounds();
    // Attack and decay at zero with full sustain put two handles at the top-left corner. handleAt
    // picks 1, the decay.
    EXPECT_EQ(env.handleAt({d.x, d.y}), 1);
    // Halfway across and 40 units down there is no handle.
    EXPECT_EQ(env.handleAt({d.x + d.width / 2.f, d.y + 40.f}), -1);

    // A press away from every handle opens no gesture.
    drainRing(rig);
    // Two units in from the right edge and three down, clear of every handle.
    const ui::Point far = toWindow(env, {d.x + d.width - 2.f, d.y + 3.f});
    window->press(far.x, far.y);
    window->release(far.x, far.y);
    EXPECT_TRUE(drainRing(rig).empty());
}

TEST_F(StripModuleTest, EnvelopeDragFollowsTheModulatedSustainAndEndsOnClose) {
    auto& env = showModule<EnvelopeModule>(1);
    const std::uint32_t sustain = param_id::kEnvBase + 2;
    Parameter& s = *rig.byId(sustain);
    rig.setFromUi(sustain, s.descriptor->normalizedToPlain(0.5));
    s.hostModulation = 0.1;  // plain or normalised domain: either lifts it
    // The lift is how far host modulation moves the sustain above its base of 0.5, in normalised
    // units.
    const double lift = s.descriptor->plainToNormalized(s.modulatedValue()) - 0.5;
    ASSERT_GT(lift, 0.0);
    // The check below reads the modulated value, not the plain one, so the value set by the module
    // must allow for the lift.
    env.setFromNormalized(2, 0.9);
    EXPECT_NEAR(s.descriptor->plainToNormalized(s.modulatedValue()), 0.9, 1e-6);

    // A drag still running when the editor closes leaves no gesture open.
    drainRing(rig);
    const ui::Bounds d = env.displayBounds();
    // The gesture checks after the close are on kEnvBase + 3.
    const ui::Point h = toWindow(env, env.handleCentres(d)[2]);
    window->press(h.x, h.y);
    window->move(h.x + 10.f, h.y);
    // The editor closes while the press is still held. The events must still show exactly one
    // begin and one end.
    closeEditor();
    const auto events = drainRing(rig);
    const std::uint32_t release = param_id::kEnvBase + 3;
    EXPECT_EQ(countKind(events, ParameterRig::UiEvent::kGestureBegin, release), 1);
    EXPECT_EQ(countKind(events, ParameterRig::UiEvent::kGestureEnd, release), 1);
}

TEST_F(StripModuleTest, LfoSyncToggleFlipsInOneGestureAndRebindsTheFirstKnob) {
    auto& lfo = showModule<LfoModule>(4);  // LFO 2
    const std::uint32_t sync = 7017, rate = 7016, division = 7018;
    ModStrip& strip = editor->modStrip();
    // Sync off binds the first knob to the rate. The tick lets the refresh apply that binding
    // before the checks.
    rig.setFromUi(sync, 0.0);
    ticks(1);
    Knob* first = lfo.knob(0);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->parameter(), rig.byId(rate));
    EXPECT_EQ(first->label(), "Rate");
    drainRing(rig);

    // The centre of the first toggle's hit area, in design units, mapped into the window.
    const ui::Bounds hit = lfo.toggleHitBounds(0);
    const ui::Point p = toWindow(lfo, {hit.x + hit.width / 2.f, hit.y + hit.height / 2.f});
    window->press(p.x, p.y);
    // A press on the toggle must not start a rail drag.
    EXPECT_FALSE(strip.isRailDragging());
    window->release(p.x, p.y);
    EXPECT_GE(rig.byId(sync)->plain(), 0.5);
    const auto events = drainRing(rig);
    // Begin, value and end, all on the sync id: the flip is one gesture.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, ParameterRig::UiEvent::kGestureBegin);
    EXPECT_EQ(events[1].kind, ParameterRig::UiEvent::kValue);
    EXPECT_EQ(events[2].kind, ParameterRig::UiEvent::kGestureEnd);
    for (const auto& e : events) EXPECT_EQ(e.id, sync);

    // The same knob, rebound at the next refresh.
    ticks(1);
    // The knob object is kept and only rebound, so any pointer held to it stays valid.
    EXPECT_EQ(lfo.knob(0), first);
    EXPECT_EQ(first->parameter(), rig.byId(division));
    EXPECT_EQ(first->label(), "Div");

    // Elsewhere in the body a press still drags the rail.
    const ui::Point body = toWindow(lfo, {250.f, 30.f});
    window->press(body.x, body.y);
    EXPECT_TRUE(strip.isRailDragging());
    window->release(body.x, body.y);
}

TEST_F(StripModuleTest, EachModulatorKindLightsItsTokenInItsOwnColour) {
    TarnwickEditor& e = openEditor();
    struct Case {
        const char* label;
        dsp::ModSource source;
        unsigned int colour;
    };
    // Both LFOs share one colour, while each other kind of modulator has its own.
    constexpr Case kCases[] = {{"LFO 1", 3, 0xFF82C3D9},
                               {"LFO 2", 4, 0xFF82C3D9},
                               {"Func 1", 23, 0xFFFF8A2A},
                               {"Env 1", 1, 0xFFFFC44D}};
    for (const Case& c : kCases) {
        const ModModule* m = e.modStrip().moduleFor(c.source);
        ASSERT_NE(m, nullptr) << c.label;
        // The token must exist before its colour is read, so these are ASSERTs.
        ASSERT_NE(m->ownToken(), nullptr) << c.label;
        EXPECT_EQ(m->ownToken()->assignedColor(), c.colour) << c.label;
    }
}

}  // namespace
