#pragma once
// STAND-IN for the synthesis page. The real page replaces this file (and its .cpp) and
// keeps these members: the seven callbacks the editor fills, the refresh, the knob
// lookup of the modulation drag and shownParamFor. The stand-in holds a few real knobs
// (filter cutoff and resonance, the output level) so that modulation drags have targets.
#include <functional>
#include <memory>
#include <vector>

#include "editor/widgets/ScaledFrame.h"

namespace tarnwick {

class Knob;
class ParameterRig;

class SynthPanel : public Panel {
public:
    explicit SynthPanel(ParameterRig& rig);
    ~SynthPanel() override;

    std::function<void(unsigned int id, ui::Point windowPoint)> onModulationPopup;
    std::function<void(unsigned int id)> onReadoutBegin;
    std::function<void()> onReadoutEnd;
    std::function<void(unsigned int id, ui::Point windowPoint)> onChoiceMenu;
    std::function<void(unsigned int id, int index)> onChoiceReadout;
    std::function<void(unsigned int id)> onSteppedValue;
    std::function<void(ui::Point windowPoint)> onAlgorithmPopup;

    void refreshControls();
    Knob* knobAt(ui::Point windowPoint) const override;
    // The parameter a control shows for a modulation destination; the stand-in shows each as itself.
    unsigned int shownParamFor(unsigned int id) const { return id; }

    void resized() override;
    void pixelScaleChanged() override { resized(); }

private:
    Knob* addKnob(unsigned int id, float x, float y);

    ParameterRig& rig;
    struct Placed {
        std::unique_ptr<Knob> knob;
        float x = 0.f, y = 0.f;
    };
    std::vector<Placed> knobs;
};

}  // namespace tarnwick
