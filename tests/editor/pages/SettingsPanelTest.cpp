// The settings page over a real rig: typed numbers clamp and restore, the tuning and
// MTS-ESP status texts, the device rows of a stand-alone record with the MIDI channel,
// and the right column moving with the number of device rows; drawn at scales 1 and 2.
#include "editor/pages/settings/SettingsPanel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "editor/modulation/ModPopup.h"
#include "editor/widgets/Selectors.h"
#include "params/MtsTuning.h"
#include "params/ParamIds.h"
#include "params/ParameterRig.h"
#include "tests/editor/widgets/WidgetTestSupport.h"
#include "ui/offscreen/TestWindow.h"

namespace {

using namespace tarnwick;
using tarnwick::test::drainGestures;

// Compares bits 0–7, 8–15 and 16–23 of the two pixels, each within `tolerance`; the top byte is
// ignored. For example, 0xff8c8c8c and 0x00808080 differ by 12 per channel and pass at the default
// of 24.
bool near(std::uint32_t a, std::uint32_t b, int tolerance = 24) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)) > tolerance)
            return false;
    return true;
}

class SettingsPanelTest : public ::testing::Test {
protected:
    // Channel callbacks are installed only when `channel` is true. The page sits 56 units down a
    // 750-high window, and rows and controls are refreshed before the first render. The final
    // drain discards setup gestures, so each test starts with an empty log.
    void open(const DeviceSettings* devices = nullptr, float scale = 1.f, bool channel = false) {
        page = std::make_unique<SettingsPanel>(rig, devices);
        if (channel) {
            page->getMidiChannel = [this] { return midiChannel; };
            page->setMidiChannel = [this](int c) { midiChannel = c; };
        }
        page->onChoiceList = [this](std::vector<std::string> items, int selected, ui::Point,
                                    std::function<void(int)> pick, float width) {
            menuItems = std::move(items);
            menuSelected = selected;
            menuWidth = width;
            menuPick = std::move(pick);
        };
        root.addChild(page.get());
        window = std::make_unique<ui::offscreen::TestWindow>(root, 1080.f * scale, 750.f * scale);
        page->setBounds(0.f, 56.f * scale, 1080.f * scale, 588.f * scale);
        page->setPixelScale(scale);
        page->refreshDeviceRows();
        page->refreshControls();
        window->render();
        drainGestures(rig);
    }
    void TearDown() override {
        window.reset();
        // `page` may already be null here, because the drawing test calls TearDown itself and
        // GoogleTest then calls it again.
        if (page) root.removeChild(page.get());
        page.reset();
    }
    double value(unsigned int id) const { return rig.byId(id)->plain(); }
    void type(int field, const std::string& text) {
        // Sets the text and commits directly, without any keyboard events.
        page->numberField(field).setText(text);
        page->commitNumber(field);
    }

    ParameterRig rig;
    tarnwick::test::DarkRoot root;
    std::unique_ptr<SettingsPanel> page;
    std::unique_ptr<ui::offscreen::TestWindow> window;
    int midiChannel = 0;
    std::vector<std::string> menuItems;
    int menuSelected = -2;
    float menuWidth = 0.f;
    std::function<void(int)> menuPick;
};

TEST_F(SettingsPanelTest, TypedNumbersClampRestoreAndAreOneGesture) {
    open();
    const unsigned cc1 = param_id::kCcBase;
    EXPECT_EQ(page->numberField(0).text(), "74");
    // 200 clamps to 127 and is written as a single begin/value/end gesture carrying the parameter
    // id.
    type(0, "200");
    EXPECT_EQ(value(cc1), 127.0);
    EXPECT_EQ(page->numberField(0).text(), "127");
    const std::string n = std::to_string(cc1);
    EXPECT_EQ(drainGestures(rig), (std::vector<std::string>{"begin " + n, "value " + n, "end " + n}));

    // Text that is not a number changes nothing and starts no gesture.
    type(0, "ab");
    EXPECT_EQ(value(cc1), 127.0);
    EXPECT_EQ(page->numberField(0).text(), "127") << "letters bring back the shown number";
    EXPECT_TRUE(drainGestures(rig).empty());

    // The bend range takes two characters and stores 0 to 48.
    type(5, "30");
    EXPECT_EQ(value(param_id::kBendOverrideRange), 30.0);
    // 99 clamps to the range's top of 48.
    type(5, "99");
    EXPECT_EQ(value(param_id::kBendOverrideRange), 48.0);
    EXPECT_EQ(page->numberField(5).text(), "48");
    page->numberField(5).setText("");
    // This edit goes through real clicks and keystrokes, so the two-character limit and Return's
    // commit are exercised on the field itself.
    window->click(page->numberField(5).positionInWindow().x + 4.f, page->numberField(5).positionInWindow().y + 4.f);
    window->type("1");
    window->type("2");
    window->type("3");
    EXPECT_EQ(page->numberField(5).text(), "12") << "a third character is refused";
    window->keyDown(ui::KeyCode::Return);
    EXPECT_EQ(value(param_id::kBendOverrideRange), 12.0);
}

TEST_F(SettingsPanelTest, SwitchesWriteOneGestureAndFollowThePatch) {
    open();
    SegmentSwitch& os = page->parameterSwitch(SettingsPanel::kOversampling);
    // The click lands 100 units into the switch, which the stored value shows to be segment 2; it
    // records three gesture entries.
    window->click(os.positionInWindow().x + 2.5f * 40.f, os.positionInWindow().y + 10.f);
    EXPECT_EQ(value(param_id::kOversampling), 2.0);
    EXPECT_EQ(drainGestures(rig).size(), 3u);
    window->click(os.positionInWindow().x + 2.5f * 40.f, os.positionInWindow().y + 10.f);
    EXPECT_TRUE(drainGestures(rig).empty()) << "the selected segment starts no gesture";

    // A change from the patch side is discarded from the log, then `refreshControls` must move the
    // switch to it.
    rig.setFromUi(param_id::kOversampling, 3.0);
    drainGestures(rig);
    page->refreshControls();
    EXPECT_EQ(os.selected(), 3);
}

TEST_F(SettingsPanelTest, StatusTexts) {
    platform::mts::Client* none = nullptr;
    MtsTuning tuning(none);
    struct Case {
        const char* name;
        bool mtsOn, withTuning, sysex, file;
        const char* playing;
        const char* state;
    };
    // Each case gives MTS on or off, whether the page has a tuning object, the sysex flag and
    // whether a .tun file is loaded, followed by the expected playing text and state. Sysex counts
    // only while MTS is on ("off, sysex" plays 12-TET), and "No master" shows even without a
    // tuning object.
    const Case cases[] = {
        {"nothing", false, true, false, false, "12-TET", ""},
        {"file", false, true, false, true, "Drone", ""},
        {"on without a tuning object", true, false, false, false, "12-TET", "No master"},
        {"on, no master", true, true, false, true, "Drone", "No master"},
        {"on, sysex", true, true, true, true, "MTS SysEx", "SysEx"},
        {"off, sysex", false, true, true, false, "12-TET", ""},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.setFromUi(param_id::kMtsEsp, c.mtsOn ? 1.0 : 0.0);
        page->tuning = c.withTuning ? &tuning : nullptr;
        tuning.receivedSysex.store(c.sysex);
        if (c.file) {
            ParameterRig::TunTuning t;
            t.name = "Drone";
            rig.setTunTuning(t);
        } else
            rig.clearTunTuning();
        page->refreshControls();
        EXPECT_EQ(page->tuningStatus(), c.playing);
        EXPECT_EQ(page->mtsState(), c.state);
    }
    // Discards the gestures left by the `setFromUi` calls in the loop.
    drainGestures(rig);
}

TEST_F(SettingsPanelTest, DeviceRowsMenusAndTheRightColumnShift) {
    // Outside the stand-alone host: no rows, the right column at its top places.
    open();
    // Without a device record there are no rows, and the right column sits at 140, 212 and 284,
    // each 72 apart.
    EXPECT_EQ(page->deviceRowCount(), 0);
    EXPECT_EQ(page->limiterY(), 140.f);
    EXPECT_EQ(page->modOpenY(), 212.f);
    EXPECT_EQ(page->tooltipsY(), 284.f);
    for (int i = 0; i < SettingsPanel::kDeviceButtons; ++i) EXPECT_FALSE(page->deviceButton(i).isVisible());

    // A selection of -1 or one beyond the choices shows "None", and a row with no choices hides
    // its button. The Output row, whose last field is true, gets a 300-wide button instead of 90.
    std::vector<DeviceRow> published = {
        {"Driver", {"ALSA", "JACK"}, 1, "", false},    {"Output", {"Card a", "Card b"}, -1, "", true},
        {"Channels", {"1/2"}, 5, "", false},           {"Sample Rate", {}, -1, "fixed", false},
        {"Buffer Size", {"128", "256"}, 0, "", false}, {"MIDI Input", {"All"}, 0, "", false},
    };
    std::vector<std::pair<int, int>> picks;
    DeviceSettings record;
    record.rows = [&] { return published; };
    record.pick = [&](int r, int c) { picks.emplace_back(r, c); };
    record.status = [] { return std::string("48000 Hz / 256 samples"); };
    // A channel of -3 shows as "Omni".
    midiChannel = -3;
    open(&record, 2.f, true);
    // Six published rows plus the MIDI channel row. The limiter sits at 140 + 46 + 26 per row: 7
    // rows give 368.
    ASSERT_EQ(page->deviceRowCount(), 7);
    EXPECT_EQ(page->limiterY(), 368.f);
    EXPECT_EQ(page->modOpenY(), 440.f);
    EXPECT_EQ(page->tooltipsY(), 512.f);
    // Each switch sits 28 below its section's y, in scaled pixels: (368 + 28) × 2.
    EXPECT_FLOAT_EQ(page->parameterSwitch(SettingsPanel::kLimiter).y(), (368.f + 28.f) * 2.f);
    EXPECT_FLOAT_EQ(page->tooltipsSwitch().y(), (512.f + 28.f) * 2.f);
    EXPECT_EQ(page->deviceButton(0).text(), "JACK");
    EXPECT_EQ(page->deviceButton(1).text(), "None");
    EXPECT_FLOAT_EQ(page->deviceButton(1).width(), 300.f * 2.f);
    EXPECT_FLOAT_EQ(page->deviceButton(0).width(), 90.f * 2.f);
    EXPECT_EQ(page->deviceButton(2).text(), "None") << "a selection beyond the choices";
    EXPECT_FALSE(page->deviceButton(3).isVisible()) << "a row without choices shows its text";
    EXPECT_EQ(page->deviceButton(6).text(), "Omni");
    EXPECT_EQ(page->deviceStatus(), "48000 Hz / 256 samples");
    // Device buttons sit at x 640 and y 168 + 26 per row, so row 4 is at 272, doubled to 544.
    EXPECT_FLOAT_EQ(page->deviceButton(4).x(), 640.f * 2.f);
    EXPECT_FLOAT_EQ(page->deviceButton(4).y(), (168.f + 26.f * 4.f) * 2.f);

    // A row's menu, and its pick through the record.
    page->openDeviceMenu(1);
    EXPECT_EQ(menuItems, (std::vector<std::string>{"Card a", "Card b"}));
    // The menu width is unscaled, although the button itself is doubled.
    EXPECT_EQ(menuWidth, 300.f);
    // The host's data changes before the pick, so the refresh after the pick shows the new
    // selection.
    published[1].selected = 1;
    menuPick(1);
    EXPECT_EQ(picks, (std::vector<std::pair<int, int>>{{1, 1}}));
    EXPECT_EQ(page->deviceButton(1).text(), "Card b") << "rows are read again after a pick";

    // The MIDI channel row.
    midiChannel = 40;
    // A stored 40 shows as 16 and selects item 16 of the 17 in the menu.
    page->refreshDeviceRows();
    EXPECT_EQ(page->deviceButton(6).text(), "16");
    page->openDeviceMenu(6);
    EXPECT_EQ(menuItems.size(), 17u);
    EXPECT_EQ(menuSelected, 16);
    EXPECT_EQ(menuWidth, 150.f);
    menuPick(3);
    EXPECT_EQ(midiChannel, 3);
    EXPECT_EQ(page->deviceButton(6).text(), "3");

    // A host that drops a row moves the lower sections at once.
    published.pop_back();
    // With one row dropped, six rows give 140 + 46 + 26 × 6 = 342; the tooltips switch follows at
    // 342 + 144 + 28, and the channel row moves up to index 5.
    page->refreshDeviceRows();
    EXPECT_EQ(page->limiterY(), 342.f);
    EXPECT_FLOAT_EQ(page->tooltipsSwitch().y(), (342.f + 144.f + 28.f) * 2.f);
    EXPECT_FALSE(page->deviceButton(6).isVisible());
    EXPECT_EQ(page->deviceButton(5).text(), "3");
}

TEST_F(SettingsPanelTest, DrawsHeadingsRulesAndTheErrorLine) {
    for (float scale : {1.f, 2.f}) {
        SCOPED_TRACE(scale);
        open(nullptr, scale);
        page->setTuningMessage("Could not load x.tun: bad");
        window->render();
        // The heading rule under "Per-Instance Settings" and the section rule under "MPE".
        const float top = 56.f * scale;
        EXPECT_TRUE(near(window->pixel(200.f * scale, top + 49.5f * scale), 0xff8c8c8c));
        EXPECT_TRUE(near(window->pixel(200.f * scale, top + 87.5f * scale), 0xff333333));
        // Some red text on the message line.
        bool red = false;
        // Scans a 140 × 12 unit strip in half-unit steps for any pixel near red, with the wider
        // tolerance of 40.
        for (float x = 60.f; x < 200.f && !red; x += 0.5f)
            for (float y = 480.f; y < 492.f && !red; y += 0.5f)
                red = near(window->pixel(x * scale, top + y * scale), 0xffc24444, 40);
        EXPECT_TRUE(red);
        // Clears the page so the next scale's `open` starts fresh.
        TearDown();
    }
}

}  // namespace
