#pragma once
// The strip module that edits one LFO: seven knobs, the Sync and Retrigger toggles and a
// drawing of one cycle of the wave, evaluated by the engine's own waveform function on a
// private object. The first knob edits Rate, or Division while Sync is on; it is rebound
// (never replaced) when a refresh sees Sync change. Main thread only.
#include <array>
#include <cstdint>
#include <memory>

#include "editor/modulation/ModModule.h"
#include "editor/widgets/Knob.h"
#include "engine/FlexibleLfo.h"

namespace tarnwick {

class ParameterRig;

class LfoModule : public ModModule {
public:
    static constexpr int kKnobCount = 7;

    LfoModule(ParameterRig& rig, int index, dsp::ModSource source);

    // Flips a toggle parameter in one gesture.
    void toggle(unsigned int id);
    ui::Bounds knobRowBounds() const;
    ui::Bounds displayBounds() const;
    ui::Bounds toggleIconBounds(int k) const;
    ui::Bounds toggleHitBounds(int k) const;
    int toggleAt(ui::Point point) const;  // design units inside the module
    // Rate or Division, Shape, Skew, Warp, Delay, Phase, Level; null when absent.
    Knob* knob(int member) const { return knobs[static_cast<std::size_t>(member)].get(); }

    void refreshControls() override;
    Knob* knobAt(ui::Point windowPoint) const override;
    TooltipText tooltipAt(ui::Point point) const override;
    void resized() override;
    void draw(ui::Canvas& canvas) override;
    void mouseExit(const ui::MouseEvent& e) override;
    void mouseDown(const ui::MouseEvent& e) override;
    void mouseMove(const ui::MouseEvent& e) override;

private:
    std::unique_ptr<Knob> makeKnob(unsigned int id, const char* label, LedMode mode);
    unsigned int paramId(int offset) const {
        return 7000u + 16u * static_cast<unsigned int>(lfo) + static_cast<unsigned int>(offset);
    }
    double modulated(int offset) const;
    ui::Point designPoint(const ui::MouseEvent& e) const;

    ParameterRig& rig;
    int lfo;
    std::array<std::unique_ptr<Knob>, kKnobCount> knobs;
    kv::FlexibleLfo displayLfo;
    int hoveredToggle = -1;
    int shownSync = -1;
    int shownRetrigger = -1;
    std::array<double, 4> shownShape{-1e9, -1e9, -1e9, -1e9};
};

}  // namespace tarnwick
