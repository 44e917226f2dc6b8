#pragma once
// The horizontal row of effect blocks on the Effects page, in the order in which the
// audio thread runs the effects. Dragging a block by its title reorders the chain, and
// every change of place reaches the rig during the drag, so the sound follows the
// picture. When the blocks are wider than the page the row scrolls: scrollbar thumb and
// track, mouse wheel, dragging empty rack space or a block's body, and auto-scroll near
// the edges during a block drag. The viewport clips the blocks (frames draw inside
// their parents).
//
// All lengths are design units; pixels are design units times the pixel scale. The
// effect order and the open mask live in the rig: the rack reports changes and is
// told the rig's order on every refresh. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "editor/pages/effects/FxBlock.h"
#include "editor/widgets/ScaledFrame.h"
#include "params/ParameterRig.h"
#include "ui/EventTimer.h"

namespace tarnwick {

class FxRack : public ScaledFrame, public ui::EventTimer {
public:
    static constexpr float kMargin = 14.f;
    static constexpr float kGap = 10.f;
    static constexpr float kTrackY = 363.5f;  // 345 + 14 + 4.5
    static constexpr float kTrackHeight = 14.f;
    static constexpr float kHeight = 384.f;
    static constexpr float kWheelStep = 40.f;
    static constexpr float kHeadingHysteresis = 6.f;
    static constexpr float kEdgeZone = 32.f;
    static constexpr float kMinScrollStep = 4.f;
    static constexpr float kMaxScrollStep = 40.f;
    static constexpr int kTickMs = 16;

    FxRack();
    ~FxRack() override;

    std::function<void(const FxOrder&)> onOrderChanged;
    std::function<void()> onOpenMaskChanged;
    std::function<void(std::uint32_t id, ui::Point)> onModPopup;
    std::function<void(std::uint32_t id)> onReadoutBegin;
    std::function<void()> onReadoutEnd;
    std::function<void(std::uint32_t id, ui::Point)> onChoiceMenu;

    // Takes a block (null is ignored) and appends it; answers it.
    FxBlock* addBlock(std::unique_ptr<FxBlock> block);
    int indexOf(const FxBlock* block) const;
    int blockCount() const { return static_cast<int>(blocks.size()); }
    FxBlock& block(int index) const { return *blocks[static_cast<std::size_t>(index)]; }
    // Entry k: the effect id at place k; places beyond the blocks hold k.
    FxOrder currentOrder() const;
    // Moves the blocks to an outside order (ignored during a block drag); they glide there.
    void setOrder(const FxOrder& order);
    std::uint32_t openMask() const;
    void applyOpenMask(std::uint32_t mask);
    void setMeterSource(const MeterSource* source);
    void refreshControls();
    Knob* knobAt(ui::Point windowPoint) const;
    // Ends every motion at once (drag, glide, collapse animations): a hidden page runs no timers.
    void finishMotion();

    // Geometry.
    ui::Bounds viewportBounds() const;
    float contentDesignWidth() const;
    float viewportDesignWidth() const;
    float maxOffset() const;
    bool isScrollable() const;
    ui::Bounds scrollTrack() const;
    ui::Bounds scrollThumb() const;
    std::vector<float> slotPositions() const;
    float slotPosition(int index) const { return slots[static_cast<std::size_t>(index)]; }
    float railXFromWindow(float windowX) const;
    float offset() const { return scrollOffset; }
    void setOffset(float x);
    void layOutRail();
    void placeBlocks();

    // Block drag.
    void beginReorder(FxBlock* block, ui::Point windowPoint);
    void moveReorder(ui::Point windowPoint);
    void trackHeading(float windowX);
    void autoScroll();
    void endReorder();
    void beginRailDrag(const ui::MouseEvent& e);
    int draggedIndex() const { return dragged; }
    int heading() const { return headingSign; }
    bool isSettling() const { return settling; }
    bool isRailDragging() const { return railDrag; }
    bool isThumbDragging() const { return thumbDrag; }
    bool isThumbHovered() const { return thumbHover; }

    void draw(ui::Canvas& canvas) override;
    void resized() override;
    void pixelScaleChanged() override;
    void mouseMove(const ui::MouseEvent& e) override;
    void mouseExit(const ui::MouseEvent& e) override;
    void mouseDown(const ui::MouseEvent& e) override;
    void mouseDrag(const ui::MouseEvent& e) override;
    void mouseUp(const ui::MouseEvent& e) override;
    bool mouseWheel(const ui::MouseEvent& e) override;
    void timerCallback() override;

private:
    void clampOffset();
    void startRailDrag(const ui::MouseEvent& e);
    bool isRailPointer(const ui::MouseEvent& e) const;

    void drawScrollBar(ui::Canvas& canvas);

    // The track and thumb draw in a strip of their own: a layer the rack's size would be
    // cleared and composited on every redraw to show a few rows of pixels.
    ScaledFrame scrollBar{"fx_scroll_bar"};
    ScaledFrame viewport{"fx_viewport"};
    ScaledFrame rail{"fx_rail"};
    std::vector<std::unique_ptr<FxBlock>> blocks;
    std::vector<float> slots;
    bool applyingMask = false;
    float scrollOffset = 0.f;
    bool thumbHover = false;
    bool thumbDrag = false;
    float thumbPressX = 0.f;
    float thumbPressOffset = 0.f;
    bool railDrag = false;
    float railPressWindowX = 0.f;
    float railPressOffset = 0.f;
    int railPointer = -1;  // pointer id of the rail drag's press
    int railButton = 0;    // and its button (none for touch)
    int dragged = -1;
    float grabOffset = 0.f;
    bool settling = false;
    ui::Point lastPointer;
    int headingSign = 0;
    float headingAnchor = 0.f;
};

}  // namespace tarnwick
