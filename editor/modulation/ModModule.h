#pragma once
// The common frame of every module on the modulation strip: a dark rounded panel with a
// 20-unit title band (icon, instance dots, the module's own token), a grid of extra
// source rows (token, activity dot, label), collapsing to a 26-unit stub and opening
// again over 250 ms, and the callbacks through which a module reports token drags,
// popups, readouts and layout changes to its owner. ModIconButton, the small button
// that shows one module icon, lives here too. Main thread only; lengths are design
// units, points passed through callbacks are window coordinates.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/modulation/MacroDot.h"
#include "editor/widgets/ScaledFrame.h"
#include "engine/ModSource.h"
#include "params/ModRouting.h"
#include "ui/EventTimer.h"

namespace ui {
class Canvas;
}

namespace tarnwick {

class Knob;
class ParameterRig;

class ModModule : public ScaledFrame, public ui::EventTimer {
public:
    enum class Icon : std::int32_t {
        kMidiInput = 0,
        kEnvelope = 1,
        kLfo = 2,
        kFunction = 3,
        kSequencer = 4,
        kKeyboard = 5,
    };
    struct SourceRow {
        std::unique_ptr<MacroDot> token;
        dsp::ModSource source = 0;
        std::string label;
        bool active = false;
    };
    // A destination without a knob that accepts a dropped token, in design units inside the module.
    struct DropRow {
        std::uint32_t id = 0;
        ui::Bounds area;
    };

    static constexpr float kTitleHeight = 20.f;
    static constexpr float kCollapsedWidth = 26.f;
    static constexpr int kAnimationMs = 250;
    static constexpr int kTimerMs = 16;

    ModModule(Icon icon, int instanceNumber, dsp::ModSource ownSource, float expandedWidth);
    ~ModModule() override;

    std::function<void()> onLayoutChanged;
    std::function<void(unsigned int id, ui::Point windowPoint)> onModulationPopup;
    std::function<void(unsigned int id)> onReadoutBegin;
    std::function<void()> onReadoutEnd;
    std::function<void(dsp::ModSource source, ui::Point windowPoint)> onTokenDragStart;
    std::function<void(dsp::ModSource source, ui::Point windowPoint)> onTokenDragMove;
    std::function<void(dsp::ModSource source, ui::Point windowPoint)> onTokenDrop;
    std::function<void()> onTokenDragCancel;
    std::function<void(dsp::ModSource source)> onSourcePopup;
    std::function<void(const ui::MouseEvent& e)> onBodyMouseDown;

    Icon icon() const { return moduleIcon; }
    int instanceNumber() const { return instance; }
    dsp::ModSource ownSource() const { return own; }
    MacroDot* ownToken() const { return ownDot.get(); }
    int stripSlot() const { return slot; }
    void setStripSlot(int n) { slot = n; }

    void addSourceRow(dsp::ModSource source, std::string label);
    // The ring colour of the module's tokens while assigned: the own token's and every row's,
    // also of rows added later.
    void setTokenColor(unsigned int argb);
    // A fixed destination for dropped tokens (a module's inputs that have no knob).
    void addDropRow(std::uint32_t id, ui::Bounds designArea);
    // Gives the label to the first row of that source whose label differs.
    void setRowLabel(dsp::ModSource source, const std::string& label);
    // Sets the flag of the first row of that source whose flag differs.
    void setRowActive(dsp::ModSource source, bool active);
    const std::vector<SourceRow>& rows() const { return sourceRows; }
    bool ownsSource(dsp::ModSource source) const;
    // The centre of the token that carries the source, in window coordinates; (0, 0) when none does.
    ui::Point ddtCentreFor(dsp::ModSource source) const;
    // Marks every token whose source has a row in the list as assigned.
    virtual void refreshAssignments(const std::vector<ModAssignment>& rows);

    // ---- the module's own virtual operations, in slot order ----
    virtual void refreshControls() {}
    virtual void railViewportChanged(float /*viewportWidth*/) {}
    virtual std::uint32_t dropTargetAt(ui::Point windowPoint) const;
    virtual Knob* knobAt(ui::Point windowPoint) const;
    virtual ui::Bounds rowBounds(int index) const;
    virtual ui::Bounds titleBounds() const;

    // Collapse and expand. The same state again starts nothing and fires nothing.
    void setMinimized(bool minimized);
    bool isMinimized() const { return minimizedFlag; }
    bool isAnimating() const { return isRunning(); }
    float progress() const { return collapse; }
    // The eased collapse amount, 0 open to 1 collapsed.
    float collapseAmount() const;
    float designWidth() const;
    float expandedWidth() const { return expanded; }
    void setExpandedWidth(float width);
    bool bodyShows() const;
    ui::Bounds bodyBounds() const;
    ui::Bounds iconBounds() const;

    // The drop row the editor highlights during a drag; 0 none.
    void setActiveDropTarget(std::uint32_t id);
    std::uint32_t activeDropTarget() const { return dropTarget; }

    // The icon on a 24-unit grid scaled to a size-unit square at (x, y), in logical pixels.
    static void drawIcon(ui::Canvas& canvas, Icon icon, float x, float y, float size, float lineWidth);
    static TooltipText iconTooltip(Icon icon, int instanceNumber);
    // Whether some modulation row of the rig has that destination.
    static bool routedTo(const ParameterRig& rig, std::uint32_t id);
    // Flips a two-state parameter (on at 0.5 or more) as one complete gesture, tells the
    // other views and redraws; nothing when the rig has no such parameter.
    void flipToggle(ParameterRig& rig, std::uint32_t id);
    // Points a knob's popup and readout callbacks at the module's own, looked up each time
    // they fire (the strip fills them after the module is built).
    void forwardKnobCallbacks(Knob& knob);
    // The ramp legend under a control that shows no label of its own (a Level knob);
    // nothing when the control is absent or hidden.
    void drawLevelLegend(ui::Canvas& canvas, const ui::Frame* control) const;

    void draw(ui::Canvas& canvas) override;
    void resized() override;
    void mouseDown(const ui::MouseEvent& e) override;
    TooltipText tooltipAt(ui::Point point) const override;
    void pixelScaleChanged() override { resized(); }
    void timerCallback() override;

private:
    float designHeight() const;
    void wireToken(MacroDot& token, dsp::ModSource source);
    void toggleMinimized();
    void startAnimation();

    Icon moduleIcon;
    int instance;
    dsp::ModSource own;
    float expanded;
    int slot = -1;
    bool minimizedFlag = false;
    float collapse = 0.f;  // animation progress, 0 open, 1 collapsed
    std::int64_t lastUpdateMs = 0;
    std::uint32_t dropTarget = 0;
    unsigned int tokenColour = 0;  // 0: the token's own default
    std::unique_ptr<MacroDot> ownDot;
    std::vector<SourceRow> sourceRows;
    std::vector<DropRow> dropRows;
};

// A module's press-and-hold timer: it fires once, stopping itself before it runs the
// callback that the last armed press installed (the callback may arm it again).
class ModHoldTimer : public ui::EventTimer {
public:
    std::function<void()> callback;
    void timerCallback() override {
        stopTimer();
        if (callback) callback();
    }
};

// One module icon as a small button; the macro panel's row of them reveals modules.
class ModIconButton : public ScaledFrame {
public:
    explicit ModIconButton(ModModule::Icon icon);

    std::function<void()> onClick;
    ModModule::Icon icon() const { return buttonIcon; }
    bool isPressed() const { return pressed; }

    void draw(ui::Canvas& canvas) override;
    void mouseDown(const ui::MouseEvent& e) override;
    void mouseUp(const ui::MouseEvent& e) override;

private:
    ModModule::Icon buttonIcon;
    bool pressed = false;
};

}  // namespace tarnwick
