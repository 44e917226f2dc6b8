#pragma once
// The base of the six effect blocks of the Effects page: a dark rounded panel 345 design
// units tall with a title strip (the effect's name and a power button) over the effect's
// own controls. The base owns what every block shares: the bypass parameter behind the
// power button, the "Mix" knob, the title drawing, the 250 ms collapse to a 26-unit strip
// and back, the title drag that lets the rack reorder the chain, and the knob requests it
// forwards to the page. Also here: the phaser's two small widgets (power toggle, inline
// radio) and the labels beside vertical dot switches, which belong to the block family.
//
// Main thread only. Parameter values and change counters are atomics that the audio
// thread writes too; the block only reads them through their atomic loads.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/widgets/Knob.h"
#include "editor/widgets/ScaledFrame.h"
#include "ui/Animation.h"
#include "ui/EventTimer.h"
#include "ui/Geometry.h"

namespace tarnwick {

class DotGroup;
class Parameter;
class ParameterRig;
struct MeterSource;

class FxBlock : public ScaledFrame, public ui::EventTimer {
public:
    static constexpr float kHeight = 345.f;
    static constexpr float kCollapsedWidth = 26.f;
    static constexpr float kTitleHeight = 20.f;
    static constexpr float kContentHeight = 300.f;
    static constexpr float kDragStart = 4.f;  // title travel that starts a reorder
    static constexpr int kCollapseMs = 250;
    static constexpr int kStepMs = 16;
    static constexpr float kKnobWidth = 44.f;
    static constexpr float kKnobHeight = 54.f;
    static constexpr float kColumnPitch = 54.f;

    FxBlock(ParameterRig& rig, int k, std::string title, float designWidth);
    ~FxBlock() override;

    // Filled by the rack; an empty one is skipped. Points are window pixels.
    std::function<void()> onWidthChanged;
    std::function<void(ui::Point)> onReorderBegin;
    std::function<void(ui::Point)> onReorderMove;
    std::function<void()> onReorderEnd;
    std::function<void(const ui::MouseEvent&)> onBodyPress;
    std::function<void(std::uint32_t id, ui::Point)> onModPopup;
    std::function<void(std::uint32_t id)> onReadoutBegin;
    std::function<void()> onReadoutEnd;
    std::function<void(std::uint32_t id, ui::Point)> onChoiceMenu;

    // Re-reads every parameter the block shows; redraws only what changed.
    virtual void refreshControls();
    virtual void setMeterSource(const MeterSource*) {}
    // The visible knob under a window point, or null (always null when fully collapsed):
    // the block's own knobs in list order, then the mix knob.
    virtual Knob* knobAt(ui::Point windowPoint) const;
    // Places, shows or hides the controls for the current width and collapse state.
    virtual void layoutBody();

    // The current width in design units: the full width, 26 when collapsed, between
    // the two while the animation runs.
    float designWidth() const;
    float fullDesignWidth() const { return fullWidth; }
    int effectId() const { return k; }
    const std::string& title() const { return titleText; }
    bool isMinimized() const { return minimized; }
    void setMinimized(bool m);
    // Jumps a running collapse or opening to its end (a hidden page runs no timers).
    void finishAnimation();
    // Collapse progress t, 0 open to 1 collapsed.
    float collapseProgress() const { return collapse.progress(); }
    bool isAnimating() const { return collapse.isAnimating(); }
    bool isFullyCollapsed() const { return minimized && !collapse.isAnimating(); }
    bool isReordering() const { return reordering; }

    bool bypassed() const;
    void toggleBypass();
    // Writes minimum + index (clamped) as one gesture and bumps the change counter.
    void setSteppedParameter(std::uint32_t id, int index);
    std::unique_ptr<Knob> makeKnob(std::uint32_t id, const char* label, LedMode mode);
    Knob* mixKnob() const { return mix.get(); }
    using KnobList = std::vector<std::unique_ptr<Knob>>;
    const KnobList& knobList() const { return knobs; }

    ui::Bounds titleBounds() const;
    ui::Bounds powerBounds() const;
    ui::Bounds powerHitBounds() const;
    ui::Bounds bodyBounds() const;
    // Top-left of the 300-unit content area, block pixels.
    ui::Point contentOrigin() const;
    // Places a control at (x, y) from the content origin (design units), or hides it when
    // the block is fully collapsed.
    void placeControl(ui::Frame* frame, float x, float y, float width = kKnobWidth, float height = kKnobHeight) const;
    void drawDropSurround(ui::Canvas& canvas, const Knob* knob) const;

    void draw(ui::Canvas& canvas) override;
    void resized() override;
    void pixelScaleChanged() override;
    void mouseMove(const ui::MouseEvent& e) override;
    void mouseExit(const ui::MouseEvent& e) override;
    void mouseDown(const ui::MouseEvent& e) override;
    void mouseDrag(const ui::MouseEvent& e) override;
    void mouseUp(const ui::MouseEvent& e) override;
    TooltipText tooltipAt(ui::Point point) const override;
    void timerCallback() override;

protected:
    // The drop surrounds of the block's own knobs.
    void drawDropSurrounds(ui::Canvas& canvas) const;
    // A knob cell of the grid (column, y from the content origin), block pixels.
    ui::Bounds cell(float x, float y, float width = kKnobWidth, float height = kKnobHeight) const;
    // Hover helpers of the power button and the switches of subclasses.
    void setHoverCursor(bool hand);

    ParameterRig& rig;
    std::unique_ptr<Knob> mix;
    KnobList knobs;  // the subclass's own, in its order; refreshed and hit-tested here

private:
    void startCollapse(bool m);

    int k;
    std::string titleText;
    std::string lowerTitle;
    float fullWidth;
    Parameter* bypassParam = nullptr;
    bool minimized = false;
    ui::Animation<float> collapse{kCollapseMs, ui::Easing::EaseOut, ui::Easing::EaseOut};
    bool powerHover = false;
    bool titlePressed = false;
    bool reordering = false;
    ui::Point pressPoint;
    bool cachedBypassed = false;
};

// The power symbol as a small toggle (the phaser's two phasors).
class FxPowerToggle : public ScaledFrame {
public:
    FxPowerToggle();

    std::function<void(const ui::MouseEvent&)> onPress;

    void setOn(bool on);
    bool isOn() const { return on; }

    void mouseDown(const ui::MouseEvent& e) override;
    void draw(ui::Canvas& canvas) override;

private:
    bool on = false;
};

// A row of equal cells, one per option, the selected one in cyan.
class FxInlineRadio : public ScaledFrame {
public:
    using GlyphDrawer = std::function<void(ui::Canvas&, int index, ui::Bounds cell)>;

    explicit FxInlineRadio(std::vector<std::string> options);

    std::function<void(int index)> onSelect;

    void setSelected(int index);
    void setTextSize(float designSize);
    void setGlyphDrawer(GlyphDrawer drawer);
    int selected() const { return selectedIndex; }
    const std::vector<std::string>& options() const { return optionTexts; }

    void mouseDown(const ui::MouseEvent& e) override;
    void draw(ui::Canvas& canvas) override;

private:
    std::vector<std::string> optionTexts;
    int selectedIndex = 0;
    float textSize = 12.f;
    GlyphDrawer glyphDrawer;
};

// The power glyph in the box (x, y, d, d): a round-capped ring open at the top and a stem.
void drawPowerGlyph(ui::Canvas& canvas, float x, float y, float d, float s);

// Labels a vertical dot group of a block: the parameter's value names beside the dots
// (reversed: the last name at the top) and a caption below.
void drawDotSwitchLabels(ui::Canvas& canvas, const DotGroup* group, const Parameter* parameter, const char* caption,
                         float s, float dpi, bool reversed);

}  // namespace tarnwick
