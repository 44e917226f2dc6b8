/*
 * Lays out a horizontally scrolling row of effect blocks, moves them by drag and glide, and drives
 * a scrollbar strip. Each block lives in blocks and is a child of rail, which sits inside
 * viewport. slots holds each block's current left edge in design units, index for index with
 * blocks, and placeBlocks turns those edges into pixel bounds. Changes to width, order, size or
 * offset run clampOffset, then layOutRail, then a scrollBar redraw. One timer drives both the
 * drag's auto-scroll and the glide of displaced blocks toward slotPositions, and it stops only
 * when nothing is dragged and every block has arrived.
 */
#include "editor/pages/effects/FxRack.h"

#include <algorithm>
#include <cmath>

#include "ui/Canvas.h"

namespace tarnwick {

namespace {

constexpr std::uint32_t kTrackColour = 0x11FFFFFF;
constexpr std::uint32_t kThumbColour = 0x33FFFFFF;
constexpr std::uint32_t kThumbActiveColour = 0x55FFFFFF;
// Distance in design units below which a gliding block jumps straight to its target instead of
// moving another fraction.
constexpr float kSnap = 0.25f;
// Fraction of the remaining distance a block covers per timer tick: 10 units away moves 3.5, then
// 2.275 of the 6.5 left, and so on.
constexpr float kGlide = 0.35f;
// Corner radius of the track and thumb in design units; drawScrollBar keeps it at least one pixel.
constexpr float kTrackRadius = 7.f;

}  // namespace

FxRack::FxRack() : ScaledFrame("fx_rack") {
    // Presses on empty rack space fall through the viewport and the rail to the rack, and
    // the rack hears the blocks' events too, so that a drag on a block's body can scroll.
    viewport.setIgnoresMouseEvents(true, true);
    rail.setIgnoresMouseEvents(true, true);
    scrollBar.setIgnoresMouseEvents(true, true);
    // The strip paints the track and thumb through drawScrollBar, and because it ignores the
    // mouse, presses on the track reach the rack's own mouseDown.
    scrollBar.onDraw.add([this](ui::Canvas& canvas) { drawScrollBar(canvas); });
    setReceiveChildMouseEvents(true);
    addChild(&scrollBar);
    addChild(&viewport);
    viewport.addChild(&rail);
}

FxRack::~FxRack() { blocks.clear(); }

FxBlock* FxRack::addBlock(std::unique_ptr<FxBlock> owned) {
    if (!owned) return nullptr;
    FxBlock* block = owned.get();
    // A block changes width when it collapses or expands, so the offset may now lie past the end
    // and every later place shifts. The mask report is held back while applyOpenMask sets the
    // blocks, so applying a mask is not reported back.
    block->onWidthChanged = [this] {
        clampOffset();
        layOutRail();
        scrollBar.redraw();
        if (!applyingMask && onOpenMaskChanged) onOpenMaskChanged();
    };
    // Reorder and body-press callbacks feed the rack's own drag logic; the remaining ones are
    // passed to the rack's listeners only if those are set.
    block->onReorderBegin = [this, block](ui::Point p) { beginReorder(block, p); };
    block->onReorderMove = [this](ui::Point p) { moveReorder(p); };
    block->onReorderEnd = [this] { endReorder(); };
    block->onBodyPress = [this](const ui::MouseEvent& e) { beginRailDrag(e); };
    block->onModPopup = [this](std::uint32_t id, ui::Point p) {
        if (onModPopup) onModPopup(id, p);
    };
    block->onReadoutBegin = [this](std::uint32_t id) {
        if (onReadoutBegin) onReadoutBegin(id);
    };
    block->onReadoutEnd = [this] {
        if (onReadoutEnd) onReadoutEnd();
    };
    block->onChoiceMenu = [this](std::uint32_t id, ui::Point p) {
        if (onChoiceMenu) onChoiceMenu(id, p);
    };
    // A block made before the rack knew its scale takes the rack's scale, so its pixel sizes match
    // its neighbours'.
    if (block->pixelScale() != pixelScale()) block->setPixelScale(pixelScale());
    rail.addChild(block);
    blocks.push_back(std::move(owned));
    // Placeholder edge. When no drag or glide runs, layOutRail replaces it with the block's
    // resting place; during a glide the timer moves it there from 0.
    slots.push_back(0.f);
    clampOffset();
    layOutRail();
    scrollBar.redraw();
    return block;
}

// Linear search by identity; answers -1 when the block is not in the rack.
int FxRack::indexOf(const FxBlock* block) const {
    for (std::size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i].get() == block) return static_cast<int>(i);
    return -1;
}

// Example, if FxOrder had five entries and the blocks held effects 4, 1, 2: the result is 4, 1, 2,
// 3, 4.
FxOrder FxRack::currentOrder() const {
    FxOrder order{};
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = k < blocks.size() ? blocks[k]->effectId() : static_cast<std::int32_t>(k);
    return order;
}

// Skipped during a block drag and when nothing would change. Blocks are matched to the order by
// effect id, and each slot travels with its block, so every block starts where it is drawn and the
// timer glides it to its new place.
void FxRack::setOrder(const FxOrder& order) {
    if (dragged >= 0 || order == currentOrder()) return;
    std::vector<std::unique_ptr<FxBlock>> nextBlocks;
    std::vector<float> nextSlots;
    for (std::size_t k = 0; k < blocks.size() && k < order.size(); ++k) {
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            if (blocks[i] && blocks[i]->effectId() == order[k]) {
                nextBlocks.push_back(std::move(blocks[i]));
                nextSlots.push_back(slots[i]);
                break;
            }
        }
    }
    // An id that no block has, an id listed twice (the second search finds only the emptied
    // place), or an order shorter than the rack leaves fewer blocks taken.
    if (nextBlocks.size() != blocks.size()) {
        // Not one entry per block: put back what was taken and keep the current order.
        for (auto& taken : nextBlocks)
            for (auto& place : blocks)
                if (!place) {
                    place = std::move(taken);
                    break;
                }
        return;
    }
    blocks = std::move(nextBlocks);
    slots = std::move(nextSlots);
    // settling stops layOutRail from snapping slots to their targets, so the new order is animated
    // rather than jumped.
    settling = true;
    startTimer(kTickMs);
    scrollBar.redraw();
}

// Bit n is set for each open block whose effect id is n; ids outside 0..31 never appear. Example:
// open blocks with ids 0 and 3 give 0b1001.
std::uint32_t FxRack::openMask() const {
    std::uint32_t mask = 0;
    for (const auto& block : blocks)
        if (!block->isMinimized() && block->effectId() >= 0 && block->effectId() <= 31) mask |= 1u << block->effectId();
    return mask;
}

void FxRack::applyOpenMask(std::uint32_t mask) {
    applyingMask = true;
    // A clear bit minimizes the block and a set bit opens it; blocks with ids outside 0..31 are
    // left as they are.
    for (const auto& block : blocks)
        if (block->effectId() >= 0 && block->effectId() <= 31)
            block->setMinimized(((mask >> block->effectId()) & 1u) == 0);
    // The editor applies the stored mask while building, usually on another page: a
    // page that is not shown runs no animation timers, so its blocks start at their ends.
    if (!isShowingInWindow())
        for (const auto& block : blocks) block->finishAnimation();
    applyingMask = false;
    // Lay out once more after the flag is cleared, with every block in its new state.
    clampOffset();
    layOutRail();
    scrollBar.redraw();
}

void FxRack::setMeterSource(const MeterSource* source) {
    for (const auto& block : blocks) block->setMeterSource(source);
}

void FxRack::refreshControls() {
    for (const auto& block : blocks) block->refreshControls();
}

Knob* FxRack::knobAt(ui::Point windowPoint) const {
    // A hidden rack answers no knob; otherwise the first block whose knobAt hits wins.
    if (!isVisible()) return nullptr;
    for (const auto& block : blocks)
        if (Knob* knob = block->knobAt(windowPoint)) return knob;
    return nullptr;
}

void FxRack::finishMotion() {
    // Order matters: endReorder sets settling, which is cleared below. With no drag and no glide,
    // layOutRail then sets every slot to its target, so the blocks jump to their resting places.
    endReorder();
    railDrag = false;
    thumbDrag = false;
    for (const auto& block : blocks) block->finishAnimation();
    settling = false;
    stopTimer();
    layOutRail();
    scrollBar.redraw();
}

// ---- geometry ----------------------------------------------------------------------------

ui::Bounds FxRack::viewportBounds() const {
    // Pixel rectangle inside the margins, one block tall; the rail scrolls within it.
    return {px(kMargin), px(kMargin), width() - px(2.f * kMargin), px(FxBlock::kHeight)};
}

float FxRack::contentDesignWidth() const {
    // Sum of block widths with one gap between neighbours: widths 200 and 300 with a 10 gap give
    // 510. An empty rack gives 0.
    if (blocks.empty()) return 0.f;
    float sum = 0.f;
    for (const auto& block : blocks) sum += block->designWidth() + kGap;
    return sum - kGap;
}

float FxRack::viewportDesignWidth() const {
    const float s = pixelScale();
    // The viewport's width converted back to design units: a 700-pixel rack at scale 2 gives (700
    // - 28 - 28) / 2 = 322.
    return s > 0.f ? (width() - 2.f * kMargin * s) / s : 0.f;
}

float FxRack::maxOffset() const {
    // How far the rail can move left, in design units; 0 when the content fits or the scale is not
    // positive.
    if (!(pixelScale() > 0.f)) return 0.f;
    return std::max(0.f, contentDesignWidth() - viewportDesignWidth());
}

bool FxRack::isScrollable() const { return pixelScale() > 0.f && contentDesignWidth() > viewportDesignWidth(); }

ui::Bounds FxRack::scrollTrack() const {
    // Empty when nothing scrolls, which also gives the strip zero size and makes track and thumb
    // hit tests fail.
    if (!isScrollable()) return {};
    return {px(kMargin), px(kTrackY), width() - px(2.f * kMargin), px(kTrackHeight)};
}

ui::Bounds FxRack::scrollThumb() const {
    const ui::Bounds track = scrollTrack();
    if (track.isEmpty()) return {};
    const float content = contentDesignWidth();
    const float maximum = maxOffset();
    // The thumb's share of the track is viewport over content: content 1000 and viewport 400 give
    // a maximum of 600 and a fraction of 0.4, never below a tenth. At offset 300 the thumb sits
    // halfway along its free travel.
    const float fraction = std::clamp((content - maximum) / std::max(content, 1.f), 0.1f, 1.f);
    const float thumbWidth = fraction * track.width;
    const float along = maximum > 0.f ? scrollOffset / maximum : 0.f;
    return {track.x + along * (track.width - thumbWidth), track.y, thumbWidth, track.height};
}

// Resting left edge of each block in design units, packed from 0 with kGap between neighbours.
std::vector<float> FxRack::slotPositions() const {
    std::vector<float> targets;
    targets.reserve(blocks.size());
    float x = 0.f;
    for (const auto& block : blocks) {
        targets.push_back(x);
        x += block->designWidth() + kGap;
    }
    return targets;
}

float FxRack::railXFromWindow(float windowX) const {
    const float s = pixelScale();
    if (!(s > 0.f)) return 0.f;
    // The rail moves with the offset, so the same window x gives a different rail x after a
    // scroll.
    return (windowX - rail.positionInWindow().x) / s;
}

// Called after anything that can shrink maxOffset, so the rail never shows space past its end.
void FxRack::clampOffset() { scrollOffset = std::clamp(scrollOffset, 0.f, maxOffset()); }

void FxRack::setOffset(float x) {
    const float next = std::clamp(x, 0.f, maxOffset());
    // No layout when the clamped offset is unchanged, for example when wheeling past either end.
    if (next == scrollOffset) return;
    scrollOffset = next;
    layOutRail();
    scrollBar.redraw();
}

void FxRack::layOutRail() {
    const float s = pixelScale();
    if (!(s > 0.f)) return;
    viewport.setBounds(viewportBounds());
    // Whole device rows, so the strip's pixels land where the rack's own would have.
    const ui::Bounds track = scrollTrack();
    const float d = dpiScale() > 0.f ? dpiScale() : 1.f;
    // Example at scale 1 and dpi 1.5: the track top 363.5 becomes floor(545.25) / 1.5 = 363.33, so
    // the strip starts on a device row.
    const float top = std::floor(track.y * d) / d;
    const float bottom = std::ceil(track.bottom() * d) / d;
    scrollBar.setBounds(0.f, top, track.isEmpty() ? 0.f : width(), track.isEmpty() ? 0.f : bottom - top);
    // The rail is shifted left by the offset, so a block's slot is also its x inside the rail.
    rail.setBounds(-scrollOffset * s, 0.f, contentDesignWidth() * s, FxBlock::kHeight * s);
    // During a drag or glide, slots hold animated positions that a resize must not overwrite.
    if (dragged < 0 && !settling) slots = slotPositions();
    placeBlocks();
}

void FxRack::placeBlocks() {
    const float s = pixelScale();
    if (!(s > 0.f)) return;
    // Only x comes from slots; width comes from the block and height from the fixed block height,
    // all scaled to pixels. slots must have one entry per block.
    for (std::size_t k = 0; k < blocks.size(); ++k)
        blocks[k]->setBounds(slots[k] * s, 0.f, blocks[k]->designWidth() * s, FxBlock::kHeight * s);
}

// ---- block drag --------------------------------------------------------------------------

void FxRack::beginReorder(FxBlock* block, ui::Point p) {
    const int index = indexOf(block);
    if (index < 0) return;
    dragged = index;
    // grabOffset keeps the grabbed point of the block under the pointer for the whole drag.
    grabOffset = railXFromWindow(p.x) - slots[static_cast<std::size_t>(index)];
    lastPointer = p;
    // Heading starts unknown, so auto-scroll waits until the pointer has moved past the
    // hysteresis.
    headingSign = 0;
    headingAnchor = p.x;
    block->setOnTop(true);
    // The timer now runs auto-scroll for the dragged block and the glide for the others.
    startTimer(kTickMs);
}

void FxRack::trackHeading(float x) {
    // The anchor follows the farthest point in the current heading, and only a move of h pixels
    // back from it reverses the heading. Example with h = 6: heading right at 100, the pointer at
    // 95 keeps the heading, at 93 it turns left with anchor 93.
    const float h = px(kHeadingHysteresis);
    if (headingSign > 0) {
        if (x > headingAnchor)
            headingAnchor = x;
        else if (x < headingAnchor - h)
            headingSign = -1, headingAnchor = x;
    } else if (headingSign < 0) {
        if (x < headingAnchor)
            headingAnchor = x;
        else if (x > headingAnchor + h)
            headingSign = 1, headingAnchor = x;
    } else if (std::fabs(x - headingAnchor) > h) {
        headingSign = x > headingAnchor ? 1 : -1;
        headingAnchor = x;
    }
}

void FxRack::moveReorder(ui::Point p) {
    if (dragged < 0) return;
    trackHeading(p.x);
    lastPointer = p;
    const auto d = static_cast<std::size_t>(dragged);
    const float draggedWidth = blocks[d]->designWidth();
    const float x =
        std::clamp(railXFromWindow(p.x) - grabOffset, 0.f, std::max(0.f, contentDesignWidth() - draggedWidth));
    slots[d] = x;

    // The nearest of the places between the other blocks; the earlier one on a tie.
    int best = 0;
    float bestDistance = std::fabs(x);
    float edge = 0.f;
    int others = 0;
    // Place j lies at the summed widths and gaps of the first j other blocks. Others of width 200
    // and 300 with gap 10 give places 0, 210 and 520; x = 300 is nearest 210, so best is 1.
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (i == d) continue;
        edge += blocks[i]->designWidth() + kGap;
        ++others;
        const float distance = std::fabs(x - edge);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = others;
        }
    }
    // Rotating blocks and slots together moves the dragged block to best. The blocks in between
    // keep their current edges and then glide to their new targets on the timer.
    if (best != dragged) {
        const auto from = blocks.begin() + dragged;
        const auto to = blocks.begin() + best;
        const auto slotFrom = slots.begin() + dragged;
        const auto slotTo = slots.begin() + best;
        if (best < dragged) {
            // Moving left: the blocks from best up to the old place shift one place right.
            std::rotate(to, from, from + 1);
            std::rotate(slotTo, slotFrom, slotFrom + 1);
        } else {
            // Moving right: the blocks after the old place up to best shift one place left.
            std::rotate(from, from + 1, to + 1);
            std::rotate(slotFrom, slotFrom + 1, slotTo + 1);
        }
        dragged = best;
        // Listeners hear every change of place during the drag, not only when it ends.
        if (onOrderChanged) onOrderChanged(currentOrder());
    }
    placeBlocks();
    scrollBar.redraw();
}

void FxRack::autoScroll() {
    if (dragged < 0 || !isScrollable()) return;
    const auto d = static_cast<std::size_t>(dragged);
    const float x = slots[d];
    const float w = blocks[d]->designWidth();
    float overshoot = 0.f;
    // Scrolls only toward the heading, once the block's leading edge enters the kEdgeZone band at
    // that side of the viewport.
    if (headingSign > 0)
        overshoot = std::max(0.f, (x + w) - (scrollOffset + viewportDesignWidth() - kEdgeZone));
    else if (headingSign < 0)
        overshoot = std::min(0.f, x - (scrollOffset + kEdgeZone));
    if (overshoot == 0.f) return;
    // A quarter of the overshoot, kept within 4 to 40 units: an overshoot of 20 steps 5, one of 2
    // steps 4, and one of 400 steps 40.
    const float step =
        std::copysign(std::clamp(std::fabs(overshoot) * 0.25f, kMinScrollStep, kMaxScrollStep), overshoot);
    const float next = std::clamp(scrollOffset + step, 0.f, maxOffset());
    if (next == scrollOffset) return;
    scrollOffset = next;
    layOutRail();
    scrollBar.redraw();
    moveReorder(lastPointer);  // keeps the block under the pointer and re-evaluates its place
}

void FxRack::endReorder() {
    if (dragged < 0) return;
    // The released block keeps its current slot; settling lets the still-running timer glide it to
    // its target with the others.
    blocks[static_cast<std::size_t>(dragged)]->setOnTop(false);
    dragged = -1;
    settling = true;
}

void FxRack::timerCallback() {
    // The dragged block is skipped in the glide below, because moveReorder sets its slot from the
    // pointer.
    if (dragged >= 0) autoScroll();
    const std::vector<float> targets = slotPositions();
    bool settled = true;
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        if (static_cast<int>(k) == dragged) continue;
        const float remaining = targets[k] - slots[k];
        if (std::fabs(remaining) < kSnap) {
            slots[k] = targets[k];
        } else {
            slots[k] += remaining * kGlide;
            settled = false;
        }
    }
    // The timer is kept while a drag runs, even when every other block is in place, because
    // auto-scroll needs it.
    if (settled && dragged < 0) {
        settling = false;
        stopTimer();
    }
    placeBlocks();
    scrollBar.redraw();
}

// ---- scrolling by the user ---------------------------------------------------------------

void FxRack::startRailDrag(const ui::MouseEvent& e) {
    // Later moves are measured from this press's window x and offset, so the result does not
    // depend on which child sent the event.
    railDrag = true;
    railPointer = e.pointerId;
    railButton = e.button;
    railPressWindowX = e.windowPosition.x;
    railPressOffset = scrollOffset;
}

bool FxRack::isRailPointer(const ui::MouseEvent& e) const {
    // Only the pointer that started the drag can move or end it.
    if (e.pointerId != railPointer) return false;
    // Drags carry no button of their own: the pressing one must still be held.
    if (e.button == ui::kMouseButtonNone)
        return railButton == ui::kMouseButtonNone || (e.buttonState & railButton) != 0;
    return e.button == railButton;
}

void FxRack::beginRailDrag(const ui::MouseEvent& e) {
    // Block bodies use this entry: nothing starts when the content fits.
    if (isScrollable()) startRailDrag(e);
}

void FxRack::mouseDown(const ui::MouseEvent& e) {
    if (!(pixelScale() > 0.f)) return;
    // Events from child blocks also arrive here; only presses on the rack itself go on to the
    // track and viewport checks.
    if (e.frame != this) {
        // A press inside a block by another button or pointer ends a running rail drag;
        // the block's own press (its body) may just have started it.
        if (railDrag && !isRailPointer(e)) railDrag = false;
        return;
    }
    if (!isScrollable()) return;
    const ui::Bounds track = scrollTrack();
    const ui::Bounds thumb = scrollThumb();
    // A press on the thumb starts a thumb drag; a press elsewhere on the track pages one viewport
    // width toward the press.
    if (track.contains(e.position)) {
        if (thumb.contains(e.position)) {
            thumbDrag = true;
            thumbPressX = e.position.x;
            thumbPressOffset = scrollOffset;
            scrollBar.redraw();
        } else {
            const float page = viewportDesignWidth();
            setOffset(scrollOffset + (e.position.x < thumb.x ? -page : page));
        }
        return;
    }
    // Only presses inside the viewport start a rail drag; presses in the margins do nothing.
    if (viewportBounds().contains(e.position)) startRailDrag(e);
}

void FxRack::mouseDrag(const ui::MouseEvent& e) {
    const float s = pixelScale();
    if (!(s > 0.f)) return;
    if (e.frame == this && thumbDrag) {
        const float freeTravel = scrollTrack().width - scrollThumb().width;
        // The thumb's free travel maps to the whole offset range: with 300 pixels of travel and a
        // maximum of 600, a 50-pixel move scrolls 100 units.
        if (freeTravel > 0.f) setOffset(thumbPressOffset + (e.position.x - thumbPressX) / freeTravel * maxOffset());
        return;
    }
    // Content follows the pointer: a 30-pixel drag to the right at scale 1.5 lowers the offset by
    // 20 units.
    if (railDrag && isRailPointer(e)) setOffset(railPressOffset - (e.windowPosition.x - railPressWindowX) / s);
}

void FxRack::mouseUp(const ui::MouseEvent& e) {
    if (railDrag && isRailPointer(e)) railDrag = false;
    // A release on the rack itself ends both drags, whichever pointer made it.
    if (e.frame == this) {
        thumbDrag = false;
        railDrag = false;
        scrollBar.redraw();
    }
}

bool FxRack::mouseWheel(const ui::MouseEvent& e) {
    if (!isScrollable()) return false;
    // Horizontal wheel motion takes priority over vertical. A delta of 1 moves the offset 40 units
    // toward the start; false means nothing scrolled.
    const float delta = e.wheelDeltaX != 0.f ? e.wheelDeltaX : e.wheelDeltaY;
    if (delta == 0.f) return false;
    setOffset(scrollOffset - kWheelStep * delta);
    return true;
}

void FxRack::mouseMove(const ui::MouseEvent& e) {
    if (e.frame != this) return;
    // The whole track counts as hover, not only the thumb; the cursor and redraw change only when
    // the hover state flips.
    const bool over = isScrollable() && scrollTrack().contains(e.position);
    if (over == thumbHover) return;
    thumbHover = over;
    setCursorStyle(over ? ui::CursorStyle::PointingHand : ui::CursorStyle::Arrow);
    scrollBar.redraw();
}

void FxRack::mouseExit(const ui::MouseEvent& e) {
    // Only a hovered track needs resetting when the pointer leaves the rack.
    if (e.frame != this || !thumbHover) return;
    thumbHover = false;
    setCursorStyle(ui::CursorStyle::Arrow);
    scrollBar.redraw();
}

// ---- frame -------------------------------------------------------------------------------

void FxRack::resized() {
    // A wider rack can lower maxOffset, so the offset is clamped before the layout.
    clampOffset();
    layOutRail();
}

// Every design length maps to new pixels, so the whole layout runs again.
void FxRack::pixelScaleChanged() { resized(); }

// The rack paints nothing itself; the blocks and the scroll strip paint their own content.
void FxRack::draw(ui::Canvas&) {}

void FxRack::drawScrollBar(ui::Canvas& canvas) {
    if (!isScrollable()) return;
    // The strip sits at the rack's track row; shifting by its y lets the track and thumb be drawn
    // in rack coordinates.
    canvas.translate(0.f, -scrollBar.y());
    const ui::Bounds track = scrollTrack();
    const float radius = std::max(px(kTrackRadius), 1.f);
    canvas.setColor(kTrackColour);
    canvas.roundedRectangle(track.x, track.y, track.width, track.height, radius);
    const ui::Bounds thumb = scrollThumb();
    canvas.setColor(thumbHover || thumbDrag ? kThumbActiveColour : kThumbColour);
    canvas.roundedRectangle(thumb.x, thumb.y, thumb.width, thumb.height, radius);
}

}  // namespace tarnwick
