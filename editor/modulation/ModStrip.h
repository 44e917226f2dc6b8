#pragma once
// The modulation strip: a clipping viewport over a rail that holds the modules side by
// side, scrolled by the wheel (either axis), by the scroll thumb and rail, and by
// dragging the rail itself; it keeps the open mask of expanded modules, slides to a kind
// of module on request (revealing it) over 250 ms, and relays the modules' callbacks and
// queries to the editor. Lengths are design units times the strip's pixel scale.
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "editor/modulation/ModModule.h"
#include "ui/EventTimer.h"

namespace tarnwick {

class Knob;

class ModStrip : public ScaledFrame, public ui::EventTimer {
public:
    static constexpr float kGap = 10.f;
    static constexpr float kInset = 14.f;
    static constexpr float kModuleHeight = 169.f;
    static constexpr float kWheelStep = 40.f;
    static constexpr int kRevealMs = 250;

    ModStrip();
    ~ModStrip() override;

    std::function<void()> onLayoutChanged;
    std::function<void(unsigned int id, ui::Point windowPoint)> onModulationPopup;
    std::function<void(unsigned int id)> onReadoutBegin;
    std::function<void()> onReadoutEnd;
    std::function<void(dsp::ModSource source, ui::Point windowPoint)> onTokenDragStart;
    std::function<void(dsp::ModSource source, ui::Point windowPoint)> onTokenDragMove;
    std::function<void(dsp::ModSource source, ui::Point windowPoint)> onTokenDrop;
    std::function<void()> onTokenDragCancel;
    std::function<void(dsp::ModSource source)> onSourcePopup;

    // Takes the module (slot number = order of adding) and answers it; null for none.
    ModModule* addModule(std::unique_ptr<ModModule> module, bool atFront);
    void refreshControls();
    void refreshAssignments(const std::vector<ModAssignment>& rows);
    // Bit n set for every module of slot n (0..31) that is not minimised.
    std::uint32_t openMask() const;
    void applyOpenMask(std::uint32_t mask);
    void reveal(ModModule::Icon icon);
    void stopReveal();
    bool isRevealing() const { return revealTarget != nullptr; }

    Knob* knobAt(ui::Point windowPoint) const;
    ModModule* dropModuleAt(ui::Point windowPoint, unsigned int& id) const;
    ui::Point dotCentreInWindow(dsp::ModSource source) const;
    ModModule* moduleFor(dsp::ModSource source) const;
    float moduleLeft(const ModModule* module) const;
    // Modules in display order.
    const std::vector<ModModule*>& displayOrder() const { return shown; }

    // Geometry in design units, strip coordinates.
    ui::Bounds viewportBounds() const;
    float contentDesignWidth() const;
    float maxOffset() const;
    float offset() const { return scroll; }
    ui::Bounds scrollTrack() const;  // empty while the content fits
    ui::Bounds scrollThumb() const;
    bool isThumbHovered() const { return thumbHovered; }
    bool isThumbDragging() const { return thumbDragging; }
    bool isRailDragging() const { return railDragging; }

    void setOffset(float x);
    void layOutRail();
    void publishViewportWidth();
    void beginRailDrag(const ui::MouseEvent& e);

    void resized() override;
    void pixelScaleChanged() override { resized(); }
    void mouseExit(const ui::MouseEvent& e) override;
    void mouseDown(const ui::MouseEvent& e) override;
    void mouseUp(const ui::MouseEvent& e) override;
    void mouseMove(const ui::MouseEvent& e) override;
    void mouseDrag(const ui::MouseEvent& e) override;
    bool mouseWheel(const ui::MouseEvent& e) override;
    void timerCallback() override;  // the reveal

private:
    float designW() const;
    bool contentOverflows() const { return maxOffset() > 0.f; }
    void clampOffset();
    void layoutStep(bool notify);
    void startRailDrag(const ui::MouseEvent& e);
    void setHovered(bool hovered);
    void drawTrack(ui::Canvas& canvas) const;

    std::unique_ptr<ScaledFrame> viewport;
    std::unique_ptr<ScaledFrame> rail;
    // The scroll track and thumb, painted apart: the strip itself keeps no layer of its own.
    std::unique_ptr<PaintedArea> track;
    std::vector<std::unique_ptr<ModModule>> modules;  // display order, owning
    std::vector<ModModule*> shown;                    // display order
    int nextSlot = 0;
    bool applyingMask = false;
    float scroll = 0.f;
    float revealProgress = 0.f;
    std::int64_t revealLastMs = 0;
    float revealStart = 0.f;
    ModModule* revealTarget = nullptr;
    bool thumbHovered = false;
    bool thumbDragging = false;
    float thumbStartX = 0.f;
    float thumbStartOffset = 0.f;
    bool railDragging = false;
    float railStartX = 0.f;
    float railStartOffset = 0.f;
    int railPointer = -1;
};

}  // namespace tarnwick
