/*
 * Assembles the effects page: fills the rack's callbacks, adds the six blocks, then lines them up
 * in the rig's effect order. Order changes from the rack are written straight to the rig; the
 * other rack requests go to the page's callbacks, each checked when it fires so the editor can
 * fill them later.
 */
#include "editor/pages/effects/EffectsPanel.h"

#include "editor/pages/effects/FxBlocks.h"
#include "params/ParameterRig.h"

namespace tarnwick {

EffectsPanel::EffectsPanel(ParameterRig& r) : Panel("Effects"), rig(r) {
    fxRack.onOrderChanged = [this](const FxOrder& order) { rig.setFxOrder(order); };
    fxRack.onOpenMaskChanged = [this] {
        if (onOpenMaskChanged) onOpenMaskChanged();
    };
    fxRack.onModPopup = [this](std::uint32_t id, ui::Point p) {
        if (onModPopup) onModPopup(id, p);
    };
    fxRack.onReadoutBegin = [this](std::uint32_t id) {
        if (onReadoutBegin) onReadoutBegin(id);
    };
    fxRack.onReadoutEnd = [this] {
        if (onReadoutEnd) onReadoutEnd();
    };
    fxRack.onChoiceMenu = [this](std::uint32_t id, ui::Point p) {
        if (onChoiceMenu) onChoiceMenu(id, p);
    };
    addChild(&fxRack);
    fxRack.addBlock(std::make_unique<BrannockBlock>(rig, 0));
    fxRack.addBlock(std::make_unique<EchomireBlock>(rig, 1));
    fxRack.addBlock(std::make_unique<HalcyraBlock>(rig, 2));
    fxRack.addBlock(std::make_unique<LunesseBlock>(rig, 3));
    fxRack.addBlock(std::make_unique<KessanBlock>(rig, 4));
    fxRack.addBlock(std::make_unique<CorvielBlock>(rig, 5));
    // The order is applied only after every block has been added.
    fxRack.setOrder(rig.fxOrder());
}

EffectsPanel::~EffectsPanel() = default;

void EffectsPanel::refreshControls() {
    fxRack.refreshControls();
    // Refreshing the blocks alone would not pick up an order changed in the rig; setting it each
    // time does.
    fxRack.setOrder(rig.fxOrder());
}

Knob* EffectsPanel::knobAt(ui::Point windowPoint) const { return fxRack.knobAt(windowPoint); }

void EffectsPanel::resized() {
    // The scale is pushed only when it differs from the rack's.
    if (fxRack.pixelScale() != pixelScale()) fxRack.setPixelScale(pixelScale());
    fxRack.setBounds(0.f, 0.f, width(), FxRack::kHeight * pixelScale());
}

void EffectsPanel::visibilityChanged() {
    // Only hiding matters: any running rack motion is asked to finish.
    if (!isVisible()) fxRack.finishMotion();
}

}  // namespace tarnwick
