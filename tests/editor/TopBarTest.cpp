// The top bar and its widgets on their own: the preset display's zones, tooltips and
// readout, the page icons' selection, and the keyboard toggle's life and colour.
#include "editor/TopBar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>

#include "ui/offscreen/TestWindow.h"

namespace {

using namespace tarnwick;

TEST(PresetDisplay, ZonesAndTooltipsFollowThePressPosition) {
    PresetDisplay d;
    d.setBounds(0.f, 0.f, 260.f, 30.f);
    struct Case {
        float x;
        bool canFavorite;
        PresetDisplay::Zone zone;
        const char* tip;
    };
    const Case cases[] = {
        {0.f, false, PresetDisplay::kPrevious, "Step"},      {21.9f, false, PresetDisplay::kPrevious, "Step"},
        {22.f, false, PresetDisplay::kName, "Preset"},       {230.f, false, PresetDisplay::kName, "Preset"},
        {230.f, true, PresetDisplay::kFavorite, "Favorite"}, {214.f, true, PresetDisplay::kFavorite, "Favorite"},
        {213.9f, true, PresetDisplay::kName, "Preset"},      {238.f, true, PresetDisplay::kNext, "Step"},
        {259.9f, false, PresetDisplay::kNext, "Step"},       {260.f, false, PresetDisplay::kNone, nullptr},
    };
    for (const Case& c : cases) {
        d.setFavorite(false, c.canFavorite);
        EXPECT_EQ(d.zoneAt({c.x, 15.f}), c.zone) << c.x;
        const TooltipText tip = d.tooltipAt({c.x, 15.f});
        if (c.tip)
            EXPECT_STREQ(tip.title, c.tip) << c.x;
        else
            EXPECT_EQ(tip.body, nullptr) << c.x;
    }

    std::vector<std::string> calls;
    d.onStep = [&](int dir) { calls.push_back("step " + std::to_string(dir)); };
    d.onBrowse = [&] { calls.push_back("browse"); };
    d.onFavoriteClicked = [&] { calls.push_back("favorite"); };
    ui::offscreen::TestWindow window(d, 260.f, 30.f);
    d.setFavorite(true, true);
    for (float x : {21.9f, 22.f, 230.f, 250.f}) window.click(x, 15.f);
    d.setFavorite(true, false);
    window.click(230.f, 15.f);
    EXPECT_EQ(calls, (std::vector<std::string>{"step -1", "browse", "favorite", "step 1", "browse"}));
    EXPECT_TRUE(d.isFavorite()) << "a favourite that cannot show keeps its flag";
}

TEST(PresetDisplay, ReadoutCrossFadesAndComesBack) {
    PresetDisplay d;
    ui::offscreen::TestWindow window(d, 260.f, 30.f);
    window.render();
    d.clearParameterReadout();
    EXPECT_FALSE(d.isReadoutActive());

    d.setParameterReadout("Freq", "440 Hz");
    window.advance(80);
    EXPECT_GT(d.readoutFade(), 0.f);
    EXPECT_LT(d.readoutFade(), 1.f);
    window.advance(100);
    EXPECT_FLOAT_EQ(d.readoutFade(), 1.f);
    d.clearParameterReadout();
    window.advance(48);
    const float midway = d.readoutFade();
    EXPECT_GT(midway, 0.f);
    // Back mid-way: the fade reverses from where it is, with the same texts.
    d.setParameterReadout("Freq", "440 Hz");
    window.advance(16);
    EXPECT_GT(d.readoutFade(), midway);
    EXPECT_EQ(d.readoutName(), "Freq");
    window.advance(200);
    EXPECT_FLOAT_EQ(d.readoutFade(), 1.f);
}

// The step arrows at the display's ends stay clear whatever the readout says: in each
// zone every pixel between the border and the divider, away from the arrow itself, keeps
// the field's colour once the readout has faded fully in.
TEST(TopBar, LongReadoutsNeverPaintIntoTheStepArrowZones) {
    const std::string longName = "Function Generator 2 Rise Time Curve Modulation Depth";
    const std::string longValue = "-12345.678 kHz and a great deal more text after it";
    const std::string wide(60, 'W');
    struct Case {
        const std::string& name;
        const std::string& value;
    };
    const std::string shortName = "Level", shortValue = "50 %";
    const Case cases[] = {{longName, shortValue}, {shortName, longValue}, {longName, longValue}, {wide, wide}};
    for (const float s : {1.f, 2.f}) {
        for (const Case& c : cases) {
            TopBar bar;
            bar.setPixelScale(s);
            ui::offscreen::TestWindow window(bar, 1080.f * s, 56.f * s);
            bar.setParameterReadout(c.name, c.value);
            window.advance(PresetDisplay::kFadeMs + 40);
            ASSERT_FLOAT_EQ(bar.presetDisplay().readoutFade(), 1.f);
            const ui::Point o = bar.presetDisplay().positionInWindow();
            const float w = bar.presetDisplay().width(), h = bar.presetDisplay().height();
            const float zone = PresetDisplay::kArrowZone * s, mid = h / 2.f;
            // Left zone from the border to the divider, right zone from its divider to the border.
            const std::pair<float, float> zones[] = {{4.f * s, zone}, {w - zone + 1.f * s, w - 4.f * s}};
            int painted = 0;
            for (const auto& [x0, x1] : zones) {
                const float arrowL = x0 < w / 2.f ? 8.f * s : w - 14.f * s;  // the arrow's box, 1 unit wider
                for (float y = 4.f * s + 0.5f; y < h - 4.f * s; y += 1.f)
                    for (float x = x0 + 0.5f; x < x1; x += 1.f) {
                        const bool arrow = x >= arrowL && x <= arrowL + 6.f * s && std::abs(y - mid) <= 5.f * s;
                        if (!arrow && !ui::offscreen::colorsClose(window.pixel(o.x + x, o.y + y), 0xFF141414u, 2))
                            ++painted;
                    }
            }
            EXPECT_EQ(painted, 0) << "\"" << c.name << "\" : \"" << c.value << "\" at scale " << s;
        }
    }
}

TEST(TopBar, SelectionAndTheKeyboardToggle) {
    TopBar bar;
    ui::offscreen::TestWindow window(bar, 1080.f, 56.f);
    bar.setActivePanel(kPanelEffects);
    for (int k = 0; k < kNumPanels; ++k) EXPECT_EQ(bar.icon(static_cast<PanelId>(k)).isSelected(), k == kPanelEffects);
    bar.setActivePanel(static_cast<PanelId>(7));
    for (int k = 0; k < kNumPanels; ++k) EXPECT_FALSE(bar.icon(static_cast<PanelId>(k)).isSelected());

    // A click before the callback is filled does nothing; filled later, it works.
    const ui::Point info = bar.icon(kPanelInfo).positionInWindow();
    window.click(info.x + 15.f, info.y + 15.f);
    PanelId chosen = kPanelGenetics;
    bar.onPanelChosen = [&](PanelId id) { chosen = id; };
    window.click(info.x + 15.f, info.y + 15.f);
    EXPECT_EQ(chosen, kPanelInfo);

    bar.setKeyboardToggleVisible(true);
    KeyboardToggle* first = bar.keyboardToggle();
    ASSERT_NE(first, nullptr);
    bar.setKeyboardToggleVisible(true);
    EXPECT_EQ(bar.keyboardToggle(), first) << "asked twice, still one toggle";
    EXPECT_EQ(first->x(), 695.f);
    bar.setKeyboardOn(true);
    EXPECT_TRUE(first->isOn());
    bar.setKeyboardToggleVisible(false);
    EXPECT_EQ(bar.keyboardToggle(), nullptr);
    bar.setKeyboardToggleVisible(true);
    ASSERT_NE(bar.keyboardToggle(), nullptr);
    EXPECT_FALSE(bar.keyboardToggle()->isOn()) << "a fresh toggle starts off";

    // A click without a callback still flips it; the glyph turns amber, then grey again.
    window.render();
    const ui::Point t = bar.keyboardToggle()->positionInWindow();
    window.click(t.x + 10.f, t.y + 10.f);
    EXPECT_TRUE(bar.keyboardToggle()->isOn());
    window.advance(100);
    EXPECT_EQ(bar.keyboardToggle()->glyphColour().toArgb(), 0xFFFFC44Du);
    bool toggled = true;
    bar.onKeyboardToggled = [&](bool on) { toggled = on; };
    window.click(t.x + 10.f, t.y + 10.f);
    EXPECT_FALSE(toggled);
    window.advance(100);
    EXPECT_EQ(bar.keyboardToggle()->glyphColour().toArgb(), 0xFFB4B4B4u) << "off, under the pointer";
}

TEST(TopBar, SelectedIconMovesOnlyWhileTheClockMoves) {
    TopBar bar;
    ui::offscreen::TestWindow window(bar, 1080.f, 56.f);
    bar.setActivePanel(kPanelEffects);
    window.render();
    const ui::Point o = bar.icon(kPanelEffects).positionInWindow();
    auto figure = [&] {
        std::uint64_t sum = 0;
        for (float y = 0.f; y < PanelIcon::kSide; y += 1.f)
            for (float x = 0.f; x < PanelIcon::kSide; x += 1.f) sum = sum * 31u + window.pixel(o.x + x, o.y + y);
        return sum;
    };
    const std::uint64_t still = figure();
    // The same time draws the same picture: nothing is left to draw.
    window.render();
    EXPECT_FALSE(window.window().hasPendingDraws());
    EXPECT_EQ(figure(), still);
    // Time moves the rings on.
    window.advance(250);
    EXPECT_NE(figure(), still);
    // Deselected, it stops.
    bar.setActivePanel(kPanelInfo);
    window.advance(100);
    const std::uint64_t rest = figure();
    window.advance(250);
    EXPECT_EQ(figure(), rest);
}

}  // namespace
