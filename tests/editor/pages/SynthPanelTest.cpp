// The synthesis page over a real rig: its steppers and selectors as complete gestures,
// the refresh that only follows the patch, the frequency-mode rebinding, the drag-target
// lookups, and what it draws, probed in the editor's offscreen window at scales 1 and 2.
#include "editor/pages/synthesis/SynthPanel.h"

#include <gtest/gtest.h>

#include <memory>

#include "editor/modulation/ModPopup.h"
#include "editor/pages/synthesis/AlgorithmSlot.h"
#include "editor/widgets/Knob.h"
#include "editor/widgets/Selectors.h"
#include "params/ParamIds.h"
#include "tests/editor/EditorFixture.h"
#include "tests/editor/widgets/WidgetTestSupport.h"

namespace {

using namespace tarnwick;
using tarnwick::test::drainGestures;

const std::vector<std::string> kOneGesture(unsigned int id) {
    const std::string n = std::to_string(id);
    return {"begin " + n, "value " + n, "end " + n};
}

// The page alone at its place in a 1080 x 750 design window, over a fresh rig.
class SynthPanelTest : public ::testing::Test {
protected:
    void open(float scale = 1.f) {
        page = std::make_unique<SynthPanel>(rig);
        root.addChild(page.get());
        window = std::make_unique<ui::offscreen::TestWindow>(root, 1080.f * scale, 750.f * scale);
        page->setBounds(0.f, 56.f * scale, 1080.f * scale, 588.f * scale);
        page->setPixelScale(scale);
        page->onSteppedValue = [this](unsigned int id) { stepped.push_back(id); };
        page->refreshControls();
        window->render();
        drainGestures(rig);
    }
    void TearDown() override {
        window.reset();
        if (page) root.removeChild(page.get());
        page.reset();
    }
    void set(unsigned int id, double value) {
        rig.setFromUi(id, value);
        rig.byId(id)->bumpChangeCount();
        drainGestures(rig);
    }
    double value(unsigned int id) const { return rig.byId(id)->plain(); }
    std::int32_t count(unsigned int id) const { return rig.byId(id)->changeCount.load(); }
    ui::Point centre(const ui::Frame& f) const {
        const ui::Point p = f.positionInWindow();
        return {p.x + f.width() / 2.f, p.y + f.height() / 2.f};
    }

    ParameterRig rig;
    tarnwick::test::DarkRoot root;
    std::unique_ptr<SynthPanel> page;
    std::unique_ptr<ui::offscreen::TestWindow> window;
    std::vector<unsigned int> stepped;
};

TEST_F(SynthPanelTest, AlgorithmAndFilterSteppersWrap) {
    open();
    struct Case {
        unsigned int id;
        double from;
        int direction;
        double to;
    };
    const Case cases[] = {
        {param_id::kAlgorithm, 9, +1, 0},   {param_id::kAlgorithm, 0, -1, 9},  {param_id::kAlgorithm, 10, +1, 0},
        {param_id::kAlgorithm, 10, -1, 9},  {param_id::kAlgorithm, 4, +1, 5},  {param_id::kFilterType, 0, -1, 11},
        {param_id::kFilterType, 11, +1, 0}, {param_id::kFilterType, 5, +1, 6},
    };
    for (const Case& c : cases) {
        set(c.id, c.from);
        rig.customGraph.store({0x3F, 0x00});
        stepped.clear();
        const std::int32_t before = count(c.id);
        if (c.id == param_id::kAlgorithm)
            page->stepAlgorithm(c.direction);
        else
            page->stepParameterWrapped(c.id, c.direction);
        const std::string label = std::to_string(c.id) + " from " + std::to_string(c.from);
        EXPECT_EQ(value(c.id), c.to) << label;
        EXPECT_EQ(drainGestures(rig), kOneGesture(c.id)) << label;
        EXPECT_EQ(count(c.id), before + 1) << label;
        if (c.id == param_id::kAlgorithm) {
            // Every algorithm step rewrites the custom graph with the new factory graph.
            EXPECT_EQ(rig.customGraph.load().code(), dsp::factoryGraph(static_cast<int>(c.to))) << label;
            EXPECT_EQ(stepped, std::vector<unsigned int>{param_id::kAlgorithm}) << label;
        } else {
            EXPECT_TRUE(stepped.empty()) << "a filter step makes no readout";
        }
    }

    // Direction 0 does nothing at all.
    page->stepAlgorithm(0);
    page->stepParameterWrapped(param_id::kFilterType, 0);
    EXPECT_TRUE(drainGestures(rig).empty());

    // The arrows reach the same steps: the slot's right arrow, the pill's left arrow, and
    // the filter caption follows on the next refresh.
    set(param_id::kAlgorithm, 9);
    const AlgorithmSlot& slot = page->algorithmSlot();
    const float u = 0.8f;
    const ui::Point at = slot.positionInWindow();
    window->click(at.x + 80.f * u, at.y + 34.f * u);
    EXPECT_EQ(value(param_id::kAlgorithm), 0);
    set(param_id::kFilterType, 0);
    const ui::Point pill = page->filterTypeButton().positionInWindow();
    window->click(pill.x + 5.f, pill.y + 12.f);
    EXPECT_EQ(value(param_id::kFilterType), 11);
    page->refreshControls();
    EXPECT_EQ(page->filterTypeButton().text(), "K35 HP");
}

TEST_F(SynthPanelTest, AlgorithmSlotZonesFollowThePointer) {
    open(2.f);
    std::vector<ui::Point> popups;
    page->onAlgorithmPopup = [&](ui::Point p) { popups.push_back(p); };
    AlgorithmSlot& slot = page->algorithmSlot();
    const ui::Point o = slot.positionInWindow();
    const float u = 2.f * 0.8f;  // pixel scale x slot scale
    auto at = [&](float x, float y) { return ui::Point{o.x + x * u, o.y + y * u}; };
    struct Case {
        const char* label;
        float x, y;
        int zone;
    };
    const Case cases[] = {
        {"the miniature", 40.f, 30.f, AlgorithmSlot::kGraphic},
        {"the right stepper", 80.f, 30.f, AlgorithmSlot::kRight},
        {"the left stepper", 5.f, 30.f, AlgorithmSlot::kLeft},
        {"the strip above", 40.f, 2.f, AlgorithmSlot::kNone},
        {"the label row", 40.f, 64.5f, AlgorithmSlot::kNone},
    };
    for (const Case& c : cases) {
        const ui::Point p = at(c.x, c.y);
        window->move(p.x, p.y);
        EXPECT_EQ(slot.hoverZone(), c.zone) << c.label;
    }
    // From the miniature to the right stepper: the outline dims, the right arrow lights.
    const ui::Point graphic = at(40.f, 30.f);
    window->move(graphic.x, graphic.y);
    window->render();
    const ui::Point edge = at(13.5f, 28.f);
    const ui::Bounds outline{edge.x, edge.y, 4.f, 4.f};  // across the left side of the outline
    EXPECT_TRUE(tarnwick::test::anyPixelNear(*window, outline, 0xFF5A5A5A, 8));
    const ui::Point right = at(80.f, 34.f);
    window->move(right.x, right.y);
    window->render();
    EXPECT_FALSE(tarnwick::test::anyPixelNear(*window, outline, 0xFF5A5A5A, 8));
    EXPECT_TRUE(tarnwick::test::anyPixelNear(*window, outline, 0xFF333333, 8));
    EXPECT_TRUE(ui::offscreen::colorsClose(window->pixel(right.x, right.y), 0xFFE8E8E8, 24));
    window->move(2.f, 2.f);
    EXPECT_EQ(slot.hoverZone(), AlgorithmSlot::kNone);

    // Presses: the miniature asks for the popup at the slot's corner; the strips do nothing.
    set(param_id::kAlgorithm, 2);
    for (ui::Point p : {at(40.f, 2.f), at(40.f, 66.f)}) window->click(p.x, p.y);
    EXPECT_TRUE(popups.empty());
    EXPECT_TRUE(drainGestures(rig).empty());
    window->click(graphic.x, graphic.y);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].x, o.x);
    EXPECT_EQ(popups[0].y, o.y);
    EXPECT_EQ(value(param_id::kAlgorithm), 2);
}

TEST_F(SynthPanelTest, SelectorsWriteOneGestureAndRefreshWritesNothing) {
    open();
    // A dot of the second noise group selects type 3 + its index.
    const DotGroup& high = page->noiseGroup(1);
    const ui::Point at = high.positionInWindow();
    window->click(at.x + 8.f, at.y + 24.f);
    EXPECT_EQ(value(param_id::kNoiseType), 4);
    EXPECT_EQ(drainGestures(rig), kOneGesture(param_id::kNoiseType));
    page->refreshControls();
    EXPECT_EQ(page->noiseGroup(0).selected(), -1);
    EXPECT_EQ(page->noiseGroup(1).selected(), 1);

    // Whatever the patch does, a refresh only follows it.
    set(param_id::kAlgorithm, 10);
    rig.customGraph.store({0x21, 0x0B});  // 1>2, 3>4; heard: 1, 2, 4
    set(param_id::oscFreqMode(1), 1);
    set(param_id::oscFreqMode(2), 2);
    set(param_id::kFilterType, 3);
    set(param_id::kSubType, 2);
    set(param_id::kFoldMode, 1);
    set(param_id::kOutputStage, 2);
    set(param_id::kNoiseType, 1);
    for (int i = 0; i < 3; ++i) page->refreshControls();
    EXPECT_TRUE(drainGestures(rig).empty());

    EXPECT_EQ(page->filterTypeButton().text(), "SVF BP");
    EXPECT_EQ(page->subTypeGroup().selected(), 2);
    EXPECT_EQ(page->foldModeGroup().selected(), 1);
    EXPECT_EQ(page->outputStageGroup().selected(), 2);
    EXPECT_EQ(page->noiseGroup(0).selected(), 1);
    EXPECT_EQ(page->noiseGroup(1).selected(), -1);
    EXPECT_EQ(page->algorithmSlot().graph().code(), 0x0B21);
    EXPECT_EQ(page->frequencyModeGroup(1).selected(), 1);

    // The level LEDs show each operator's role in the active graph.
    const std::uint32_t roles[] = {0xFFC24444, 0xFFFFC44D, 0xFFFF8A2A, 0xFFFFC44D};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(page->levelKnob(k)->ledColor().toArgb(), roles[k]) << "operator " << k + 1;
    EXPECT_EQ(SynthPanel::levelRoleColor({0x00, 0x00}, 0), 0xFF5A5A5Au) << "neither carrier nor modulator";
}

TEST_F(SynthPanelTest, FrequencyModeRebindsTheFrequencyKnob) {
    open();
    struct Case {
        int mode;
        unsigned int shown;
    };
    for (int k = 0; k < 4; ++k)
        for (const Case c :
             {Case{1, param_id::oscFreqFree(k)}, Case{2, param_id::oscFreqFixed(k)}, Case{0, param_id::oscRatio(k)}}) {
            set(param_id::oscFreqMode(k), c.mode);
            page->refreshControls();
            const Knob* knob = page->frequencyKnob(k);
            EXPECT_EQ(knob->parameter()->descriptor->id, c.shown);
            // The modulation rows and the popup keep targeting the pitch destination.
            EXPECT_EQ(knob->popupId(), param_id::oscPitch(k));
            EXPECT_EQ(page->shownParamFor(param_id::oscPitch(k)), c.shown);
            EXPECT_TRUE(knob->canModulate());
        }
    EXPECT_EQ(page->shownParamFor(param_id::oscRatio(0)), 0u) << "the bound id is not the destination";
    EXPECT_EQ(page->shownParamFor(param_id::kFilterFreq), 0u);

    // A mode change during a drag ends the drag with its gesture; later movement writes nothing.
    Knob* knob = page->frequencyKnob(0);
    const ui::Point c = centre(*knob);
    window->press(c.x, c.y);
    window->move(c.x, c.y - 40.f);
    const auto opened = drainGestures(rig);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], "begin 2000");
    EXPECT_EQ(opened[1], "value 2000");
    set(param_id::oscFreqMode(0), 1);
    page->refreshControls();
    EXPECT_FALSE(knob->isGestureOpen());
    EXPECT_EQ(drainGestures(rig), std::vector<std::string>{"end 2000"});
    const double free = value(param_id::oscFreqFree(0));
    window->move(c.x, c.y - 80.f);
    window->release(c.x, c.y - 80.f);
    EXPECT_EQ(value(param_id::oscFreqFree(0)), free);
    EXPECT_TRUE(drainGestures(rig).empty());
}

TEST_F(SynthPanelTest, KnobAtUsesHalfOpenRectanglesAndSkipsHiddenKnobs) {
    open(2.f);
    EXPECT_EQ(page->knobs().size(), 28u);
    Knob* cutoff = page->knobFor(param_id::kFilterFreq);
    ASSERT_NE(cutoff, nullptr);
    const ui::Point o = cutoff->positionInWindow();
    EXPECT_NEAR(o.x, 815.675f * 2.f, 0.01f);
    EXPECT_NEAR(o.y, (56.f + 125.f) * 2.f, 0.01f);
    EXPECT_EQ(cutoff->height(), 70.f * 2.f) << "60 plus the label row";
    EXPECT_EQ(page->frequencyKnob(0)->height(), 60.f * 2.f) << "no label";
    EXPECT_EQ(page->knobAt(o), cutoff);
    EXPECT_EQ(page->knobAt({o.x + cutoff->width() - 0.01f, o.y + cutoff->height() - 0.01f}), cutoff);
    EXPECT_NE(page->knobAt({o.x + cutoff->width(), o.y + 10.f}), cutoff);
    EXPECT_NE(page->knobAt({o.x + 10.f, o.y + cutoff->height()}), cutoff);
    EXPECT_EQ(page->knobAt({540.f, 20.f}), nullptr);
    cutoff->setVisible(false);
    EXPECT_EQ(page->knobAt({o.x + 10.f, o.y + 10.f}), nullptr);
    cutoff->setVisible(true);
}

ui::Point centreOfKnob(const Knob& k) {
    const ui::Point p = k.positionInWindow();
    return {p.x + k.width() / 2.f, p.y + k.height() / 2.f};
}

// The page as the editor shows it, at scales 1 and 2: probes of what it draws.
class SynthPageRenderTest : public EditorFixture {};

TEST_F(SynthPageRenderTest, DrawsItsDisplaysAtBothScales) {
    using tarnwick::test::anyPixelNear;
    for (float scale : {1.f, 2.f}) {
        rig.setFromUi(param_id::kAlgorithm, 0);  // four carriers
        rig.setFromUi(param_id::kFilterType, 0);
        rig.flushToHost(nullptr);
        TarnwickEditor& e = openEditor(1080.f * scale, 750.f * scale);
        e.showPanel(kPanelSynthesizer);
        ticks(2);
        const float s = e.pixelScale();
        auto at = [&](float x, float y) {
            return ui::Bounds{(x - 1.2f) * s, (56.f + y - 1.2f) * s, 2.4f * s, 2.4f * s};
        };
        const std::string label = "scale " + std::to_string(scale);
        // Carrier dots of all four operators.
        for (int k = 0; k < 4; ++k)
            EXPECT_TRUE(anyPixelNear(*window, at(90.f + 76.5f * k, 98.2f), 0xFF00D9D9, 60)) << label << " op " << k;
        // Filter "Off": a flat amber line on row 3; row 0 stays dark.
        EXPECT_TRUE(anyPixelNear(*window, at(797.875f, 50.4f + 3.f * 5.65f), 0xFFFFC44D, 60)) << label;
        EXPECT_FALSE(anyPixelNear(*window, at(797.875f, 50.4f), 0xFFFFC44D, 60)) << label;
        // The sub display's square: column 0 lit top to bottom.
        EXPECT_TRUE(anyPixelNear(*window, at(683.575f, 50.4f + 4.f * 5.65f), 0xFFDCDCDC, 60)) << label;
        // A section rule, and the algorithm miniature's teal carrier boxes.
        EXPECT_TRUE(ui::offscreen::colorsClose(window->pixel(523.55f * s, (56.f + 300.f) * s), 0xFF2A2A2A, 12))
            << label << std::hex << window->pixel(523.55f * s, (56.f + 300.f) * s);
        const ui::Point slot = e.synthPanel().algorithmSlot().positionInWindow();
        EXPECT_TRUE(ui::offscreen::colorsClose(window->pixel(slot.x + 26.f * 0.8f * s, slot.y + 48.6f * 0.8f * s),
                                               0xFF3FADAE, 12))
            << label;

        // The pointer on operator 1's frequency knob engages the frequency row.
        const ui::Point over = centreOfKnob(*e.synthPanel().frequencyKnob(0));
        window->move(over.x, over.y);
        ticks(1);
        EXPECT_EQ(e.synthPanel().frequencyKnobMask(), 1) << label;
        window->move(540.f * s, 20.f * s);
        ticks(1);
        EXPECT_EQ(e.synthPanel().frequencyKnobMask(), 0) << label;

        // The filter line fades after the filter changes: 0.4 s later the old row is dimmer.
        rig.setFromUi(param_id::kFilterType, 2);
        rig.byId(param_id::kFilterType)->bumpChangeCount();
        rig.flushToHost(nullptr);
        ticks(12);
        EXPECT_FALSE(anyPixelNear(*window, at(797.875f, 50.4f + 3.f * 5.65f), 0xFFFFC44D, 30)) << label;
        EXPECT_EQ(e.synthPanel().filterTypeButton().text(), "SVF HP");

        // A drop target gets an amber outline 5 units outside its frame; it goes with the target.
        Knob* detune = e.synthPanel().knobFor(param_id::kDetune);
        const ui::Point k = detune->positionInWindow();
        const ui::Bounds left{k.x - 6.f * s, k.y + 20.f * s, 2.f * s, 4.f * s};
        detune->setDropHighlight(true);
        window->render();
        EXPECT_TRUE(anyPixelNear(*window, left, 0xFFFFC44D, 40)) << label;
        detune->setDropHighlight(false);
        window->render();
        EXPECT_FALSE(anyPixelNear(*window, left, 0xFFFFC44D, 40)) << label;
        closeEditor();
    }
}

// A source dropped on an operator's frequency knob, in any frequency mode, makes a row
// onto the operator's pitch destination and opens the popup on the parameter shown.
TEST_F(SynthPageRenderTest, DropsOntoAnOperatorFrequencyTargetItsPitch) {
    TarnwickEditor& e = openEditor();
    e.showPanel(kPanelSynthesizer);
    struct Case {
        int op;
        int mode;
        unsigned int shown;
    };
    const Case cases[] = {{0, 0, param_id::oscRatio(0)},
                          {1, 1, param_id::oscFreqFree(1)},
                          {3, 2, param_id::oscFreqFixed(3)}};
    for (const Case& c : cases) {
        rig.setFromUi(param_id::oscFreqMode(c.op), c.mode);
        rig.byId(param_id::oscFreqMode(c.op))->bumpChangeCount();
        ticks(1);
        Knob* knob = e.synthPanel().frequencyKnob(c.op);
        const ui::Point p = knob->positionInWindow() + ui::Point{30.f, 30.f};
        EXPECT_EQ(e.synthPanel().knobAt(p), knob);
        e.hidePopups();
        e.beginModDrag(10, {20.f, 700.f}, p);
        e.dropModDrag(10, p);
        ASSERT_FALSE(rig.modAssignments().empty()) << "operator " << c.op + 1;
        EXPECT_EQ(rig.modAssignments().back().target, param_id::oscPitch(c.op));
        EXPECT_TRUE(e.modPopup().isVisible());
        EXPECT_EQ(e.modPopup().destination(), param_id::oscPitch(c.op));
        EXPECT_EQ(e.modPopup().valueParameter(), c.shown);
    }
}

}  // namespace
