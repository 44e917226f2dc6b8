/*
 * Builds, lays out and tears down the synth's main editor window on top of the parameter rig,
 * preset session, meters and note queues taken from the editor context. The constructor binds
 * those services, then builds the pages, the modulation strip and the window-level overlays, and
 * routes each widget callback back into an editor method. The rig is state shared with the patch:
 * the open module and effect masks, the shown panel and the eye-candy tier are read from it at
 * start and written back by callbacks. Two process-wide switches, the modulation-open mode and
 * tooltips, are loaded from the settings store. The destructor stores browser details, releases
 * held notes, clears every callback, then frees the frames roughly in reverse order of creation.
 */
#include "editor/TarnwickEditor.h"

#include <algorithm>
#include <cmath>

#include "editor/EditorLayout.h"
#include "editor/TopBar.h"
#include "editor/browser/PresetBrowser.h"
#include "editor/modulation/EnvelopeModule.h"
#include "editor/modulation/FunctionModule.h"
#include "editor/modulation/KeyboardModule.h"
#include "editor/modulation/LfoModule.h"
#include "editor/modulation/MacroPanel.h"
#include "editor/modulation/ModPopup.h"
#include "editor/modulation/ModStrip.h"
#include "editor/modulation/SequencerModule.h"
#include "editor/pages/info/AboutPanel.h"
#include "editor/pages/synthesis/AlgorithmPopup.h"
#include "editor/pages/info/Backdrops.h"
#include "editor/pages/effects/EffectsPanel.h"
#include "editor/pages/genetics/GeneticsPanel.h"
#include "editor/pages/settings/SettingsPanel.h"
#include "editor/pages/synthesis/SynthPanel.h"
#include "editor/widgets/ChoiceMenu.h"
#include "editor/widgets/ModGesture.h"
#include "editor/widgets/ResizeGrip.h"
#include "editor/widgets/TooltipView.h"
#include "editor/widgets/Tooltips.h"
#include "kvclap/Globals.h"
#include "params/MidiActivity.h"
#include "params/UiNoteQueue.h"
#include "params/MeterSource.h"
#include "params/ParamIds.h"
#include "params/ParameterRig.h"
#include "params/PresetFile.h"
#include "params/PresetSession.h"
#include "params/PresetText.h"
#include "ui/Canvas.h"

namespace tarnwick {

namespace {

// Packed colour words for the palette's text-editor entries; the text colour serves both typed
// text and default text.
constexpr unsigned kTextFieldBackground = 0xff0d0d07;
constexpr unsigned kTextFieldText = 0xffdcdcdc;
// Stand-in widths that keep all nine modules inside the window.

// The MIDI input module's rows, in the order they blink: Note, Velocity, Pressure,
// Pitch Bend, Modulation, then the five assignable controllers.
constexpr std::array<dsp::ModSource, 10> kMidiRowSources = {6, 5, 16, 17, 7, 18, 19, 20, 21, 22};

// A null settings store yields the fallback, so every caller works without one; the start size,
// for example, then gets 0 for both stored dimensions.
int settingInt(const kvclap::Globals* settings, const char* key, int fallback) {
    return settings ? settings->getInt(key, fallback) : fallback;
}

}  // namespace

// The references are taken from services after it is moved in, so services must come before them
// in the class's member order, and each context pointer dereferenced here must be non-null; only
// settings stays a pointer and may be null.
TarnwickEditor::TarnwickEditor(EditorContext context)
    : ui::ApplicationWindow("tarnwick_editor"), services(std::move(context)), rig(*services.rig),
      session(*services.presetSession), meters(*services.meters), activity(*services.activity),
      noteQueue(*services.noteQueue), channelFilter(*services.channelFilter), gestureLoop(*services.gestureLoop),
      settings(services.settings) {
    // 1-3: the window, the computer keyboard and its callbacks.
    setTitle("Tarnwick");
    setAcceptsKeystrokes(true);
    setOpaque(true);  // the background covers the window
    // Each MIDI row takes its source from kMidiRowSources by index, so midiRows may hold at most
    // ten entries.
    for (std::size_t i = 0; i < midiRows.size(); ++i) midiRows[i].source = kMidiRowSources[i];
    keys.onNoteOn = [this](std::int16_t note, float velocity) { queueNote(note, true, velocity); };
    keys.onNoteOff = [this](std::int16_t note) { queueNote(note, false, 0.f); };
    // A status from the computer keyboard appears only while no control readout is active
    // (readoutId is 0); it arms readoutHold with kReadoutHoldTicks. It reaches bar, which
    // buildOverlays creates before the first keystroke can arrive.
    keys.onStatus = [this](const std::string& label, const std::string& value) {
        if (readoutId != 0) return;
        readoutHold = kReadoutHoldTicks;
        bar->setParameterReadout(label, value);
    };
    dialogSpawner = openFileDialog;

    // 4-5: the text fields' palette and the content frame, which lets presses through.
    palette.setColor(ui::Palette::kTextEditorBackground, kTextFieldBackground);
    palette.setColor(ui::Palette::kTextEditorText, kTextFieldText);
    palette.setColor(ui::Palette::kTextEditorDefaultText, kTextFieldText);
    palette.setValue(ui::Palette::kTextEditorMarginY, 0.f);
    setPalette(&palette);
    addChild(&content);
    content.setIgnoresMouseEvents(true, true);

    // 6-7: the backdrops.
    const int tier = eyeCandyTier();
    web = std::make_unique<SandWeb>(meters, activity);
    content.addChild(web.get(), false);
    web->setQuality(tier);
    storm = std::make_unique<StormView>(meters, activity);
    content.addChild(storm.get(), false);
    storm->setTier(tier);

    // buildOverlays must run before the tooltip lines below, since it creates algorithm and grip.
    buildPages();     // 8-11
    buildStrip();     // 12-13
    buildOverlays();  // 14-24

    // 25: tooltips on the content, the algorithm popup and the grip.
    listenForTooltips(content);
    listenForTooltips(*algorithm);
    grip->tooltip = {"Resize",
                     "Drag to resize the window. It keeps its proportions as it grows and shrinks, to avoid squashing "
                     "the contents."};
    listenForTooltips(*grip);

    // 26: the stored size when there is one, else a share of the display; clamped either way.
    const ui::Bounds display = displaySize();
    // With no stored size both stored values arrive as 0, and startSize then works from the
    // display alone; the result is clamped either way.
    const layout::Size start = layout::startSize(display.width, display.height, settingInt(settings, "uiWidth", 0),
                                                 settingInt(settings, "uiHeight", 0));
    setWindowDimensions(start.width, start.height);
    setFixedAspectRatio(true);

    // 27-29: the stored open masks, then the page, then the callbacks that store the masks.
    strip->applyOpenMask(static_cast<std::uint32_t>(rig.openModules));
    effects->rack().applyOpenMask(static_cast<std::uint32_t>(rig.openEffects));
    // A stored panel outside 0..kNumPanels-1 is ignored, and currentPage keeps its initial value.
    if (rig.panel >= 0 && rig.panel < kNumPanels) currentPage = static_cast<PanelId>(rig.panel);
    // Only the low n bits, one per module in the strip, are compared with the strip's mask. With
    // nine modules, slots is 0x1FF; if the stored word is 0x105 and the mask is also 0x105,
    // nothing is written. When n reaches 32, slots is all ones, which avoids shifting 1u by 32
    // bits.
    strip->onLayoutChanged = [this] {
        // Layout steps that open or close nothing (the keyboard taking the viewport's width)
        // leave the stored word, and so the patch, as it is.
        const std::size_t n = std::min<std::size_t>(strip->displayOrder().size(), 32);
        const std::uint32_t slots = n >= 32 ? ~0u : (1u << n) - 1u;
        const std::uint32_t mask = strip->openMask();
        if ((static_cast<std::uint32_t>(rig.openModules) & slots) != mask)
            rig.openModules = static_cast<std::int32_t>(mask);
    };
    // The effects mask is copied across unchanged on every change.
    effects->onOpenMaskChanged = [this] { rig.openEffects = static_cast<std::int32_t>(effects->rack().openMask()); };

    // 30.
    seenPresetCounter = session.changes;
    // showPanel touches the bar, strip, backdrops, macros and settings page, so it runs only after
    // all of them exist and the masks are applied.
    showPanel(currentPage);
    // The timer starts last, so no tick can reach a half-built editor.
    startTimer(kRefreshMs);
}

// A negative tier in the rig means the patch holds none; the stored setting is used instead, and 2
// when there is no stored value.
int TarnwickEditor::eyeCandyTier() const {
    return rig.eyeCandy >= 0 ? rig.eyeCandy : settingInt(settings, "eyeCandy", 2);
}

// Each page is owned by the pages array; the typed raw pointers kept beside it stay valid until
// the destructor resets those entries and then sets the pointers to null.
void TarnwickEditor::buildPages() {
    auto geneticsPage = std::make_unique<GeneticsPanel>(rig, gestureLoop);
    genetics = geneticsPage.get();
    // The genetics page reads the session name live each time it asks, rather than keeping a copy.
    genetics->presetName = [this] { return session.name; };
    // Renaming clears the session path, so the preset is no longer tied to the file it was loaded
    // from; refreshPresetName then updates the bar.
    genetics->onApplyName = [this](const std::string& name) {
        session.name = name;
        session.path.clear();
        refreshPresetName();
    };
    genetics->onChoiceList = [this](std::vector<std::string> items, int index, ui::Point anchor,
                                    std::function<void(int)> onPick, float width) {
        showChoiceList(std::move(items), index, anchor, std::move(onPick), width);
    };
    auto synthPage = std::make_unique<SynthPanel>(rig);
    synth = synthPage.get();
    auto effectsPage = std::make_unique<EffectsPanel>(rig);
    effects = effectsPage.get();
    auto settingsPanel = std::make_unique<SettingsPanel>(rig, services.devices);
    settingsPage = settingsPanel.get();
    pages[kPanelGenetics] = std::move(geneticsPage);
    pages[kPanelSynthesizer] = std::move(synthPage);
    pages[kPanelEffects] = std::move(effectsPage);
    pages[kPanelSettings] = std::move(settingsPanel);
    pages[kPanelInfo] = std::make_unique<AboutPanel>(services.hostDescription);
    for (auto& page : pages) content.addChild(page.get(), false);

    wireSettingsPage();

    effects->rack().setMeterSource(&meters);
    // The effects page and the strip pass 0 as the third argument to showModulationPopup; the
    // synth page passes what its shownParamFor returns for that id.
    effects->onModPopup = [this](unsigned int id, ui::Point p) { showModulationPopup(id, p, 0); };
    effects->onReadoutBegin = [this](unsigned int id) { beginParameterReadout(id); };
    effects->onReadoutEnd = [this] { endParameterReadout(); };
    effects->onChoiceMenu = [this](unsigned int id, ui::Point p) { showChoiceMenu(id, p); };

    synth->onModulationPopup = [this](unsigned int id, ui::Point p) {
        showModulationPopup(id, p, synth->shownParamFor(id));
    };
    synth->onReadoutBegin = [this](unsigned int id) { beginParameterReadout(id); };
    synth->onReadoutEnd = [this] { endParameterReadout(); };
    synth->onChoiceMenu = [this](unsigned int id, ui::Point p) { showChoiceMenu(id, p); };
    synth->onChoiceReadout = [this](unsigned int id, int index) { showChoiceReadout(id, index); };
    synth->onSteppedValue = [this](unsigned int id) { showSteppedValue(id); };
    synth->onAlgorithmPopup = [this](ui::Point p) { showAlgorithmPopup(p); };
}

// Binds the settings page to the rig, the settings store and the process-wide switches; it needs
// web, because it shows web's current tier.
void TarnwickEditor::wireSettingsPage() {
    SettingsPanel& page = *settingsPage;
    page.setEyeCandy(web->tier());
    page.onEyeCandy = [this](int tier) {
        rig.eyeCandy = tier;
        web->setQuality(tier);
        storm->setTier(tier);
        showPanel(currentPage);
    };
    // Only a stored 1 turns the mode on: a stored 2, for example, gives 0. onModOpen stores the
    // mode as it is given, but the global is set to 1 or 0.
    mod_gesture::detail::g_open = settingInt(settings, "modOpen", 0) == 1 ? 1 : 0;
    page.setModOpen(mod_gesture::detail::g_open);
    page.onModOpen = [this](int mode) {
        mod_gesture::detail::g_open = mode == 1 ? 1 : 0;
        if (settings) settings->setInt("modOpen", mode);
    };
    // The tooltip switch is process-wide: only the first editor of the process loads it.
    if (tooltips::detail::g_enabled < 0) tooltips::detail::g_enabled = settingInt(settings, "tooltips", 1) != 0 ? 1 : 0;
    tooltipsOn = tooltips::detail::g_enabled > 0;
    page.setTooltipsOn(tooltipsOn);
    page.onTooltips = [this](bool on) {
        tooltips::detail::g_enabled = on ? 1 : 0;
        if (settings) settings->setInt("tooltips", on ? 1 : 0);
    };
    page.onSaveDefaults = [this] { saveDefaults(); };
    page.onChoiceList = [this](std::vector<std::string> items, int index, ui::Point anchor,
                               std::function<void(int)> onPick, float width) {
        showChoiceList(std::move(items), index, anchor, std::move(onPick), width);
    };
    page.getMidiChannel = [this] { return channelFilter.channel.load(std::memory_order_relaxed); };
    // Example: 17 or -1 are both stored as 0, while 16 stays 16; the filter and the settings store
    // always hold the same value.
    page.setMidiChannel = [this](int c) {
        // The filter takes 0 (omni) for anything out of range; the store keeps what the filter holds.
        const int stored = c >= 0 && c <= 16 ? c : 0;
        channelFilter.channel.store(stored, std::memory_order_relaxed);
        if (settings) settings->setInt("midiChannel", stored);
    };
    // The device rows are filled once here; showPanel refreshes them again whenever the settings
    // page is shown with rows visible.
    page.refreshDeviceRows();
    page.onReadoutBegin = [this](unsigned int id) { beginParameterReadout(id); };
    page.onReadoutEnd = [this] { endParameterReadout(); };
    page.tuning = services.tuning;
    // The callback only raises tuningDialogPending; no dialog is opened from inside it.
    page.onLoadTuning = [this] { tuningDialogPending = true; };
    page.onClearTuning = [this] { clearTuning(); };
}

// Adds nine modules to the strip, in this order: MIDI input, two envelopes, two function
// generators, two LFOs, the sequencer and the keyboard. Only the keyboard is added with true.
void TarnwickEditor::buildStrip() {
    strip = std::make_unique<ModStrip>();
    // Popups and drags start from the dot's centre in window coordinates, so they line up with the
    // window-level drag line and ghost token.
    strip->onSourcePopup = [this](dsp::ModSource source) { showSourcePopup(source, strip->dotCentreInWindow(source)); };
    strip->onTokenDragStart = [this](dsp::ModSource source, ui::Point p) {
        beginModDrag(source, strip->dotCentreInWindow(source), p);
    };
    strip->onTokenDragMove = [this](dsp::ModSource, ui::Point p) { moveModDrag(p); };
    strip->onTokenDrop = [this](dsp::ModSource source, ui::Point p) { dropModDrag(source, p); };
    strip->onTokenDragCancel = [this] { cancelModDrag(); };
    strip->onModulationPopup = [this](unsigned int id, ui::Point p) { showModulationPopup(id, p, 0); };
    strip->onReadoutBegin = [this](unsigned int id) { beginParameterReadout(id); };
    strip->onReadoutEnd = [this] { endParameterReadout(); };

    using Icon = ModModule::Icon;
    // The rows are added with the same sources and in the same order as kMidiRowSources, which the
    // midiRows table follows.
    auto midi = std::make_unique<ModModule>(Icon::kMidiInput, 0, 0, 200.f);
    midi->addSourceRow(6, "Note");
    midi->addSourceRow(5, "Velocity");
    midi->addSourceRow(16, "Pressure");
    midi->addSourceRow(17, "Pitch Bend");
    midi->addSourceRow(7, "Modulation");
    // The five assignable controllers take sources 18 to 22, and each row carries the same "CC"
    // label.
    for (dsp::ModSource cc = 18; cc <= 22; ++cc) midi->addSourceRow(cc, "CC");
    strip->addModule(std::move(midi), false);
    strip->addModule(std::make_unique<EnvelopeModule>(rig, 1, 1, param_id::kEnvBase), false);
    // The second envelope's parameter block starts 16 ids after the first one's.
    strip->addModule(std::make_unique<EnvelopeModule>(rig, 2, 2, param_id::kEnvBase + 16), false);
    for (int i = 0; i < 2; ++i) {
        // Function generator i gets source 23 + i and an EOR row on 25 + i: that is 23 and 25 for
        // the first, 24 and 26 for the second.
        auto fg = std::make_unique<FunctionModule>(rig, i, static_cast<dsp::ModSource>(23 + i));
        fg->addSourceRow(static_cast<dsp::ModSource>(25 + i), "EOR");
        strip->addModule(std::move(fg), false);
    }
    for (int i = 0; i < 2; ++i)
        strip->addModule(std::make_unique<LfoModule>(rig, i, static_cast<dsp::ModSource>(3 + i)), false);
    auto sequencer = std::make_unique<SeqModule>(rig);
    sequencer->setMeterSource(&meters);
    sequencer->addSourceRow(28, "Gate");
    strip->addModule(std::move(sequencer), false);
    auto keyboardModule = std::make_unique<KeyboardModule>(rig, noteQueue);
    // The strip owns the keyboard module; the raw pointer is kept so releaseEditorNotes can reach
    // it, and the destructor sets it to null before the strip goes.
    keyboard = keyboardModule.get();
    strip->addModule(std::move(keyboardModule), true);
    content.addChild(strip.get());
}

// Creates the top bar, macro panel, drag visuals, grip, popups, preset browser and tooltip bubble.
// Everything after the macro panel is a direct child of the window marked on top, and the tooltip
// bubble is added last.
void TarnwickEditor::buildOverlays() {
    // 14: the top bar.
    bar = std::make_unique<TopBar>();
    bar->onPanelChosen = [this](PanelId id) { showPanel(id); };
    bar->onBrowse = [this] { showPresetBrowser(); };
    bar->onStep = [this](int direction) { stepPreset(direction); };
    bar->onFavoriteClicked = [this] { toggleFavorite(); };
    bar->setKeyboardToggleVisible(services.standalone);
    bar->onKeyboardToggled = [this](bool on) { setComputerKeyboardEnabled(on); };
    // Only a standalone build shows the keyboard toggle, and there the computer keyboard starts
    // out enabled.
    if (services.standalone) setComputerKeyboardEnabled(true);
    content.addChild(bar.get());

    // 15: the macro panel.
    macros = std::make_unique<MacroPanel>(rig);
    macros->setMeterSource(&meters);
    // Macro index m maps to modulation source 8 + m in the popup, drag and drop callbacks alike.
    macros->onOpenPopup = [this](int macro) {
        showSourcePopup(static_cast<dsp::ModSource>(8 + macro), macros->dotCentreInWindow(macro));
    };
    macros->onDragStart = [this](int macro, ui::Point p) {
        beginModDrag(static_cast<dsp::ModSource>(8 + macro), macros->dotCentreInWindow(macro), p);
    };
    macros->onDragMove = [this](int, ui::Point p) { moveModDrag(p); };
    macros->onDrop = [this](int macro, ui::Point p) { dropModDrag(static_cast<dsp::ModSource>(8 + macro), p); };
    macros->onDragCancel = [this] { cancelModDrag(); };
    macros->onReadoutBegin = [this](unsigned int id) { beginParameterReadout(id); };
    macros->onReadoutEnd = [this] { endParameterReadout(); };
    macros->onChoiceReadout = [this](unsigned int id, int index) { showChoiceReadout(id, index); };
    macros->onRevealModule = [this](ModModule::Icon icon) { strip->reveal(icon); };
    content.addChild(macros.get());

    // 16: the drag line and the ghost token.
    line = std::make_unique<MacroDragLine>();
    ghost = std::make_unique<MacroDot>();
    ghost->setGhost(true);
    // The drag line and ghost token are children of the window rather than of content, so a drag
    // can be drawn across every region.
    for (ui::Frame* f : {static_cast<ui::Frame*>(line.get()), static_cast<ui::Frame*>(ghost.get())}) {
        addChild(f, false);
        f->setOnTop(true);
    }

    // 17: the grip.
    grip = std::make_unique<ResizeGrip>();
    grip->onResize = [this](int width) { resizeFromGrip(static_cast<float>(width)); };
    addChild(grip.get());
    grip->setOnTop(true);

    // 18-21: the scrim and the popups.
    popupScrim = std::make_unique<ModPopupScrim>();
    // A press on the scrim, the popup's close button or a menu dismissal all go through
    // hidePopups.
    popupScrim->onPress = [this] { hidePopups(); };
    addChild(popupScrim.get(), false);
    popupScrim->setOnTop(true);
    popup = std::make_unique<ModPopup>(rig);
    popup->onClose = [this] { hidePopups(); };
    addChild(popup.get(), false);
    popup->setOnTop(true);
    menu = std::make_unique<ChoiceMenu>();
    menu->onDismiss = [this] { hidePopups(); };
    addChild(menu.get(), false);
    menu->setOnTop(true);
    algorithm = std::make_unique<AlgorithmPopup>(rig);
    // The algorithm popup only hides itself and does not call hidePopups.
    algorithm->onClose = [this] { algorithm->setVisible(false); };
    addChild(algorithm.get(), false);
    algorithm->setOnTop(true);

    // 22-23: the preset tree and the browser.
    tree.scan("Tarnwick", kPresetExtension);
    browser = std::make_unique<kvclap::PresetBrowser>();
    browser->setStyle(browserStyle());
    // Reading and writing preset metadata is handed to the free preset-file functions; a failed
    // write reports its reason through the why pointer.
    browser->setMetaHooks([](const std::filesystem::path& p) { return readPresetMeta(p); },
                          [](const std::filesystem::path& p, const kvclap::PresetMeta& m, std::string* why) {
                              return writePresetMeta(p, m, why);
                          },
                          readPresetMetaWithin);
    browser->attach(&tree);
    // Selecting an entry and committing it both load the preset.
    browser->onSelect = [this](const kvclap::PresetEntry& e) { loadPreset(e); };
    browser->onCommit = [this](const kvclap::PresetEntry& e) { loadPreset(e); };
    browser->onCancel = [this] { cancelPresetBrowser(); };
    browser->onClose = [this] { closePresetBrowser(); };
    browser->onMoved = [this](const std::filesystem::path& from, const std::filesystem::path& to) {
        followPresetMove(from, to);
    };
    browser->onSaveToPath = [this](const std::filesystem::path& file, const std::string& name,
                                   const std::filesystem::path& detailsFrom,
                                   std::string* why) { return savePresetTo(file, name, detailsFrom, why); };
    // Suggested names are generated from hints taken from the current rig.
    browser->onSuggestName = [this] { return names.generate(nameHints(rig)); };
    browser->onCheckPaste = checkPastedPreset;
    addChild(browser.get(), false);
    browser->setOnTop(true);

    // 24: the tooltip bubble, topmost.
    tooltipBubble = std::make_unique<TooltipView>();
    addChild(tooltipBubble.get(), false);
    tooltipBubble->setOnTop(true);
}

// Each child is detached from its parent before its owner is reset, so no parent keeps a pointer
// to freed memory. Content is a member rather than a heap frame, so it is detached last.
TarnwickEditor::~TarnwickEditor() {
    // A host closing the window, a plug-in destroyed or a program quitting takes the
    // browser down without any of its exits: what was typed into its details is written
    // first, while the editor is still whole (a refused write goes to onDetailsNotStored).
    storeBrowserDetails();

    // Notes this editor started must not sound on after it: the computer keyboard's
    // held keys and the on-screen keyboard's notes are released while their callbacks
    // still reach the note queue.
    releaseEditorNotes();

    // From here on nothing is dispatched: the timer stops, a dialog still open is ended
    // and its answer dropped, and every callback that reaches this editor is cleared
    // before the frames that hold it go.
    destroying = true;
    *alive = false;
    stopTimer();
    openDialog.reset();
    dialogPick = nullptr;
    disconnectChildren();

    // The pages are detached and freed from the last index to the first; their typed pointers are
    // set to null just after.
    for (int k = kNumPanels - 1; k >= 0; --k) {
        content.removeChild(pages[static_cast<std::size_t>(k)].get());
        pages[static_cast<std::size_t>(k)].reset();
    }
    genetics = nullptr;
    synth = nullptr;
    effects = nullptr;
    settingsPage = nullptr;
    removeChild(grip.get());
    grip.reset();
    shownPresetName.clear();
    snapshot = {};
    undoBuffer.clear();
    removeChild(browser.get());
    browser.reset();
    content.removeChild(bar.get());
    bar.reset();
    // The overlays are detached from the window first, then freed one by one.
    for (ui::Frame* f : {static_cast<ui::Frame*>(algorithm.get()), static_cast<ui::Frame*>(menu.get()),
                         static_cast<ui::Frame*>(popup.get()), static_cast<ui::Frame*>(popupScrim.get()),
                         static_cast<ui::Frame*>(tooltipBubble.get()), static_cast<ui::Frame*>(ghost.get()),
                         static_cast<ui::Frame*>(line.get())})
        removeChild(f);
    algorithm.reset();
    menu.reset();
    popup.reset();
    popupScrim.reset();
    tooltipBubble.reset();
    ghost.reset();
    line.reset();
    content.removeChild(macros.get());
    macros.reset();
    keyboard = nullptr;
    content.removeChild(strip.get());
    strip.reset();
    content.removeChild(storm.get());
    storm.reset();
    content.removeChild(web.get());
    web.reset();
    removeChild(&content);
}

// Clears every callback the editor installed, including menu->onPick, which is not set in this
// constructor. It dereferences genetics, settingsPage, effects, synth, strip, macros, bar, grip,
// the popups and the browser, so it must run before any of them is freed.
void TarnwickEditor::disconnectChildren() {
    keys.onNoteOn = nullptr;
    keys.onNoteOff = nullptr;
    keys.onStatus = nullptr;
    onContentsResized.clear();
    onResizeRequest = nullptr;

    genetics->presetName = nullptr;
    genetics->onApplyName = nullptr;
    genetics->onChoiceList = nullptr;
    SettingsPanel& page = *settingsPage;
    page.onEyeCandy = nullptr;
    page.onModOpen = nullptr;
    page.onTooltips = nullptr;
    page.onSaveDefaults = nullptr;
    page.onReadoutBegin = nullptr;
    page.onReadoutEnd = nullptr;
    page.onLoadTuning = nullptr;
    page.onClearTuning = nullptr;
    page.onChoiceList = nullptr;
    page.getMidiChannel = nullptr;
    page.setMidiChannel = nullptr;
    effects->onOpenMaskChanged = nullptr;
    effects->onModPopup = nullptr;
    effects->onReadoutBegin = nullptr;
    effects->onReadoutEnd = nullptr;
    effects->onChoiceMenu = nullptr;
    synth->onModulationPopup = nullptr;
    synth->onReadoutBegin = nullptr;
    synth->onReadoutEnd = nullptr;
    synth->onChoiceMenu = nullptr;
    synth->onChoiceReadout = nullptr;
    synth->onSteppedValue = nullptr;
    synth->onAlgorithmPopup = nullptr;

    strip->onSourcePopup = nullptr;
    strip->onTokenDragStart = nullptr;
    strip->onTokenDragMove = nullptr;
    strip->onTokenDrop = nullptr;
    strip->onTokenDragCancel = nullptr;
    strip->onModulationPopup = nullptr;
    strip->onReadoutBegin = nullptr;
    strip->onReadoutEnd = nullptr;
    strip->onLayoutChanged = nullptr;
    macros->onOpenPopup = nullptr;
    macros->onDragStart = nullptr;
    macros->onDragMove = nullptr;
    macros->onDrop = nullptr;
    macros->onDragCancel = nullptr;
    macros->onReadoutBegin = nullptr;
    macros->onReadoutEnd = nullptr;
    macros->onChoiceReadout = nullptr;
    macros->onRevealModule = nullptr;
    bar->onPanelChosen = nullptr;
    bar->onBrowse = nullptr;
    bar->onStep = nullptr;
    bar->onFavoriteClicked = nullptr;
    bar->onKeyboardToggled = nullptr;

    grip->onResize = nullptr;
    popupScrim->onPress = nullptr;
    popup->onClose = nullptr;
    menu->onPick = nullptr;
    menu->onDismiss = nullptr;
    algorithm->onClose = nullptr;
    browser->onSelect = nullptr;
    browser->onCommit = nullptr;
    browser->onCancel = nullptr;
    browser->onClose = nullptr;
    browser->onMoved = nullptr;
    browser->onSaveToPath = nullptr;
    browser->onSuggestName = nullptr;
    browser->onCheckPaste = nullptr;
}

// keyboard is null once the strip has gone, so the on-screen keyboard is released only while it is
// still there.
void TarnwickEditor::releaseEditorNotes() {
    keys.releaseAll();
    if (keyboard) keyboard->releaseAllNotes();
}

// The scale is derived from the height alone; the fixed aspect ratio keeps the width in step.
float TarnwickEditor::pixelScale() const { return layout::pixelScale(height()); }

// Records the size and DPI scale of this paint; drawingIsCurrent compares them with the present
// ones to tell whether the window changed since the last draw.
void TarnwickEditor::draw(ui::Canvas& canvas) {
    canvas.setColor(kBackground);
    canvas.fill(0.f, 0.f, width(), height());
    painted = {width(), height(), dpiScale()};
}

bool TarnwickEditor::drawingIsCurrent() const { return painted == Painted{width(), height(), dpiScale()}; }

// Returns at once during destruction, while frames are being freed. The new pixel scale is set on
// every frame before any bounds change.
void TarnwickEditor::resized() {
    if (destroying) return;
    const float s = pixelScale();
    ScaledFrame* scaled[] = {bar.get(),    web.get(),   storm.get(), tooltipBubble.get(), strip.get(),
                             macros.get(), popup.get(), menu.get(),  algorithm.get(),     popupScrim.get(),
                             line.get(),   ghost.get(), grip.get()};
    for (ScaledFrame* f : scaled)
        if (f) f->setPixelScale(s);
    for (auto& page : pages) page->setPixelScale(s);
    if (browser) browser->setPixelScale(s);

    const layout::EditorBounds b = layout::editorBounds(width(), height());
    browser->setBounds(b.browser);
    grip->setBounds(b.grip);
    content.setBounds(b.content);
    bar->setBounds(b.topBar);
    for (auto& page : pages) page->setBounds(b.page);
    web->setBounds(b.page);
    storm->setBounds(b.page);
    strip->setBounds(b.strip);
    macros->setBounds(b.macroPanel);
    // The algorithm popup is repositioned only while it is shown.
    if (algorithm->isVisible()) placeAlgorithmPopup();
}

// Ids outside the panel range are ignored. The chosen panel is written to rig.panel, so it travels
// with the patch. The strip and the macro dots appear only on the synthesizer and effects pages,
// web is always hidden, and storm shows on genetics or info unless the tier is 0.
void TarnwickEditor::showPanel(PanelId id) {
    if (id < 0 || id >= kNumPanels) return;
    currentPage = id;
    rig.panel = id;
    for (int k = 0; k < kNumPanels; ++k) pages[static_cast<std::size_t>(k)]->setVisible(k == id);
    bar->setActivePanel(id);
    strip->setVisible(id == kPanelSynthesizer || id == kPanelEffects);
    web->setVisible(false);
    storm->setVisible((id == kPanelGenetics || id == kPanelInfo) && web->tier() != 0);
    macros->setDotsVisible(id == kPanelSynthesizer || id == kPanelEffects);
    if (id == kPanelSettings && settingsPage->showsDeviceRows()) settingsPage->refreshDeviceRows();
}

// The room is measured to the screen's right and bottom edges: a screen at x 0 with width 1920
// gives roomWidth 1920. A zero-sized screen leaves both rooms at 0, and a result with zero width
// leaves the window as it is.
void TarnwickEditor::resizeFromGrip(float wantedWidth) {
    // The room from the window's top-left corner to the screen's lower-right one: the
    // grip, at the lower-right of the window, stays on the screen.
    const ui::Bounds screen = screenBounds();
    float roomWidth = 0.f, roomHeight = 0.f;
    if (screen.width > 0.f && screen.height > 0.f) {
        roomWidth = std::max(1.f, screen.x + screen.width);
        roomHeight = std::max(1.f, screen.y + screen.height);
    }
    const layout::Size size = layout::gripSize(wantedWidth, roomWidth, roomHeight);
    if (size.width > 0.f) resizeWindow(size.width, size.height);
}

// Does nothing without a settings store. Each listed parameter is stored as its plain value
// rounded to an int, so 2.6 becomes 3; an id that the rig does not find is skipped. With no tuning
// file loaded, tunFile is stored as an empty string.
void TarnwickEditor::saveDefaults() {
    if (!settings) return;
    settings->setInt("eyeCandy", web->tier());
    struct Default {
        const char* key;
        std::uint32_t id;
    };
    static constexpr Default kDefaults[] = {
        {"oversampling", param_id::kOversampling},
        {"mpe", param_id::kMpeMode},
        {"cc1", param_id::ccNumber(0)},
        {"cc2", param_id::ccNumber(1)},
        {"cc3", param_id::ccNumber(2)},
        {"cc4", param_id::ccNumber(3)},
        {"cc5", param_id::ccNumber(4)},
        {"mtsEsp", param_id::kMtsEsp},
        {"tuningRetune", param_id::kTuningRetune},
        {"pitchbendOverride", param_id::kBendOverride},
        {"pitchbendOverrideAmount", param_id::kBendOverrideRange},
        {"atSmoothing", param_id::kAftertouchSmoothing},
        {"atAttack", param_id::kAftertouchAttack},
        {"atDecay", param_id::kAftertouchDecay},
        {"outputLimiter", param_id::kOutputLimiter},
    };
    for (const Default& d : kDefaults)
        if (const Parameter* p = rig.byId(d.id)) settings->setInt(d.key, static_cast<int>(std::round(p->plain())));
    settings->setString("tunFile", rig.tunTuning() ? rig.tunTuning()->path : std::string());
}

// Factory that hands the context to a new editor and returns it as the sole owner.
std::unique_ptr<TarnwickEditor> createEditor(EditorContext context) {
    return std::make_unique<TarnwickEditor>(std::move(context));
}

}  // namespace tarnwick
