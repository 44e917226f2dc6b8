// Presets from the editor (loading, stepping, the browser with its undo copy, the
// favourite, saving and the name suggestion), tuning files, and the computer keyboard.
#include <algorithm>
#include <cmath>

#include "editor/TarnwickEditor.h"
#include "editor/TopBar.h"
#include "editor/browser/PresetBrowser.h"
#include "editor/modulation/KeyboardModule.h"
#include "editor/modulation/MacroPanel.h"
#include "editor/modulation/ModStrip.h"
#include "editor/pages/genetics/GeneticsPanel.h"
#include "editor/pages/settings/SettingsPanel.h"
#include "editor/widgets/Fonts.h"
#include "kvclap/Globals.h"
#include "params/UiNoteQueue.h"
#include "params/ParamIds.h"
#include "params/ParameterRig.h"
#include "params/PresetFile.h"
#include "params/PresetSession.h"
#include "params/TuningFile.h"
#include "ui/Events.h"

namespace tarnwick {

namespace {

void collect(const kvclap::FolderNode& folder, std::vector<kvclap::PresetEntry>& out) {
    for (const kvclap::FolderNode& child : folder.children)
        if (!child.isVirtual) collect(child, out);
    out.insert(out.end(), folder.presets.begin(), folder.presets.end());
}

// x / 100 limited to 0..1.
double unit(double x) { return std::clamp(x / 100.0, 0.0, 1.0); }

// The modifier bits that keep a key from playing: Control, Option, Command and Meta.
constexpr int kBlockingModifiers = ui::kModifierRegCtrl | ui::kModifierAlt | ui::kModifierCmd | ui::kModifierMeta;

}  // namespace

std::vector<kvclap::PresetEntry> stepOrder(const kvclap::FolderNode& root) {
    std::vector<kvclap::PresetEntry> out;
    collect(root, out);
    return out;
}

kvclap::NameHints nameHints(const ParameterRig& rig) {
    using namespace param_id;
    auto value = [&rig](std::uint32_t id, double fallback) {
        const Parameter* p = rig.byId(id);
        return p ? p->plain() : fallback;
    };
    auto running = [&rig](int effect) {
        const Parameter* p = rig.byId(param_id::fxBypass(effect));
        return p && p->plain() < 0.5;
    };
    kvclap::NameHints h;

    const Parameter* type = rig.byId(kFilterType);
    const int t = type ? static_cast<int>(type->plain()) : 0;
    const double f = value(kFilterFreq, 20000.0);
    const double a = std::log(std::max(f, 20.0) / 20.0) / std::log(1000.0);
    double b = a;
    if (!type || t == 0)
        b = 0.6;
    else if (t == 2 || t == 6 || t == 9 || t == 11)
        b = 0.4 * a + 0.6;
    const double fold = unit(value(kFoldAmount, 0.0));
    const double cross = unit(value(kCrossMod, 0.0));
    h.brightness = static_cast<float>(std::clamp(b + 0.25 * fold + 0.2 * cross, 0.0, 1.0));

    h.grit =
        static_cast<float>(std::max({running(4) ? unit(value(fxMix(fx::kDistortion), 0.0)) : 0.0,
                                     unit(value(kRegen, 0.0)), unit(value(kFilterDrive, 0.0)), fold, 0.7 * cross}));

    const Parameter* decay = rig.byId(envDecay(0));
    if ((!decay || decay->plain() < 700.0) && value(envSustain(0), 100.0) / 100.0 < 0.15)
        h.envelope = 0.1f;
    else if (value(envAttack(0), 0.0) > 300.0 || value(envRelease(0), 0.0) > 1500.0)
        h.envelope = 0.9f;
    else
        h.envelope = 0.5f;

    const Parameter* range = rig.byId(kRange);
    const double weight = range ? 0.5 + 0.25 * (2 - static_cast<int>(range->plain())) : 0.5;
    h.low = static_cast<float>(std::clamp(weight + 0.3 * unit(value(kSubLevel, 0.0)), 0.0, 1.0));

    h.wet = static_cast<float>(std::max(running(1) ? unit(value(fxMix(fx::kDelay), 0.0)) : 0.0,
                                        running(2) ? unit(value(fxMix(fx::kReverb), 0.0)) : 0.0));
    h.motion = static_cast<float>(std::max(running(3) ? unit(value(fxMix(fx::kModulation), 0.0)) : 0.0,
                                           running(5) ? unit(value(fxMix(fx::kPhaser), 0.0)) : 0.0));
    h.air = static_cast<float>(unit(value(kNoiseLevel, 0.0)));
    h.mono = value(kVoiceMode, 0.0) >= 0.5;
    return h;
}

kvclap::BrowserStyle browserStyle() {
    kvclap::BrowserStyle style;
    style.font = [](kvclap::FontWeight weight, float size, float dpiScale) {
        const int w = static_cast<int>(weight);
        return fonts::get(static_cast<fonts::Weight>(w >= 0 && w < 4 ? w : 2), size, dpiScale);
    };
    style.panelRadius = 5.f;
    style.destructiveColor = 0xffc24444;
    style.shadowColor = 0xb0000000;
    style.folderIconColor = 0xff8c8c8c;
    style.tabBorderColor = 0xff333333;
    style.tabBorderHoverColor = 0xff5a5a5a;
    return style;
}

// ---- presets ----

void TarnwickEditor::loadPreset(const kvclap::PresetEntry& entry) {
    ParameterRig::StateReplaceScope scope(rig);
    if (keyboard) keyboard->releaseAllNotes();
    macros->cancelNameEdits();
    if (!loadPresetFile(rig, entry.path, &gestureLoop)) return;
    strip->applyOpenMask(static_cast<std::uint32_t>(rig.openModules));
    session.name = entry.name;
    session.path = entry.path;
    session.patch = presetPatchXml(rig, &gestureLoop);
    refreshPresetName();
    genetics->presetLoaded(session.name);
}

void TarnwickEditor::stepPreset(int direction) {
    const std::vector<kvclap::PresetEntry> list = stepOrder(tree.root);
    if (list.empty()) return;
    const int n = static_cast<int>(list.size());
    int position = direction <= 0 ? n - 1 : 0;
    if (!session.path.empty()) {
        const auto it = std::find_if(list.begin(), list.end(),
                                     [&](const kvclap::PresetEntry& e) { return e.path == session.path; });
        if (it != list.end()) position = (((static_cast<int>(it - list.begin()) + direction) % n) + n) % n;
    }
    loadPreset(list[static_cast<std::size_t>(position)]);
}

void TarnwickEditor::showPresetBrowser() {
    undoBuffer = rig.saveToBuffer();
    snapshot = {session.name, session.path, session.patch, session.changes};
    tree.rescan();
    browser->refresh();
    if (!session.path.empty()) browser->showPreset(session.path);
    browser->setBounds(0.f, 0.f, width(), height());
    browser->setVisible(true);
    browser->requestKeyboardFocus();
}

void TarnwickEditor::cancelPresetBrowser() {
    {
        ParameterRig::StateReplaceScope scope(rig);
        if (keyboard) keyboard->releaseAllNotes();
        macros->cancelNameEdits();
        if (rig.loadFromBuffer(undoBuffer)) {
            session.name = snapshot.name;
            session.path = snapshot.path;
            session.patch = snapshot.patch;
            session.changes = snapshot.changes;
            // This counter value is the editor's own doing, not a load by the host.
            seenPresetCounter = session.changes;
            refreshPresetName();
            genetics->presetLoaded(session.name);
        }
    }
    closePresetBrowser();
}

void TarnwickEditor::closePresetBrowser() {
    browser->setVisible(false);
    // The keys come back at once, not at the next refresh: a key or a click that follows
    // the frame without the browser acts on what that frame shows, and a text field it
    // puts the focus in keeps it.
    if (keyboardOn) requestKeyboardFocus();
}

void TarnwickEditor::storeBrowserDetails() {
    if (!browser->isVisible()) return;
    const kvclap::PresetBrowser::DetailsRefusal refused = browser->storeDetails();
    if (refused.file.empty() || !onDetailsNotStored) return;
    // The whole path: a log is read without the browser's tree beside it.
    std::string line = "The details typed for the preset \"" + refused.file.string() + "\" were not stored" +
                       (refused.reason.empty() ? "" : ": " + refused.reason);
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    onDetailsNotStored(line);
}

void TarnwickEditor::followPresetMove(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Without this the current preset would point at a file that is gone: stepping would
    // restart from the ends and the top bar's star would mark a missing file.
    auto follow = [&](std::filesystem::path& path, std::string& name) {
        if (path.empty()) return false;
        if (path == from) {
            path = to;
            name = to.stem().string();
            return true;
        }
        const std::filesystem::path rel = path.lexically_relative(from);
        if (rel.empty() || *rel.begin() == "..") return false;
        path = to / rel;
        return true;
    };
    if (follow(session.path, session.name)) refreshPresetName();
    follow(snapshot.path, snapshot.name);
}

void TarnwickEditor::toggleFavorite() {
    if (session.path.empty()) return;
    tree.toggleFavorite(session.path);
    tree.rescan();
    refreshPresetName();
}

bool TarnwickEditor::savePresetTo(const std::filesystem::path& file, const std::string& name,
                                  const std::filesystem::path& detailsFrom, std::string* why) {
    if (!writePresetFile(rig, file, name, &gestureLoop, why, detailsFrom)) return false;
    // The file now holds this patch: it becomes the current preset (named without the
    // edited mark, stepping goes on from it), and the browser's undo copy moves to it, so
    // that leaving the browser by cancel keeps what was just saved.
    session.name = name;
    session.path = file;
    session.patch = presetPatchXml(rig, &gestureLoop);
    undoBuffer = rig.saveToBuffer();
    snapshot = {session.name, session.path, session.patch, session.changes};
    refreshPresetName();
    return true;
}

// ---- tuning files ----

void TarnwickEditor::openTuningDialog() {
    std::filesystem::path folder;
    if (settings) folder = pathFromUtf8(settings->getString("tunDir", ""));
    if (folder.empty() && rig.tunTuning()) folder = pathFromUtf8(rig.tunTuning()->path).parent_path();
    std::error_code ignored;
    if (!folder.empty() && !std::filesystem::is_directory(folder, ignored)) folder.clear();

    FileDialogRequest request;
    request.title = "Load Tuning";
    request.filterName = "AnaMark tuning";
    request.filterSpec = "tun";
    request.defaultPath = folder;
    request.parentWindow = nullptr;
    openDialog = dialogSpawner ? dialogSpawner(request) : nullptr;
    if (!openDialog) {
        settingsPage->setTuningMessage("Could not open a file dialog: install zenity or kdialog.");
        return;
    }
    dialogPick = [weak = std::weak_ptr<bool>(alive), this](const std::filesystem::path& path) {
        const auto token = weak.lock();
        if (token && *token) loadTuning(path);
    };
}

void TarnwickEditor::pollTuningDialog() {
    if (!openDialog) return;
    std::filesystem::path chosen;
    const FileDialog::Status status = openDialog->poll(chosen);
    if (status == FileDialog::Status::Running) return;
    openDialog.reset();
    auto pick = std::move(dialogPick);
    dialogPick = nullptr;
    if (status == FileDialog::Status::Chosen && !chosen.empty() && pick) pick(chosen);
}

void TarnwickEditor::loadTuning(const std::filesystem::path& path) {
    const TuningFileResult result = loadTuningFile(path);
    if (!result.ok) {
        settingsPage->setTuningMessage("Could not load " + pathToUtf8(path.filename()) + ": " + result.error);
        return;
    }
    settingsPage->setTuningMessage("");
    ParameterRig::TunTuning tuning;
    tuning.name = result.name;
    tuning.path = pathToUtf8(path);
    tuning.semitones = result.semitones;
    tuning.plays = result.plays;
    rig.setTunTuning(std::move(tuning));
    if (rig.onDirty) rig.onDirty();
    if (settings) settings->setString("tunDir", pathToUtf8(path.parent_path()));
}

void TarnwickEditor::clearTuning() {
    settingsPage->setTuningMessage("");
    if (!rig.tunTuning()) return;
    rig.clearTunTuning();
    if (rig.onDirty) rig.onDirty();
}

// ---- computer keyboard ----

void TarnwickEditor::queueNote(std::int16_t note, bool on, float velocity) {
    noteQueue.push(UiNoteQueue::pack(on ? UiNoteQueue::kNoteOn : UiNoteQueue::kNoteOff, note), on ? velocity : 0.f);
    if (keyboard) keyboard->setComputerKeyHeld(note, on);
}

void TarnwickEditor::setComputerKeyboardEnabled(bool on) {
    if (!services.standalone || on == keyboardOn) return;
    keyboardOn = on;
    bar->setKeyboardOn(on);
    if (!on)
        keys.releaseAll();
    else
        requestKeyboardFocus();  // outside a window this does nothing: windowChanged asks again
}

void TarnwickEditor::windowChanged() {
    // The window takes the keyboard for the computer keyboard as it opens, before its
    // first frame, so that a click into a text field there is never undone by a later
    // request of the editor's.
    if (keyboardOn && eventHandler()) requestKeyboardFocus();
}

bool TarnwickEditor::keyPress(const ui::KeyEvent& e) {
    if (!keyboardOn || (e.modifiers & kBlockingModifiers) != 0) return false;
    return keys.keyDown(e.keyCode, e.isRepeat);
}

bool TarnwickEditor::keyRelease(const ui::KeyEvent& e) {
    if (!keyboardOn) return false;
    return keys.keyUp(e.keyCode);
}

void TarnwickEditor::focusChanged(bool isFocused, bool) {
    if (!isFocused && !destroying) keys.releaseAll();
}

void TarnwickEditor::keyboardLost() {
    // The held keys' releases go elsewhere now (a key that bubbled up from a focused
    // child included): their notes end here.
    if (!destroying) keys.releaseAll();
}

}  // namespace tarnwick
