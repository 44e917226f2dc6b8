/*
 * Builds a page of rotary knobs for a fixed set of rig parameters and keeps them at design
 * coordinates multiplied by the panel's pixel scale. Each knob's popup and readout requests are
 * relayed to the panel's own callbacks, which are checked when they fire, so the editor may fill
 * them after construction.
 */
#include "editor/pages/SynthPanel.h"

#include "editor/widgets/Knob.h"
#include "plugin/params/ParamIds.h"
#include "plugin/params/ParameterRig.h"

namespace tarnwick {

namespace {
constexpr float kKnobWidth = 44.f;
constexpr float kLabelHeight = 10.f;
}  // namespace

// Knobs whose id the rig does not know are skipped, so the page may hold fewer than three.
SynthPanel::SynthPanel(ParameterRig& rig) : Panel("Synthesizer"), rig(rig)
{
    addKnob(param_id::kFilterFreq, 780.f, 40.f);
    addKnob(param_id::kFilterQ, 840.f, 40.f);
    addKnob(param_id::kMasterLevel, 960.f, 40.f);
}

SynthPanel::~SynthPanel()
{
    // Each knob is detached from the panel before the vector's owning pointers destroy it.
    for (Placed& p : knobs)
        removeChild(p.knob.get());
}

Knob* SynthPanel::addKnob(unsigned int id, float x, float y)
{
    const Parameter* parameter = rig.byId(id);
    // With no parameter for the id nothing is created or added, and null is returned.
    if (!parameter)
        return nullptr;
    auto knob = std::make_unique<Knob>(rig, id);
    knob->setDesignWidth(kKnobWidth);
    knob->setCanModulate(parameter->descriptor->modulatable);
    knob->setLabel(parameter->descriptor->name);
    knob->onModulationPopup = [this](unsigned int popupId, ui::Point p) {
        if (onModulationPopup)
            onModulationPopup(popupId, p);
    };
    knob->onReadoutBegin = [this](unsigned int readoutId) {
        if (onReadoutBegin)
            onReadoutBegin(readoutId);
    };
    knob->onReadoutEnd = [this] {
        if (onReadoutEnd)
            onReadoutEnd();
    };
    Knob* k = knob.get();
    addChild(k);
    knobs.push_back({std::move(knob), x, y});
    return k;
}

void SynthPanel::refreshControls()
{
    for (Placed& p : knobs)
        p.knob->refreshFromParameter();
}

// Returns the first visible knob whose window rectangle holds the point, or null when none does.
Knob* SynthPanel::knobAt(ui::Point windowPoint) const
{
    for (const Placed& p : knobs)
    {
        if (!p.knob->isVisible())
            continue;
        const ui::Point origin = p.knob->positionInWindow();
        const ui::Bounds r{origin.x, origin.y, p.knob->width(), p.knob->height()};
        if (r.contains(windowPoint))
            return p.knob.get();
    }
    return nullptr;
}

void SynthPanel::resized()
{
    const float s = pixelScale();
    // At scale 2 the first knob lands at (1560, 80) and is 88 wide by 108 high, the label height
    // added below the dial.
    for (Placed& p : knobs)
        p.knob->setBounds(p.x * s, p.y * s, kKnobWidth * s, (kKnobWidth + kLabelHeight) * s);
}

}  // namespace tarnwick
