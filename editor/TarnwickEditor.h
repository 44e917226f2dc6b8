#pragma once
// The plug-in's editor window. The instance creates one when the host asks for its user
// interface (createEditor) and destroys it when the host closes it; in between it is the
// single owner of everything the user sees: the top bar, the five pages, the modulation
// strip with its modules, the macro panel, the popups, the tooltip bubble, the resize
// grip, the two page backdrops and the preset browser with its folder tree. It holds no
// patch data: every control reads and writes the instance's objects, which outlive it.
//
// Layout is on a 1080 x 750 design grid scaled by s = window height / 750. A 33 ms
// refresh timer brings the visible controls up to date and runs the tooltips, the MIDI
// blink, the readout, the preset name and the tuning dialog. Main thread only.
//
// The code is split by stage: TarnwickEditor.cpp (construction, wiring, layout, pages,
// teardown), EditorRefresh.cpp (the timer, tooltips, readout), EditorPopups.cpp (popups
// and choice lists, the modulation drag), EditorPresets.cpp (presets, browser, tuning
// files, computer keyboard).
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/ComputerKeyboard.h"
#include "editor/FileDialog.h"
#include "editor/PanelId.h"
#include "kvclap/NameGenerator.h"
#include "editor/widgets/ScaledFrame.h"
#include "engine/ModSource.h"
#include "kvclap/PresetTree.h"
#include "ui/ApplicationWindow.h"
#include "ui/EventTimer.h"
#include "ui/Palette.h"

namespace kvclap {
class Globals;
class PresetBrowser;
struct BrowserStyle;
}  // namespace kvclap

namespace tarnwick {

class AboutPanel;
class AlgorithmPopup;
class ChoiceMenu;
class EffectsPanel;
class GeneticsPanel;
class GestureLoop;
class KeyboardModule;
class Knob;
class MacroDot;
class MacroDragLine;
class MacroPanel;
class ModModule;
class ModPopup;
class ModStrip;
class MtsTuning;
class ParameterRig;
class ResizeGrip;
class SandWeb;
class SettingsPanel;
class StormView;
class SynthPanel;
class TooltipView;
class TopBar;
class UiNoteQueue;
struct MeterSource;
struct MidiActivity;
struct MidiFilter;
struct PresetSession;
struct DeviceSettings;

// The instance's objects the editor works on; all but settings and tuning are required.
struct EditorContext {
    ParameterRig* rig = nullptr;
    PresetSession* presetSession = nullptr;
    const MeterSource* meters = nullptr;
    const MidiActivity* activity = nullptr;
    UiNoteQueue* noteQueue = nullptr;
    MidiFilter* channelFilter = nullptr;
    GestureLoop* gestureLoop = nullptr;
    bool standalone = false;
    kvclap::Globals* settings = nullptr;  // may be null: reads give defaults, writes are skipped
    const MtsTuning* tuning = nullptr;
    // This instance's stand-alone device record; null in any other host.
    const DeviceSettings* devices = nullptr;
    std::string hostDescription;
};

// A transparent frame over the whole window behind an open modulation popup or choice
// list: a press anywhere outside the popup closes it.
class ModPopupScrim : public ScaledFrame {
public:
    ModPopupScrim() : ScaledFrame("mod_popup_scrim") {}
    std::function<void()> onPress;
    void mouseDown(const ui::MouseEvent&) override {
        if (onPress) onPress();
    }
};

// The editor's own look for the preset browser.
kvclap::BrowserStyle browserStyle();
// The name generator's hints from the patch's character.
kvclap::NameHints nameHints(const ParameterRig& rig);
// Every preset of the tree once, in the order the step arrows walk it: each folder's
// subfolders (the virtual Favorites skipped) before its own presets.
std::vector<kvclap::PresetEntry> stepOrder(const kvclap::FolderNode& root);

class TarnwickEditor final : public ui::ApplicationWindow, public ui::EventTimer {
public:
    static constexpr int kRefreshMs = 33;
    static constexpr unsigned kBackground = 0xff0d0d07;
    static constexpr int kReadoutHoldTicks = 45;
    static constexpr int kBlinkTicks = 4;
    static constexpr std::int64_t kTooltipDelayMs = 700;
    static constexpr std::int64_t kTooltipNeighbourMs = 120;
    static constexpr std::int64_t kTooltipRecentMs = 500;

    explicit TarnwickEditor(EditorContext context);
    ~TarnwickEditor() override;

    const EditorContext& context() const { return services; }
    // Design units to logical pixels.
    float pixelScale() const;

    // ---- pages ----
    void showPanel(PanelId id);
    PanelId currentPanel() const { return currentPage; }
    ui::Bounds contentBounds() const { return {0.f, 0.f, width(), height()}; }
    ui::Bounds visibleContentBounds() const { return contentBounds(); }

    // ---- window size ----
    // The resize grip's wish: width clamped to 500..2000 and to what fits, at the ratio,
    // between the window's top-left corner and the screen's lower-right one, height =
    // width / 1.44 truncated.
    // Attached to a host's window, the host is asked first (ApplicationWindow::resizeWindow).
    void resizeFromGrip(float wantedWidth);

    // ---- refresh, tooltips and readout (EditorRefresh.cpp) ----
    void timerCallback() override;
    void listenForTooltips(ui::Frame& frame);
    TooltipText tooltipUnder(ui::Point windowPoint, const ui::Frame*& frame) const;
    void refreshTooltip();
    void hideTooltip();
    void beginParameterReadout(unsigned int id);
    void updateParameterReadout();
    void endParameterReadout();
    void refreshMidiModule();
    void refreshPresetName();

    // ---- popups and choice lists (EditorPopups.cpp) ----
    void showModulationPopup(unsigned int destinationId, ui::Point anchor, unsigned int valueId);
    void showSourcePopup(dsp::ModSource source, ui::Point anchor);
    void showAlgorithmPopup(ui::Point point);
    void placeAlgorithmPopup();
    void showChoiceMenu(unsigned int id, ui::Point anchor);
    void showChoiceList(std::vector<std::string> items, int index, ui::Point anchor, std::function<void(int)> onPick,
                        float width);
    void showChoiceReadout(unsigned int id, int index);
    void showSteppedValue(unsigned int id);
    void hidePopups();

    // ---- modulation drag (EditorPopups.cpp) ----
    void beginModDrag(dsp::ModSource source, ui::Point origin, ui::Point point);
    void moveModDrag(ui::Point point);
    void dropModDrag(dsp::ModSource source, ui::Point point);
    void cancelModDrag();
    Knob* knobUnder(ui::Point point) const;
    void setDropTarget(Knob* knob);
    void setModuleDropTarget(ModModule* module, unsigned int id);
    Knob* dropKnob() const;
    ModModule* dropModule() const;

    // ---- presets, tuning files and the computer keyboard (EditorPresets.cpp) ----
    void loadPreset(const kvclap::PresetEntry& entry);
    void stepPreset(int direction);
    void showPresetBrowser();
    void cancelPresetBrowser();
    void closePresetBrowser();
    // Writes the author and notes typed into the open browser and not yet stored. The
    // browser's own exits write them; this is for the editor going away or out of sight
    // with the browser still open. A refused write shows in the browser's status line,
    // which nobody may see again: it is also told to onDetailsNotStored.
    void storeBrowserDetails();
    // Hears, as one line naming the preset file and the reason, of details that
    // storeBrowserDetails could not write. The plug-in passes it to the host's log.
    std::function<void(const std::string& line)> onDetailsNotStored;
    // The browser moved or renamed an entry: the current preset and the cancel copy follow it.
    void followPresetMove(const std::filesystem::path& from, const std::filesystem::path& to);
    void toggleFavorite();
    // Writes the current sound to `file` with the details of the preset at `detailsFrom`.
    bool savePresetTo(const std::filesystem::path& file, const std::string& name,
                      const std::filesystem::path& detailsFrom, std::string* why);
    void openTuningDialog();
    void loadTuning(const std::filesystem::path& path);
    void clearTuning();
    void saveDefaults();
    void setComputerKeyboardEnabled(bool on);
    bool isComputerKeyboardOn() const { return keyboardOn; }
    // Replaces how the tuning dialog is started (tests).
    void setFileDialogSpawner(FileDialogSpawner spawner) { dialogSpawner = std::move(spawner); }
    bool isTuningDialogOpen() const { return openDialog != nullptr; }

    // ---- frame overrides ----
    void draw(ui::Canvas& canvas) override;
    // The background is one colour over the whole window: it is current while the size is.
    bool drawingIsCurrent() const override;
    void resized() override;
    void windowChanged() override;
    void focusChanged(bool isFocused, bool wasClicked) override;
    void keyboardLost() override;
    bool keyPress(const ui::KeyEvent& e) override;
    bool keyRelease(const ui::KeyEvent& e) override;

    // ---- parts, for tools and tests ----
    TopBar& topBar() { return *bar; }
    ModStrip& modStrip() { return *strip; }
    MacroPanel& macroPanel() { return *macros; }
    ScaledFrame& page(PanelId id) { return *pages[static_cast<std::size_t>(id)]; }
    SynthPanel& synthPanel() { return *synth; }
    EffectsPanel& effectsPanel() { return *effects; }
    GeneticsPanel& geneticsPanel() { return *genetics; }
    SettingsPanel& settingsPanel() { return *settingsPage; }
    SandWeb& sandWeb() { return *web; }
    StormView& stormView() { return *storm; }
    ModPopup& modPopup() { return *popup; }
    ChoiceMenu& choiceMenu() { return *menu; }
    AlgorithmPopup& algorithmPopup() { return *algorithm; }
    ModPopupScrim& scrim() { return *popupScrim; }
    TooltipView& tooltipView() { return *tooltipBubble; }
    ResizeGrip& resizeGrip() { return *grip; }
    MacroDragLine& dragLine() { return *line; }
    MacroDot& ghostToken() { return *ghost; }
    kvclap::PresetBrowser& presetBrowser() { return *browser; }
    kvclap::PresetTree& presetTree() { return tree; }
    KeyboardModule* keyboardModule() const { return keyboard; }
    ComputerKeyboard& computerKeyboard() { return keys; }
    int readoutHoldTicks() const { return readoutHold; }
    unsigned int readoutParameter() const { return readoutId; }

private:
    // The size and pixel density of the background's last painting.
    struct Painted {
        float width = -1.f, height = -1.f, dpi = 0.f;
        bool operator==(const Painted&) const = default;
    };
    Painted painted;

    struct MidiRow {
        dsp::ModSource source = 0;
        std::int32_t lastCount = 0;
        std::int32_t countdown = 0;
    };
    struct Snapshot {
        std::string name = "Init";
        std::filesystem::path path;
        std::string patch;
        std::int32_t changes = 0;
    };

    void buildPages();
    void buildStrip();
    void buildOverlays();
    void wireSettingsPage();
    void releaseEditorNotes();
    // Empties every callback that reaches this editor, before the frames holding them go.
    void disconnectChildren();
    void pollTuningDialog();
    void queueNote(std::int16_t note, bool on, float velocity);
    int eyeCandyTier() const;

    EditorContext services;
    ParameterRig& rig;
    PresetSession& session;
    const MeterSource& meters;
    const MidiActivity& activity;
    UiNoteQueue& noteQueue;
    MidiFilter& channelFilter;
    GestureLoop& gestureLoop;
    kvclap::Globals* settings;

    ui::Frame content{"content"};
    ui::Palette palette;
    std::unique_ptr<SandWeb> web;
    std::unique_ptr<StormView> storm;
    std::array<std::unique_ptr<ScaledFrame>, kNumPanels> pages;
    GeneticsPanel* genetics = nullptr;
    SynthPanel* synth = nullptr;
    EffectsPanel* effects = nullptr;
    SettingsPanel* settingsPage = nullptr;
    std::unique_ptr<ModStrip> strip;
    KeyboardModule* keyboard = nullptr;
    std::unique_ptr<TopBar> bar;
    std::unique_ptr<MacroPanel> macros;
    std::unique_ptr<MacroDragLine> line;
    std::unique_ptr<MacroDot> ghost;
    std::unique_ptr<ResizeGrip> grip;
    std::unique_ptr<ModPopupScrim> popupScrim;
    std::unique_ptr<ModPopup> popup;
    std::unique_ptr<ChoiceMenu> menu;
    std::unique_ptr<AlgorithmPopup> algorithm;
    std::unique_ptr<kvclap::PresetBrowser> browser;
    std::unique_ptr<TooltipView> tooltipBubble;
    kvclap::PresetTree tree;
    kvclap::NameGenerator names;
    ComputerKeyboard keys;

    // Pages and readout.
    PanelId currentPage = kPanelSynthesizer;
    unsigned int readoutId = 0;
    bool choiceReadoutShown = false;
    int readoutHold = 0;
    bool keyboardOn = false;
    std::int32_t seenPresetCounter = 0;
    std::string shownPresetName;
    std::array<MidiRow, 10> midiRows{};

    // Tooltips.
    bool tooltipsOn = true;
    ui::Point pointer;
    bool pointerInside = false;
    bool pointerPressed = false;
    TooltipText target;
    const ui::Frame* targetFrame = nullptr;
    std::int64_t restStartMs = 0;
    std::int64_t lastHideMs = 0;
    bool suppressed = false;

    // Modulation drag. The highlighted targets are kept as frames of the tree and looked
    // up again before every use, so a page rebuilt during a drag cannot leave one behind.
    ui::Point dragOrigin;
    dsp::ModSource dragSource = 0;
    const ui::Frame* dropKnobFrame = nullptr;
    const ui::Frame* dropModuleFrame = nullptr;
    unsigned int dropModuleId = 0;

    // Presets: the undo copy taken when the browser opens.
    std::vector<std::uint8_t> undoBuffer;
    Snapshot snapshot;
    // The star: the stored text last compared, the stamp of the patch it was compared
    // with, and the answer; the patch is serialised again only when either moved.
    std::string comparedAgainst;
    std::uint64_t comparedStamp = 0;
    bool comparedValid = false;
    bool patchMatches = true;

    // Tuning files.
    bool tuningDialogPending = false;
    FileDialogSpawner dialogSpawner;
    std::unique_ptr<FileDialog> openDialog;
    std::function<void(const std::filesystem::path&)> dialogPick;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    bool destroying = false;
};

// Allocates the editor over the instance's objects, which outlive it; never null.
std::unique_ptr<TarnwickEditor> createEditor(EditorContext context);

}  // namespace tarnwick
