/*
 * Owns the modulation modules and lays them side by side on a rail inside a clipping viewport,
 * with a single scroll offset in design units kept within 0 and maxOffset(). Every change of
 * offset, module set or module size goes through layOutRail, which places the viewport, shifts the
 * rail left by the offset, positions each module and hides those out of view. A 16 ms timer drives
 * the reveal animation toward a module. Mouse handling covers hovering the track, dragging the
 * thumb, paging on the track, dragging the rail with one pointer, and the wheel. Drop and knob
 * queries are answered by the modules in display order.
 */
#include "editor/modulation/ModStrip.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ui/Canvas.h"
#include "ui/Clock.h"

namespace tarnwick {

namespace {
// Same as kModuleHeight, so the viewport holds exactly one row of modules; it spans y 10 to 179,
// and the track below it runs from 183.5 to 197.5.
constexpr float kViewportHeight = 169.f;
constexpr float kTrackY = 183.5f;
constexpr float kTrackHeight = 14.f;
constexpr unsigned kTrackColour = 0x11FFFFFF;
constexpr unsigned kThumbColour = 0x33FFFFFF;
constexpr unsigned kThumbHotColour = 0x55FFFFFF;
}  // namespace

// The viewport and rail are set to ignore the mouse and the strip receives its children's events,
// which is why the mouse handlers compare e.frame with this.
ModStrip::ModStrip()
    : ScaledFrame("mod_strip"), viewport(std::make_unique<ScaledFrame>("mod_viewport")),
      rail(std::make_unique<ScaledFrame>("mod_rail")),
      track(std::make_unique<PaintedArea>("mod_track", [this](ui::Canvas& c) { drawTrack(c); })) {
    viewport->setIgnoresMouseEvents(true, true);
    rail->setIgnoresMouseEvents(true, true);
    viewport->addChild(rail.get());
    addChild(viewport.get());
    addChild(track.get());
    setReceiveChildMouseEvents(true);
}

// The timer is stopped first so no reveal tick runs during teardown; children are detached before
// the owning members destroy them.
ModStrip::~ModStrip() {
    stopTimer();
    rail->removeAllChildren();
    viewport->removeAllChildren();
    removeAllChildren();
}

// Zero while no pixel scale is set, so every geometry query collapses instead of dividing by zero.
float ModStrip::designW() const {
    const float s = pixelScale();
    return s > 0.f ? width() / s : 0.f;
}

// Each module callback forwards to the strip's callback only when one is set. Slots come from
// nextSlot whatever atFront is, so they follow adding order rather than display order: adding A,
// then B at the front, gives shown [B, A] with A in slot 0 and B in slot 1.
ModModule* ModStrip::addModule(std::unique_ptr<ModModule> module, bool atFront) {
    if (!module) return nullptr;
    ModModule* m = module.get();
    m->onLayoutChanged = [this] { layoutStep(true); };
    m->onModulationPopup = [this](unsigned int id, ui::Point p) {
        if (onModulationPopup) onModulationPopup(id, p);
    };
    m->onReadoutBegin = [this](unsigned int id) {
        if (onReadoutBegin) onReadoutBegin(id);
    };
    m->onReadoutEnd = [this] {
        if (onReadoutEnd) onReadoutEnd();
    };
    m->onTokenDragStart = [this](dsp::ModSource source, ui::Point p) {
        if (onTokenDragStart) onTokenDragStart(source, p);
    };
    m->onTokenDragMove = [this](dsp::ModSource source, ui::Point p) {
        if (onTokenDragMove) onTokenDragMove(source, p);
    };
    m->onTokenDrop = [this](dsp::ModSource source, ui::Point p) {
        if (onTokenDrop) onTokenDrop(source, p);
    };
    m->onTokenDragCancel = [this] {
        if (onTokenDragCancel) onTokenDragCancel();
    };
    m->onSourcePopup = [this](dsp::ModSource source) {
        if (onSourcePopup) onSourcePopup(source);
    };
    m->onBodyMouseDown = [this](const ui::MouseEvent& e) { beginRailDrag(e); };
    m->setPixelScale(pixelScale());
    const float s = pixelScale();
    // The module is told the usable viewport width only once a scale and width exist; resized()
    // tells it again later.
    if (s > 0.f && width() > 0.f) m->railViewportChanged(designW() - 2.f * kInset);
    rail->addChild(m);
    m->setStripSlot(nextSlot++);
    if (atFront) {
        modules.insert(modules.begin(), std::move(module));
        shown.insert(shown.begin(), m);
    } else {
        modules.push_back(std::move(module));
        shown.push_back(m);
    }
    // Passing false means adding a module never fires onLayoutChanged.
    layoutStep(false);
    return m;
}

void ModStrip::refreshControls() {
    for (ModModule* m : shown) m->refreshControls();
}

void ModStrip::refreshAssignments(const std::vector<ModAssignment>& rows) {
    for (ModModule* m : shown) m->refreshAssignments(rows);
}

// Slots outside 0..31 do not fit the 32-bit mask and are skipped; open modules in slots 0 and 2
// give 0b101, which is 5.
std::uint32_t ModStrip::openMask() const {
    std::uint32_t mask = 0;
    for (const ModModule* m : shown)
        if (m->stripSlot() >= 0 && m->stripSlot() < 32 && !m->isMinimized()) mask |= 1u << m->stripSlot();
    return mask;
}

// Minimising a module calls back into layoutStep(true); applyingMask stops those calls from
// reporting onLayoutChanged, so applying a stored mask is not echoed as an edit, and one layout
// runs at the end.
void ModStrip::applyOpenMask(std::uint32_t mask) {
    applyingMask = true;
    for (ModModule* m : shown)
        if (m->stripSlot() >= 0 && m->stripSlot() < 32) m->setMinimized((mask & (1u << m->stripSlot())) == 0);
    applyingMask = false;
    layoutStep(false);
}

// Widths plus a 10-unit gap between neighbours: modules 100 and 150 wide give 260.
float ModStrip::contentDesignWidth() const {
    if (shown.empty()) return 0.f;
    float w = 0.f;
    for (const ModModule* m : shown) w += m->designWidth() + kGap;
    return w - kGap;
}

ui::Bounds ModStrip::viewportBounds() const { return {kInset, 10.f, designW() - 2.f * kInset, kViewportHeight}; }

// Content 260 in a strip 228 wide leaves a page of 228 - 28 = 200, so the offset can reach 60.
float ModStrip::maxOffset() const {
    if (pixelScale() <= 0.f) return 0.f;
    return std::max(0.f, contentDesignWidth() - (designW() - 2.f * kInset));
}

ui::Bounds ModStrip::scrollTrack() const {
    if (!contentOverflows()) return {};
    return {kInset, kTrackY, designW() - 2.f * kInset, kTrackHeight};
}

// Thumb width is the visible fraction of the content, at least 10% of the track. With content 260,
// maxOffset 60 and track 200, the width is 200 × 200/260 ≈ 153.8, and an offset of 30 puts x at 14
// + 0.5 × 46.2 ≈ 37.1.
ui::Bounds ModStrip::scrollThumb() const {
    const ui::Bounds track = scrollTrack();
    if (track.width <= 0.f) return {};
    const float content = contentDesignWidth();
    const float most = maxOffset();
    const float w = track.width * std::clamp((content - most) / std::max(content, 1.f), 0.1f, 1.f);
    const float x = kInset + (most > 0.f ? scroll / most : 0.f) * (track.width - w);
    return {x, track.y, w, track.height};
}

// A module not in shown answers 0, the same as the first module.
float ModStrip::moduleLeft(const ModModule* module) const {
    float x = 0.f;
    for (const ModModule* m : shown) {
        if (m == module) return x;
        x += m->designWidth() + kGap;
    }
    return 0.f;
}

// Keeps the offset valid after content shrinks, without laying anything out.
void ModStrip::clampOffset() {
    scroll = std::min(maxOffset(), scroll);
    if (scroll < 0.f) scroll = 0.f;
}

// Returns early on an unchanged value, which keeps repeated drag events from relaying out the
// rail.
void ModStrip::setOffset(float x) {
    x = std::clamp(x, 0.f, maxOffset());
    if (x == scroll) return;
    scroll = x;
    layOutRail();
    track->redraw();
}

void ModStrip::layOutRail() {
    const float s = pixelScale();
    const ui::Bounds v = viewportBounds();
    viewport->setBounds(v.x * s, v.y * s, std::max(0.f, v.width) * s, v.height * s);
    // The rail starts at -scroll pixels; the viewport clips whatever lies outside it.
    rail->setBounds(-scroll * s, 0.f, contentDesignWidth() * s, kViewportHeight * s);
    const ui::Bounds t = scrollTrack();
    track->place({t.x * s, t.y * s, t.width * s, t.height * s});
    // Modules wholly outside the viewport are hidden, so that they neither draw nor composite
    // while out of sight; one that comes into view redraws as it shows.
    float x = 0.f;
    for (ModModule* m : shown) {
        const float w = m->designWidth();
        m->setBounds(x * s, 0.f, w * s, kModuleHeight * s);
        // Tested in rail coordinates against the window from scroll to scroll + viewport width:
        // with scroll 60 and width 200, a module at 0..100 shows and one at 270 is hidden.
        m->setVisible(x < scroll + v.width && x + w > scroll);
        x += w + kGap;
    }
}

// Clamps before laying out, because content may have shrunk below the current offset.
void ModStrip::layoutStep(bool notify) {
    clampOffset();
    layOutRail();
    track->redraw();
    if (notify && !applyingMask && onLayoutChanged) onLayoutChanged();
}

void ModStrip::publishViewportWidth() {
    if (pixelScale() <= 0.f) return;
    for (ModModule* m : shown) m->railViewportChanged(designW() - 2.f * kInset);
}

// Modules hear the new viewport width before the offset is clamped and the rail is laid out with
// their design widths.
void ModStrip::resized() {
    publishViewportWidth();
    clampOffset();
    layOutRail();
}

// Acts as a toggle. When every module of this icon is open and settled, no reveal runs and the
// offset already sits within half a unit of the first such module, they are all minimised.
// Otherwise they are all opened and the offset slides from where it is toward the first one.
void ModStrip::reveal(ModModule::Icon icon) {
    ModModule* target = nullptr;
    bool alreadyShown = true;
    for (ModModule* m : shown)
        if (m->icon() == icon) {
            if (!target) target = m;
            if (m->isMinimized() || m->isAnimating()) alreadyShown = false;
        }
    if (!target) return;
    const float targetOffset = std::clamp(moduleLeft(target), 0.f, maxOffset());
    if (alreadyShown && !revealTarget && std::fabs(scroll - targetOffset) < 0.5f) {
        for (ModModule* m : shown)
            if (m->icon() == icon) m->setMinimized(true);
        return;
    }
    for (ModModule* m : shown)
        if (m->icon() == icon) m->setMinimized(false);
    revealTarget = target;
    revealStart = scroll;
    revealProgress = 0.f;
    revealLastMs = ui::nowMs();
    startTimer(16);
}

void ModStrip::stopReveal() {
    revealTarget = nullptr;
    stopTimer();
}

// Progress grows by elapsed milliseconds over 250, so dropped frames do not slow the slide. A
// cosine ease maps progress 0.25 to about 0.146 and 0.5 to 0.5. The target is recomputed each tick
// because expanding modules move it, and the timer keeps running past full progress until no
// module is animating.
void ModStrip::timerCallback() {
    if (!revealTarget) {
        stopTimer();
        return;
    }
    const std::int64_t now = ui::nowMs();
    revealProgress =
        std::min(1.f, revealProgress + static_cast<float>(now - revealLastMs) / static_cast<float>(kRevealMs));
    revealLastMs = now;
    const float eased =
        revealProgress <= 0.f ? 0.f : static_cast<float>((1.0 - std::cos(std::numbers::pi * revealProgress)) / 2.0);
    const float target = std::clamp(moduleLeft(revealTarget), 0.f, maxOffset());
    setOffset(revealStart + eased * (target - revealStart));
    if (revealProgress < 1.f) return;
    if (std::any_of(shown.begin(), shown.end(), [](const ModModule* m) { return m->isAnimating(); })) return;
    stopReveal();
}

// A radius of 7 is half the 14-unit track height, so the track and thumb are drawn as pills.
void ModStrip::drawTrack(ui::Canvas& canvas) const {
    if (!contentOverflows()) return;
    const float s = pixelScale();
    const ui::Bounds track = scrollTrack();
    const ui::Bounds thumb = scrollThumb();
    canvas.setColor(kTrackColour);
    canvas.roundedRectangle(track.x * s, track.y * s, track.width * s, track.height * s, 7.f * s);
    canvas.setColor(thumbHovered || thumbDragging ? kThumbHotColour : kThumbColour);
    canvas.roundedRectangle(thumb.x * s, thumb.y * s, thumb.width * s, thumb.height * s, 7.f * s);
}

void ModStrip::setHovered(bool hovered) {
    if (hovered == thumbHovered) return;
    thumbHovered = hovered;
    setCursorStyle(hovered ? ui::CursorStyle::PointingHand : ui::CursorStyle::Arrow);
    track->redraw();
}

// Only events on the strip itself count, and hovering anywhere on the track, not just the thumb,
// lights the thumb.
void ModStrip::mouseMove(const ui::MouseEvent& e) {
    if (e.frame != this || pixelScale() <= 0.f) return;
    const float s = pixelScale();
    setHovered(scrollTrack().contains({e.position.x / s, e.position.y / s}));
}

// A null frame also clears the hover.
void ModStrip::mouseExit(const ui::MouseEvent& e) {
    if ((e.frame == this || e.frame == nullptr) && thumbHovered) setHovered(false);
}

void ModStrip::startRailDrag(const ui::MouseEvent& e) {
    railDragging = true;
    railPointer = e.pointerId;
    railStartX = e.windowPosition.x;
    railStartOffset = scroll;
}

// Called from a module body's mouse-down; any reveal stops even when nothing can scroll.
void ModStrip::beginRailDrag(const ui::MouseEvent& e) {
    stopReveal();
    if (contentOverflows()) startRailDrag(e);
}

// A press from a child with another pointer ends a running rail drag. On the track, a press on the
// thumb starts a thumb drag and a press beside it pages by one viewport width toward that side;
// elsewhere in the viewport, such as a gap between modules, it starts a rail drag.
void ModStrip::mouseDown(const ui::MouseEvent& e) {
    if (e.frame != this) {
        if (railDragging && e.pointerId != railPointer) railDragging = false;
        return;
    }
    stopReveal();
    const float s = pixelScale();
    if (!contentOverflows() || s <= 0.f) return;
    const ui::Point p{e.position.x / s, e.position.y / s};
    const float page = designW() - 2.f * kInset;
    if (scrollTrack().contains(p)) {
        const ui::Bounds thumb = scrollThumb();
        if (thumb.contains(p)) {
            thumbDragging = true;
            thumbStartX = e.position.x;
            thumbStartOffset = scroll;
        } else
            setOffset(p.x < thumb.x ? scroll - page : scroll + page);
        track->redraw();
    } else if (viewportBounds().contains(p))
        startRailDrag(e);
}

void ModStrip::mouseDrag(const ui::MouseEvent& e) {
    const float s = pixelScale();
    if (s <= 0.f) return;
    if (thumbDragging) {
        if (e.frame != this) return;
        // The thumb's pixel travel maps onto the whole scroll range, so moving the pointer by half
        // of the span moves the offset by half of maxOffset.
        const float span = (scrollTrack().width - scrollThumb().width) * s;
        if (span > 0.f) setOffset(thumbStartOffset + (e.position.x - thumbStartX) / span * maxOffset());
    } else if (railDragging && e.pointerId == railPointer)
        setOffset(railStartOffset - (e.windowPosition.x - railStartX) / s);
}

void ModStrip::mouseUp(const ui::MouseEvent& e) {
    if (railDragging && e.pointerId == railPointer) railDragging = false;
    if (e.frame == this) {
        railDragging = false;
        thumbDragging = false;
        track->redraw();
    }
}

// The horizontal delta wins when present, otherwise the vertical one is used; each unit moves 40
// design units, and a positive delta scrolls toward the start.
bool ModStrip::mouseWheel(const ui::MouseEvent& e) {
    if (!contentOverflows()) return false;
    // Touchpads send fractions: the precise deltas carry them.
    const float delta = e.preciseWheelDeltaX != 0.f ? e.preciseWheelDeltaX : e.preciseWheelDeltaY;
    if (delta == 0.f) return false;
    stopReveal();
    setOffset(scroll - kWheelStep * delta);
    return true;
}

ModModule* ModStrip::dropModuleAt(ui::Point windowPoint, unsigned int& id) const {
    // id is cleared first, so every miss leaves it 0.
    id = 0;
    if (!isVisible()) return nullptr;
    // A row scrolled out of the viewport takes nothing.
    const ui::Point v = viewport->positionInWindow();
    if (!ui::Bounds{v.x, v.y, viewport->width(), viewport->height()}.contains(windowPoint)) return nullptr;
    for (ModModule* m : shown)
        if (const std::uint32_t d = m->dropTargetAt(windowPoint); d != 0) {
            id = d;
            return m;
        }
    return nullptr;
}

Knob* ModStrip::knobAt(ui::Point windowPoint) const {
    if (!isVisible()) return nullptr;
    for (ModModule* m : shown)
        if (Knob* k = m->knobAt(windowPoint)) return k;
    return nullptr;
}

ui::Point ModStrip::dotCentreInWindow(dsp::ModSource source) const {
    const ModModule* m = moduleFor(source);
    return m ? m->ddtCentreFor(source) : ui::Point{};
}

ModModule* ModStrip::moduleFor(dsp::ModSource source) const {
    for (ModModule* m : shown)
        if (m->ownsSource(source)) return m;
    return nullptr;
}

}  // namespace tarnwick
