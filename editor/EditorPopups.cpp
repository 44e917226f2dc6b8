// Popups, choice lists and the small top-bar readouts they cause, and the modulation
// drag from a source token onto a knob or a module's drop row.
#include <algorithm>
#include <cmath>

#include "editor/EditorLayout.h"
#include "editor/TarnwickEditor.h"
#include "editor/TopBar.h"
#include "editor/modulation/MacroPanel.h"
#include "editor/modulation/ModPopup.h"
#include "editor/modulation/ModStrip.h"
#include "editor/pages/synthesis/AlgorithmPopup.h"
#include "editor/widgets/ChoiceMenu.h"
#include "editor/widgets/Knob.h"
#include "params/ParameterRig.h"

namespace tarnwick {

namespace {
// 0 marks that no drag is running: cancelModDrag sets it, and moveModDrag then ignores moves.
bool isValidSource(dsp::ModSource source) { return source >= 1 && source <= 29; }

// Whether a frame is still part of the tree under root (it may have been freed when a
// page rebuilt its controls; a freed frame has left its parent's child list).
bool contains(const ui::Frame& root, const ui::Frame* frame) {
    // A depth-first walk of the whole tree, repeated each time a drop target is read.
    if (frame == &root) return true;
    for (const ui::Frame* child : root.children())
        if (contains(*child, frame)) return true;
    return false;
}

// The parameter a knob modulates: its modulation parameter, else its bound one, else 0.
std::uint32_t destinationOf(const Knob& knob) {
    if (const Parameter* p = knob.modParameter()) return p->descriptor->id;
    if (const Parameter* p = knob.parameter()) return p->descriptor->id;
    return 0;
}
}  // namespace

// ---- popups ----

void TarnwickEditor::showModulationPopup(unsigned int destinationId, ui::Point anchor, unsigned int valueId) {
    const float s = pixelScale();
    popup->attachTo(destinationId, valueId);
    popup->setBounds(
        layout::popupFrame(anchor, layout::kModPopupWidth * s, layout::kModPopupHeight * s, width(), height(), s));
    popupScrim->setBounds(0.f, 0.f, width(), height());
    popupScrim->setVisible(true);
    popup->setVisible(true);
}

void TarnwickEditor::showSourcePopup(dsp::ModSource source, ui::Point anchor) {
    const float s = pixelScale();
    popup->attachToSource(source);
    popup->setBounds(
        layout::popupFrame(anchor, layout::kModPopupWidth * s, layout::kModPopupHeight * s, width(), height(), s));
    popupScrim->setBounds(0.f, 0.f, width(), height());
    popupScrim->setVisible(true);
    popup->setVisible(true);
}

void TarnwickEditor::showAlgorithmPopup(ui::Point) {
    placeAlgorithmPopup();
    algorithm->setVisible(true);
}

// The place is fixed on the design grid and only scaled, so showAlgorithmPopup ignores its anchor.
void TarnwickEditor::placeAlgorithmPopup() { algorithm->setBounds(layout::algorithmPopupFrame(pixelScale())); }

// The algorithm popup is left as it is; it has its own visibility.
void TarnwickEditor::hidePopups() {
    popup->setVisible(false);
    menu->setVisible(false);
    popupScrim->setVisible(false);
}

void TarnwickEditor::showChoiceList(std::vector<std::string> items, int index, ui::Point anchor,
                                    std::function<void(int)> onPick, float listWidth) {
    // An empty list shows nothing and leaves the previous onPick in place.
    if (items.empty()) return;
    menu->attachTo(std::move(items), index, listWidth);
    // Every pick closes the popups after the caller's handler has run.
    menu->onPick = [this, pick = std::move(onPick)](int row) {
        if (pick) pick(row);
        hidePopups();
    };
    const float s = pixelScale();
    // A list taller than the window scrolls inside a frame that fits it.
    const float frameHeight = menu->designFrameHeightWithin(height() / s);
    // The margin is taken off in design units and the rest scaled, because choiceListFrame adds
    // the margin back around the content.
    const float contentWidth = (menu->designFrameWidth() - 2.f * layout::kPopupMargin) * s;
    const float contentHeight = (frameHeight - 2.f * layout::kPopupMargin) * s;
    menu->setBounds(layout::choiceListFrame(anchor, contentWidth, contentHeight, width(), height(), s));
    popupScrim->setBounds(0.f, 0.f, width(), height());
    popupScrim->setVisible(true);
    menu->setVisible(true);
}

void TarnwickEditor::showChoiceMenu(unsigned int id, ui::Point anchor) {
    const Parameter* p = rig.byId(id);
    if (!p || p->descriptor->valueNames.empty()) return;
    const int index = static_cast<int>(std::round(p->plain()));
    showChoiceList(
        p->descriptor->valueNames, index, anchor,
        [this, id](int row) {
            // Looked up again by id at pick time, so a parameter that is gone by then is skipped.
            Parameter* picked = rig.byId(id);
            if (!picked) return;
            // The begin, set and end wrap the change as one gesture for the host.
            rig.beginGesture(id);
            rig.setFromUi(id, picked->descriptor->clamp(row + picked->descriptor->minValue));
            rig.endGesture(id);
            picked->bumpChangeCount();
        },
        layout::kParameterMenuWidth);
}

void TarnwickEditor::showChoiceReadout(unsigned int id, int index) {
    const Parameter* p = rig.byId(id);
    if (!p) return;
    const auto& names = p->descriptor->valueNames;
    // A valid index shows the value's name and sets readoutId to 0, which lets showSteppedValue
    // write again; an invalid one clears the bar only when a choice readout is showing, so other
    // readouts stay.
    if (index >= 0 && index < static_cast<int>(names.size())) {
        readoutId = 0;
        choiceReadoutShown = true;
        bar->setParameterReadout(rig.displayName(id), names[static_cast<std::size_t>(index)]);
    } else if (choiceReadoutShown) {
        readoutId = 0;
        choiceReadoutShown = false;
        bar->clearParameterReadout();
    }
}

void TarnwickEditor::showSteppedValue(unsigned int id) {
    const Parameter* p = rig.byId(id);
    // While readoutId is non-zero another readout owns the bar and this one is dropped.
    if (!p || readoutId != 0) return;
    readoutHold = kReadoutHoldTicks;
    bar->setParameterReadout(rig.displayName(id), p->descriptor->toText(p->plain()));
}

// ---- modulation drag ----

Knob* TarnwickEditor::knobUnder(ui::Point point) const {
    // The strip is asked first, so its knob wins over a page knob at the same point; a page that
    // is not a Panel gives none.
    if (Knob* k = strip->knobAt(point)) return k;
    if (const auto* page = dynamic_cast<const Panel*>(pages[static_cast<std::size_t>(currentPage)].get()))
        return page->knobAt(point);
    return nullptr;
}

Knob* TarnwickEditor::dropKnob() const {
    // The stored frame may have been freed by a page rebuild, so it is found in the tree before it
    // is cast and used.
    if (!dropKnobFrame || !contains(*this, dropKnobFrame)) return nullptr;
    return dynamic_cast<Knob*>(const_cast<ui::Frame*>(dropKnobFrame));
}

ModModule* TarnwickEditor::dropModule() const {
    if (!dropModuleFrame || !contains(*this, dropModuleFrame)) return nullptr;
    return dynamic_cast<ModModule*>(const_cast<ui::Frame*>(dropModuleFrame));
}

void TarnwickEditor::setDropTarget(Knob* knob) {
    Knob* current = dropKnob();
    // Both tests are needed: when the stored frame has left the tree, dropKnob gives null, so a
    // knob at the same address still gets its highlight set again.
    if (knob == current && knob == dropKnobFrame) return;
    if (current) current->setDropHighlight(false);
    dropKnobFrame = knob;
    if (knob) knob->setDropHighlight(true);
}

void TarnwickEditor::setModuleDropTarget(ModModule* module, unsigned int id) {
    ModModule* current = dropModule();
    if (module == current && module == dropModuleFrame && id == dropModuleId) return;
    // The old module's highlight is cleared only when the module changes; the same module with
    // another row just gets the new id.
    if (current && module != current) current->setActiveDropTarget(0);
    dropModuleFrame = module;
    dropModuleId = id;
    if (module) module->setActiveDropTarget(id);
}

void TarnwickEditor::beginModDrag(dsp::ModSource source, ui::Point origin, ui::Point point) {
    if (!isValidSource(source)) return;
    dragOrigin = origin;
    dragSource = source;
    line->setBounds(0.f, 0.f, width(), height());
    // Placed before showing, so the first drawn frame already has the ghost and the drop target in
    // place.
    moveModDrag(point);
    line->setVisible(true);
    ghost->setVisible(true);
}

void TarnwickEditor::moveModDrag(ui::Point point) {
    if (!isValidSource(dragSource)) return;
    const float s = pixelScale();
    // The ghost is 12 design units square, centred on the pointer.
    const float side = 12.f * s;
    ghost->setBounds(point.x - side / 2.f, point.y - side / 2.f, side, side);
    line->setEndpoints(dragOrigin, point);
    Knob* knob = knobUnder(point);
    // A knob the source may not route to falls through to the module rows.
    if (knob && rig.routingAllowed(dragSource, destinationOf(*knob))) {
        setDropTarget(knob);
        setModuleDropTarget(nullptr, 0);
        return;
    }
    // The knob highlight is cleared before the module lookup, so at most one of the two targets is
    // lit.
    setDropTarget(nullptr);
    unsigned int id = 0;
    ModModule* module = strip->dropModuleAt(point, id);
    if (module && rig.routingAllowed(dragSource, id))
        setModuleDropTarget(module, id);
    else
        setModuleDropTarget(nullptr, 0);
}

void TarnwickEditor::cancelModDrag() {
    ghost->setVisible(false);
    line->setVisible(false);
    setDropTarget(nullptr);
    setModuleDropTarget(nullptr, 0);
    dragSource = 0;
}

void TarnwickEditor::dropModDrag(dsp::ModSource source, ui::Point point) {
    // Cancelling first clears the highlights and the ghost whatever happens next; the drop then
    // uses the source it was given, not dragSource.
    cancelModDrag();
    if (!isValidSource(source)) return;
    // A new row is no parameter gesture: the host hears of it as a changed state.
    auto addRow = [this](dsp::ModSource s, std::uint32_t d) {
        // onDirty is only called when the rig reports the row as added.
        if (rig.addModAssignment(s, d) && rig.onDirty) rig.onDirty();
    };
    auto hasRow = [this, source](std::uint32_t d) {
        const auto& rows = rig.modAssignments();
        return std::any_of(rows.begin(), rows.end(),
                           [&](const ModAssignment& r) { return r.source == source && r.target == d; });
    };
    if (Knob* knob = knobUnder(point); knob && knob->canModulate()) {
        if (const std::uint32_t d = destinationOf(*knob); d != 0) {
            addRow(source, d);
            // Checked after the add, so the popup also opens for a row that already existed; when
            // the add fails and no row exists, no popup opens.
            if (hasRow(d)) {
                const ui::Point at = knob->positionInWindow();
                const ui::Point anchor{at.x + knob->width() / 2.f, at.y + knob->width() / 2.f};
                showModulationPopup(d, anchor, knob->parameter() ? knob->parameter()->descriptor->id : 0);
            }
            // A knob that cannot modulate, or whose destination is 0, falls through to the module
            // rows below.
            return;
        }
    }
    unsigned int id = 0;
    if (strip->dropModuleAt(point, id)) {
        addRow(source, id);
        // The popup opens at the drop point, with no value parameter.
        if (hasRow(id)) showModulationPopup(id, point, 0);
    }
}

}  // namespace tarnwick
