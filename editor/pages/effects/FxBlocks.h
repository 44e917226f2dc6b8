#pragma once
// The six effect blocks of the Effects page, one per effect of the chain, each on the
// FxBlock base: the multiband compressor with its band meters, the delay with its sync
// and loop switches, the reverb, the modulation effect and the distortion with their
// selector pills, and the phaser with its sweep generators, phasors and sweep lights.
// Each refreshes from the rig (and the compressor and phaser from the effect meters) on
// the editor's tick. Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/pages/effects/FxBlock.h"

namespace tarnwick {

class DotGroup;
class PillButton;

// Effect 0, the multiband compressor: nine knobs and three band meters.
class BrannockBlock : public FxBlock {
public:
    static constexpr float designWidth() { return 168.f; }
    static constexpr float kMeterRange = 24.f;  // dB at the meter's ends

    BrannockBlock(ParameterRig& rig, int k);

    void refreshControls() override;
    void setMeterSource(const MeterSource* source) override { meters = source; }
    void layoutBody() override;
    void draw(ui::Canvas& canvas) override;

    ui::Bounds meterBounds(int band) const;
    float smoothedBand(int band) const { return smoothed[static_cast<std::size_t>(band)]; }
    // Segments lit on one side of the centre for a smoothed reading, of n segments in all.
    static int litSegments(float smoothedDb, int segments);

private:
    const MeterSource* meters = nullptr;
    std::array<float, 3> smoothed{};
};

// Effect 1, the delay: nine knobs, the tempo sync and loop switches and a "Mod" bracket.
class EchomireBlock : public FxBlock {
public:
    static constexpr float designWidth() { return 168.f; }
    static constexpr std::array<std::uint32_t, 2> kToggleIds{5036u, 5048u};

    EchomireBlock(ParameterRig& rig, int k);

    void refreshControls() override;
    void layoutBody() override;
    void draw(ui::Canvas& canvas) override;
    void mouseMove(const ui::MouseEvent& e) override;
    void mouseExit(const ui::MouseEvent& e) override;
    void mouseDown(const ui::MouseEvent& e) override;
    TooltipText tooltipAt(ui::Point point) const override;

    ui::Bounds toggleIconBounds(int index) const;
    ui::Bounds toggleHitBounds(int index) const;
    int toggleAt(ui::Point point) const;
    int hoveredToggle() const { return hovered; }

private:
    bool toggleOn(int index) const;

    Knob* timeLeft = nullptr;
    Knob* timeRight = nullptr;
    int hovered = -1;
    int cachedSync = -1;
    int cachedLoop = -1;
};

// The shared selector pill of the reverb, modulation and distortion blocks.
class SelectorBlock : public FxBlock {
public:
    SelectorBlock(ParameterRig& rig, int k, std::string title, float designWidth, std::uint32_t selectorId);
    ~SelectorBlock() override;

    // Steps the selector by delta with wrap-around, as one gesture.
    void stepSelector(int delta);
    PillButton& pill() const { return *selector; }

protected:
    // Sets the pill's text and caches the index when the selector's index moved; answers
    // whether it moved (never when the rig lacks the selector).
    bool refreshPill();
    void placePill();

    std::uint32_t selectorId;
    std::unique_ptr<PillButton> selector;
    int cachedIndex = -1;
};

// Effect 2, the reverb: algorithm pill, three knobs and four three-way switches.
class HalcyraBlock : public SelectorBlock {
public:
    static constexpr float designWidth() { return 168.f; }
    static constexpr std::array<std::uint32_t, 4> kSwitchIds{5070u, 5071u, 5072u, 5073u};

    HalcyraBlock(ParameterRig& rig, int k);
    ~HalcyraBlock() override;

    void stepAlgorithm(int delta) { stepSelector(delta); }
    void refreshControls() override;
    void layoutBody() override;
    void draw(ui::Canvas& canvas) override;

    DotGroup& dotSwitch(int j) const { return *switches[static_cast<std::size_t>(j)]; }

private:
    std::array<std::unique_ptr<DotGroup>, 4> switches;
};

// Effect 3, the modulation effect: mode pill and knobs and a switch that follow the mode.
class LunesseBlock : public SelectorBlock {
public:
    static constexpr float designWidth() { return 168.f; }
    struct Slot {
        std::uint32_t id;
        const char* label;  // null: the slot is not used in that mode
    };
    struct Switch {
        std::uint32_t id;
        const char* caption;
    };
    static const std::array<std::array<Slot, 5>, 4> kLunSlots;
    static const std::array<Switch, 4> kLunSwitches;
    static constexpr std::array<int, 5> kLunSlotColumn{0, 1, 2, 0, 1};
    static constexpr std::array<int, 5> kLunSlotRow{0, 0, 0, 1, 1};

    LunesseBlock(ParameterRig& rig, int k);
    ~LunesseBlock() override;

    void stepMode(int delta) { stepSelector(delta); }
    void applyMode(int mode);
    void refreshControls() override;
    void layoutBody() override;
    void draw(ui::Canvas& canvas) override;
    TooltipText tooltipAt(ui::Point point) const override;

    int mode() const { return std::max(cachedIndex, 0); }
    DotGroup& modeSwitch() const { return *dotSwitch; }

private:
    std::unique_ptr<DotGroup> dotSwitch;
    int cachedSwitch = -1;
};

// Effect 4, the distortion: algorithm pill, three knobs named by the processor, In and Out.
class KessanBlock : public SelectorBlock {
public:
    static constexpr float designWidth() { return 141.5f; }

    KessanBlock(ParameterRig& rig, int k);

    void stepAlgorithm(int delta) { stepSelector(delta); }
    void refreshControls() override;
    void layoutBody() override;
    void draw(ui::Canvas& canvas) override;

    const std::string& knobName(int i) const { return names[static_cast<std::size_t>(i)]; }
    Knob* algorithmKnob(int i) const { return algorithmKnobs[static_cast<std::size_t>(i)]; }

private:
    std::array<Knob*, 3> algorithmKnobs{};
    Knob* inKnob = nullptr;
    Knob* outKnob = nullptr;
    std::array<std::string, 3> names;
};

// Effect 5, the phaser: two sweep generators, two phasors with sweep lights.
class CorvielBlock : public FxBlock {
public:
    static constexpr float designWidth() { return 222.f; }

    CorvielBlock(ParameterRig& rig, int k);
    ~CorvielBlock() override;

    void refreshControls() override;
    void setMeterSource(const MeterSource* source) override { meters = source; }
    void layoutBody() override;
    void draw(ui::Canvas& canvas) override;

    // The sweep light's colour for a sweep position (clamped to 0..1).
    static std::uint32_t sweepColor(float sweep);
    float cachedSweep(int phasor) const { return sweeps[static_cast<std::size_t>(phasor)]; }
    DotGroup& dotSwitch(int i) const { return *switches[static_cast<std::size_t>(i)]; }
    FxPowerToggle& phasorToggle(int p) const { return *toggles[static_cast<std::size_t>(p)]; }
    FxInlineRadio& stageSelector(int p) const { return *stages[static_cast<std::size_t>(p)]; }
    FxInlineRadio& directionSelector() const { return *direction; }

private:
    std::vector<int> knobRows;  // each knob's row of the dial table
    std::array<std::unique_ptr<DotGroup>, 4> switches;
    std::array<std::unique_ptr<FxPowerToggle>, 2> toggles;
    std::array<std::unique_ptr<FxInlineRadio>, 2> stages;
    std::unique_ptr<FxInlineRadio> direction;
    const MeterSource* meters = nullptr;
    std::array<float, 2> sweeps{-1.f, -1.f};
};

}  // namespace tarnwick
