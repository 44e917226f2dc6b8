#pragma once
// The Effects page: the six effect blocks side by side in the rack, in the order in which
// the audio thread runs the effects. The page itself draws nothing; it builds the blocks,
// hands the rack's order changes to the rig and its requests to the editor, and on every
// refresh tells the rack the rig's order, which is how an order changed elsewhere (host
// state, preset, applied genome) reaches the picture. Main thread only.
#include <cstdint>
#include <functional>

#include "editor/pages/effects/FxRack.h"
#include "editor/widgets/ScaledFrame.h"

namespace tarnwick {

class ParameterRig;

class EffectsPanel : public Panel {
public:
    explicit EffectsPanel(ParameterRig& rig);
    ~EffectsPanel() override;

    std::function<void()> onOpenMaskChanged;
    std::function<void(unsigned int id, ui::Point windowPoint)> onModPopup;
    std::function<void(unsigned int id)> onReadoutBegin;
    std::function<void()> onReadoutEnd;
    std::function<void(unsigned int id, ui::Point windowPoint)> onChoiceMenu;

    void refreshControls();
    FxRack& rack() { return fxRack; }
    Knob* knobAt(ui::Point windowPoint) const override;

    void draw(ui::Canvas&) override {}
    void resized() override;
    void pixelScaleChanged() override { resized(); }
    void visibilityChanged() override;

private:
    ParameterRig& rig;
    FxRack fxRack;
};

}  // namespace tarnwick
