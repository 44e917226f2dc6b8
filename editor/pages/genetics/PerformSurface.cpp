/*
 * Two draggable nodes on a field each drive a pair of GestureLoop axes: node n owns axis 2n, its
 * horizontal position, and axis 2n+1, its vertical one. A grab writes the position into
 * touchValues and into the routed parameter's normalizedOverride, then sets the axes' touchedMask
 * bits. A release hands the axes back through loop.release. A strip along the bottom holds the
 * transport zones and four axis-menu zones that route axes through loop.setTarget. refresh polls
 * the loop's atomics and redraws only when the shown snapshot changes.
 */
#include "editor/pages/genetics/PerformSurface.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "editor/pages/genetics/PerformSurfaceParts.h"
#include "params/GestureLoop.h"
#include "params/ParamLookups.h"
#include "params/Parameter.h"
#include "params/ParameterRig.h"
#include "ui/Clock.h"

namespace tarnwick {

namespace {

using namespace perform;

// A row of the axis menu: the label (empty for the macros, which show their display
// names) and the parameter id.
struct Destination {
    // Empty for the macro rows, so targetName falls back to the rig's display name.
    std::string label;
    std::uint32_t id = 0;
};

// The 29 destinations in menu order, built once and shared by every surface.
const std::vector<Destination>& destinations() {
    static const std::vector<Destination> rows = [] {
        std::vector<Destination> out;
        for (std::uint32_t i = 0; i < 4; ++i) out.push_back({"", 6000 + i});
        out.push_back({"Xmod", 2129});
        out.push_back({"Regen", 2152});
        out.push_back({"Fold", 2134});
        out.push_back({"Detune", 2131});
        out.push_back({"Spread", 2153});
        // Four rows per block with ids 16 apart: Level 1–4 are 2001, 2017, 2033 and 2049.
        for (std::uint32_t k = 0; k < 4; ++k) out.push_back({"Level " + std::to_string(k + 1), 2001 + 16 * k});
        for (std::uint32_t k = 0; k < 4; ++k) out.push_back({"Warp " + std::to_string(k + 1), 2002 + 16 * k});
        out.push_back({"Sub Level", 2145});
        out.push_back({"Noise Level", 2147});
        out.push_back({"Noise Color", 2148});
        out.push_back({"Filter Freq", 3002});
        out.push_back({"Filter Q", 3003});
        out.push_back({"Filter Drive", 3004});
        for (std::uint32_t k = 0; k < 6; ++k)
            out.push_back({std::string(fxName(static_cast<std::int32_t>(k))) + " Mix", 5001 + 32 * k});
        return out;
    }();
    return rows;
}

constexpr float kMenuWidth = 150.f;

struct ZoneSpan {
    float left;  // from c, the centre group's left edge
    float width;
};
// Indexed by zone - 1; offsets run from c = (designWidth - kCentreGroup) / 2, and negative ones
// lie left of it.
constexpr ZoneSpan kZones[] = {{0.f, 48.f},     {56.f, 48.f},    {126.f, 26.f},  {224.f, 26.f},
                               {-286.f, 128.f}, {-150.f, 128.f}, {272.f, 128.f}, {408.f, 128.f}};

constexpr TooltipText kFieldTip{"Perform",
                                "Touch the page and the nearer node jumps to your finger; drag, and it follows. Each "
                                "node moves two controls at once, and holds them where you leave it until you move it "
                                "again."};
constexpr TooltipText kLoopTip{"Loop",
                               "On an empty loop this starts recording. On a stopped loop with something in it, it "
                               "starts playback. During playback it switches to overdub and back. Presses land on the "
                               "next bar line."};
constexpr TooltipText kStopTip{"Stop",
                               "Stops the loop immediately. To empty the loop, press and hold until the red arc winds "
                               "all the way around."};
constexpr TooltipText kLengthTip{"Loop Length",
                                 "One to eight bars, in your host's time signature. It changes only while the loop is "
                                 "stopped, and changing it empties the loop."};
constexpr TooltipText kAxisTip{"Node Axis",
                               "Connects one axis of a node to a control, or to NONE. A node doesn't turn the knob it "
                               "is aimed at: it modulates it, and holds it there until you move the node or aim the "
                               "axis elsewhere."};

float clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

}  // namespace

PerformSurface::PerformSurface(ParameterRig& rig, GestureLoop& loop)
    : ScaledFrame("perform_surface"), rig(rig), loop(loop) {}

// Releasing on destruction hands any held axes back to the loop.
PerformSurface::~PerformSurface() { releaseAll(); }

// --- Geometry -------------------------------------------------------------------------

float PerformSurface::designWidth() const { return width() / pixelScale(); }
float PerformSurface::designHeight() const { return height() / pixelScale(); }
float PerformSurface::fieldWidth() const { return std::max(designWidth() - 24.f, 0.f); }
// The field is 24 units narrower and 134 shorter than the surface, and never negative.
float PerformSurface::fieldHeight() const { return std::max(designHeight() - 134.f, 0.f); }

ui::Bounds PerformSurface::fieldBounds() const {
    return {px(kFieldLeft), px(kFieldTop), px(fieldWidth()), px(fieldHeight())};
}

ui::Bounds PerformSurface::transportBounds() const {
    return {px(kStripInset), px(designHeight() - kStripAbove), px(designWidth() - 2.f * kStripInset),
            px(kStripAbove - kStripBelow)};
}

ui::Bounds PerformSurface::zoneBounds(int zone) const {
    // Zones are numbered 1 to 8; any other number gets empty bounds.
    if (zone < 1 || zone > 8) return {};
    const float c = (designWidth() - kCentreGroup) / 2.f;
    const ZoneSpan& z = kZones[zone - 1];
    return {px(c + z.left), px(designHeight() - kZoneAbove), px(z.width), px(kZoneHeight)};
}

int PerformSurface::zoneAt(ui::Point point) const {
    for (int zone = 1; zone <= 8; ++zone)
        if (zoneBounds(zone).contains(point)) return zone;
    return kZoneNone;
}

ui::Point PerformSurface::nodePosition(int node) const {
    const int a = 2 * node;
    // y is flipped so that value 1 is the field's top: with fieldHeight 400, a value of 0.25 lies
    // 300 units below kFieldTop.
    return {px(kFieldLeft + fieldWidth() * pos[a]), px(kFieldTop + fieldHeight() * (1.f - pos[a + 1]))};
}

// --- Routes ---------------------------------------------------------------------------

Parameter* PerformSurface::axisTarget(int axis) const {
    if (axis < 0 || axis >= kAxes) return nullptr;
    // An acquire load of the loop's current parameter pointer; when it is null, callers write no
    // override.
    return loop.targets[axis].load(std::memory_order_acquire);
}

std::string PerformSurface::targetName(std::uint32_t id) const {
    if (id == 0) return "None";
    for (const auto& row : destinations())
        if (row.id == id && !row.label.empty()) return row.label;
    return rig.displayName(id);
}

void PerformSurface::routeAxis(int axis, std::uint32_t id) {
    if (axis < 0 || axis >= kAxes) return;
    // The loop stores the route and hands a parameter that no axis aims at any more back
    // to its own value.
    loop.setTarget(axis, id);
    // followAxes moves free nodes to the new target's current value.
    followAxes();
    redraw();
}

void PerformSurface::openAxisMenu(int axis) {
    if (!onChoiceList || axis < 0 || axis >= kAxes) return;
    const auto& rows = destinations();
    std::vector<std::string> items;
    items.reserve(rows.size() + 1);
    items.push_back("None");
    for (const auto& row : rows) items.push_back(targetName(row.id));
    const std::uint32_t id = loop.targetIds[axis].load(std::memory_order_relaxed);
    // Row i of destinations() is item i + 1, after "None"; an id not on the menu leaves nothing
    // selected (-1).
    int selected = id == 0 ? 0 : -1;
    for (std::size_t i = 0; id != 0 && i < rows.size(); ++i)
        if (rows[i].id == id) selected = static_cast<int>(i) + 1;
    // The list opens under the axis zone's bottom-left corner, moved into window coordinates.
    const ui::Bounds zone = zoneBounds(kZoneAxis1X + axis);
    const ui::Point origin = positionInWindow();
    onChoiceList(
        std::move(items), selected, {origin.x + zone.x, origin.y + zone.bottom()},
        [this, axis](int index) {
            const auto& list = destinations();
            const bool row = index >= 1 && index <= static_cast<int>(list.size());
            // Index 0, or one out of range, routes the axis to 0, which is None.
            routeAxis(axis, row ? list[index - 1].id : 0);
        },
        kMenuWidth);
}

void PerformSurface::followAxes() {
    for (int n = 0; n < kNodes; ++n) {
        // Held nodes are skipped so polling never pulls a node away from the pointer.
        if (grips[n].owner >= 0) continue;
        for (int a = 2 * n; a <= 2 * n + 1; ++a) {
            // NaN means no value. A playing loop lane wins, then the target's override, then its
            // stored value normalised; an unrouted axis keeps its last position.
            const float live = loop.playValues[a].load(std::memory_order_relaxed);
            if (!std::isnan(live)) {
                pos[a] = clamp01(live);
                continue;
            }
            if (loop.targetIds[a].load(std::memory_order_relaxed) == 0) continue;
            const Parameter* p = axisTarget(a);
            if (!p) continue;
            const float o = p->normalizedOverride.load(std::memory_order_relaxed);
            const double v = std::isnan(o) ? p->descriptor->plainToNormalized(p->plain()) : o;
            if (!std::isnan(v)) pos[a] = clamp01(static_cast<float>(v));
        }
    }
}

// --- Nodes ----------------------------------------------------------------------------

void PerformSurface::moveNode(int node, ui::Point point) {
    if (node < 0 || node >= kNodes) return;
    const float fw = fieldWidth();
    const float fh = fieldHeight();
    if (!(fw > 0.f) || !(fh > 0.f)) return;
    const float x = point.x / pixelScale();
    const float y = point.y / pixelScale();
    // Normalised within the field, y inverted and clamped: a pointer at design y = kFieldTop + fh
    // / 4 gives 0.75.
    const float values[2] = {clamp01((x - kFieldLeft) / fw), clamp01((kFieldTop + fh - y) / fh)};
    for (int i = 0; i < 2; ++i) {
        const int a = 2 * node + i;
        pos[a] = values[i];
        loop.touchValues[a].store(std::max(values[i], 0.f), std::memory_order_relaxed);
        // No host gesture and no change of the stored value: the override sounds in its
        // place and stays after the node is let go.
        if (Parameter* p = axisTarget(a)) p->normalizedOverride.store(values[i], std::memory_order_relaxed);
    }
}

void PerformSurface::grabNode(int node, int pointer) {
    if (node < 0 || node >= kNodes) return;
    grips[node].owner = pointer;
    grips[node].justGrabbed = true;
    // One bit per axis, each a single atomic OR: the loop may be reading the word.
    for (int a = 2 * node; a <= 2 * node + 1; ++a) loop.touchedMask.fetch_or(1u << a, std::memory_order_release);
}

void PerformSurface::releaseNode(int node) {
    // Only a held node is released, so a second call does nothing.
    if (node < 0 || node >= kNodes || grips[node].owner < 0) return;
    grips[node].owner = -1;
    for (int a = 2 * node; a <= 2 * node + 1; ++a) loop.release(a);
}

void PerformSurface::releaseAll() {
    for (int n = 0; n < kNodes; ++n) releaseNode(n);
    // Also abandons any pressed strip zone.
    pressedZone = kZoneNone;
    pressedPointer = -1;
    redraw();
}

int PerformSurface::nodeFor(int pointer) const {
    for (int n = 0; n < kNodes; ++n)
        if (grips[n].owner >= 0 && grips[n].owner == pointer) return n;
    return -1;
}

bool PerformSurface::nodeLive(int node) const {
    if (node < 0 || node >= kNodes) return false;
    if (grips[node].owner >= 0) return true;
    // A free node counts as live while either of its lanes plays back.
    return !std::isnan(loop.playValues[2 * node].load(std::memory_order_relaxed)) ||
           !std::isnan(loop.playValues[2 * node + 1].load(std::memory_order_relaxed));
}

void PerformSurface::addRipple(float x, float y) {
    // A ring of kRipples slots; the newest overwrites the oldest.
    ripples[rippleNext] = {x, y, 0.0, true, true};
    rippleNext = (rippleNext + 1) % kRipples;
}

// --- Transport --------------------------------------------------------------------------

PerformSurface::Transport PerformSurface::transport() const {
    Transport t;
    t.state = loop.published.state.load(std::memory_order_relaxed);
    t.phase = loop.published.phase.load(std::memory_order_relaxed);
    t.content = loop.published.recordedMask.load(std::memory_order_relaxed);
    t.pending = loop.published.armed.load(std::memory_order_relaxed);
    // While idle, the display shows the requested length rather than the published one.
    t.bars = t.state == GestureLoop::kIdle ? loop.requestedBars.load(std::memory_order_relaxed)
                                           : loop.published.bars.load(std::memory_order_relaxed);
    return t;
}

bool PerformSurface::stepBars(int zone) {
    if (loop.published.state.load(std::memory_order_relaxed) != GestureLoop::kIdle) return false;
    const std::int32_t bars = loop.requestedBars.load(std::memory_order_relaxed);
    // Minus stops at 1 and plus at kMaxBars: from 4 they give 3 and 5, from 2 minus gives 1, and
    // from kMaxBars plus stays put.
    const std::int32_t next = zone == kZoneMinus ? (bars < 3 ? 1 : std::min(bars - 1, GestureLoop::kMaxBars))
                                                 : std::min(std::max(bars, 0), GestureLoop::kMaxBars - 1) + 1;
    // The loop takes the length only while it is still idle when its next block starts,
    // so a press that races with the loop leaving idle is dropped, never applied later.
    loop.requestBars(next);
    return true;
}

void PerformSurface::pressZone(int zone, int pointer) {
    // One press at a time; a second pointer on the strip is ignored until the first lets go.
    if (pressedZone != kZoneNone) return;
    // Axis zones open their menu without taking the press, so they start no hold timing.
    if (zone >= kZoneAxis1X && zone <= kZoneAxis1X + 3) {
        openAxisMenu(zone - kZoneAxis1X);
        return;
    }
    if (zone < kZoneLoop || zone > kZonePlus) return;
    pressedZone = zone;
    pressedPointer = pointer;
    pressStartMs = ui::nowMs();
    holdFired = false;
    if (zone == kZoneLoop)
        loop.requestArm();  // one atomic increment, then wake
    else if (zone == kZoneStop)
        loop.requestStop();
    else
        stepBars(zone);
}

void PerformSurface::releasePress(int pointer) {
    // Only the pointer that pressed can end the press.
    if (pressedZone == kZoneNone || pointer != pressedPointer) return;
    pressedZone = kZoneNone;
    pressedPointer = -1;
}

void PerformSurface::checkStopHold() {
    // Fires once per press after kStopHoldMs of holding. It is polled from refresh, so the clear
    // lands on the first refresh past that time.
    if (pressedZone != kZoneStop || holdFired) return;
    if (ui::nowMs() - pressStartMs < kStopHoldMs) return;
    holdFired = true;
    loop.requestClear();  // one atomic increment, then wake
    redrawFrames = kPressFrames;
    redraw();
}

void PerformSurface::refresh() {
    // A hidden surface skips polling, the Stop hold check included.
    if (!isVisible()) return;
    checkStopHold();
    followAxes();
    std::array<std::uint32_t, kAxes> targets{};
    for (int a = 0; a < kAxes; ++a) targets[a] = loop.targetIds[a].load(std::memory_order_relaxed);
    const Transport t = transport();
    // The transport words count too: a loop loaded with a preset changes its content and
    // length while nothing else moves.
    const bool changed = pos != shownPos || targets != shownTargets || t.state != shownTransport.state ||
                         t.bars != shownTransport.bars || t.content != shownTransport.content ||
                         t.pending != shownTransport.pending;
    // Loop phase on its own doesn't count as a change.
    if (!changed) return;
    shownPos = pos;
    shownTargets = targets;
    shownTransport = t;
    redraw();
}

// --- Input ----------------------------------------------------------------------------

void PerformSurface::mouseDown(const ui::MouseEvent& e) {
    // Every press redraws for kPressFrames frames.
    redrawFrames = kPressFrames;
    redraw();
    const ui::Point p = e.position;
    const float x = p.x / pixelScale();
    const float y = p.y / pixelScale();
    const float w = designWidth();
    const float h = designHeight();
    // Tested in design units: a press inside the strip goes to pressZone and never grabs a node.
    if (x >= kStripInset && x < w - kStripInset && y >= h - kStripAbove && y < h - kStripBelow) {
        pressZone(zoneAt(p), e.pointerId);
        return;
    }
    int node = nodeFor(e.pointerId);
    if (node < 0) {
        // Positions are brought up to date before measuring which node is nearer.
        followAxes();
        const bool free0 = grips[0].owner < 0;
        const bool free1 = grips[1].owner < 0;
        // With both nodes held, a third pointer does nothing.
        if (!free0 && !free1) return;
        auto distance = [&](int n) {
            const ui::Point c = nodePosition(n);
            return std::hypot(p.x - c.x, p.y - c.y);
        };
        // The free node nearer the pointer is taken, with ties going to node 0.
        node = free0 && (!free1 || distance(0) <= distance(1)) ? 0 : 1;
        // The values go out before the touch bits, so the loop never records a held lane
        // with the value it had before the grab.
        moveNode(node, p);
        grabNode(node, e.pointerId);
    } else {
        // A pointer that already holds a node moves it to the new point.
        moveNode(node, p);
    }
    const ui::Point c = nodePosition(node);
    addRipple(c.x, c.y);
}

void PerformSurface::mouseDrag(const ui::MouseEvent& e) {
    const int node = nodeFor(e.pointerId);
    if (node < 0) return;
    moveNode(node, e.position);
    redraw();
}

void PerformSurface::mouseUp(const ui::MouseEvent& e) {
    // Ending a strip press comes before any node release for the same pointer.
    if (pressedZone != kZoneNone && e.pointerId == pressedPointer) {
        releasePress(e.pointerId);
    } else if (const int node = nodeFor(e.pointerId); node >= 0) {
        const ui::Point c = nodePosition(node);
        addRipple(c.x, c.y);
        // The override stays: the control keeps the value the node left it at.
        releaseNode(node);
    }
    redraw();
}

void PerformSurface::visibilityChanged() {
    // Hiding releases every node and press, so no axis stays held while the surface is out of
    // view.
    if (!isVisible()) releaseAll();
}

TooltipText PerformSurface::tooltipAt(ui::Point point) const {
    switch (zoneAt(point)) {
    case kZoneLoop: return kLoopTip;
    case kZoneStop: return kStopTip;
    case kZoneMinus:
    case kZonePlus: return kLengthTip;
    case kZoneNone: break;
    default: return kAxisTip;
    }
    // Outside the zones, only the field has a tooltip.
    return fieldBounds().contains(point) ? kFieldTip : TooltipText{};
}

}  // namespace tarnwick
