#pragma once
// The "Synthesizer" page: the four FM operators (level, frequency with its mode, warp),
// the algorithm slot, the voice-wide operator settings, noise, sub oscillator, filter
// and output stage. Every edit goes through the rig's gestures; the page's own selectors
// and steppers then bump the parameter's change counter so other views refresh. The
// editor refreshes it from its 33 ms timer, asks it for the knob under the pointer during
// modulation drags and fills its seven callbacks. Behind the controls it draws its own
// displays: section rules and words, row icons, the frequency-mode legend, the routing of
// the active algorithm and two dot-matrix displays (filter response, sub-oscillator
// wave) that glow and fade like phosphor. Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "editor/pages/synthesis/SynthDisplays.h"
#include "editor/widgets/ScaledFrame.h"
#include "engine/AlgoGraph.h"

namespace tarnwick {

class AlgorithmSlot;
class DotGroup;
class Knob;
class ParameterRig;
class PillButton;
enum class LedMode : std::int32_t;

class SynthPanel : public Panel {
public:
    struct KnobSlot {
        std::unique_ptr<Knob> knob;
        float x = 0.f;
        float y = 0.f;
    };

    explicit SynthPanel(ParameterRig& rig);
    ~SynthPanel() override;

    std::function<void(unsigned int id, ui::Point windowPoint)> onModulationPopup;
    std::function<void(unsigned int id)> onReadoutBegin;
    std::function<void()> onReadoutEnd;
    std::function<void(unsigned int id, int index)> onChoiceReadout;
    std::function<void(unsigned int id, ui::Point windowPoint)> onChoiceMenu;
    std::function<void(unsigned int id)> onSteppedValue;
    std::function<void(ui::Point windowPoint)> onAlgorithmPopup;

    void refreshControls();
    Knob* knobAt(ui::Point windowPoint) const override;
    // For an operator frequency knob's modulation destination (2007 + 16k), the parameter
    // the knob shows now (ratio, free or fixed frequency); 0 for any other id.
    unsigned int shownParamFor(unsigned int id) const;

    void stepAlgorithm(int direction);
    void setSteppedParameter(unsigned int id, int index);
    void stepParameterWrapped(unsigned int id, int direction);
    void refreshLevelRoles();
    // The level LED colour of operator k for its role in a graph.
    static std::uint32_t levelRoleColor(dsp::AlgoGraph graph, int op);
    // A colour at half alpha unless one of the operators has its frequency knob engaged.
    std::uint32_t routingColor(std::uint32_t argb, std::uint32_t operatorBits) const;
    void updateFilterGlow();
    void updateSubGlow();

    // Parts, for the editor's tools and tests.
    const std::vector<KnobSlot>& knobs() const { return knobList; }
    Knob* knobFor(unsigned int id) const;
    Knob* frequencyKnob(int op) const { return frequencyKnobs[static_cast<std::size_t>(op)]; }
    Knob* levelKnob(int op) const { return levelKnobs[static_cast<std::size_t>(op)]; }
    DotGroup& frequencyModeGroup(int op) const { return *frequencyModes[static_cast<std::size_t>(op)]; }
    DotGroup& foldModeGroup() const { return *foldMode; }
    DotGroup& subTypeGroup() const { return *subType; }
    DotGroup& noiseGroup(int which) const { return which == 0 ? *noiseLow : *noiseHigh; }
    DotGroup& outputStageGroup() const { return *outputStage; }
    PillButton& filterTypeButton() const { return *filterType; }
    AlgorithmSlot& algorithmSlot() const { return *slot; }
    const synth_display::PhosphorGrid& filterGrid() const { return filterGlow; }
    const synth_display::PhosphorGrid& subGrid() const { return subGlow; }
    // The frame of the dot-matrix display (0 filter, 1 sub wave), page coordinates in pixels.
    ui::Frame& display(int which) const;
    int frequencyKnobMask() const { return engaged.frequency; }

    void draw(ui::Canvas& canvas) override;
    void resized() override;
    void pixelScaleChanged() override { resized(); }

private:
    class DotMatrix;
    class Overlay;
    struct Engaged {
        std::int32_t frequency = 0;
        bool level = false;
        bool warp = false;
        std::int32_t mixer = 0;
        bool operator==(const Engaged&) const = default;
    };

    Knob* addKnob(unsigned int id, float x, float y, LedMode mode);
    std::unique_ptr<DotGroup> addDots(unsigned int id, float x, float y, float width);
    Engaged readEngaged() const;
    void drawRouting(ui::Canvas& canvas) const;
    void drawModeLegend(ui::Canvas& canvas) const;
    void drawSectionWords(ui::Canvas& canvas) const;
    void drawSectionRule(ui::Canvas& canvas, int which) const;
    void drawRowArrows(ui::Canvas& canvas) const;
    void drawRowIcons(ui::Canvas& canvas) const;
    // One mixer knob's icon (0 sub level, 1 noise level, 2 pre-effects level, 3 sub warp).
    void drawChannelLevelIcon(ui::Canvas& canvas, int which) const;
    const Knob* mixerKnob(int which) const;
    void drawBus(ui::Canvas& canvas, const synth_display::Bus& bus, std::uint32_t argb) const;

    void place(ui::Frame* frame, ui::Bounds design);

    ParameterRig& rig;
    std::vector<KnobSlot> knobList;
    // Every other control and the two displays with their design rectangles.
    struct Placement {
        ui::Frame* frame = nullptr;
        ui::Bounds design;
    };
    std::vector<Placement> placements;
    std::array<Knob*, 4> frequencyKnobs{};
    std::array<Knob*, 4> levelKnobs{};
    std::array<Knob*, 4> warpKnobs{};
    Knob* subLevel = nullptr;
    Knob* noiseLevel = nullptr;
    Knob* preFxLevel = nullptr;
    Knob* subWarp = nullptr;

    std::unique_ptr<DotGroup> foldMode;
    std::unique_ptr<DotGroup> outputStage;
    std::unique_ptr<DotGroup> subType;
    std::unique_ptr<DotGroup> noiseLow;
    std::unique_ptr<DotGroup> noiseHigh;
    std::unique_ptr<PillButton> filterType;
    std::unique_ptr<AlgorithmSlot> slot;
    std::array<std::unique_ptr<DotGroup>, 4> frequencyModes;
    std::unique_ptr<DotMatrix> filterView;
    std::unique_ptr<DotMatrix> subView;
    // The page's own drawing lies in small frames, so that a hover or a graph change
    // redraws only those and the page keeps no pixels of its full size: the operator
    // block (row icons, mode legend, routing, row arrows), the four mixer-knob icons,
    // the section words and the three section rules.
    std::unique_ptr<Overlay> operatorArt;
    std::array<std::unique_ptr<Overlay>, 4> mixerIcons;
    std::unique_ptr<Overlay> sectionWords;
    std::array<std::unique_ptr<Overlay>, 3> sectionRules;

    // Refresh caches; the first refresh applies everything.
    std::int32_t shownAlgorithm = -1;
    dsp::AlgoGraph shownGraph{};
    std::int32_t shownFoldMode = -1;
    std::int32_t shownSubType = -1;
    std::int32_t shownNoiseType = -1;
    std::int32_t shownFilterType = -1;
    std::int32_t shownOutputStage = -1;
    double shownFilterFreq = 0.0;
    double shownFilterQ = 0.0;
    synth_display::PhosphorGrid filterGlow;
    double shownSubWarp = -1.0;
    synth_display::PhosphorGrid subGlow;
    std::array<std::int32_t, 4> shownFrequencyModes{-1, -1, -1, -1};
    Engaged engaged;
};

}  // namespace tarnwick
