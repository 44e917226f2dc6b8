// Dot group, segment switch and pill button: hit rules, callbacks and their colours.
#include <gtest/gtest.h>

#include <memory>

#include "editor/widgets/Selectors.h"
#include "WidgetTestSupport.h"

namespace tarnwick::test {
namespace {

using ui::offscreen::TestWindow;

// One widget at (0, 0) of a dark window.
template <typename Widget>
struct Host {
    // Sizes are given in design units and multiplied by the scale for both the widget's bounds and
    // the window, which is 20 design units larger in each direction; rendering once here lets
    // tests probe pixels straight away.
    template <typename... Args>
    Host(float scale, float w, float h, Args&&... args) : widget(std::forward<Args>(args)...) {
        widget.setPixelScale(scale);
        widget.setBounds(0, 0, w * scale, h * scale);
        root.addChild(&widget);
        window = std::make_unique<TestWindow>(root, (w + 20) * scale, (h + 20) * scale);
        window->render();
    }
    // Members are destroyed in reverse order, so the window, built from root, goes before the
    // widget and root.
    DarkRoot root;
    Widget widget;
    std::unique_ptr<TestWindow> window;
    std::vector<std::string> log;
};

TEST(DotGroup, HitRuleAndPresses) {
    struct Case {
        float x;
        int want;
    };
    // Three dots across 48 design units give cells of 16: 15.9 is row 0, 16 starts row 1, 47.9 is
    // still row 2, and 48 is past the end, so -1.
    const Case cases[] = {{0.f, 0}, {15.9f, 0}, {16.f, 1}, {47.9f, 2}, {48.f, -1}, {-0.1f, 0}};
    Host<DotGroup> h(1.f, 48, DotGroup::designThickness(), 3, DotGroup::Orientation::Horizontal);
    for (const Case& c : cases) EXPECT_EQ(h.widget.rowAt({c.x, 5.f}), c.want) << c.x;  // -0.1 truncates towards zero

    h.widget.onSelect = [&](int o) { h.log.push_back("select " + std::to_string(o)); };
    h.window->click(47.9f, 5.f);
    // The clock moves on by 600 between the presses; pressing the dot that is already selected
    // must not call onSelect again.
    h.window->advance(600);
    h.window->click(47.9f, 5.f);  // already selected
    EXPECT_EQ(h.log, std::vector<std::string>{"select 2"});
    EXPECT_EQ(h.widget.selected(), 2);
    h.widget.setSelected(0);
    EXPECT_EQ(h.log.size(), 1u) << "setters call no callback";

    Host<DotGroup> vertical(2.f, 16.2f, 64, 4, DotGroup::Orientation::Vertical);
    // At scale 2 the 64-unit height is 128 pixels, so y 63.9 gives 63.9 / 32 = 1.99, row 1, and y
    // 128 falls outside.
    EXPECT_EQ(vertical.widget.rowAt({5.f, 63.9f}), 1) << "pitch 16 at scale 2 is 32 pixels";
    EXPECT_EQ(vertical.widget.rowAt({5.f, 128.f}), -1);
}

// The window reports the first position inside a frame as an entry: it already hovers.
TEST(DotGroup, FirstPositionInsideHovers) {
    Host<DotGroup> dots(1.f, 48, DotGroup::designThickness(), 3, DotGroup::Orientation::Horizontal);
    dots.widget.onHover = [&](int o) { dots.log.push_back("hover " + std::to_string(o)); };
    // 20 / 16 = 1.25, so the first move already hovers dot 1; x 60 lies past the 48-unit width, so
    // the next move reports -1.
    dots.window->move(20.f, 5.f);
    EXPECT_EQ(dots.widget.hovered(), 1);
    dots.window->move(60.f, 5.f);
    EXPECT_EQ(dots.log, (std::vector<std::string>{"hover 1", "hover -1"}));

    Host<PillButton> pill(1.f, 130, 24, std::string("Off"));
    pill.widget.setSteppers(true);
    // With steppers on, x 5 lies in the previous-arrow zone.
    pill.window->move(5.f, 12.f);
    EXPECT_EQ(pill.widget.hoverZone(), PillButton::kPrevious);
}

TEST(DotGroup, GlyphBoxesAndColours) {
    struct Case {
        const char* label;
        DotGroup::Orientation orientation;
        bool mirrored;
        float w, h;
        float wantAcross;  // glyph box start across the axis, design units
    };
    // The expected starts across the axis add up to 14.2 and 6 for the horizontal cases and to
    // 20.2 and 0 for the vertical ones, each multiplied by the scale.
    const Case cases[] = {
        {"horizontal: under the dot", DotGroup::Orientation::Horizontal, false, 48, 33.2f, 6.f + 4.2f + 4.f},
        {"horizontal mirrored: above", DotGroup::Orientation::Horizontal, true, 48, 33.2f, 17.f + 6.f - 4.f - 13.f},
        {"vertical: right of the dots", DotGroup::Orientation::Vertical, false, 33.2f, 48, 16.2f + 4.f},
        {"vertical mirrored: left", DotGroup::Orientation::Vertical, true, 33.2f, 48, 17.f - 4.f - 13.f},
    };
    for (float s : {1.f, 2.f}) {
        for (const Case& c : cases) {
            Host<DotGroup> h(s, c.w, c.h, 3, c.orientation);
            h.widget.setMirrored(c.mirrored);
            h.widget.setSelected(1);
            std::vector<std::pair<ui::Bounds, std::uint32_t>> glyphs;
            // The drawer records each glyph's box and the brush colour at the moment it is called,
            // so colours are read from the canvas state, not from pixels.
            h.widget.setGlyphDrawer([&](ui::Canvas& canvas, int, ui::Bounds box) {
                glyphs.emplace_back(box, canvas.brush().from.toArgb());
            });
            h.window->render();
            ASSERT_EQ(glyphs.size(), 3u) << c.label;
            const bool horizontal = c.orientation == DotGroup::Orientation::Horizontal;
            const ui::Bounds box = glyphs[1].first;
            EXPECT_NEAR(horizontal ? box.y : box.x, c.wantAcross * s, 1e-3) << c.label << " at " << s;
            // Along the axis, glyph 1 starts 1.5 units into its cell at 16, so at 17.5 times the
            // scale.
            EXPECT_NEAR(horizontal ? box.x : box.y, (16.f + 1.5f) * s, 1e-3) << c.label << ": centred in its cell";
            EXPECT_EQ(glyphs[1].second, 0xFF00D9D9u) << "a zero glyph colour takes the dot's";
            EXPECT_EQ(glyphs[0].second, 0xFF6E6E6Eu);
        }
    }
    // There is no setSelected call here, yet index 0 gets the on colour and the pixel near (8, 8)
    // is cyan: this relies on dot 0 being selected by default.
    Host<DotGroup> h(1.f, 48, 33.2f, 3, DotGroup::Orientation::Horizontal);
    h.widget.setGlyphOnColor(0xFFFF8A2A);
    std::uint32_t selectedGlyph = 0;
    h.widget.setGlyphDrawer([&](ui::Canvas& canvas, int i, ui::Bounds) {
        if (i == 0) selectedGlyph = canvas.brush().from.toArgb();
    });
    h.window->render();
    EXPECT_EQ(selectedGlyph, 0xFFFF8A2Au);
    // The selected dot's cyan at its centre.
    EXPECT_TRUE(ui::offscreen::colorsClose(h.window->pixel(8.f, 8.1f), 0xFF00D9D9u, 40));
}

TEST(SegmentSwitch, PressesClampAndTheSelectionIsAmber) {
    for (float s : {1.f, 2.f}) {
        Host<SegmentSwitch> h(s, 180, 20, std::vector<std::string>{"Off", "On", "Auto"}, 50.f);
        h.widget.onSelect = [&](int i) { h.log.push_back(std::to_string(i)); };
        // A press outside the segments selects the last index, 2; the press at x 120 then lands on
        // that same segment, so no second callback follows.
        h.window->click(170 * s, 10 * s);  // right of the last segment
        EXPECT_EQ(h.log, std::vector<std::string>{"2"});
        h.window->advance(600);
        h.window->click(120 * s, 10 * s);
        EXPECT_EQ(h.log.size(), 1u) << "the selected segment again";
        h.window->render();
        EXPECT_TRUE(ui::offscreen::colorsClose(h.window->pixel(104 * s, 5 * s), 0xFFFFC44Du, 4)) << s;
        EXPECT_TRUE(ui::offscreen::colorsClose(h.window->pixel(4 * s, 5 * s), 0xFF141414u, 4)) << s;
        // Out-of-range selections are drawn clamped: 7 lights the last segment, and -1 lights the
        // first, probed at x 4.
        h.widget.setSelected(7);
        h.window->render();
        EXPECT_TRUE(ui::offscreen::colorsClose(h.window->pixel(104 * s, 5 * s), 0xFFFFC44Du, 4))
            << "past the end draws on the last segment";
        h.widget.setSelected(-1);
        h.window->render();
        EXPECT_TRUE(ui::offscreen::colorsClose(h.window->pixel(4 * s, 5 * s), 0xFFFFC44Du, 4));
    }
}

TEST(PillButton, ZonesAndTheirActions) {
    struct Case {
        const char* label;
        bool steppers;
        float x, y;
        const char* want;
    };
    // With steppers on, x below 22 is the previous zone, x from 108 on is the next zone, and 22
    // itself is body; y 30 triggers nothing.
    const Case cases[] = {
        {"body without steppers", false, 5, 12, "click"},
        {"previous", true, 5, 12, "previous"},
        {"stepper edge is body", true, 22, 12, "click"},
        {"just inside previous", true, 21.9f, 12, "previous"},
        {"next", true, 125, 12, "next"},
        {"next edge", true, 108, 12, "next"},
        {"below the design height", true, 60, 30, nullptr},
    };
    for (const Case& c : cases) {
        Host<PillButton> h(1.f, 140, 40, std::string("Init"));
        h.widget.setSteppers(c.steppers);
        h.widget.onClick = [&] { h.log.push_back("click"); };
        h.widget.onPrevious = [&] { h.log.push_back("previous"); };
        h.widget.onNext = [&] { h.log.push_back("next"); };
        // Only the press is sent before the check, so each action must fire on press; after
        // release the pressed zone returns to kNone.
        h.window->press(c.x, c.y);
        if (c.want == nullptr)
            EXPECT_TRUE(h.log.empty()) << c.label;
        else
            EXPECT_EQ(h.log, std::vector<std::string>{c.want}) << c.label << ": acts on press";
        h.window->release(c.x, c.y);
        EXPECT_EQ(h.widget.pressedZone(), PillButton::kNone);
    }
}

TEST(PillButton, FillsAndHover) {
    for (float s : {1.f, 2.f}) {
        Host<PillButton> h(s, 130, 24, std::string("Breed"));
        h.widget.setSteppers(true);
        // The inactive body fill is dark, and setActive switches it to the warmer fill at the same
        // point.
        EXPECT_TRUE(ui::offscreen::colorsClose(h.window->pixel(40 * s, 4 * s), 0xFF141414u, 4));
        h.widget.setActive(true);
        h.window->render();
        EXPECT_TRUE(ui::offscreen::colorsClose(h.window->pixel(40 * s, 4 * s), 0xFF3A3222u, 4));
        // The first move is an entry and already hovers; the second, at x 11, is still in the
        // previous zone, and the render lights the arrowhead there.
        h.window->move(12 * s, 12 * s);  // entering
        h.window->move(11 * s, 12 * s);
        h.window->render();
        EXPECT_EQ(h.widget.hoverZone(), PillButton::kPrevious);
        EXPECT_TRUE(ui::offscreen::colorsClose(h.window->pixel(11.5f * s, 12 * s), 0xFFE8E8E8u, 30))
            << "the hovered arrowhead lights";
    }
}

}  // namespace
}  // namespace tarnwick::test
