#pragma once
// STAND-IN for the Effects page and its rack. The real page replaces this file (and the
// rack gets its own); both keep the members the editor uses.
#include <cstdint>
#include <functional>

#include "editor/widgets/ScaledFrame.h"

namespace tarnwick {

class ParameterRig;
struct MeterSource;

class FxRack {
public:
    void setMeterSource(const MeterSource* source) { meters = source; }
    // Bit k set for each effect block k that is not minimised.
    std::uint32_t openMask() const { return mask; }
    void applyOpenMask(std::uint32_t m) { mask = m & 0x3fu; }

private:
    const MeterSource* meters = nullptr;
    std::uint32_t mask = 0x3fu;
};

class EffectsPanel : public Panel {
public:
    explicit EffectsPanel(ParameterRig& rig) : Panel("Effects"), rig(rig) {}

    std::function<void()> onOpenMaskChanged;
    std::function<void(unsigned int id, ui::Point windowPoint)> onModPopup;
    std::function<void(unsigned int id)> onReadoutBegin;
    std::function<void()> onReadoutEnd;
    std::function<void(unsigned int id, ui::Point windowPoint)> onChoiceMenu;

    void refreshControls() {}
    FxRack& rack() { return fxRack; }

private:
    ParameterRig& rig;
    FxRack fxRack;
};

}  // namespace tarnwick
