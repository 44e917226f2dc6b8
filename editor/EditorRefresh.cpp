// The editor's 33 ms refresh: visible controls follow the patch, tooltips, the MIDI
// input rows' blink, the parameter readout, a preset loaded by the host and the star
// of a changed preset.
#include <bit>
#include <cmath>

#include "editor/EditorLayout.h"
#include "editor/TarnwickEditor.h"
#include "editor/TopBar.h"
#include "editor/modulation/KeyboardModule.h"
#include "editor/modulation/MacroPanel.h"
#include "editor/modulation/ModPopup.h"
#include "editor/modulation/ModStrip.h"
#include "editor/pages/synthesis/AlgorithmPopup.h"
#include "editor/pages/effects/EffectsPanel.h"
#include "editor/pages/genetics/GeneticsPanel.h"
#include "editor/pages/settings/SettingsPanel.h"
#include "editor/pages/synthesis/SynthPanel.h"
#include "editor/browser/PresetBrowser.h"
#include "editor/widgets/Knob.h"
#include "editor/widgets/TooltipView.h"
#include "editor/widgets/Tooltips.h"
#include "params/MidiActivity.h"
#include "params/GestureLoop.h"
#include "params/ParamIds.h"
#include "params/ParameterRig.h"
#include "params/PresetFile.h"
#include "params/PresetSession.h"
#include "ui/Clock.h"

namespace tarnwick {

namespace {
// Rows below this index count their own source; row i from here on watches the controller held by
// CC parameter i - 5, so row 7 reads ccNumber(2).
constexpr int kFirstControllerRow = 5;  // rows 5..9 are CC 18..22

// FNV-1a over everything the patch text is made of, so that the text is serialised
// again only when one of them moved.
class PatchStamp {
public:
    // Feeds the eight bytes lowest first, xor then multiply, so a change in any byte moves the
    // stamp.
    void add(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            hash ^= (v >> (8 * i)) & 0xFF;
            hash *= 1099511628211ull;
        }
    }
    // The length goes in first, so the pair "ab","c" and the pair "a","bc" give different byte
    // streams.
    void add(const std::string& s) {
        add(s.size());
        for (unsigned char c : s) {
            hash ^= c;
            hash *= 1099511628211ull;
        }
    }
    std::uint64_t value() const { return hash; }

private:
    std::uint64_t hash = 14695981039346656037ull;
};

// Folds every input of the patch text into one number in a fixed order; refreshPresetName compares
// it each tick, so equal stamps spare the serialisation.
std::uint64_t patchStamp(const ParameterRig& rig, const GestureLoop& loop) {
    PatchStamp stamp;
    // Raw bits are hashed, so any change to a value, however small, moves the stamp.
    for (std::size_t i = 0; i < rig.size(); ++i) stamp.add(std::bit_cast<std::uint64_t>(rig.byIndex(i)->plain()));
    for (const ModAssignment& row : rig.modAssignments()) {
        stamp.add(row.source);
        stamp.add(row.target);
        stamp.add(std::bit_cast<std::uint64_t>(row.depth));
    }
    for (const auto& [id, name] : rig.userNames()) {
        stamp.add(id);
        stamp.add(name);
    }
    stamp.add(rig.fxOrderWord());
    stamp.add(rig.customGraph.load().code());
    stamp.add(static_cast<std::uint32_t>(rig.openModules));
    for (const auto& target : loop.targetIds) stamp.add(target.load(std::memory_order_relaxed));
    stamp.add(static_cast<std::uint32_t>(loop.published.state.load(std::memory_order_relaxed)));
    stamp.add(static_cast<std::uint32_t>(loop.published.bars.load(std::memory_order_relaxed)));
    stamp.add(loop.published.recordedMask.load(std::memory_order_relaxed));
    stamp.add(static_cast<std::uint32_t>(loop.published.steps.load(std::memory_order_relaxed)));
    return stamp.value();
}
}  // namespace

// Once destroying is set the tick does nothing, so no child is touched during teardown. Only shown
// pages refresh; the macro panel and strip refresh every tick, straight from the rig.
void TarnwickEditor::timerCallback() {
    if (destroying) return;
    if (synth->isVisible()) synth->refreshControls();
    if (effects->isVisible()) effects->refreshControls();
    if (genetics->isVisible()) genetics->refreshControls();
    macros->refreshControls();
    strip->refreshControls();
    refreshTooltip();
    if (keyboard) keyboard->refreshMidiKeys(activity);
    macros->refreshAssignments(rig.modAssignments());
    strip->refreshAssignments(rig.modAssignments());
    refreshMidiModule();
    settingsPage->refreshControls();

    if (tuningDialogPending) {
        tuningDialogPending = false;
        if (!openDialog)
            openTuningDialog();
        else
            tuningDialogPending = true;  // one dialog at a time: ask again once it closed
    }
    pollTuningDialog();

    if (popup->isVisible()) popup->refreshFromParameter();
    if (algorithm->isVisible()) algorithm->refreshControls();

    // While a control is held the readout follows its value each tick; otherwise readoutHold
    // counts ticks down and clears the readout at zero, so a hold of 3 clears on the third tick
    // and 0 clears nothing.
    if (readoutId != 0)
        updateParameterReadout();
    else if (readoutHold > 0 && --readoutHold == 0)
        bar->clearParameterReadout();

    // Comparing with the last count seen handles each load once, and several loads between two
    // ticks as one; held notes and macro name edits don't carry into the new preset.
    if (session.changes != seenPresetCounter) {
        seenPresetCounter = session.changes;
        if (keyboard) keyboard->releaseAllNotes();
        macros->cancelNameEdits();
        strip->applyOpenMask(static_cast<std::uint32_t>(rig.openModules));
        genetics->presetLoaded(session.name);
    }
    refreshPresetName();
}

// ---- tooltips ----

void TarnwickEditor::listenForTooltips(ui::Frame& frame) {
    // Child events reach this frame too, so the pointer is tracked over the whole editor; each
    // move restarts the rest time the tooltip delay is measured from.
    frame.setReceiveChildMouseEvents(true);
    auto moved = [this](const ui::MouseEvent& e) {
        pointer = e.windowPosition;
        pointerInside = true;
        pointerPressed = false;
        restStartMs = ui::nowMs();
    };
    frame.onMouseEnter += moved;
    frame.onMouseMove += moved;
    frame.onMouseExit += [this](const ui::MouseEvent&) { pointerInside = false; };
    // A press hides and suppresses the bubble; refreshTooltip lifts that only when the target
    // changes, so a clicked control shows no tip until the pointer leaves it.
    frame.onMouseDown += [this](const ui::MouseEvent&) {
        pointerPressed = true;
        suppressed = true;
        hideTooltip();
    };
    frame.onMouseUp += [this](const ui::MouseEvent& e) {
        pointerPressed = false;
        pointer = e.windowPosition;
        restStartMs = ui::nowMs();
    };
}

// Walks from the innermost frame out to the root; the first ScaledFrame giving a body for the
// point in its own coordinates wins and is returned through frame, else frame is null.
TooltipText TarnwickEditor::tooltipUnder(ui::Point windowPoint, const ui::Frame*& frame) const {
    frame = nullptr;
    for (ui::Frame* f = const_cast<TarnwickEditor*>(this)->frameAtPoint(windowPoint); f; f = f->parent()) {
        const auto* scaled = dynamic_cast<const ScaledFrame*>(f);
        if (!scaled) continue;
        const TooltipText text = scaled->tooltipAt(windowPoint - f->positionInWindow());
        if (text.body) {
            frame = f;
            return text;
        }
    }
    return {};
}

void TarnwickEditor::hideTooltip() {
    if (tooltipBubble && tooltipBubble->isVisible()) {
        tooltipBubble->setVisible(false);
        lastHideMs = ui::nowMs();
    }
}

// A new target under the pointer, including none when the pointer left, restarts the rest time,
// lifts suppression and hides the old bubble; the new one shows once the rest reaches the delay.
void TarnwickEditor::refreshTooltip() {
    const bool on = tooltips::detail::g_enabled > 0;
    if (on != tooltipsOn) {
        tooltipsOn = on;
        settingsPage->setTooltipsOn(on);
        if (!on) hideTooltip();
    }
    if (!tooltipsOn || !tooltipBubble) return;
    if (pointerPressed) {
        hideTooltip();
        return;
    }
    const std::int64_t now = ui::nowMs();
    const ui::Frame* frame = nullptr;
    const TooltipText text = pointerInside ? tooltipUnder(pointer, frame) : TooltipText{};
    if (text.body != target.body || frame != targetFrame) {
        target = text;
        targetFrame = frame;
        restStartMs = now;
        suppressed = false;
        hideTooltip();
    }
    if (readoutId != 0) {
        // The bubble never covers the readout of the knob being turned.
        const auto* knob = dynamic_cast<const Knob*>(targetFrame);
        // Only the knob being turned is suppressed, so its tip stays away after the readout ends
        // until the target changes.
        if (knob && knob->parameter() && knob->parameter()->descriptor->id == readoutId) suppressed = true;
        hideTooltip();
        return;
    }
    if (!target.body || suppressed || tooltipBubble->isVisible()) return;
    // A hide less than kTooltipRecentMs ago selects the neighbour delay: a hide at 1000 ms with
    // now at 1100 ms uses it when kTooltipRecentMs exceeds 100.
    const std::int64_t delay = now - lastHideMs < kTooltipRecentMs ? kTooltipNeighbourMs : kTooltipDelayMs;
    if (now - restStartMs >= delay) tooltipBubble->show(target, pointer, width(), height());
}

// ---- parameter readout ----

void TarnwickEditor::beginParameterReadout(unsigned int id) {
    readoutId = id;
    updateParameterReadout();
}

void TarnwickEditor::updateParameterReadout() {
    if (const Parameter* p = rig.byId(readoutId))
        bar->setParameterReadout(rig.displayName(readoutId), p->descriptor->toText(p->plain()));
}

void TarnwickEditor::endParameterReadout() {
    readoutId = 0;
    choiceReadoutShown = false;
    bar->clearParameterReadout();
}

// ---- MIDI input rows ----

void TarnwickEditor::refreshMidiModule() {
    ModModule* midi = strip->moduleFor(18);
    if (!midi) return;
    // Zero-filled, so a CC parameter missing from the rig leaves its row watching controller 0.
    std::array<int, param_id::kNumCcs> numbers{};
    for (int k = 0; k < param_id::kNumCcs; ++k)
        if (const Parameter* p = rig.byId(param_id::ccNumber(k))) {
            numbers[static_cast<std::size_t>(k)] = static_cast<int>(std::round(p->plain()));
            midi->setRowLabel(static_cast<dsp::ModSource>(18 + k), "CC " + p->descriptor->toText(p->plain()));
        }
    for (std::size_t i = 0; i < midiRows.size(); ++i) {
        MidiRow& row = midiRows[i];
        std::int32_t count = 0;
        if (i < static_cast<std::size_t>(kFirstControllerRow))
            count = activity.count(row.source);
        else if (const int n = numbers[i - kFirstControllerRow]; n >= 0 && n <= 127)
            count = activity.count(MidiActivity::kController + n);
        bool active = false;
        // Any change in the count lights the row and restarts the countdown; the row then stays
        // lit while the decremented countdown is above zero, so with kBlinkTicks of 3 it is lit
        // for three ticks. A new CC number can blink it once.
        if (count != row.lastCount) {
            row.lastCount = count;
            row.countdown = kBlinkTicks;
            active = true;
        } else if (row.countdown >= 1)
            active = --row.countdown > 0;
        midi->setRowActive(row.source, active);
    }
}

// ---- preset name and star ----

void TarnwickEditor::refreshPresetName() {
    // A preset without a file can't be a favorite, so the star is offered only with a path.
    if (!session.path.empty())
        bar->setPresetFavorite(tree.isFavorite(session.path), true);
    else
        bar->setPresetFavorite(false, false);

    const std::uint64_t stamp = patchStamp(rig, gestureLoop);
    // Serialises again only on the first call, when the stamp moved or when the stored preset text
    // changed, and compares the result with that text.
    if (!comparedValid || stamp != comparedStamp || comparedAgainst != session.patch) {
        comparedStamp = stamp;
        comparedAgainst = session.patch;
        comparedValid = true;
        patchMatches = presetPatchXml(rig, &gestureLoop) == session.patch;
    }
    // A differing patch gets a star, "Pad" becoming "Pad*"; the bar is told only when the text
    // changed.
    std::string text = patchMatches ? session.name : session.name + "*";
    if (text != shownPresetName) {
        shownPresetName = text;
        bar->setPresetName(std::move(text));
    }
}

}  // namespace tarnwick
