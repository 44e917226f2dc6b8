/*
 * Builds the panel along the lower edge: four macro controls, the Portamento, Tune and Master
 * knobs, the Range and voice-mode dot groups, the output meter and six module buttons. Each
 * MacroControl forwards its knob and token callbacks to its own callbacks, tagging token events
 * with the macro index. The panel then forwards those again to its own callbacks, so the editor
 * wires only the panel. refreshControls pulls parameter values into the widgets, commits or
 * cancels name edits, and updates a dot group only when its rounded value changes. Choices from a
 * dot group are written as one begin, set and end gesture. Layout works in design units multiplied
 * by the pixel scale, and the right-hand controls are placed leftwards from the right edge.
 */
#include "editor/modulation/MacroPanel.h"

#include <algorithm>
#include <cmath>

#include "editor/widgets/Fonts.h"
#include "editor/widgets/Knob.h"
#include "editor/widgets/LedMeter.h"
#include "editor/widgets/Selectors.h"
#include "editor/widgets/Tooltips.h"
#include "params/ParamIds.h"
#include "params/ParameterRig.h"
#include "ui/Canvas.h"
#include "ui/Font.h"
#include "ui/TextEditor.h"

namespace tarnwick {

namespace {
// The macro knobs use parameter ids 6000 to 6003, one for each index 0..3.
constexpr std::uint32_t kMacroBase = 6000;
constexpr unsigned kLedOrange = 0xFFFF8A2A;
constexpr unsigned kSeparator = 0xFF363636;
constexpr unsigned kText = 0xFFDCDCDC;
constexpr unsigned kDimText = 0x99FFFFFF;
constexpr float kColumn = 76.5f;
constexpr float kButtonWidth = 28.6875f;

// Rounds a stepped parameter's plain value to the option index its dot group selects.
int roundedPlain(const Parameter& p) { return static_cast<int>(std::lround(p.plain())); }
}  // namespace

// ---- one macro ----

MacroControl::MacroControl(ParameterRig& rig, int index)
    : ScaledFrame("macro_control"), rig(rig), macro(index), knobWidget(std::make_unique<Knob>(rig, kMacroBase + index)),
      dot(std::make_unique<MacroDot>()), field(std::make_unique<ui::TextEditor>()) {
    tooltip = {"Macro Name", "Click, type a name and press return. The names are saved in the preset."};
    // The control takes the focus from its name field when Enter ends the edit.
    setAcceptsKeystrokes(true);

    // 60 units matches the knob area that resized gives it inside the 76-unit cell.
    knobWidget->setDesignWidth(60.f);
    knobWidget->setHasLabels(false);
    knobWidget->setCanModulate(false);
    knobWidget->setLedColor(ui::Color(kLedOrange));
    // These lambdas read the control's callbacks at call time, so the owner may fill them after
    // construction.
    knobWidget->onReadoutBegin = [this](unsigned int id) {
        if (onReadoutBegin) onReadoutBegin(id);
    };
    knobWidget->onReadoutEnd = [this] {
        if (onReadoutEnd) onReadoutEnd();
    };

    // Token events gain the macro index here, so the panel and the editor can tell the four tokens
    // apart.
    dot->onDragStart = [this](ui::Point p) {
        if (onDragStart) onDragStart(macro, p);
    };
    dot->onDragMove = [this](ui::Point p) {
        if (onDragMove) onDragMove(macro, p);
    };
    dot->onDrop = [this](ui::Point p) {
        if (onDrop) onDrop(macro, p);
    };
    dot->onDragCancel = [this] {
        if (onDragCancel) onDragCancel();
    };
    dot->onOpenPopup = [this] {
        if (onOpenPopup) onOpenPopup(macro);
    };

    field->setMultiLine(false);
    field->setJustification(ui::Font::kCenter);
    // The field shows "Macro N", counted from 1, whenever it is empty.
    field->setDefaultText(defaultName());
    field->setText(rig.displayName(paramId()));
    field->onEnter += [this] {
        commitName();
        // The next tick sees the field without focus; the unchanged name is not stored again.
        requestKeyboardFocus();
    };

    addChild(knobWidget.get());
    addChild(dot.get());
    addChild(field.get());
}

// Detaches the children before the unique_ptr members destroy them.
MacroControl::~MacroControl() { removeAllChildren(); }

std::uint32_t MacroControl::paramId() const { return kMacroBase + static_cast<std::uint32_t>(macro); }

std::string MacroControl::defaultName() const { return "Macro " + std::to_string(macro + 1); }

void MacroControl::commitName() {
    const std::string text = field->text();
    // Typing exactly the default text, for example "Macro 2" for index 1, passes an empty name to
    // rename.
    const std::string name = text == defaultName() ? std::string() : text;
    // Committing what the rig already holds would only make the host rescan its names.
    const auto& stored = rig.userNames();
    const auto it = stored.find(paramId());
    // A macro with no stored entry counts as having an empty name, so committing the default text
    // for a macro that was never renamed returns early.
    const std::string current = it != stored.end() ? it->second : std::string();
    if (name == current) return;
    rig.rename(paramId(), name);
    // A name is part of the patch but no parameter gesture: tell the host the state changed.
    if (rig.onDirty) rig.onDirty();
}

void MacroControl::cancelNameEdit() {
    // Does nothing unless an edit is running or the field holds the focus.
    if (!editingName && !field->hasKeyboardFocus()) return;
    editingName = false;
    // Taking the focus back ends the typing. Without this, the next refresh would see a focused
    // field and start a fresh edit.
    if (field->hasKeyboardFocus()) requestKeyboardFocus();
    field->setText(rig.displayName(paramId()));
}

void MacroControl::refreshFromParameter() {
    knobWidget->refreshFromParameter();
    const bool focused = field->hasKeyboardFocus();
    // Focus has left the field since the previous call, so the typed text is committed. The field
    // is then resynced from the rig below.
    if (editingName && !focused) {
        commitName();
        editingName = false;
    } else {
        // Focus has just arrived, so the rig's name is recorded. A later difference means a load
        // replaced the name during the edit.
        if (focused && !editingName) nameAtEditStart = rig.displayName(paramId());
        editingName = focused;
        if (focused) {
            // A preset or state load replaced the name under the edit: the edit is void.
            if (rig.displayName(paramId()) != nameAtEditStart) cancelNameEdit();
            // While the user types, the field's text is never overwritten by the rig's name.
            return;
        }
    }
    const std::string name = rig.displayName(paramId());
    // Writes only when the text differs from the rig's display name.
    if (name != field->text()) field->setText(name);
}

void MacroControl::setDotVisible(bool visible) { dot->setVisible(visible); }

void MacroControl::setDotAssigned(bool assigned) { dot->setAssigned(assigned); }

ui::Point MacroControl::dotCentreInWindow() const {
    const ui::Point at = dot->positionInWindow();
    // The position in the window is the token's top-left corner; adding half its size gives the
    // centre.
    return {at.x + dot->width() / 2.f, at.y + dot->height() / 2.f};
}

void MacroControl::resized() {
    const float s = pixelScale();
    // Layout of the 76 x 85 cell: the knob spans x 8..68 and y 4..64, the token overlaps its
    // top-right corner at x 62..74, and the name field runs across the full width below.
    knobWidget->setBounds(8.f * s, 4.f * s, 60.f * s, 60.f * s);
    dot->setBounds(62.f * s, 0.f, 12.f * s, 12.f * s);
    field->setBounds(0.f, 64.f * s, 76.f * s, 15.f * s);
    // The font is rebuilt on every resize because its size follows the pixel scale, and the header
    // also routes DPI changes here.
    field->setFont(fonts::get(fonts::Weight::Regular, 12.f * s, field->dpiScale()));
}

// ---- the panel ----

MacroPanel::MacroPanel(ParameterRig& rig) : ScaledFrame("macro_panel"), rig(rig) {
    // Four macros, indices 0..3, fill the fixed controls array.
    for (int i = 0; i < 4; ++i) {
        auto c = std::make_unique<MacroControl>(rig, i);
        c->onDragStart = [this](int m, ui::Point p) {
            if (onDragStart) onDragStart(m, p);
        };
        c->onDragMove = [this](int m, ui::Point p) {
            if (onDragMove) onDragMove(m, p);
        };
        c->onDrop = [this](int m, ui::Point p) {
            if (onDrop) onDrop(m, p);
        };
        c->onDragCancel = [this] {
            if (onDragCancel) onDragCancel();
        };
        c->onOpenPopup = [this](int m) {
            if (onOpenPopup) onOpenPopup(m);
        };
        c->onReadoutBegin = [this](unsigned int id) {
            if (onReadoutBegin) onReadoutBegin(id);
        };
        c->onReadoutEnd = [this] {
            if (onReadoutEnd) onReadoutEnd();
        };
        addChild(c.get());
        controls[i] = std::move(c);
    }

    tuneKnob = makeKnob(param_id::kTune, 1);
    masterKnob = makeKnob(param_id::kMasterLevel, 0);
    portamentoKnob = makeKnob(param_id::kPortamento, 0);

    const Parameter* range = rig.byId(param_id::kRange);
    // A missing Range parameter, or one with fewer than two value names, gives a single dot, so
    // the group never has zero options.
    const int rangeCount =
        range && range->descriptor->valueNames.size() >= 2 ? static_cast<int>(range->descriptor->valueNames.size()) : 1;
    rangeDots = std::make_unique<DotGroup>(rangeCount, DotGroup::Orientation::Horizontal);
    rangeDots->tooltip = tooltips::forParameter(param_id::kRange);
    // The dot index counts from 0; setSteppedParameter adds the parameter's minimum.
    rangeDots->onSelect = [this](int option) { setSteppedParameter(param_id::kRange, option); };
    rangeDots->onHover = [this](int option) {
        if (onChoiceReadout) onChoiceReadout(param_id::kRange, option);
    };
    addChild(rangeDots.get());

    // Three options, matching the three labels that draw writes beside the group.
    voiceModeDots = std::make_unique<DotGroup>(3, DotGroup::Orientation::Vertical);
    voiceModeDots->tooltip = tooltips::forParameter(param_id::kVoiceMode);
    voiceModeDots->onSelect = [this](int option) { setSteppedParameter(param_id::kVoiceMode, option); };
    voiceModeDots->onHover = [this](int option) {
        if (onChoiceReadout) onChoiceReadout(param_id::kVoiceMode, option);
    };
    addChild(voiceModeDots.get());

    meter = std::make_unique<LedMeter>();
    addChild(meter.get());

    using Icon = ModModule::Icon;
    // The buttons are created in this order, and resized spaces them left to right in the same
    // order.
    for (Icon icon :
         {Icon::kKeyboard, Icon::kMidiInput, Icon::kEnvelope, Icon::kFunction, Icon::kLfo, Icon::kSequencer}) {
        auto b = std::make_unique<ModIconButton>(icon);
        b->onClick = [this, icon] {
            if (onRevealModule) onRevealModule(icon);
        };
        addChild(b.get());
        buttons.push_back(std::move(b));
    }
}

MacroPanel::~MacroPanel() { removeAllChildren(); }

std::unique_ptr<Knob> MacroPanel::makeKnob(unsigned int id, int ledMode) {
    auto k = std::make_unique<Knob>(rig, id);
    k->setLedMode(static_cast<LedMode>(ledMode));
    k->onReadoutBegin = [this](unsigned int readoutId) {
        if (onReadoutBegin) onReadoutBegin(readoutId);
    };
    k->onReadoutEnd = [this] {
        if (onReadoutEnd) onReadoutEnd();
    };
    addChild(k.get());
    return k;
}

void MacroPanel::setMeterSource(const MeterSource* source) { meter->source = source; }

void MacroPanel::setSteppedParameter(unsigned int id, int index) {
    Parameter* p = rig.byId(id);
    if (!p) return;
    // The index is offset by the minimum and then clamped. For example, a parameter with minimum 1
    // given index 2 is set to 3.
    const double value = p->descriptor->clamp(index + p->descriptor->minValue);
    // One begin, set and end bracket, so the change arrives as a single gesture.
    rig.beginGesture(id);
    rig.setFromUi(id, value);
    rig.endGesture(id);
    p->bumpChangeCount();
}

void MacroPanel::setDotsVisible(bool visible) {
    dots = visible;
    for (auto& c : controls) c->setDotVisible(visible);
    // The module icon buttons are shown and hidden together with the tokens.
    for (auto& b : buttons) b->setVisible(visible);
}

ui::Point MacroPanel::dotCentreInWindow(int macro) const {
    // An index outside 0..3 returns a default point instead of reading past the array.
    if (macro < 0 || macro > 3) return {};
    return controls[macro]->dotCentreInWindow();
}

void MacroPanel::refreshAssignments(const std::vector<ModAssignment>& rows) {
    for (int i = 0; i < 4; ++i)
        controls[i]->setDotAssigned(
            std::any_of(rows.begin(), rows.end(), [i](const ModAssignment& m) { return m.source == 8 + i; }));
}

void MacroPanel::refreshDots(unsigned int id, DotGroup& group, int& shown) {
    const Parameter* p = rig.byId(id);
    if (!p) return;
    const int n = roundedPlain(*p);
    // shown starts at -1, so the first refresh always applies. After that, an unchanged value
    // causes no selection change and no redraw.
    if (n == shown) return;
    group.setSelected(n);
    shown = n;
    redraw();  // the selected voice mode's label brightens
}

void MacroPanel::refreshControls() {
    for (auto& c : controls) c->refreshFromParameter();
    masterKnob->refreshFromParameter();
    tuneKnob->refreshFromParameter();
    meter->refresh();
    refreshDots(param_id::kVoiceMode, *voiceModeDots, shownVoiceMode);
    portamentoKnob->refreshFromParameter();
    refreshDots(param_id::kRange, *rangeDots, shownRange);
}

void MacroPanel::cancelNameEdits() {
    for (auto& c : controls) c->cancelNameEdit();
}

void MacroPanel::resized() {
    const float s = pixelScale();
    // Converts the width back to design units; a zero scale gives 0 instead of dividing by zero.
    const float w = s > 0.f ? width() / s : 0.f;
    auto place = [s](ui::Frame& f, float x, float y, float fw, float fh) { f.setBounds(x * s, y * s, fw * s, fh * s); };
    // The macro cells step 76.5 units from x 52, giving 52, 128.5, 205 and 281.5.
    for (int i = 0; i < 4; ++i) place(*controls[i], 52.f + kColumn * static_cast<float>(i), 19.f, 76.f, 85.f);
    const float mw = LedMeter::designWidth(), mh = LedMeter::designHeight();
    // The right-hand controls are placed leftwards from the right edge. The meter sits 60 units in
    // from that edge, Master 14 units left of the meter, Tune one column further left. Then come
    // the Range and voice-mode groups, each separated by 16.5 units, and finally Portamento.
    const float xM = w - 60.f - mw;
    // Centred vertically in the 60-unit knob band that starts at y 23.
    place(*meter, xM, 23.f + (60.f - mh) / 2.f, mw, mh);
    const float xK = xM - 14.f - 60.f;
    place(*masterKnob, xK, 23.f, 60.f, 70.f);
    const float xT = xK - kColumn;
    place(*tuneKnob, xT, 23.f, 60.f, 70.f);
    const float rangeLength = DotGroup::designLength(rangeDots->count(), 16.f);
    const float xR = xT - 16.5f - rangeLength;
    place(*rangeDots, xR, 23.f + (60.f - DotGroup::designThickness()) / 2.f, rangeLength, DotGroup::designThickness());
    const float xV = xR - 16.5f - 62.2f;
    place(*voiceModeDots, xV, 23.f + (60.f - 48.f) / 2.f, 62.2f, 48.f);
    const float xP = xV - kColumn;
    place(*portamentoKnob, xP, 23.f, 60.f, 70.f);
    // 52 + 229.5 + 76 = 357.5, the right edge of the fourth macro cell.
    const float macrosRight = 52.f + 3.f * kColumn + 76.f;
    // The six buttons, 6 x 28.6875 = 172.125 units wide, are centred in the gap before Portamento.
    // For example, with xP at 700, x0 = 357.5 + (700 - 357.5 - 172.125) / 2 = 442.6875.
    const float x0 = macrosRight + (xP - macrosRight - 6.f * kButtonWidth) / 2.f;
    for (std::size_t j = 0; j < buttons.size(); ++j)
        place(*buttons[j], x0 + kButtonWidth * static_cast<float>(j), 15.5f, kButtonWidth, 19.f);
}

void MacroPanel::draw(ui::Canvas& canvas) {
    const float s = pixelScale();
    canvas.setColor(kSeparator);
    // A separator one scaled unit high runs along the panel's top edge.
    canvas.fill(0.f, 0.f, width(), 1.f * s);
    const ui::Font font = fonts::get(fonts::Weight::Regular, 12.f * s, dpiScale());
    const ui::Bounds r = rangeDots->bounds();
    canvas.setColor(kText);
    canvas.text("Range", font, ui::Font::kCenter, r.x, r.bottom() + 4.f * s, r.width, 19.2f * s);
    const ui::Bounds v = voiceModeDots->bounds();
    const char* modes[] = {"Poly", "Mono", "Retrig"};
    for (int i = 0; i < 3; ++i) {
        // The selected mode's label uses the full text colour and the others are dimmed.
        // refreshDots redraws the panel whenever the selection changes.
        canvas.setColor(i == voiceModeDots->selected() ? kText : kDimText);
        // The labels sit in a 42-unit column at the right of the voice-mode group's bounds, with
        // label i in the i-th third of its height.
        canvas.text(modes[i], font, ui::Font::kLeft, v.right() - 42.f * s, v.y + v.height * static_cast<float>(i) / 3.f,
                    42.f * s, v.height / 3.f);
    }
}

TooltipText MacroPanel::tooltipAt(ui::Point point) const {
    // Only the meter has a tooltip at panel level; every other point gets an empty one.
    if (meter->bounds().contains(point))
        return {"Output Meters", "The peak level of the left and right channels leaving Tarnwick, after the effects."};
    return {};
}

}  // namespace tarnwick
