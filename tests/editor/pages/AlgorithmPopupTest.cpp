// The algorithm popup over a real rig, clicked in an offscreen window: hand edits turn
// the patch into the custom graph with one gesture at most, the factory buttons load
// their graphs, the hit tests are half-open, and the switches draw their state.
#include "editor/pages/synthesis/AlgorithmPopup.h"

#include <gtest/gtest.h>

#include <memory>

#include "params/ParamIds.h"
#include "tests/editor/widgets/WidgetTestSupport.h"

namespace {

using namespace tarnwick;
using tarnwick::test::drainGestures;

// The popup is driven through a real ParameterRig. It sits at (40, 30), scaled by 1.5, and design
// rectangles are turned into window pixels by centre().
class AlgorithmPopupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Counts the rig's dirty notices.
        rig.onDirty = [this] { ++dirty; };
        popup = std::make_unique<AlgorithmPopup>(rig);
        popup->onClose = [this] { ++closed; };
        root.addChild(popup.get());
        window = std::make_unique<ui::offscreen::TestWindow>(root, 700.f, 600.f);
        popup->setBounds(40.f, 30.f, 306.f * kScale, 251.f * kScale);
        popup->setPixelScale(kScale);
        window->render();
    }
    void TearDown() override {
        window.reset();
        root.removeChild(popup.get());
    }
    // The gestures from this set are drained, so later checks see only what the popup sends.
    void setAlgorithm(double v) {
        rig.setFromUi(param_id::kAlgorithm, v);
        drainGestures(rig);
    }
    // The centre of a design rectangle of the popup, in window pixels.
    ui::Point centre(ui::Bounds b) const {
        // Design (10, 10) maps to window (40 + 15, 30 + 15) = (55, 45).
        return {40.f + (b.x + b.width / 2.f) * kScale, 30.f + (b.y + b.height / 2.f) * kScale};
    }
    void click(ui::Bounds b) {
        const ui::Point p = centre(b);
        window->click(p.x, p.y);
        window->render();
    }
    double algorithm() const { return rig.byId(param_id::kAlgorithm)->plain(); }
    // changeCount goes up once per change of the algorithm parameter, with or without a gesture.
    std::int32_t count() const { return rig.byId(param_id::kAlgorithm)->changeCount.load(); }

    static constexpr float kScale = 1.5f;
    ParameterRig rig;
    tarnwick::test::DarkRoot root;
    std::unique_ptr<AlgorithmPopup> popup;
    std::unique_ptr<ui::offscreen::TestWindow> window;
    int dirty = 0;
    int closed = 0;
};

// The one begin, value and end sequence a change of the algorithm parameter sends.
const std::vector<std::string> kAlgorithmGesture{"begin 2128", "value 2128", "end 2128"};

TEST_F(AlgorithmPopupTest, HandEditsTurnTheFactoryGraphIntoTheCustomOne) {
    setAlgorithm(3);  // 1>2, 1>3, 1>4; operators 2, 3 and 4 heard
    const std::int32_t before = count();
    // The first hand edit switches the algorithm to 10 in one gesture, one change and one dirty
    // notice.
    click(AlgorithmPopup::cellBounds(1, 2));  // the switch 2>3, edge 3
    EXPECT_EQ(algorithm(), 10);
    EXPECT_EQ(rig.customGraph.load(), (dsp::AlgoGraph{0x0F, 0x0E}));
    EXPECT_EQ(drainGestures(rig), kAlgorithmGesture);
    EXPECT_EQ(count(), before + 1);
    EXPECT_EQ(dirty, 1) << "the host learns the state changed";

    // Already custom: each click changes only the graph; no gesture, but views are told.
    struct Click {
        ui::Bounds target;
        dsp::AlgoGraph after;
    };
    const Click clicks[] = {
        {AlgorithmPopup::cellBounds(0, 1), {0x0E, 0x0E}},  // 1>2 off
        {AlgorithmPopup::outBounds(0), {0x0E, 0x0F}},      // operator 1 heard
        {AlgorithmPopup::cellBounds(2, 3), {0x2E, 0x0F}},  // 3>4 on
        {AlgorithmPopup::outBounds(3), {0x2E, 0x07}},      // operator 4 silent
    };
    for (const Click& c : clicks) {
        const std::int32_t n = count();
        click(c.target);
        EXPECT_EQ(rig.customGraph.load(), c.after);
        EXPECT_EQ(rig.activeGraph(), c.after);
        EXPECT_TRUE(drainGestures(rig).empty());
        EXPECT_EQ(count(), n + 1);
    }
    EXPECT_EQ(dirty, 5);
    EXPECT_EQ(algorithm(), 10);
}

TEST_F(AlgorithmPopupTest, FactoryButtonsLoadTheirGraphs) {
    setAlgorithm(10);
    rig.customGraph.store({0x3F, 0x00});
    // Each button sets the algorithm and copies the factory graph into the custom one, with one
    // gesture.
    for (int i : {0, 5, 5, 9, 2})  // 5 twice: choosing the selected one still sends a gesture
    {
        const std::int32_t n = count();
        click(AlgorithmPopup::presetBounds(i));
        EXPECT_EQ(algorithm(), i);
        EXPECT_EQ(rig.customGraph.load().code(), dsp::factoryGraph(i)) << i;
        EXPECT_EQ(drainGestures(rig), kAlgorithmGesture) << i;
        EXPECT_EQ(count(), n + 1) << i;
    }
    // A later hand edit starts from the chosen factory graph (2: 1>2, 3>4).
    click(AlgorithmPopup::outBounds(0));
    EXPECT_EQ(rig.customGraph.load().code(), dsp::factoryGraph(2) | 0x100);
}

TEST_F(AlgorithmPopupTest, HitTestsAreHalfOpenAndInertCellsReportNothing) {
    using Hit = AlgorithmPopup::Hit;
    const float s = kScale;
    auto hit = [&](float x, float y) { return popup->hitAt({x * s, y * s}); };
    struct Case {
        const char* label;
        float x, y;
        Hit expected;
    };
    // Design coordinates, scaled by hitAt's caller. A switch's corner counts as inside, while its
    // right and lower edges belong to the gap. An empty Hit means nothing was hit.
    const Case cases[] = {
        {"the close box", 270.f, 30.f, {AlgorithmPopup::kClose, 0}},
        {"switch 1>2 at its corner", 115.f, 44.f, {AlgorithmPopup::kConnection, 0}},
        {"switch 1>4", 160.f, 50.f, {AlgorithmPopup::kConnection, 2}},
        {"switch 3>4", 160.f, 94.f, {AlgorithmPopup::kConnection, 5}},
        {"right edge of 1>2 is the gap", 133.f, 50.f, {}},
        {"lower edge of 1>2 is the gap", 120.f, 62.f, {}},
        {"inert cell row 3 column 1", 120.f, 94.f, {}},
        {"inert cell row 4 column 3", 160.f, 110.f, {}},
        {"operator 3 heard", 200.f, 90.f, {AlgorithmPopup::kAudible, 2}},
        {"factory 10", 251.f, 161.f, {AlgorithmPopup::kFactory, 9}},
        {"the PRESETS label", 40.f, 150.f, {}},
        {"outside the panel", 2.f, 2.f, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(hit(c.x, c.y), c.expected) << c.label;

    setAlgorithm(4);
    // A zero-size rectangle centres exactly on the point. The inert cell sends no gesture, no
    // dirty notice and no change of algorithm.
    click({120.f, 94.f, 0.f, 0.f});  // the inert cell
    EXPECT_TRUE(drainGestures(rig).empty());
    EXPECT_EQ(dirty, 0);
    EXPECT_EQ(algorithm(), 4);
    // The close box calls onClose once.
    click(AlgorithmPopup::closeBounds());
    EXPECT_EQ(closed, 1);

    const ui::Point inPanel = centre({20.f, 20.f, 0.f, 0.f});
    // tooltipAt takes points relative to the popup's origin: (70, 60) − (40, 30) is design (20,
    // 20) at scale 1.5.
    EXPECT_STREQ(popup->tooltipAt({inPanel.x - 40.f, inPanel.y - 30.f}).title, "Algorithm");
    EXPECT_TRUE(popup->tooltipAt({2.f, 2.f}).isEmpty());
}

TEST_F(AlgorithmPopupTest, SwitchesDrawTheGraph) {
    setAlgorithm(3);
    // The controls are refreshed and rendered, so the switches show algorithm 3.
    popup->refreshControls();
    window->render();
    auto colourAt = [&](ui::Bounds b) {
        const ui::Point p = centre(b);
        return window->pixel(p.x, p.y);
    };
    using ui::offscreen::colorsClose;
    // 1>2 is lit, 2>3 is off, and the cell at row 3, column 1 is drawn inert.
    EXPECT_TRUE(colorsClose(colourAt(AlgorithmPopup::cellBounds(0, 1)), 0xFFFF8A2A, 8));
    EXPECT_TRUE(colorsClose(colourAt(AlgorithmPopup::cellBounds(1, 2)), 0xFF232323, 8));
    EXPECT_TRUE(colorsClose(colourAt(AlgorithmPopup::cellBounds(3, 1)), 0xFF141414, 8)) << "inert";
    // Operator 1 is not heard, while operator 4 is.
    EXPECT_TRUE(colorsClose(colourAt(AlgorithmPopup::outBounds(0)), 0xFF232323, 8));
    EXPECT_TRUE(colorsClose(colourAt(AlgorithmPopup::outBounds(3)), 0xFF00D9D9, 8));
    const ui::Bounds three = AlgorithmPopup::presetBounds(3);
    // A 4 by 4 corner of button 3 is sampled, so its label text does not colour the pixel.
    EXPECT_TRUE(colorsClose(colourAt({three.x, three.y, 4.f, 4.f}), 0xFF3FADAE, 8)) << "the selected algorithm";

    // Every audibility switch off is accepted and drawn so.
    for (int k = 1; k < 4; ++k) click(AlgorithmPopup::outBounds(k));
    EXPECT_EQ(rig.activeGraph().carriers, 0);
    const ui::Point away = centre({5.f, 5.f, 0.f, 0.f});
    // The pointer is moved away, so no switch is drawn with its hover tint.
    window->move(away.x, away.y);
    window->render();
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(colorsClose(colourAt(AlgorithmPopup::outBounds(k)), 0xFF232323, 8)) << k;
    // No factory button is selected with the custom graph.
    EXPECT_TRUE(colorsClose(colourAt({three.x, three.y, 4.f, 4.f}), 0xFF232323, 8));

    // The pointer over a switch lights it.
    const ui::Point over = centre(AlgorithmPopup::cellBounds(1, 3));
    window->move(over.x, over.y);
    window->render();
    EXPECT_TRUE(colorsClose(colourAt(AlgorithmPopup::cellBounds(1, 3)), 0xFF3A3A3A, 8));
    // The hovered switch is connection 4, cell (1, 3).
    EXPECT_EQ(popup->hover(), (AlgorithmPopup::Hit{AlgorithmPopup::kConnection, 4}));
}

}  // namespace
