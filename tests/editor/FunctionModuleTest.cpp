// The function generator's module inside the real editor: its jacks' and toggles' press
// machines on the hand-moved clock, the In destination, drops, and the curve it draws from
// the engine's response curve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "editor/TarnwickEditor.h"
#include "editor/modulation/FunctionModule.h"
#include "editor/modulation/ModStrip.h"
#include "editor/widgets/Tooltips.h"
#include "params/ParamIds.h"
#include "params/Parameter.h"
#include "tests/editor/EditorFixture.h"

namespace {

using namespace tarnwick;

struct Popup {
    unsigned int id;
    ui::Point at;
};

class FunctionModuleTest : public EditorFixture {
protected:
    // Generator 2 in view, its popups recorded.
    FunctionModule& module() {
        TarnwickEditor& e = openEditor();
        ModStrip& strip = e.modStrip();
        ModModule* m = strip.moduleFor(24);
        strip.setOffset(strip.moduleLeft(m));
        ticks(2);
        auto* fg = dynamic_cast<FunctionModule*>(m);
        EXPECT_NE(fg, nullptr);
        fg->onModulationPopup = [this](unsigned int id, ui::Point p) { popups.push_back({id, p}); };
        return *fg;
    }
    ui::Point toWindow(const FunctionModule& m, ui::Point design) const {
        const ui::Point o = m.positionInWindow();
        return {o.x + design.x * m.pixelScale(), o.y + design.y * m.pixelScale()};
    }
    static ui::Point centre(const ui::Bounds& b) { return {b.x + b.width / 2.f, b.y + b.height / 2.f}; }
    double plain(unsigned int id) { return rig.byId(id)->plain(); }

    std::vector<Popup> popups;
};

TEST_F(FunctionModuleTest, JackClickHoldAndMoveOnTheInjectedClock) {
    FunctionModule& fg = module();
    const unsigned int both = fg.paramId(FunctionModule::kBoth), trig = fg.paramId(FunctionModule::kTrig);
    ASSERT_EQ(both, 9025u);
    for (int jack : {0, 1}) {
        popups.clear();
        const ui::Point p = toWindow(fg, centre(fg.jackHitBounds(jack)));
        const ui::Point icon = toWindow(fg, centre(fg.jackIconBounds(jack)));
        const unsigned int id = jack == 0 ? both : trig;

        // A click, released after 400 ms: the popup opens on the release, at the jack's icon.
        window->press(p.x + 3.f, p.y + 3.f);
        window->advance(400);
        EXPECT_TRUE(popups.empty());
        window->release(p.x + 3.f, p.y + 3.f);
        ASSERT_EQ(popups.size(), 1u);
        EXPECT_EQ(popups[0].id, id);
        EXPECT_NEAR(popups[0].at.x, icon.x, 1e-3f);
        EXPECT_NEAR(popups[0].at.y, icon.y, 1e-3f);

        // Held: the popup opens at 500 ms and the release adds nothing.
        window->press(p.x, p.y);
        window->advance(480);
        EXPECT_EQ(popups.size(), 1u);
        window->advance(40);
        ASSERT_EQ(popups.size(), 2u);
        EXPECT_EQ(popups[1].id, id);
        window->release(p.x, p.y);
        EXPECT_EQ(popups.size(), 2u);

        // Moved 7 units before the release (back onto the jack): nothing, neither now nor later.
        const float s = fg.pixelScale();
        window->press(p.x, p.y);
        window->move(p.x + 7.f * s, p.y);
        window->move(p.x, p.y);
        window->release(p.x, p.y);
        window->advance(600);
        EXPECT_EQ(popups.size(), 2u);

        // Control-click opens it at once, whatever the knobs' popup setting.
        window->press(p.x, p.y, ui::kMouseButtonLeft, ui::kModifierRegCtrl);
        ASSERT_EQ(popups.size(), 3u);
        EXPECT_EQ(popups[2].id, id);
        window->release(p.x, p.y, ui::kMouseButtonLeft, ui::kModifierRegCtrl);
        window->advance(600);
        EXPECT_EQ(popups.size(), 3u);
    }
}

TEST_F(FunctionModuleTest, TogglesFlipOnReleaseAndCycleIsInertWhileInIsRouted) {
    FunctionModule& fg = module();
    const unsigned int cycle = fg.paramId(FunctionModule::kCycle), mode = fg.paramId(FunctionModule::kMode);
    const ui::Point c = toWindow(fg, centre(fg.toggleHitBounds(0)));
    const ui::Point m = toWindow(fg, centre(fg.toggleHitBounds(1)));
    const double cycleBefore = plain(cycle);

    window->press(c.x, c.y);
    EXPECT_EQ(plain(cycle), cycleBefore) << "nothing flips on the press";
    window->release(c.x, c.y);
    EXPECT_NE(plain(cycle), cycleBefore);
    window->click(c.x, c.y);
    EXPECT_EQ(plain(cycle), cycleBefore);

    // Released off the toggle: no flip.
    const double modeBefore = plain(mode);
    window->press(m.x, m.y);
    window->release(m.x, m.y + 20.f * fg.pixelScale());
    EXPECT_EQ(plain(mode), modeBefore);
    // A right click on Mode finds no destination: it is a plain press, and the release flips.
    window->press(m.x, m.y, ui::kMouseButtonRight);
    window->release(m.x, m.y, ui::kMouseButtonRight);
    EXPECT_EQ(plain(mode), 1.0 - modeBefore);
    EXPECT_TRUE(popups.empty());

    // Something routed to In: a click on Cycle does nothing, a hold still opens its popup.
    ASSERT_TRUE(rig.addModAssignment(3, fg.paramId(FunctionModule::kIn)));
    ticks(1);
    window->click(c.x, c.y);
    EXPECT_EQ(plain(cycle), cycleBefore);
    window->press(c.x, c.y);
    window->advance(520);
    window->release(c.x, c.y);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].id, cycle);
    EXPECT_EQ(plain(cycle), cycleBefore);
    EXPECT_EQ(fg.dropTargetAt(c), cycle) << "still takes a dropped token";
}

TEST_F(FunctionModuleTest, TheBodyStandsForIn) {
    FunctionModule& fg = module();
    const unsigned int in = fg.paramId(FunctionModule::kIn);
    ModStrip& strip = editor->modStrip();
    // A press in the display: nothing on release, the In popup at the press point when held.
    const ui::Bounds d = fg.curveBounds();
    const ui::Point p = toWindow(fg, {d.x + 30.f, d.y + 20.f});
    window->click(p.x, p.y);
    EXPECT_TRUE(popups.empty());
    window->press(p.x, p.y);
    EXPECT_FALSE(strip.isRailDragging()) << "the body is In, not the rail";
    window->advance(520);
    window->release(p.x, p.y);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].id, in);
    EXPECT_NEAR(popups[0].at.x, p.x, 1e-3f);

    // Between two knobs the drop target is In; on a knob it is the knob.
    const ui::Bounds row = fg.knobRowBounds();
    EXPECT_EQ(fg.dropTargetAt(toWindow(fg, {row.x + 49.f, row.y + 20.f})), in);
    EXPECT_EQ(fg.knobAt(toWindow(fg, {row.x + 20.f, row.y + 20.f})), fg.knob(0));
    EXPECT_EQ(fg.dropTargetAt(toWindow(fg, {5.f, 5.f})), 0u) << "the title strip is no destination";
    EXPECT_EQ(fg.rowBounds(0).x, fg.rowBounds(5).x);

    // Tooltips: the jacks and toggles from the catalogue, the rest of the body In.
    const float s = fg.pixelScale();
    auto tipAt = [&](ui::Point design) { return fg.tooltipAt({design.x * s, design.y * s}); };
    EXPECT_STREQ(tipAt(centre(fg.jackHitBounds(1))).title, tooltips::forParameter(fg.jackTarget(1)).title);
    EXPECT_STREQ(tipAt({d.x + 30.f, d.y + 20.f}).title, tooltips::forParameter(in).title);
}

TEST_F(FunctionModuleTest, CurveFollowsTheEngineResponse) {
    FunctionModule& fg = module();
    const unsigned int shape = fg.paramId(FunctionModule::kShape);
    struct Case {
        double value;
        float quarter;  // T at t = 21 / 63
    };
    // The straight line; a slow start; a fast start; beyond the range reads as its end.
    for (const Case c : {Case{0.0, 1.f / 3.f}, Case{100.0, -1.f}, Case{-100.0, -1.f}}) {
        rig.setFromUi(shape, c.value);
        const auto t = fg.curveTable();
        EXPECT_EQ(t[0], 0.f) << c.value;
        EXPECT_EQ(t[63], 1.f) << c.value;
        for (int n = 1; n < 64; ++n) {
            EXPECT_GE(t[n], t[n - 1]) << c.value;
        }
        if (c.quarter >= 0.f) {
            EXPECT_NEAR(t[21], c.quarter, 1e-6f);
        } else if (c.value > 0.0) {
            EXPECT_LT(t[21], 1.f / 3.f);
        } else {
            EXPECT_GT(t[21], 1.f / 3.f);
        }
    }
    rig.setFromUi(shape, 100.0);
    const auto top = fg.curveTable();
    rig.byId(shape)->hostModulation.store(50.0);
    EXPECT_EQ(fg.curveTable(), top) << "modulated beyond 100 it stays the 100 curve";
    rig.byId(shape)->hostModulation.store(0.0);

    // Rise and Fall equal (both as short as they go): the peak sits in the middle.
    for (unsigned int offset : {FunctionModule::kRise, FunctionModule::kFall}) rig.setFromUi(fg.paramId(offset), 0.0);
    ASSERT_EQ(plain(fg.paramId(FunctionModule::kRise)), plain(fg.paramId(FunctionModule::kFall)));
    const auto points = fg.curvePoints(100.f, 50.f);
    ASSERT_EQ(points.size(), 127u);
    EXPECT_FLOAT_EQ(points[63].x, 50.f);
    EXPECT_FLOAT_EQ(points[63].y, 0.f);
    EXPECT_FLOAT_EQ(points.front().y, 50.f);
    EXPECT_FLOAT_EQ(points.back().x, 100.f);
    EXPECT_FLOAT_EQ(points.back().y, 50.f);
}

TEST_F(FunctionModuleTest, DrawsTheCurveAndDimsCycleWhileInIsRouted) {
    FunctionModule& fg = module();
    rig.setFromUi(fg.paramId(FunctionModule::kCycle), 1.0);
    ticks(1);
    // A point on the Cycle icon's stroke that is lit orange: search the icon box for it.
    auto brightest = [&](const ui::Bounds& b) {
        int best = 0;
        for (float y = b.y; y < b.bottom(); y += 0.5f)
            for (float x = b.x; x < b.right(); x += 0.5f) {
                const ui::Point w = toWindow(fg, {x, y});
                const std::uint32_t c = window->pixel(w.x, w.y);
                best = std::max(best, static_cast<int>((c >> 16) & 0xFF));
            }
        return best;
    };
    const int lit = brightest(fg.toggleIconBounds(0));
    EXPECT_GT(lit, 0xE0);
    rig.addModAssignment(3, fg.paramId(FunctionModule::kIn));
    ticks(1);
    EXPECT_LT(brightest(fg.toggleIconBounds(0)), lit - 0x60) << "dimmed to a quarter";
    // The curve's fill starts at the bottom left of the curve area.
    const ui::Bounds c = fg.curveBounds();
    const ui::Point low = toWindow(fg, {c.x + c.width * 0.3f, c.bottom() - 3.f});
    const std::uint32_t fill = window->pixel(low.x, low.y);
    EXPECT_GT((fill >> 16) & 0xFF, (fill >> 8) & 0xFF) << std::hex << fill << " is warm";
}

TEST_F(FunctionModuleTest, RiseAndFallRedrawTheCurveLayerAloneShapeTheLegendsToo) {
    FunctionModule& fg = module();
    ui::Frame* curve = nullptr;
    for (ui::Frame* child : fg.children())
        if (child->name() == "fg_curve") curve = child;
    ASSERT_NE(curve, nullptr);
    ticks(1);
    ASSERT_FALSE(fg.layer().drawPending);
    ASSERT_FALSE(curve->layer().drawPending);
    struct Case {
        unsigned int offset;
        double value;
        bool moduleRedraws;
    };
    for (const Case& c : {Case{FunctionModule::kRise, 2.0, false}, Case{FunctionModule::kFall, 3.0, false},
                          Case{FunctionModule::kShape, 40.0, true}}) {
        rig.setFromUi(fg.paramId(c.offset), c.value);
        fg.refreshControls();
        EXPECT_TRUE(curve->layer().drawPending) << c.offset;
        EXPECT_EQ(fg.layer().drawPending, c.moduleRedraws) << c.offset;
        ticks(1);
    }
}

}  // namespace
