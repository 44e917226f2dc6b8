#pragma once
// STAND-IN for the modulation strip. The real strip replaces this file and keeps these
// members: the callbacks the editor fills, the modules it owns, the open mask and the
// lookups of the modulation drag. The stand-in lays its modules out side by side.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "editor/modulation/ModModule.h"

namespace tarnwick {

class Knob;

class ModStrip : public ScaledFrame {
public:
    ModStrip();
    ~ModStrip() override;

    std::function<void(dsp::ModSource source)> onSourcePopup;
    std::function<void(dsp::ModSource source, ui::Point windowPoint)> onTokenDragStart;
    std::function<void(dsp::ModSource source, ui::Point windowPoint)> onTokenDragMove;
    std::function<void(dsp::ModSource source, ui::Point windowPoint)> onTokenDrop;
    std::function<void()> onTokenDragCancel;
    std::function<void(unsigned int id, ui::Point windowPoint)> onModulationPopup;
    std::function<void(unsigned int id)> onReadoutBegin;
    std::function<void()> onReadoutEnd;
    std::function<void()> onLayoutChanged;

    // Takes the module (slot number = order of adding) and answers it; null for none.
    ModModule* addModule(std::unique_ptr<ModModule> module, bool atFront);
    void refreshControls();
    void refreshAssignments(const std::vector<ModAssignment>& rows);
    // Bit n set for every module of slot n (0..31) that is not minimised.
    std::uint32_t openMask() const;
    void applyOpenMask(std::uint32_t mask);
    void reveal(ModModule::Icon icon);

    Knob* knobAt(ui::Point windowPoint) const;
    ModModule* dropModuleAt(ui::Point windowPoint, unsigned int& id) const;
    ui::Point dotCentreInWindow(dsp::ModSource source) const;
    ModModule* moduleFor(dsp::ModSource source) const;
    // Modules in display order.
    const std::vector<ModModule*>& displayOrder() const { return shown; }

    void resized() override;
    void pixelScaleChanged() override { resized(); }
    void draw(ui::Canvas& canvas) override;

private:
    std::vector<std::unique_ptr<ModModule>> slots;  // by slot number
    std::vector<ModModule*> shown;                  // display order
};

}  // namespace tarnwick
