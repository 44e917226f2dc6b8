// The editor window over a real instance's objects in an offscreen window: pages and
// layout, the refresh timer's duties on the hand-moved clock, popups and choice lists,
// the modulation drag through the stand-in pages' knobs and drop rows, presets over a
// temporary preset tree, the computer keyboard and the tuning dialog through a fake.
#include "editor/TarnwickEditor.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>

#include "editor/EditorLayout.h"
#include "editor/TopBar.h"
#include "editor/browser/PresetBrowser.h"
#include "editor/modulation/KeyboardModule.h"
#include "editor/modulation/MacroPanel.h"
#include "editor/modulation/ModPopup.h"
#include "editor/modulation/ModStrip.h"
#include "editor/modulation/SequencerModule.h"
#include "editor/pages/info/Backdrops.h"
#include "editor/pages/effects/EffectsPanel.h"
#include "editor/pages/genetics/GeneticsPanel.h"
#include "editor/pages/settings/SettingsPanel.h"
#include "editor/pages/synthesis/SynthPanel.h"
#include "editor/widgets/ChoiceMenu.h"
#include "editor/widgets/Knob.h"
#include "editor/widgets/ResizeGrip.h"
#include "editor/widgets/TooltipView.h"
#include "kvclap/kv_Paths.h"
#include "platform/FileIO.h"
#include "params/ParamIds.h"
#include "params/PresetFile.h"
#include "params/PresetText.h"
#include "tests/editor/EditorFixture.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace tarnwick;

ui::Point centreOf(const ui::Frame& f) {
    const ui::Point p = f.positionInWindow();
    return {p.x + f.width() / 2.f, p.y + f.height() / 2.f};
}

Knob* knobFor(SynthPanel& page, std::uint32_t id) {
    for (ui::Frame* f : page.children())
        if (auto* k = dynamic_cast<Knob*>(f); k && k->parameter() && k->parameter()->descriptor->id == id) return k;
    return nullptr;
}

struct RingRecorder : ParameterRig::UiEventSink {
    std::vector<ParameterRig::UiEvent> events;
    bool tryPush(const ParameterRig::UiEvent& e) override {
        events.push_back(e);
        return true;
    }
};

using EditorTest = EditorFixture;

TEST_F(EditorTest, StoredPageChoosesTheShownPageAndTheStrip) {
    struct Case {
        std::int32_t stored;
        PanelId shown;
        bool strip;
        bool storm;
    };
    const Case cases[] = {{2, kPanelEffects, true, false},      {7, kPanelSynthesizer, true, false},
                          {-1, kPanelSynthesizer, true, false}, {0, kPanelGenetics, false, true},
                          {3, kPanelSettings, false, false},    {4, kPanelInfo, false, true}};
    for (const Case& c : cases) {
        rig.panel = c.stored;
        TarnwickEditor& e = openEditor();
        EXPECT_EQ(e.currentPanel(), c.shown) << c.stored;
        for (int k = 0; k < kNumPanels; ++k)
            EXPECT_EQ(e.page(static_cast<PanelId>(k)).isVisible(), k == c.shown) << c.stored << " page " << k;
        EXPECT_EQ(e.modStrip().isVisible(), c.strip) << c.stored;
        EXPECT_EQ(e.stormView().isVisible(), c.storm) << c.stored;
        EXPECT_FALSE(e.sandWeb().isVisible());
        EXPECT_EQ(e.macroPanel().dotsVisible(), c.strip);
        for (int k = 0; k < kNumPanels; ++k)
            EXPECT_EQ(e.topBar().icon(static_cast<PanelId>(k)).isSelected(), k == c.shown);
    }
    // Switching pages stores the page for the host state; an id above 4 changes nothing.
    TarnwickEditor& e = openEditor();
    e.showPanel(kPanelInfo);
    EXPECT_EQ(rig.panel, 4);
    e.showPanel(static_cast<PanelId>(9));
    EXPECT_EQ(e.currentPanel(), kPanelInfo);
}

// The page chosen with its icon is the page the editor shows again: after the editor
// is closed and opened, and after the host saved the state and loaded it back.
TEST_F(EditorTest, TheLastPageShownComesBackAfterReopeningAndReloading) {
    auto choose = [this](PanelId id) {
        const ui::Point at = centreOf(editor->topBar().icon(id));
        window->click(at.x, at.y);
        ASSERT_EQ(editor->currentPanel(), id);
    };
    for (int k = 0; k < kNumPanels; ++k) {
        const auto page = static_cast<PanelId>(k);
        const auto other = static_cast<PanelId>((k + 2) % kNumPanels);
        SCOPED_TRACE(testing::Message() << "page " << k);
        rig.panel = other;
        openEditor();
        choose(page);
        closeEditor();
        EXPECT_EQ(openEditor().currentPanel(), page) << "reopened";

        const std::vector<std::uint8_t> saved = rig.saveToBuffer();
        choose(other);
        closeEditor();
        ASSERT_TRUE(rig.loadFromBuffer(saved));
        EXPECT_EQ(openEditor().currentPanel(), page) << "reloaded";
        EXPECT_TRUE(editor->page(page).isVisible());
    }
}

TEST_F(EditorTest, TopBarLaysOutAtScalesOneAndTwo) {
    for (float s : {1.f, 2.f}) {
        rig.panel = kPanelSynthesizer;
        TarnwickEditor& e = openEditor(1080.f * s, 750.f * s);
        TopBar& bar = e.topBar();
        auto expect = [s](const ui::Frame& f, ui::Bounds want, const char* label) {
            const ui::Point p = f.positionInWindow();
            EXPECT_NEAR(p.x, want.x * s, 0.01f) << label << " at " << s;
            EXPECT_NEAR(p.y, want.y * s, 0.01f) << label << " at " << s;
            EXPECT_NEAR(f.width(), want.width * s, 0.01f) << label << " at " << s;
            EXPECT_NEAR(f.height(), want.height * s, 0.01f) << label << " at " << s;
        };
        expect(bar, {0, 0, 1080, 56}, "bar");
        expect(bar.logoFrame(), {14, 9.25f, 179, 37.5f}, "logo");
        expect(bar.makerLogoFrame(), {934, 19.5f, 132, 17}, "maker logo");
        for (int k = 0; k < kNumPanels; ++k)
            expect(bar.icon(static_cast<PanelId>(k)), {215.f + 38.f * static_cast<float>(k), 13, 30, 30}, "icon");
        expect(bar.presetDisplay(), {419, 13, 260, 30}, "display");
        EXPECT_EQ(bar.keyboardToggle(), nullptr) << "no toggle outside the stand-alone host";
        expect(e.resizeGrip(), {1052, 722, 28, 28}, "grip");
        expect(e.macroPanel(), {0, 644, 1080, 106}, "macro panel");

        // The selected icon is amber; a press on another icon switches the page.
        window->render();
        // The sine's first point never moves: (0.16, 0.5) of the icon.
        const ui::Point synth = bar.icon(kPanelSynthesizer).positionInWindow() + ui::Point{5.5f * s, 15.f * s};
        EXPECT_TRUE(ui::offscreen::colorsClose(window->pixel(synth.x, synth.y), 0xFFFFC44D, 40))
            << std::hex << window->pixel(synth.x, synth.y);
        const ui::Point gen = bar.icon(kPanelGenetics).positionInWindow() + ui::Point{5.5f * s, 15.f * s};
        EXPECT_EQ(window->pixel(gen.x, gen.y), 0xFF0D0D07u) << "unselected icons leave the background";
        const ui::Point fx = centreOf(bar.icon(kPanelEffects));
        window->click(fx.x - 12.f * s, fx.y);
        EXPECT_EQ(e.currentPanel(), kPanelEffects);
        EXPECT_TRUE(e.effectsPanel().isVisible());
    }
}

// The background keeps its pixels through a redraw while the window's size and pixel
// density stay; after a resize or a change of density the window must show what an
// editor opened at that size shows, also when the device size did not change (a width of
// 1079.6 is 1080 device pixels, the last one partly covered).
TEST_F(EditorTest, ResizedOrRescaledItShowsWhatAFreshEditorShows) {
    struct Case {
        float width, height, dpi;
    };
    const auto pixelsOf = [](ui::offscreen::TestWindow& w) {
        cairo_surface_t* surface = w.window().surface();
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        return std::vector<unsigned char>(data,
                                          data + static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) *
                                                     static_cast<std::size_t>(cairo_image_surface_get_height(surface)));
    };
    for (const Case c : {Case{1079.6f, 750.f, 1.f}, Case{1080.f, 750.f, 2.f}, Case{810.f, 562.5f, 1.5f}}) {
        openEditor();
        window->window().setDpiScale(c.dpi);
        window->window().setSize(c.width, c.height);
        window->render();
        const std::vector<unsigned char> resized = pixelsOf(*window);
        openEditor(c.width, c.height, c.dpi);
        EXPECT_TRUE(pixelsOf(*window) == resized) << c.width << " x " << c.height << " at " << c.dpi;
    }
}

TEST_F(EditorTest, HiddenBackdropsRunNoTimers) {
    rig.panel = 0;
    TarnwickEditor& e = openEditor();
    EXPECT_TRUE(e.stormView().isRunning());
    EXPECT_FALSE(e.sandWeb().isRunning()) << "SandWeb lies hidden behind every page";
    ticks(3);
    EXPECT_GT(e.stormView().tickCount(), 0);
    e.showPanel(kPanelSynthesizer);
    EXPECT_FALSE(e.stormView().isRunning());
    const auto before = e.stormView().tickCount();
    ticks(3);
    EXPECT_EQ(e.stormView().tickCount(), before);

    // Tier 0 from the settings page: no backdrop on the Genetics page; stored per instance.
    e.settingsPanel().onEyeCandy(0);
    e.showPanel(kPanelGenetics);
    EXPECT_FALSE(e.stormView().isVisible());
    EXPECT_EQ(rig.eyeCandy, 0);
    EXPECT_EQ(settings.getInt("eyeCandy", -5), -5) << "only save-defaults writes the machine setting";
    e.settingsPanel().onSaveDefaults();
    EXPECT_EQ(settings.getInt("eyeCandy", -5), 0);
}

TEST_F(EditorTest, TooltipAfterRestThenNeighboursQuicklyAndNeverWhilePressed) {
    TarnwickEditor& e = openEditor();
    TooltipView& bubble = e.tooltipView();
    TopBar& bar = e.topBar();

    // Rest on the Genetics icon: nothing before 700 ms, the bubble at the first tick after.
    const ui::Point genetics = centreOf(bar.icon(kPanelGenetics));
    window->move(genetics.x, genetics.y);
    const std::int64_t rested = ui::nowMs();
    std::int64_t shownAt = -1;
    for (int i = 0; i < 40 && shownAt < 0; ++i) {
        ticks(1);
        if (bubble.isVisible()) shownAt = ui::nowMs();
    }
    ASSERT_GE(shownAt, 0);
    EXPECT_GE(shownAt - rested, 700);
    // The target is found at the first tick after the move, and the bubble at the first tick
    // 700 ms after that: at most two ticks and a frame late.
    EXPECT_LT(shownAt - rested, 700 + 70);

    // The neighbour within half a second: 120 ms.
    const ui::Point next = centreOf(bar.icon(kPanelSynthesizer));
    window->move(next.x, next.y);
    const std::int64_t moved = ui::nowMs();
    shownAt = -1;
    for (int i = 0; i < 40 && shownAt < 0; ++i) {
        ticks(1);
        if (bubble.isVisible()) shownAt = ui::nowMs();
    }
    ASSERT_GE(shownAt, 0);
    EXPECT_GE(shownAt - moved, 120);
    EXPECT_LT(shownAt - moved, 120 + 70);

    // A press hides it; it stays hidden while pressed and after the release on the same target.
    window->press(next.x, next.y);
    EXPECT_FALSE(bubble.isVisible());
    ticks(30);
    EXPECT_FALSE(bubble.isVisible());
    window->release(next.x, next.y);
    ticks(30);
    EXPECT_FALSE(bubble.isVisible()) << "suppressed until the pointer reaches another target";

    // Switched off in the settings: no bubble at all.
    e.settingsPanel().onTooltips(false);
    const ui::Point info = centreOf(bar.icon(kPanelInfo));
    window->move(info.x, info.y);
    ticks(40);
    EXPECT_FALSE(bubble.isVisible());
    EXPECT_FALSE(e.settingsPanel().tooltipsShown());
    e.settingsPanel().onTooltips(true);
}

TEST_F(EditorTest, MidiRowsBlinkForFourTicks) {
    TarnwickEditor& e = openEditor();
    ModModule* midi = e.modStrip().moduleFor(6);
    ASSERT_NE(midi, nullptr);
    auto active = [midi](dsp::ModSource source) {
        for (const auto& row : midi->rows())
            if (row.source == source) return row.active;
        return false;
    };
    ticks(1);
    EXPECT_FALSE(active(6));
    activity.bump(MidiActivity::kNote);
    std::vector<bool> lit;
    for (int i = 0; i < 6; ++i) {
        ticks(1);
        lit.push_back(active(6));
    }
    EXPECT_EQ(lit, (std::vector<bool>{true, true, true, true, false, false}));

    // An assignable controller on CC 74 is labelled so and blinks with CC 74.
    rig.setFromUi(param_id::ccNumber(0), 74.0);
    activity.bump(MidiActivity::kController + 74);
    ticks(1);
    EXPECT_TRUE(active(18));
    const auto& rows = midi->rows();
    const auto cc = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.source == 18; });
    ASSERT_NE(cc, rows.end());
    EXPECT_EQ(cc->label, "CC 74");
}

TEST_F(EditorTest, HostPresetLoadIsSeenOnceAndTheStarFollowsThePatch) {
    TarnwickEditor& e = openEditor();
    KeyboardModule* keyboard = e.keyboardModule();
    ASSERT_NE(keyboard, nullptr);

    e.geneticsPanel().setGeneticsOpen(true);
    session.name = "Glass";
    session.patch = presetPatchXml(rig, &loop);
    const int releases = keyboard->releaseCount();
    ++session.changes;
    ticks(1);
    EXPECT_EQ(keyboard->releaseCount(), releases + 1);
    EXPECT_EQ(e.geneticsPanel().overlay.ancestor().name, "Glass") << "the open tree starts again from the load";
    ticks(3);
    EXPECT_EQ(keyboard->releaseCount(), releases + 1) << "one load, one release";
    EXPECT_EQ(e.topBar().presetDisplay().presetName(), "Glass");

    const double cutoff = rig.byId(param_id::kFilterFreq)->plain();
    rig.setFromUi(param_id::kFilterFreq, 440.0);
    ticks(1);
    EXPECT_EQ(e.topBar().presetDisplay().presetName(), "Glass*");
    rig.setFromUi(param_id::kFilterFreq, cutoff);
    ticks(1);
    EXPECT_EQ(e.topBar().presetDisplay().presetName(), "Glass");
    // Collapsing a module changes what a preset stores, so it marks the preset too.
    rig.openModules = 0;
    ticks(1);
    EXPECT_EQ(e.topBar().presetDisplay().presetName(), "Glass*");
}

TEST_F(EditorTest, MenuPickSendsOneGestureAndOneCounterBump) {
    TarnwickEditor& e = openEditor();
    Parameter* type = rig.byId(param_id::kFilterType);
    ASSERT_NE(type, nullptr);
    rig.flushToHost(nullptr);
    const auto counter = type->changeCount.load();

    e.showChoiceMenu(param_id::kFilterType, {600.f, 600.f});
    ASSERT_TRUE(e.choiceMenu().isVisible());
    EXPECT_TRUE(e.scrim().isVisible());
    // Twelve rows (276 units) opened at y 600 end on the lower edge.
    EXPECT_NEAR(e.choiceMenu().y() + e.choiceMenu().height() - 12.f, 750.f, 0.01f);
    for (int pick : {3, 3}) {
        e.choiceMenu().onPick(pick);
        RingRecorder ring;
        rig.flushToHost(&ring);
        ASSERT_EQ(ring.events.size(), 3u) << "the same row again still sends a gesture";
        EXPECT_EQ(ring.events[0].kind, ParameterRig::UiEvent::kGestureBegin);
        EXPECT_EQ(ring.events[1].kind, ParameterRig::UiEvent::kValue);
        EXPECT_EQ(ring.events[2].kind, ParameterRig::UiEvent::kGestureEnd);
        EXPECT_EQ(ring.events[1].id, param_id::kFilterType);
        EXPECT_EQ(type->plain(), 3.0);
        EXPECT_FALSE(e.choiceMenu().isVisible());
        EXPECT_FALSE(e.scrim().isVisible());
    }
    EXPECT_EQ(type->changeCount.load(), counter + 2);

    // A list of nothing and an unknown parameter show nothing.
    e.showChoiceList(
        {}, 0, {10.f, 10.f}, [](int) {}, 150.f);
    e.showChoiceMenu(999999u, {10.f, 10.f});
    EXPECT_FALSE(e.choiceMenu().isVisible());
}

TEST_F(EditorTest, ModulationPopupAndSteppedReadout) {
    TarnwickEditor& e = openEditor();
    // 100 units from the right edge: the popup opens to the left of the anchor.
    e.showModulationPopup(param_id::kFilterFreq, {980.f, 100.f}, 0);
    EXPECT_TRUE(e.modPopup().isVisible());
    EXPECT_NEAR(e.modPopup().x(), 980.f - 200.f - 12.f, 0.01f);
    EXPECT_EQ(e.modPopup().destination(), param_id::kFilterFreq);
    e.showPanel(kPanelEffects);
    EXPECT_TRUE(e.modPopup().isVisible()) << "page switches leave popups open";
    e.scrim().onPress();
    EXPECT_FALSE(e.modPopup().isVisible());

    // A stepped value shows for 45 ticks, not while a knob readout is active.
    e.showSteppedValue(param_id::kFilterType);
    EXPECT_TRUE(e.topBar().presetDisplay().isReadoutActive());
    ticks(44);
    EXPECT_TRUE(e.topBar().presetDisplay().isReadoutActive());
    ticks(1);
    EXPECT_FALSE(e.topBar().presetDisplay().isReadoutActive());
    e.beginParameterReadout(param_id::kFilterFreq);
    e.showSteppedValue(param_id::kFilterType);
    EXPECT_EQ(e.readoutHoldTicks(), 0);
    EXPECT_EQ(e.topBar().presetDisplay().readoutName(), rig.displayName(param_id::kFilterFreq));
    e.endParameterReadout();
}

TEST_F(EditorTest, DragAndDropOntoKnobsAndDropRows) {
    TarnwickEditor& e = openEditor();
    Knob* cutoff = knobFor(e.synthPanel(), param_id::kFilterFreq);
    Knob* velocity = knobFor(e.synthPanel(), param_id::kOutputVelocity);
    ASSERT_NE(cutoff, nullptr);
    ASSERT_NE(velocity, nullptr);
    auto* sequencer = dynamic_cast<SeqModule*>(e.modStrip().moduleFor(27));
    ASSERT_NE(sequencer, nullptr);
    // The sequencer sits at the far end of the strip: scroll it into view.
    e.modStrip().setOffset(e.modStrip().moduleLeft(sequencer));
    const float s = e.pixelScale();
    const ui::Bounds jack = sequencer->jackIconBounds(0);
    const ui::Point clock =
        sequencer->positionInWindow() + ui::Point{(jack.x + jack.width / 2.f) * s, (jack.y + jack.height / 2.f) * s};

    struct Case {
        const char* label;
        dsp::ModSource source;
        ui::Point at;
        const Knob* highlighted;
        std::uint32_t moduleTarget;
        std::size_t rowsAfter;
        bool popup;
    };
    const Case cases[] = {
        {"macro 2 onto the cutoff", 10, centreOf(*cutoff), cutoff, 0, 1, true},
        {"the same drop again", 10, centreOf(*cutoff), cutoff, 0, 1, true},
        {"a knob that cannot be modulated", 10, centreOf(*velocity), nullptr, 0, 1, false},
        {"LFO 1 onto the sequencer's clock", 3, clock, nullptr, param_id::kSeqClock, 2, true},
        {"empty space", 3, {540.f, 300.f}, nullptr, 0, 2, false},
        {"a source outside 1..29", 30, centreOf(*cutoff), nullptr, 0, 2, false},
    };
    for (const Case& c : cases) {
        e.hidePopups();
        e.beginModDrag(c.source, {20.f, 700.f}, {540.f, 300.f});
        e.moveModDrag(c.at);
        EXPECT_EQ(e.dropKnob(), c.highlighted) << c.label;
        EXPECT_EQ(e.dropModule() != nullptr, c.moduleTarget != 0) << c.label;
        EXPECT_EQ(sequencer->activeDropTarget(), c.moduleTarget) << c.label;
        EXPECT_EQ(e.dragLine().isVisible(), c.source <= 29) << c.label;
        e.dropModDrag(c.source, c.at);
        EXPECT_EQ(rig.modAssignments().size(), c.rowsAfter) << c.label;
        EXPECT_EQ(e.modPopup().isVisible(), c.popup) << c.label;
        EXPECT_FALSE(e.dragLine().isVisible()) << c.label;
        EXPECT_FALSE(e.ghostToken().isVisible()) << c.label;
        EXPECT_EQ(e.dropKnob(), nullptr) << c.label;
        EXPECT_EQ(sequencer->activeDropTarget(), 0u) << c.label;
    }
    const ModAssignment first = rig.modAssignments().front();
    EXPECT_EQ(first.source, 10);
    EXPECT_EQ(first.target, param_id::kFilterFreq);
    EXPECT_EQ(first.depth, 1.0);
    EXPECT_EQ(rig.modAssignments()[1].target, param_id::kSeqClock);

    // The drop popup opens half a knob right of and below the knob's corner.
    e.hidePopups();
    rig.removeModAssignment(10, param_id::kFilterFreq);
    e.dropModDrag(10, centreOf(*cutoff));
    const ui::Point corner = cutoff->positionInWindow();
    EXPECT_NEAR(e.modPopup().x() + 12.f * s, corner.x + cutoff->width() / 2.f, 0.01f);
    EXPECT_NEAR(e.modPopup().y() + 12.f * s, corner.y + cutoff->width() / 2.f, 0.01f);
}

TEST_F(EditorTest, HighlightedKnobRemovedDuringADragIsNotTouched) {
    TarnwickEditor& e = openEditor();
    Knob* cutoff = knobFor(e.synthPanel(), param_id::kFilterFreq);
    ASSERT_NE(cutoff, nullptr);
    e.beginModDrag(10, {20.f, 700.f}, centreOf(*cutoff));
    ASSERT_EQ(e.dropKnob(), cutoff);
    // A page that rebuilds its controls mid-drag frees the knob.
    e.synthPanel().removeChild(cutoff);
    EXPECT_EQ(e.dropKnob(), nullptr);
    e.moveModDrag({540.f, 300.f});
    e.cancelModDrag();
    e.synthPanel().addChild(cutoff);
}

class EditorPresetTest : public EditorFixture {
protected:
    // Folders A (a1, a2), A/Sub (s1) and root preset r1, each with its own master level.
    void writeTree() {
        const std::filesystem::path root = kvclap::presetRoot("Tarnwick");
        struct P {
            const char* rel;
            double level;
        };
        for (const P& p : {P{"A/a1", 11}, P{"A/a2", 12}, P{"A/Sub/s1", 13}, P{"r1", 14}}) {
            rig.setFromUi(param_id::kMasterLevel, p.level);
            const std::filesystem::path file = root / (std::string(p.rel) + ".kvpreset");
            std::filesystem::create_directories(file.parent_path());
            ASSERT_TRUE(writePresetFile(rig, file, file.stem().string(), &loop));
        }
        rig.setFromUi(param_id::kMasterLevel, 50.0);
        rig.flushToHost(nullptr);
    }
    double level() const { return rig.byId(param_id::kMasterLevel)->plain(); }
    // Chooses the preset at a path below the preset root in its column, as a click does.
    static void audition(kvclap::PresetBrowser& browser, const char* rel) {
        browser.revealPreset(kvclap::presetRoot("Tarnwick") / (std::string(rel) + ".kvpreset"));
        const int column = browser.activeColumnIndex();
        ASSERT_GE(browser.column(column).selectedRow(), 0) << rel;
        browser.chooseRow(column, browser.column(column).selectedRow());
    }
};

TEST_F(EditorPresetTest, StepsWalkSubfoldersFirstAndWrap) {
    writeTree();
    TarnwickEditor& e = openEditor();
    struct Step {
        int direction;
        const char* name;
        double level;
    };
    const Step steps[] = {{1, "s1", 13}, {1, "a1", 11},  {1, "a2", 12}, {1, "r1", 14},
                          {1, "s1", 13}, {-1, "r1", 14}, {-1, "a2", 12}};
    for (const Step& s : steps) {
        e.stepPreset(s.direction);
        EXPECT_EQ(session.name, s.name);
        EXPECT_EQ(level(), s.level) << s.name;
        EXPECT_EQ(e.topBar().presetDisplay().presetName(), s.name) << "shown without a star";
    }

    // A favourite is still visited once, at its real place.
    e.toggleFavorite();  // a2
    EXPECT_TRUE(e.presetTree().isFavorite(session.path));
    EXPECT_TRUE(e.topBar().presetDisplay().isFavorite());
    e.stepPreset(1);
    EXPECT_EQ(session.name, "r1");
    e.stepPreset(1);
    EXPECT_EQ(session.name, "s1");

    // An applied variation is no file: stepping starts from the ends.
    e.geneticsPanel().onApplyName("Mutant");
    EXPECT_TRUE(session.path.empty());
    e.stepPreset(-1);
    EXPECT_EQ(session.name, "r1");
    e.geneticsPanel().onApplyName("Mutant");
    e.stepPreset(1);
    EXPECT_EQ(session.name, "s1");
}

// The browser the editor builds reads the tags of the preset files it shows.
TEST_F(EditorPresetTest, ItsBrowserListsTheTagsOfThePresetFiles) {
    writeTree();
    const std::filesystem::path file = kvclap::presetRoot("Tarnwick") / "A/a1.kvpreset";
    kvclap::PresetMeta meta = readPresetMeta(file);
    meta.tags = {"Warm"};
    ASSERT_TRUE(writePresetMeta(file, meta));
    TarnwickEditor& e = openEditor();
    e.showPresetBrowser();
    kvclap::PresetBrowser& browser = e.presetBrowser();
    const ui::Bounds tab = browser.tabBounds(kvclap::PresetBrowser::kTags);
    const ui::Point origin = browser.positionInWindow();
    window->click(origin.x + tab.x + tab.width / 2.f, origin.y + tab.y + tab.height / 2.f);
    ASSERT_EQ(browser.page(), kvclap::PresetBrowser::kTags);
    std::vector<std::string> labels;
    for (const auto& o : browser.tagPage().orbiters())
        if (o.kind == 0) labels.push_back(o.name);
    EXPECT_EQ(labels, std::vector<std::string>{"Warm"});
}

TEST_F(EditorPresetTest, BrowseThenCancelRestoresThePatchByteForByte) {
    writeTree();
    TarnwickEditor& e = openEditor();
    rig.setFromUi(param_id::kFilterFreq, 1234.0);
    rig.addModAssignment(8, param_id::kFilterQ);
    session.name = "Mine";
    const std::vector<std::uint8_t> before = rig.saveToBuffer();
    ticks(1);
    KeyboardModule* keyboard = e.keyboardModule();

    e.showPresetBrowser();
    kvclap::PresetBrowser& browser = e.presetBrowser();
    ASSERT_TRUE(browser.isVisible());
    for (const char* rel : {"A/Sub/s1", "A/a1", "A/a2", "r1"}) audition(browser, rel);
    EXPECT_EQ(session.name, "r1");
    EXPECT_EQ(level(), 14.0);
    // The host loads a preset meanwhile; the editor notices it once.
    ++session.changes;
    ticks(1);
    const int releases = keyboard->releaseCount();

    browser.cancel();
    EXPECT_FALSE(browser.isVisible());
    EXPECT_EQ(rig.saveToBuffer(), before);
    EXPECT_EQ(session.name, "Mine");
    EXPECT_TRUE(session.path.empty());
    const int afterCancel = keyboard->releaseCount();
    EXPECT_EQ(afterCancel, releases + 1);
    ticks(2);
    EXPECT_EQ(keyboard->releaseCount(), afterCancel) << "the restored counter is the editor's doing, not a host load";

    // Commit and close keep the preset.
    e.showPresetBrowser();
    browser.revealPreset(kvclap::presetRoot("Tarnwick") / "A/a1.kvpreset");
    const int column = browser.activeColumnIndex();
    browser.commitRow(column, browser.column(column).selectedRow());
    EXPECT_FALSE(browser.isVisible());
    EXPECT_EQ(session.name, "a1");
    EXPECT_EQ(level(), 11.0);
    ticks(1);
    EXPECT_EQ(e.topBar().presetDisplay().presetName(), "a1");
}

TEST_F(EditorPresetTest, TheCurrentPresetFollowsARenameInTheBrowser) {
    writeTree();
    TarnwickEditor& e = openEditor();
    e.showPresetBrowser();
    kvclap::PresetBrowser& browser = e.presetBrowser();
    audition(browser, "A/a1");
    ASSERT_EQ(session.name, "a1");
    browser.pressFileButton(kvclap::PresetBrowser::kRename);
    browser.dialog().field().setText("First");
    browser.dialog().confirm();
    const std::filesystem::path root = kvclap::presetRoot("Tarnwick");
    EXPECT_EQ(session.path, root / "A/First.kvpreset");
    EXPECT_EQ(session.name, "First");
    ticks(1);
    EXPECT_EQ(e.topBar().presetDisplay().presetName(), "First");

    // A renamed folder takes the current preset along; cancelling restores the followed path.
    browser.revealFolder(root / "A");
    browser.pressFileButton(kvclap::PresetBrowser::kRename);
    browser.dialog().field().setText("Alpha");
    browser.dialog().confirm();
    EXPECT_EQ(session.path, root / "Alpha/First.kvpreset");
    browser.cancel();
    EXPECT_TRUE(session.path.empty()) << "the sound from before the opening had no file";
    rig.flushToHost(nullptr);
}

TEST_F(EditorPresetTest, ASavedPresetBecomesTheCurrentOne) {
    writeTree();
    TarnwickEditor& e = openEditor();
    e.stepPreset(1);
    ASSERT_EQ(session.name, "s1");
    rig.setFromUi(param_id::kMasterLevel, 33.0);
    ticks(1);
    EXPECT_EQ(e.topBar().presetDisplay().presetName(), "s1*");

    e.showPresetBrowser();
    kvclap::PresetBrowser& browser = e.presetBrowser();
    const std::filesystem::path root = kvclap::presetRoot("Tarnwick");
    browser.revealFolder(root / "A");
    browser.pressFileButton(kvclap::PresetBrowser::kSave);
    ASSERT_TRUE(browser.dialog().isOpen());
    browser.dialog().field().setText("My Waffle");
    browser.dialog().confirm();
    ASSERT_TRUE(browser.status().empty()) << browser.status();
    ASSERT_TRUE(std::filesystem::is_regular_file(session.path));
    EXPECT_EQ(session.name, "My Waffle");
    EXPECT_EQ(session.path.filename(), "My Waffle.kvpreset");
    ticks(1);
    EXPECT_EQ(e.topBar().presetDisplay().presetName(), "My Waffle") << "no edited mark";

    // Leaving the browser by cancel keeps what was saved.
    browser.cancel();
    EXPECT_EQ(session.name, "My Waffle");
    EXPECT_EQ(level(), 33.0);
    ticks(1);
    EXPECT_EQ(e.topBar().presetDisplay().presetName(), "My Waffle");

    // Stepping goes on from the saved file, at its place in the browser's order.
    const std::vector<kvclap::PresetEntry> order = stepOrder(e.presetTree().root);
    const auto at = std::find_if(order.begin(), order.end(),
                                 [](const kvclap::PresetEntry& entry) { return entry.name == "My Waffle"; });
    ASSERT_NE(at, order.end());
    EXPECT_EQ(at->path, session.path);
    const kvclap::PresetEntry& next = at + 1 == order.end() ? order.front() : *(at + 1);
    e.stepPreset(1);
    EXPECT_EQ(session.name, next.name);
    rig.flushToHost(nullptr);
}

// A preset chosen inside the browser and saved under a new name is what Cancel goes back
// to: the sound from before the browser opened is gone with the save.
TEST_F(EditorPresetTest, ChosenSavedThenCancelledKeepsTheSavedSoundAndName) {
    writeTree();
    TarnwickEditor& e = openEditor();
    session.name = "Mine";
    e.showPresetBrowser();
    kvclap::PresetBrowser& browser = e.presetBrowser();
    audition(browser, "A/a2");
    ASSERT_EQ(level(), 12.0);
    browser.pressFileButton(kvclap::PresetBrowser::kSave);
    ASSERT_TRUE(browser.dialog().isOpen());
    browser.dialog().field().setText("Keeper");
    browser.dialog().confirm();
    const std::filesystem::path saved = kvclap::presetRoot("Tarnwick") / "A/Keeper.kvpreset";
    ASSERT_TRUE(std::filesystem::is_regular_file(saved)) << browser.status();

    browser.cancel();
    EXPECT_FALSE(browser.isVisible());
    EXPECT_EQ(level(), 12.0) << "the saved sound, not the one from before the browser";
    EXPECT_EQ(session.name, "Keeper");
    EXPECT_EQ(session.path, saved);
    ticks(1);
    EXPECT_EQ(e.topBar().presetDisplay().presetName(), "Keeper") << "no edited mark";
    rig.flushToHost(nullptr);
}

// Saving a changed factory preset from the browser writes it into the same folder under
// User: the factory file, which the next install replaces, stays as shipped, and the
// user's copy keeps the factory preset's author, notes and tags, as a save over it did.
TEST_F(EditorPresetTest, AChangedFactoryPresetIsSavedIntoTheUserFolder) {
    const std::filesystem::path root = kvclap::presetRoot("Tarnwick");
    const std::filesystem::path factory = root / "Factory/Pads/Dark Strings.kvpreset";
    const double shippedLevel = level();
    ASSERT_NE(shippedLevel, 33.0);
    std::filesystem::create_directories(factory.parent_path());
    ASSERT_TRUE(writePresetFile(rig, factory, "Dark Strings", &loop));
    kvclap::PresetMeta meta = readPresetMeta(factory);
    meta.author = "Korvane Factory";
    meta.notes = "Macro 1 opens the filter, 2 the width, 3 the air, 4 the tail.";
    meta.tags = {"Pad", "Dark", "Wide"};
    ASSERT_TRUE(writePresetMeta(factory, meta));
    const std::string shipped = TempHome::slurp(factory);
    TarnwickEditor& e = openEditor();
    e.stepPreset(1);
    ASSERT_EQ(session.path, factory);
    rig.setFromUi(param_id::kMasterLevel, 33.0);

    e.showPresetBrowser();
    kvclap::PresetBrowser& browser = e.presetBrowser();
    browser.pressFileButton(kvclap::PresetBrowser::kSave);
    ASSERT_TRUE(browser.dialog().isOpen());
    EXPECT_EQ(browser.dialog().spec().message, "Into User/Pads");
    EXPECT_EQ(browser.dialog().field().text(), "Dark Strings");
    browser.dialog().confirm();
    EXPECT_FALSE(browser.dialog().isOpen()) << "nothing of the user's is replaced, so nothing is asked";
    EXPECT_TRUE(browser.status().empty()) << browser.status();

    const std::filesystem::path mine = root / "User/Pads/Dark Strings.kvpreset";
    EXPECT_TRUE(TempHome::slurp(factory) == shipped) << "the factory file changed";
    EXPECT_EQ(readPresetMeta(mine), (kvclap::PresetMeta{"Dark Strings", meta.author, meta.notes, meta.tags}));
    for (const char* tag : {"Pad", "Dark", "Wide"}) {
        const auto tagged = e.presetTree().presetsWithTag(tag);
        EXPECT_NE(std::find_if(tagged.begin(), tagged.end(), [&](const auto& p) { return p.path == mine; }),
                  tagged.end())
            << tag;
    }
    EXPECT_EQ(session.path, mine);
    EXPECT_EQ(session.name, "Dark Strings");
    EXPECT_EQ(browser.detailColumn().shownPath(), mine);
    browser.onClose();
    ticks(1);
    EXPECT_EQ(e.topBar().presetDisplay().presetName(), "Dark Strings") << "no edited mark";

    // The factory preset still holds the shipped sound; the user's copy holds the change.
    e.stepPreset(1);
    EXPECT_EQ(session.path, factory);
    EXPECT_EQ(level(), shippedLevel);
    e.stepPreset(1);
    EXPECT_EQ(session.path, mine);
    EXPECT_EQ(level(), 33.0);

    // The user edits the copy's details; a second save of the changed factory preset,
    // replacing the copy as the user agrees to, keeps them: only a new file takes the
    // factory preset's.
    kvclap::PresetMeta edited = readPresetMeta(mine);
    edited.notes = "My own notes on it.";
    edited.tags = {"Mine"};
    ASSERT_TRUE(writePresetMeta(mine, edited));
    e.stepPreset(1);
    ASSERT_EQ(session.path, factory);
    rig.setFromUi(param_id::kMasterLevel, 44.0);
    e.showPresetBrowser();
    browser.pressFileButton(kvclap::PresetBrowser::kSave);
    ASSERT_EQ(browser.dialog().field().text(), "Dark Strings");
    browser.dialog().confirm();
    ASSERT_TRUE(browser.dialog().isOpen());
    EXPECT_EQ(browser.dialog().spec().title, "REPLACE PRESET");
    browser.dialog().confirm();
    EXPECT_TRUE(browser.status().empty()) << browser.status();
    const kvclap::PresetMeta kept = readPresetMeta(mine);
    EXPECT_EQ(kept.author, edited.author);
    EXPECT_EQ(kept.notes, edited.notes);
    EXPECT_EQ(kept.tags, edited.tags);
    EXPECT_TRUE(TempHome::slurp(factory) == shipped) << "the factory file changed";
    EXPECT_EQ(session.path, mine);
    browser.onClose();
    e.stepPreset(1);
    e.stepPreset(1);
    ASSERT_EQ(session.path, mine);
    EXPECT_EQ(level(), 44.0) << "the copy holds the second change";

    // A save from the factory folder under a new name starts with empty details.
    e.stepPreset(1);
    ASSERT_EQ(session.path, factory);
    e.showPresetBrowser();
    browser.pressFileButton(kvclap::PresetBrowser::kSave);
    browser.dialog().field().setText("Other Strings");
    browser.dialog().confirm();
    EXPECT_EQ(readPresetMeta(root / "User/Pads/Other Strings.kvpreset"),
              (kvclap::PresetMeta{"Other Strings", "", "", {}}))
        << browser.status();
    rig.flushToHost(nullptr);
}

// Author and notes typed into the open browser, with no Return and no other preset
// chosen, are written when the editor goes away with the browser (a host closing the
// window, the instance destroyed, the program quitting): the same rewrite as the
// browser's own exits. A write refused meanwhile changes no file and is told once, in one
// line that names the preset file and the reason; faults that bind root too stand in for
// an unwritable folder.
TEST_F(EditorPresetTest, DetailsTypedInTheOpenBrowserAreStoredWhenTheEditorGoesAway) {
    using Files = std::map<std::filesystem::path, std::string>;
    const auto everyFile = [] {
        Files files;
        for (const auto& f : std::filesystem::recursive_directory_iterator(kvclap::presetRoot("Tarnwick")))
            if (f.is_regular_file()) files[f.path()] = TempHome::slurp(f.path());
        return files;
    };
    const std::filesystem::path probe = kvclap::presetRoot("Tarnwick") / "User/Probe Note.kvpreset";
    const struct {
        const char* fault;
        std::function<void()> make;  // after the typing
        rlim_t sizeLimit;            // while the editor goes; 0 for none
        const char* reason;          // empty: the details are stored
    } cases[] = {
        {"none", [] {}, 0, ""},
        {"the file removed", [&] { std::filesystem::remove(probe); }, 0, "no such file or directory"},
        {"a folder in its place",
         [&] {
             std::filesystem::remove(probe);
             std::filesystem::create_directory(probe);
         },
         0, "not a regular file"},
        {"its folder removed", [&] { std::filesystem::remove_all(probe.parent_path()); }, 0,
         "no such file or directory"},
        {"a write past the file size limit", [] {}, 1024, "file too large"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(probe);
        writeTree();
        std::filesystem::create_directories(probe.parent_path());
        ASSERT_TRUE(writePresetFile(rig, probe, "Probe Note", &loop));
        ASSERT_TRUE(writePresetMeta(probe, {"Probe Note", "Mara", "Own note", {"Keys"}}));
        const std::string stored = TempHome::slurp(probe);

        TarnwickEditor& e = openEditor();
        std::vector<std::string> told;
        e.onDetailsNotStored = [&](const std::string& line) { told.push_back(line); };
        e.showPresetBrowser();
        kvclap::PresetBrowser& browser = e.presetBrowser();
        audition(browser, "User/Probe Note");
        kvclap::DetailColumn& detail = browser.detailColumn();
        ASSERT_EQ(detail.shownPath(), probe);
        const auto typeInto = [&](ui::TextEditor& field, int modifiers) {
            const ui::Point at = field.positionInWindow();
            window->click(at.x + 4.f, at.y + 4.f);
            ASSERT_TRUE(field.hasKeyboardFocus());
            window->keyDown(ui::KeyCode::End, modifiers);
            window->type(" ");
            window->type("Alpha");
        };
        typeInto(detail.notesField(), ui::kModifierRegCtrl);
        window->advance(1000);  // no double click
        typeInto(detail.authorField(), 0);
        ASSERT_TRUE(browser.isVisible());
        ASSERT_EQ(TempHome::slurp(probe), stored) << "nothing is written before the editor goes";

        c.make();
        const Files before = everyFile();
        {
            const auto limit = c.sizeLimit ? std::make_unique<FileSizeLimit>(c.sizeLimit) : nullptr;
            closeEditor();
        }
        const Files after = everyFile();
        if (*c.reason) {
            EXPECT_EQ(after, before) << c.fault << ": no file written, nothing else changed";
            ASSERT_EQ(told.size(), 1u) << c.fault;
            EXPECT_EQ(told[0].find('\n'), std::string::npos) << told[0];
            EXPECT_NE(told[0].find("\"" + probe.string() + "\""), std::string::npos) << told[0];
            EXPECT_NE(told[0].find(c.reason), std::string::npos) << c.fault << ": " << told[0];
            continue;
        }
        EXPECT_TRUE(told.empty()) << told.front();
        const kvclap::PresetMeta written = readPresetMeta(probe);
        EXPECT_EQ(written.author, "Mara Alpha");
        EXPECT_EQ(written.notes, "Own note Alpha");
        EXPECT_EQ(TempHome::slurp(probe),
                  withPresetMeta(stored, {"Probe Note", "Mara Alpha", "Own note Alpha", {"Keys"}}))
            << "only the details are rewritten";
        Files others = after;
        others.erase(probe);
        Files othersBefore = before;
        othersBefore.erase(probe);
        EXPECT_EQ(others, othersBefore);
    }
    rig.flushToHost(nullptr);
}

TEST_F(EditorPresetTest, BrowserSavesSuggestsChecksPastesAndGivesTheKeyboardBack) {
    writeTree();
    TarnwickEditor& e = openEditor(1080.f, 750.f, 1.f, true);
    ticks(1);
    ASSERT_TRUE(e.hasKeyboardFocus());
    e.showPresetBrowser();
    ticks(1);
    EXPECT_FALSE(e.hasKeyboardFocus()) << "the browser takes the keys while it is open";

    kvclap::PresetBrowser& browser = e.presetBrowser();
    const std::filesystem::path file = kvclap::presetRoot("Tarnwick") / "Saved.kvpreset";
    rig.setFromUi(param_id::kMasterLevel, 33.0);
    ASSERT_TRUE(browser.onSaveToPath(file, "Saved", file, nullptr));
    std::string name;
    EXPECT_TRUE(browser.onCheckPaste(readPresetText(file), &name, nullptr));
    EXPECT_EQ(name, "Saved");
    EXPECT_FALSE(browser.onCheckPaste("not a preset", &name, nullptr));
    EXPECT_FALSE(browser.onSuggestName().empty());

    browser.onClose();
    ticks(1);
    EXPECT_TRUE(e.hasKeyboardFocus()) << "the computer keyboard plays again once the browser closed";
    rig.flushToHost(nullptr);
}

// In the stand-alone host the editor holds the keyboard for the computer keyboard, and
// takes it back when the browser closes. A click that comes as soon as a frame is on
// screen, before the editor's next refresh, acts on what that frame shows: the text
// field it lands in keeps the focus through every later tick, and takes the typing.
TEST_F(EditorPresetTest, AClickRightAfterAFrameKeepsTheFocusItGave) {
    writeTree();
    const std::filesystem::path probe = kvclap::presetRoot("Tarnwick") / "User/Probe Note.kvpreset";
    std::filesystem::create_directories(probe.parent_path());
    ASSERT_TRUE(writePresetFile(rig, probe, "Probe Note", &loop));
    ASSERT_TRUE(writePresetMeta(probe, {"Probe Note", "Mara", "Own note", {}}));
    session.name = "Probe Note";
    session.path = probe;
    const auto clickInto = [&](ui::Frame& f) {
        const ui::Point at = f.positionInWindow();
        window->click(at.x + f.width() / 2.f, at.y + f.height() / 2.f);
    };
    const struct {
        const char* moment;
        bool browserClosedFirst;  // else the click follows the editor's first frames at once
    } cases[] = {{"the browser's first frame in a window just opened", false},
                 {"the first frame after the browser closed", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moment);
        TarnwickEditor& e = openEditor(1080.f, 750.f, 1.f, true);  // one frame, no tick yet
        ui::TextEditor* field = &e.presetBrowser().detailColumn().notesField();
        if (c.browserClosedFirst) {
            ticks(1);
            e.showPresetBrowser();
            ticks(1);
            ASSERT_TRUE(window->keyDown(ui::KeyCode::Escape));
            ASSERT_FALSE(e.presetBrowser().isVisible());
            field = &e.macroPanel().control(0).nameField();
        } else {
            clickInto(e.topBar().presetDisplay());
            ASSERT_TRUE(e.presetBrowser().isVisible());
            ASSERT_EQ(e.presetBrowser().detailColumn().shownPath(), probe);
        }
        window->render();  // the frame that shows the field, at the same moment
        clickInto(*field);
        ASSERT_TRUE(field->hasKeyboardFocus());
        ticks(2);
        EXPECT_TRUE(field->hasKeyboardFocus()) << "a later tick took the focus back";
        const std::string before = field->text();
        window->keyDown(ui::KeyCode::End, ui::kModifierRegCtrl);
        window->type("Z");
        EXPECT_EQ(field->text(), before + "Z");
        drainNotes();
        closeEditor();
    }
    rig.flushToHost(nullptr);
}

TEST_F(EditorTest, NameHintsFromThePatch) {
    struct Case {
        const char* label;
        double filterType, filterFreq;
        float brightness;
    };
    const Case cases[] = {{"filter off", 0, 500, 0.6f},
                          {"high-pass at 20 kHz", 2, 20000, 1.0f},
                          {"low-pass at 20 Hz", 1, 20, 0.0f}};
    for (const Case& c : cases) {
        rig.setFromUi(param_id::kFilterType, c.filterType);
        rig.setFromUi(param_id::kFilterFreq, c.filterFreq);
        rig.setFromUi(param_id::kFoldAmount, 0.0);
        rig.setFromUi(param_id::kCrossMod, 0.0);
        EXPECT_NEAR(nameHints(rig).brightness, c.brightness, 1e-5f) << c.label;
    }
    rig.setFromUi(param_id::envDecay(0), 200.0);
    rig.setFromUi(param_id::envSustain(0), 10.0);
    rig.setFromUi(param_id::envRelease(0), 3000.0);
    EXPECT_FLOAT_EQ(nameHints(rig).envelope, 0.1f);
    rig.flushToHost(nullptr);
}

TEST_F(EditorTest, ComputerKeyboardPlaysInTheStandaloneHostAndReleasesOnClose) {
    TarnwickEditor& e = openEditor(1080.f, 750.f, 1.f, true);
    ASSERT_NE(e.topBar().keyboardToggle(), nullptr);
    EXPECT_TRUE(e.topBar().keyboardToggle()->isOn());
    EXPECT_TRUE(e.isComputerKeyboardOn());
    EXPECT_TRUE(e.hasKeyboardFocus()) << "the window opens with the keys on the editor";
    ticks(1);
    drainNotes();

    EXPECT_TRUE(window->keyDown(ui::KeyCode::A));
    EXPECT_FALSE(window->keyDown(ui::KeyCode::S, ui::kModifierRegCtrl)) << "Control blocks notes";
    EXPECT_TRUE(window->keyDown(ui::KeyCode::D, ui::kModifierShift)) << "Shift plays";
    auto played = drainNotes();
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0].word, UiNoteQueue::pack(UiNoteQueue::kNoteOn, 60));
    EXPECT_FLOAT_EQ(played[0].value, 100.f / 127.f);
    EXPECT_EQ(played[1].word, UiNoteQueue::pack(UiNoteQueue::kNoteOn, 64));
    EXPECT_TRUE(e.keyboardModule()->isComputerKeyHeld(60));

    // Focus loss releases the held keys.
    window->window().focusLost();
    played = drainNotes();
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0].word, UiNoteQueue::pack(UiNoteQueue::kNoteOff, 60));
    EXPECT_FALSE(e.keyboardModule()->isComputerKeyHeld(60));
    window->window().focusGained();

    // The top bar names the octave as the on-screen keyboard labels its C keys: the key
    // that sounds after one octave up is note 72, the keyboard's "C5".
    EXPECT_TRUE(window->keyDown(ui::KeyCode::X));
    ticks(1);
    EXPECT_EQ(e.topBar().presetDisplay().readoutName(), "Octave");
    EXPECT_EQ(e.topBar().presetDisplay().readoutValue(), "C5");
    EXPECT_TRUE(window->keyDown(ui::KeyCode::A));
    played = drainNotes();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].word, UiNoteQueue::pack(UiNoteQueue::kNoteOn, 72));
    window->keyUp(ui::KeyCode::A);
    EXPECT_TRUE(window->keyDown(ui::KeyCode::Z));
    drainNotes();

    // Closing the editor releases every note it started.
    EXPECT_TRUE(window->keyDown(ui::KeyCode::G));
    drainNotes();
    closeEditor();
    played = drainNotes();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].word, UiNoteQueue::pack(UiNoteQueue::kNoteOff, 67));
}

TEST_F(EditorTest, ComputerKeyboardNotesEndWhenTheWindowLosesTheKeyboard) {
    // The releases of the held keys go elsewhere: another client took the keyboard, or
    // the focus left while a frame inside the editor held it and the notes' keys reached
    // the editor through it.
    struct Case {
        const char* label;
        bool browserOpen;
        bool focusLeaves;
    };
    const Case cases[] = {
        {"another client takes the keyboard", false, false},
        {"another client takes it while the preset browser has the focus", true, false},
        {"the focus leaves while the preset browser has it", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TarnwickEditor& e = openEditor(1080.f, 750.f, 1.f, true);
        ticks(1);
        if (c.browserOpen) {
            e.showPresetBrowser();
            ASSERT_NE(window->window().focusedFrame(), &e);
        }
        ASSERT_TRUE(window->keyDown(ui::KeyCode::A));
        ASSERT_TRUE(window->keyDown(ui::KeyCode::W));
        drainNotes();
        if (c.focusLeaves)
            window->window().focusLost();
        else
            window->window().keyboardLost();
        auto played = drainNotes();
        ASSERT_EQ(played.size(), 2u);
        EXPECT_EQ(played[0].word, UiNoteQueue::pack(UiNoteQueue::kNoteOff, 60));
        EXPECT_EQ(played[1].word, UiNoteQueue::pack(UiNoteQueue::kNoteOff, 61));
        EXPECT_FALSE(e.keyboardModule()->isComputerKeyHeld(60));

        // Pressed again, the key sounds again.
        if (c.focusLeaves) window->window().focusGained();
        EXPECT_TRUE(window->keyDown(ui::KeyCode::A));
        played = drainNotes();
        ASSERT_EQ(played.size(), 1u);
        EXPECT_EQ(played[0].word, UiNoteQueue::pack(UiNoteQueue::kNoteOn, 60));
    }
}

TEST_F(EditorTest, ComputerKeyboardStaysOffInOtherHosts) {
    TarnwickEditor& e = openEditor();
    EXPECT_EQ(e.topBar().keyboardToggle(), nullptr);
    e.setComputerKeyboardEnabled(true);
    EXPECT_FALSE(e.isComputerKeyboardOn());
    EXPECT_FALSE(window->keyDown(ui::KeyCode::A)) << "letters reach the host";
    EXPECT_TRUE(drainNotes().empty());
}

// A dialog the test answers by hand.
struct FakeDialogs {
    struct Dialog : FileDialog {
        FakeDialogs& owner;
        explicit Dialog(FakeDialogs& o) : owner(o) {}
        ~Dialog() override { owner.open = nullptr; }
        Status poll(std::filesystem::path& chosen) override {
            if (owner.answer == Status::Chosen) chosen = owner.chosen;
            return owner.answer;
        }
    };
    FileDialogSpawner spawner() {
        return [this](const FileDialogRequest& r) -> std::unique_ptr<FileDialog> {
            requests.push_back(r);
            if (!available) return nullptr;
            auto d = std::make_unique<Dialog>(*this);
            open = d.get();
            answer = FileDialog::Status::Running;
            return d;
        };
    }
    std::vector<FileDialogRequest> requests;
    Dialog* open = nullptr;
    FileDialog::Status answer = FileDialog::Status::Running;
    std::filesystem::path chosen;
    bool available = true;
};

TEST_F(EditorTest, TuningDialogThroughAFakeSpawner) {
    const std::filesystem::path folder = home / "tunings";
    std::filesystem::create_directories(folder);
    const std::filesystem::path good = folder / "equal.tun";
    put(good, "[Scale Begin]\n[Info]\nName = \"Equal\"\n[Tuning]\nnote 69 = 6900\n[Scale End]\n");

    TarnwickEditor& e = openEditor();
    FakeDialogs fake;
    e.setFileDialogSpawner(fake.spawner());

    // Nothing stored: the system's folder. Cancel changes nothing.
    e.settingsPanel().onLoadTuning();
    ticks(1);
    ASSERT_EQ(fake.requests.size(), 1u);
    EXPECT_EQ(fake.requests[0].title, "Load Tuning");
    EXPECT_EQ(fake.requests[0].filterName, "AnaMark tuning");
    EXPECT_EQ(fake.requests[0].filterSpec, "tun");
    EXPECT_TRUE(fake.requests[0].defaultPath.empty());
    EXPECT_TRUE(e.isTuningDialogOpen());
    ticks(3);
    EXPECT_TRUE(e.isTuningDialogOpen()) << "the tick never waits for the answer";
    fake.answer = FileDialog::Status::Cancelled;
    ticks(1);
    EXPECT_FALSE(e.isTuningDialogOpen());
    EXPECT_FALSE(rig.tunTuning());

    // A chosen file is loaded and its folder remembered for the next dialog.
    e.settingsPanel().onLoadTuning();
    ticks(1);
    fake.chosen = good;
    fake.answer = FileDialog::Status::Chosen;
    ticks(1);
    ASSERT_TRUE(rig.tunTuning());
    EXPECT_EQ(rig.tunTuning()->name, "Equal");
    EXPECT_EQ(settings.getString("tunDir", ""), folder.string());
    e.settingsPanel().onLoadTuning();
    ticks(1);
    EXPECT_EQ(fake.requests.back().defaultPath, folder);

    // A file that cannot be opened: the message, and the old tuning stays.
    fake.chosen = folder / "missing.tun";
    fake.answer = FileDialog::Status::Chosen;
    ticks(1);
    EXPECT_EQ(e.settingsPanel().tuningMessage(), "Could not load missing.tun: The file could not be opened.");
    EXPECT_EQ(rig.tunTuning()->name, "Equal");

    // A deleted "tunDir" falls back to the loaded tuning's folder only when it exists.
    settings.setString("tunDir", (home / "gone").string());
    e.settingsPanel().onLoadTuning();
    ticks(1);
    EXPECT_TRUE(fake.requests.back().defaultPath.empty());
    fake.answer = FileDialog::Status::Cancelled;
    ticks(1);
    settings.setString("tunDir", "");
    e.settingsPanel().onLoadTuning();
    ticks(1);
    EXPECT_EQ(fake.requests.back().defaultPath, folder) << "the loaded tuning's folder";

    // An answer after the editor closed is dropped: the dialog is ended with the editor.
    closeEditor();
    EXPECT_EQ(fake.open, nullptr);
    EXPECT_EQ(rig.tunTuning()->name, "Equal");
}

TEST_F(EditorTest, NoChooserProgramIsReportedAndClearingWorks) {
    TarnwickEditor& e = openEditor();
    FakeDialogs fake;
    fake.available = false;
    e.setFileDialogSpawner(fake.spawner());
    e.settingsPanel().onLoadTuning();
    ticks(1);
    EXPECT_FALSE(e.isTuningDialogOpen());
    EXPECT_NE(e.settingsPanel().tuningMessage().find("zenity"), std::string::npos);

    int dirty = 0;
    rig.onDirty = [&dirty] { ++dirty; };
    e.settingsPanel().onClearTuning();
    EXPECT_TRUE(e.settingsPanel().tuningMessage().empty());
    EXPECT_EQ(dirty, 0) << "no file tuning to clear";
    ParameterRig::TunTuning t;
    t.name = "x";
    rig.setTunTuning(t);
    e.settingsPanel().onClearTuning();
    EXPECT_FALSE(rig.tunTuning());
    EXPECT_EQ(dirty, 1);
    rig.onDirty = nullptr;
}

TEST_F(EditorTest, SettingsCallbacksReachTheStoreAndTheFilter) {
    TarnwickEditor& e = openEditor();
    SettingsPanel& page = e.settingsPanel();
    page.setMidiChannel(5);
    EXPECT_EQ(page.getMidiChannel(), 5);
    EXPECT_EQ(settings.getInt("midiChannel", -1), 5);
    page.setMidiChannel(40);
    EXPECT_EQ(filter.channel.load(), 0);
    EXPECT_EQ(settings.getInt("midiChannel", -1), 0) << "the store keeps what the filter holds";
    page.onModOpen(1);
    EXPECT_EQ(settings.getInt("modOpen", -1), 1);
    page.onModOpen(0);
    rig.setFromUi(param_id::kOversampling, 2.0);
    page.onSaveDefaults();
    EXPECT_EQ(settings.getInt("oversampling", -1), 2);
    EXPECT_EQ(settings.getString("tunFile", "x"), "");
    rig.flushToHost(nullptr);
}

// The keys of the settings store in the order they reach the disk: each write that lands
// is compared with the file before it.
struct StoreWrites {
    static inline std::filesystem::path file;
    static inline std::map<std::string, std::string> last;
    static inline std::vector<std::string> keys;
    static void landed(platform::detail::AtomicWriteStep step) {
        if (step != platform::detail::AtomicWriteStep::syncFolder) return;
        std::ifstream in(file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto now = kvclap::Globals::parse(text);
        for (const auto& [key, value] : now)
            if (!last.count(key) || last.at(key) != value) keys.push_back(key);
        last = now;
    }
};

TEST_F(EditorTest, SaveWritesTheStartUpKeysInOrder) {
    TarnwickEditor& e = openEditor();
    StoreWrites::file = settingsFile();
    StoreWrites::last.clear();
    StoreWrites::keys.clear();
    if (std::filesystem::exists(settingsFile())) {
        std::ifstream in(settingsFile(), std::ios::binary);
        StoreWrites::last =
            kvclap::Globals::parse(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    }
    ParameterRig::TunTuning t;
    t.name = "Drone";
    t.path = "/tunings/drone.tun";
    rig.setTunTuning(t);
    platform::detail::setAtomicWriteObserver(&StoreWrites::landed);
    e.settingsPanel().onSaveDefaults();
    platform::detail::setAtomicWriteObserver(nullptr);
    const std::vector<std::string> expected = {"eyeCandy",
                                               "oversampling",
                                               "mpe",
                                               "cc1",
                                               "cc2",
                                               "cc3",
                                               "cc4",
                                               "cc5",
                                               "mtsEsp",
                                               "tuningRetune",
                                               "pitchbendOverride",
                                               "pitchbendOverrideAmount",
                                               "atSmoothing",
                                               "atAttack",
                                               "atDecay",
                                               "outputLimiter",
                                               "tunFile"};
    EXPECT_EQ(StoreWrites::keys, expected);
    EXPECT_EQ(settings.getString("tunFile", ""), "/tunings/drone.tun");
    EXPECT_EQ(settings.getInt("cc1", -1), 74);
}

TEST_F(EditorTest, ClosingInTheMiddleOfEverythingDispatchesNothing) {
    TarnwickEditor& e = openEditor(1080.f, 750.f, 1.f, true);
    FakeDialogs fake;
    e.setFileDialogSpawner(fake.spawner());
    ticks(1);
    e.showModulationPopup(param_id::kFilterFreq, {100.f, 100.f}, 0);
    e.showChoiceMenu(param_id::kFilterType, {300.f, 300.f});
    e.showAlgorithmPopup({});
    e.beginModDrag(8, {20.f, 700.f}, {500.f, 300.f});
    e.beginParameterReadout(param_id::kFilterFreq);
    e.settingsPanel().onLoadTuning();
    ticks(1);
    ASSERT_TRUE(e.isTuningDialogOpen());
    e.showPresetBrowser();
    EXPECT_TRUE(window->keyDown(ui::KeyCode::A)) << "a key the browser leaves reaches the editor";
    drainNotes();
    const std::int32_t page = rig.panel, modules = rig.openModules, effects = rig.openEffects;

    closeEditor();
    EXPECT_EQ(fake.open, nullptr) << "the dialog ended with the editor";
    EXPECT_EQ(rig.panel, page);
    EXPECT_EQ(rig.openModules, modules);
    EXPECT_EQ(rig.openEffects, effects);
    const auto released = drainNotes();
    ASSERT_EQ(released.size(), 1u) << "only the held key's note-off";
    EXPECT_EQ(released[0].word, UiNoteQueue::pack(UiNoteQueue::kNoteOff, 60));
}

TEST_F(EditorTest, GripResizesWithinTheLimits) {
    TarnwickEditor& e = openEditor();
    struct Case {
        float wanted, width, height;
    };
    for (const Case& c : {Case{450, 500, 347}, Case{2600, 2000, 1388}, Case{1440, 1440, 1000}}) {
        e.resizeGrip().onResize(static_cast<int>(c.wanted));
        EXPECT_EQ(e.width(), c.width) << c.wanted;
        EXPECT_EQ(e.height(), c.height) << c.wanted;
    }
    EXPECT_NEAR(e.topBar().height(), 74.667f, 0.01f);
    EXPECT_NEAR(e.macroPanel().y(), 858.667f, 0.01f);
}

TEST_F(EditorTest, GripKeepsTheWindowOnTheScreen) {
    // Pulled from 864 x 600 towards the lower-right corner of the screen, mostly sideways:
    // the ratio would carry the lower edge, and the grip with it, past the screen.
    // The screen as the window sees it: its top-left corner from the window's, and its size.
    struct Case {
        const char* label;
        float dpi;
        int screenX, screenY, screenWidth, screenHeight;  // device pixels; 0 x 0 when the platform cannot tell
        float width, height;
    };
    const Case cases[] = {
        {"1920 x 1200: the height limits", 1.f, 0, 0, 1920, 1200, 1728.f, 1200.f},
        {"the same screen at scale 2", 2.f, 0, 0, 3840, 2400, 1728.f, 1200.f},
        {"1280 x 1024: the width limits", 1.f, 0, 0, 1280, 1024, 1280.f, 888.f},
        {"a window at 300, 200: the room below it limits", 1.f, -300, -200, 1920, 1200, 1440.f, 1000.f},
        {"the same at scale 2", 2.f, -600, -400, 3840, 2400, 1440.f, 1000.f},
        {"a window at 1000, 100: the room beside it limits", 1.f, -1000, -100, 1920, 1200, 920.f, 638.f},
        {"too little room keeps the smallest size", 1.f, -100, -1150, 1920, 1200, 500.f, 347.f},
        {"no screen known", 1.f, 0, 0, 0, 0, 1868.f, 1297.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TarnwickEditor& e = openEditor(864.f, 600.f, c.dpi);
        window->backend().screen = {c.screenX, c.screenY, c.screenWidth, c.screenHeight};
        const ui::Point grip = e.resizeGrip().positionInWindow();
        const float x = grip.x + e.resizeGrip().width() / 2.f, y = grip.y + e.resizeGrip().height() / 2.f;
        window->press(x, y);
        window->move(x + 1004.f, y + 500.f);
        window->release(x + 1004.f, y + 500.f);
        EXPECT_EQ(e.width(), c.width);
        EXPECT_EQ(e.height(), c.height);
    }
}

}  // namespace

namespace {

// The system dialog through stand-in chooser programs found on PATH: the editor's
// request reaches the program as arguments, the answer comes back through the pipe, and
// a machine without zenity or kdialog is told so.
class SystemDialogTest : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        if (const char* p = std::getenv("PATH")) savedPath = p;
        bin = home / "bin";
        std::filesystem::create_directories(bin);
        ::setenv("PATH", bin.c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", savedPath.c_str(), 1);
        EditorFixture::TearDown();
    }
    void program(const char* name, const std::string& script) {
        const std::filesystem::path file = bin / name;
        put(file, "#!/bin/sh\n" + script);
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    }
    std::filesystem::path bin;
    std::string savedPath;
};

TEST_F(SystemDialogTest, ZenityAnswersThroughItsOutput) {
    const std::filesystem::path tun = home / "scales" / "equal.tun";
    put(tun, "[Scale Begin]\n[Info]\nName = \"Equal\"\n[Tuning]\nnote 69 = 6900\n[Scale End]\n");
    // The stand-in zenity records its arguments and answers the file.
    program("zenity",
            "printf '%s\\n' \"$@\" > \"" + (home / "args").string() + "\"\nprintf '%s\\n' '" + tun.string() + "'\n");
    settings.setString("tunDir", (home / "scales").string());
    TarnwickEditor& e = openEditor();
    e.settingsPanel().onLoadTuning();
    // The stand-in runs as a child process: its answer comes when it comes.
    testhost::waitUntil([&] {
        ticks(1);
        return rig.tunTuning().has_value();
    });
    ASSERT_TRUE(rig.tunTuning()) << e.settingsPanel().tuningMessage();
    EXPECT_EQ(rig.tunTuning()->path, tun.string());
    EXPECT_EQ(slurp(home / "args"),
              "--file-selection\n--title=Load Tuning\n--file-filter=AnaMark tuning | *.tun\n"
              "--filename=" +
                  (home / "scales").string() + "/\n");
}

TEST_F(SystemDialogTest, KdialogWhenThereIsNoZenityAndACancelChangesNothing) {
    program("kdialog", "printf '%s\\n' \"$@\" > \"" + (home / "args").string() + "\"\nexit 1\n");
    TarnwickEditor& e = openEditor();
    e.settingsPanel().onLoadTuning();
    ticks(1);
    testhost::waitUntil([&] {
        ticks(1);
        return !e.isTuningDialogOpen();
    });
    EXPECT_FALSE(e.isTuningDialogOpen());
    EXPECT_FALSE(rig.tunTuning());
    EXPECT_TRUE(e.settingsPanel().tuningMessage().empty());
    EXPECT_EQ(slurp(home / "args"), "--title\nLoad Tuning\n--getopenfilename\n.\n*.tun|AnaMark tuning\n");
}

TEST_F(SystemDialogTest, WithoutAChooserProgramTheSettingsPageSaysSo) {
    TarnwickEditor& e = openEditor();
    e.settingsPanel().onLoadTuning();
    ticks(1);
    EXPECT_FALSE(e.isTuningDialogOpen());
    EXPECT_EQ(e.settingsPanel().tuningMessage(), "Could not open a file dialog: install zenity or kdialog.");
}

}  // namespace
