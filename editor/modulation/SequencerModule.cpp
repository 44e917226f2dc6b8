/*
 * The sequencer strip module turns pointer input on a sixteen-step display into parameter edits on
 * the rig, and redraws when polled state changes. Geometry is derived top-down: the body gives the
 * display and knob row, the display gives the lanes, toggles and jacks, and the lanes give step
 * columns; every hit test reads those boxes in design units. Direction icons, toggles and
 * double-clicks each make one complete gesture. A drag across a lane opens a gesture per parameter
 * it touches and closes them all on release, on a buttonless move or in the destructor. Press
 * state links mouseDown to mouseUp or the hold timer's callback, and refreshControls polls the rig
 * into the seen caches.
 */
#include "editor/modulation/SequencerModule.h"

#include <algorithm>
#include <cmath>

#include "editor/widgets/Tooltips.h"
#include "params/MeterSource.h"
#include "params/ParamIds.h"
#include "params/Parameter.h"
#include "params/ParameterRig.h"

namespace tarnwick {

namespace {
constexpr float kKnobWidth = 44.f;
constexpr float kKnobHeight = 54.f;
// Slots sit 54 units apart, so 44-wide knobs leave a 10-unit gap; slot 5 starts at 270 and ends at
// 314, the knob row's width.
constexpr float kSlotPitch = 54.f;
// 10 for the gate row, a 4-unit gap and 55 for the bars make 69.
constexpr float kDisplayHeight = 69.f;
constexpr std::uint32_t kLedColour = 0xFFDCDCDC;

// Step ids are consecutive from each base, so step s is base + s; callers keep s in 0..kSteps-1.
std::uint32_t stepValueId(int s) { return param_id::kSeqStepValueBase + static_cast<std::uint32_t>(s); }
std::uint32_t stepGateId(int s) { return param_id::kSeqStepGateBase + static_cast<std::uint32_t>(s); }

// A square of `side` centred on another rectangle.
ui::Bounds centred(const ui::Bounds& b, float side) {
    // A collapsed source yields an empty box rather than a square offset from the origin.
    if (b.isEmpty()) return {};
    return {b.x + (b.width - side) / 2.f, b.y + (b.height - side) / 2.f, side, side};
}
}  // namespace

SeqModule::SeqModule(ParameterRig& rig) : ModModule(Icon::kSequencer, 0, 27, kWidth), rig(rig) {
    // Starting values the first refreshControls compares against, so that first poll finds changes
    // and redraws.
    seenValues.fill(-1e9);
    seenGates.fill(-1);
    // Slot 2 is never filled; its space holds the direction icons.
    knobs[kRateSlot] = parameterOn(param_id::kSeqSync) ? makeKnob(param_id::kSeqDivision, "Div")
                                                       : makeKnob(param_id::kSeqRate, "Rate");
    knobs[kStepsSlot] = makeKnob(param_id::kSeqLength, "Steps");
    knobs[kGateSlot] = makeKnob(param_id::kSeqGateLength, "Gate");
    knobs[kSlewSlot] = makeKnob(param_id::kSeqSlew, "Slew");
    knobs[kLevelSlot] = makeKnob(param_id::kSeqLevel, "Level");
    if (knobs[kLevelSlot]) knobs[kLevelSlot]->setHasLabels(false);
}

SeqModule::~SeqModule() {
    // The hold callback captures this, so the timer is stopped and its callback dropped before
    // anything else is torn down.
    hold.stopTimer();
    hold.callback = nullptr;
    // The editor is closing in the middle of a stroke: end its gestures without calling back.
    closeGestures();
    // Slot 5 first, slot 0 last.
    for (int i = kSlots - 1; i >= 0; --i) knobs[static_cast<std::size_t>(i)].reset();
}

// Returns null when the rig lacks the parameter, leaving the slot empty; every loop over knobs
// skips null slots. The module keeps ownership and only registers the knob as a child.
std::unique_ptr<Knob> SeqModule::makeKnob(std::uint32_t id, const char* label) {
    const Parameter* parameter = rig.byId(id);
    if (parameter == nullptr) return nullptr;
    auto knob = std::make_unique<Knob>(rig, id);
    knob->setDesignWidth(kKnobWidth);
    knob->setLabel(label);
    knob->setLedMode(LedMode::FromMinimum);
    knob->setLedColor(kLedColour);
    knob->setCanModulate(parameter->descriptor->modulatable);
    forwardKnobCallbacks(*knob);
    addChild(knob.get());
    return knob;
}

// Runs on each refreshControls. When Sync turns on, the Rate knob is rebound to the division
// parameter and relabelled "Div". When the wanted parameter is missing, the current binding is
// kept.
void SeqModule::syncRateKnob() {
    const bool synced = parameterOn(param_id::kSeqSync);
    const std::uint32_t wanted = synced ? param_id::kSeqDivision : param_id::kSeqRate;
    const char* label = synced ? "Div" : "Rate";
    Knob* current = knobs[kRateSlot].get();
    const Parameter* parameter = rig.byId(wanted);
    if (current != nullptr) {
        if (current->parameter() == parameter || parameter == nullptr) return;
        // The knob stays (it may be under the pointer with a drag running): rebinding ends
        // that drag and its gesture, where replacing it would leave a dangling capture.
        current->setParameter(wanted);
        current->setLabel(label);
        return;
    }
    knobs[kRateSlot] = makeKnob(wanted, label);
    // A newly made knob has no bounds until layout runs.
    if (knobs[kRateSlot]) resized();
}

// Example: a scale of 2 gives 0.5. A non-positive scale falls back to 1.
float SeqModule::pixel() const {
    const float s = pixelScale();
    return s > 0.f ? 1.f / s : 1.f;
}

int SeqModule::runningStep() const {
    // A relaxed load is enough, since the step is only shown and orders nothing else.
    return meters == nullptr ? -1 : meters->sequencerStep.load(std::memory_order_relaxed);
}

// ---- geometry ----

ui::Bounds SeqModule::displayBounds() const {
    const ui::Bounds body = bodyBounds();
    if (body.isEmpty()) return {};
    return {body.x + 8.f, body.y + 8.f, body.width - 16.f, kDisplayHeight};
}

ui::Bounds SeqModule::laneBounds() const {
    const ui::Bounds d = displayBounds();
    // 26 units on the left clear the 22-wide toggle icons and 22 on the right clear the 18-wide
    // jacks. The lane is empty when the display is 48 units wide or less.
    if (d.isEmpty() || d.width - 48.f <= 0.f) return {};
    return {d.x + 26.f, d.y, d.width - 48.f, kDisplayHeight};
}

ui::Bounds SeqModule::gateRowBounds() const {
    const ui::Bounds l = laneBounds();
    if (l.isEmpty()) return {};
    return {l.x, l.y, l.width, 10.f};
}

ui::Bounds SeqModule::barsBounds() const {
    const ui::Bounds l = laneBounds();
    if (l.isEmpty()) return {};
    return {l.x, l.y + 14.f, l.width, 55.f};
}

ui::Bounds SeqModule::stepLaneBounds() const {
    const ui::Bounds l = laneBounds();
    // When too narrow for the 6-unit insets, the lane comes back unchanged rather than empty.
    if (l.isEmpty() || l.width - 12.f <= 0.f) return l;
    return {l.x + 6.f, l.y, l.width - 12.f, l.height};
}

ui::Bounds SeqModule::stepColumn(int s) const {
    const ui::Bounds sl = stepLaneBounds();
    if (s < 0 || s >= kSteps || sl.isEmpty()) return {};
    const float pitch = sl.width / static_cast<float>(kSteps);
    // Each column leaves a 2-unit gap but is never thinner than one pixel. Example: a 256-wide
    // lane gives pitch 16, so step 3 sits at x + 48 with width 14.
    return {sl.x + static_cast<float>(s) * pitch, sl.y, std::max(pitch - 2.f, pixel()), sl.height};
}

ui::Bounds SeqModule::toggleIconBounds(int t) const {
    const ui::Bounds d = displayBounds();
    if (d.isEmpty() || t < 0 || t > 1) return {};
    // Two 22-unit icons 26 apart end at 58.5, leaving 10.5 above and below in the 69-unit display.
    return {d.x, d.y + 10.5f + 26.f * static_cast<float>(t), 22.f, 22.f};
}

ui::Bounds SeqModule::toggleHitBounds(int t) const { return centred(toggleIconBounds(t), 26.f); }

ui::Bounds SeqModule::jackIconBounds(int j) const {
    const ui::Bounds d = displayBounds();
    if (d.isEmpty() || j < 0 || j > 1) return {};
    // Both jacks together span 14.5 to 54.5, centred the same way in the display.
    return {d.x + d.width - 18.f, d.y + 14.5f + 22.f * static_cast<float>(j), 18.f, 18.f};
}

ui::Bounds SeqModule::jackHitBounds(int j) const { return centred(jackIconBounds(j), 24.f); }

ui::Bounds SeqModule::knobRowBounds() const {
    const ui::Bounds body = bodyBounds();
    if (body.isEmpty()) return {};
    // 131 is the 77 above the row (8 inset plus 69 display) plus its 54 height. Any spare body
    // height is split evenly: at height 151 the row starts 87 below the body top.
    return {body.x + 8.f, body.y + 77.f + (body.height - 131.f) / 2.f, 314.f, kKnobHeight};
}

ui::Bounds SeqModule::directionIconBounds(int i) const {
    const ui::Bounds row = knobRowBounds();
    if (row.isEmpty() || i < 0 || i > 3) return {};
    // The grid sits in empty slot 2 (2 × 54 = 108). i / 2 picks the column and i % 2 the row, so 0
    // is top-left, 1 bottom-left, 2 top-right and 3 bottom-right.
    return {row.x + 108.f + 3.5f + 20.f * static_cast<float>(i / 2), row.y + 3.5f + 20.f * static_cast<float>(i % 2),
            17.f, 17.f};
}

ui::Bounds SeqModule::directionHitBounds(int i) const { return centred(directionIconBounds(i), 20.f); }

ui::Bounds SeqModule::rowBounds(int) const {
    // The index is ignored, so every row maps to one 54-wide box running from y 0 to the body's
    // top and ending 28 units short of the body's right edge.
    const ui::Bounds body = bodyBounds();
    return {body.x + body.width - 82.f, 0.f, 54.f, body.y};
}

// ---- hit tests ----

int SeqModule::stepAt(ui::Point point) const {
    // The whole lane is tested, including both rows, the gap and the 6-unit margins, and the
    // result is clamped. A margin point maps to step 0 or 15. Example: pitch 16 and x = sl.x + 50
    // give step 3.
    if (!laneBounds().contains(point)) return -1;
    const ui::Bounds sl = stepLaneBounds();
    const float pitch = sl.width / static_cast<float>(kSteps);
    const int s = static_cast<int>(std::trunc((point.x - sl.x) / pitch));
    return std::clamp(s, 0, kSteps - 1);
}

int SeqModule::toggleAt(ui::Point point) const {
    // While a modulation row drives the clock jack, the Sync toggle takes no presses.
    if (toggleHitBounds(0).contains(point) && !clockBound()) return 0;
    if (toggleHitBounds(1).contains(point)) return 1;
    return -1;
}

int SeqModule::directionAt(ui::Point point) const {
    if (bodyBounds().isEmpty()) return -1;
    for (int i = 0; i < 4; ++i)
        if (directionHitBounds(i).contains(point)) return i;
    return -1;
}

int SeqModule::jackAt(ui::Point point) const {
    for (int j = 0; j < 2; ++j)
        if (jackHitBounds(j).contains(point)) return j;
    return -1;
}

std::uint32_t SeqModule::jackTarget(int jack) { return jack == 0 ? param_id::kSeqClock : param_id::kSeqReset; }

std::uint32_t SeqModule::destinationAt(ui::Point point) const {
    const int j = jackAt(point);
    // 0 means no destination.
    return j < 0 ? 0u : jackTarget(j);
}

std::uint32_t SeqModule::dropTargetAt(ui::Point windowPoint) const {
    const float s = pixelScale();
    if (s <= 0.f) return 0;
    const ui::Point origin = positionInWindow();
    // Example: origin (100, 50), scale 2 and window point (160, 90) give design point (30, 20). A
    // non-positive scale gives 0.
    return destinationAt({(windowPoint.x - origin.x) / s, (windowPoint.y - origin.y) / s});
}

ui::Point SeqModule::popupAnchor(ui::Point point) const {
    const float s = pixelScale();
    ui::Point at = point;
    if (const int j = jackAt(point); j >= 0) {
        const ui::Bounds b = jackIconBounds(j);
        at = {b.x + b.width / 2.f, b.y + b.height / 2.f};
    }
    // The reverse mapping: a design point is scaled and then offset by the module's window origin.
    return positionInWindow() + at * s;
}

Knob* SeqModule::knobAt(ui::Point windowPoint) const {
    for (const auto& knob : knobs)
        if (knob && knob->hitsWindowPoint(windowPoint)) return knob.get();
    return nullptr;
}

// ---- state ----

int SeqModule::lengthShown() const {
    const Parameter* p = rig.byId(param_id::kSeqLength);
    if (p == nullptr) return kSteps;
    // Rounds to the nearest step count and pins it to 1..16: 3.6 shows 4, and 0 shows 1. A missing
    // parameter shows all 16.
    return static_cast<int>(std::clamp(std::lround(p->plain()), 1l, static_cast<long>(kSteps)));
}

bool SeqModule::parameterOn(std::uint32_t id) const {
    const Parameter* p = rig.byId(id);
    // A parameter counts as on when its plain value is 0.5 or more.
    return p != nullptr && p->plain() >= 0.5;
}

bool SeqModule::routedTo(std::uint32_t id) const { return ModModule::routedTo(rig, id); }

bool SeqModule::clockBound() const { return routedTo(param_id::kSeqClock); }

// ---- edits ----

namespace {
// Wraps one set in its own begin/end pair, then bumps the change count.
void completeEdit(ParameterRig& rig, Parameter& p, std::uint32_t id, double value) {
    rig.beginGesture(id);
    rig.setFromUi(id, value);
    rig.endGesture(id);
    p.bumpChangeCount();
}
}  // namespace

void SeqModule::setSteppedParameter(std::uint32_t id, int index) {
    Parameter* p = rig.byId(id);
    if (p == nullptr) return;
    // The index counts from the parameter's minimum; an index past either end is clamped into
    // range.
    completeEdit(rig, *p, id, p->descriptor->clamp(static_cast<double>(index) + p->descriptor->minValue));
}

void SeqModule::toggle(std::uint32_t id) {
    Parameter* p = rig.byId(id);
    if (p == nullptr) return;
    // On flips to 0 and off to 1, and the result is then offset by the minimum.
    const double state = p->plain() >= 0.5 ? 0.0 : 1.0;
    completeEdit(rig, *p, id, p->descriptor->clamp(state + p->descriptor->minValue));
}

void SeqModule::zeroStep(int s) {
    if (s < 0 || s >= kSteps) return;
    Parameter* p = rig.byId(stepValueId(s));
    if (p == nullptr) return;
    // Writes plain 0 without going through the descriptor's clamp.
    completeEdit(rig, *p, stepValueId(s), 0.0);
}

void SeqModule::openGesture(std::uint32_t id) {
    // A repeat touch is ignored, so each parameter gets one begin per stroke; open keeps
    // first-touch order for closeGestures.
    if (std::find(open.begin(), open.end(), id) != open.end()) return;
    open.push_back(id);
    rig.beginGesture(id);
}

void SeqModule::closeGestures() {
    for (std::uint32_t id : open) rig.endGesture(id);
    // Clearing makes a second call a no-op, for example the destructor after endStroke.
    open.clear();
}

void SeqModule::paintStep(int s, ui::Point point) {
    const ui::Bounds bars = barsBounds();
    if (s < 0 || s >= kSteps || bars.isEmpty()) return;
    const std::uint32_t id = stepValueId(s);
    Parameter* p = rig.byId(id);
    if (p == nullptr) return;
    const float half = bars.height / 2.f;
    // The bars' centre maps to 0, the top to +1 and the bottom to -1, before scaling by the
    // maximum. Example: bars.y 14 and height 55 give half 27.5, so y 27.75 yields 0.5 × max.
    const double v = std::clamp(static_cast<double>((bars.y + half - point.y) / half), -1.0, 1.0);
    const double value = p->descriptor->clamp(v * p->descriptor->maxValue);
    openGesture(id);
    rig.setFromUi(id, value);
    p->bumpChangeCount();
}

void SeqModule::paintGate(int s) {
    if (s < 0 || s >= kSteps) return;
    const std::uint32_t id = stepGateId(s);
    Parameter* p = rig.byId(id);
    if (p == nullptr) return;
    const double target = gatePaintValue ? 1.0 : 0.0;
    // A gate already at the target opens no gesture, so crossing matching gates adds nothing to
    // the stroke.
    if (p->plain() == target) return;
    openGesture(id);
    rig.setFromUi(id, target);
    p->bumpChangeCount();
}

// ---- presses ----

ui::Point SeqModule::designPoint(const ui::MouseEvent& e) const {
    const float s = pixelScale();
    return s > 0.f ? ui::Point{e.position.x / s, e.position.y / s} : ui::Point{};
}

void SeqModule::armHold(std::uint32_t target, ui::Point point) {
    holdTarget = target;
    holdFired = false;
    // The lambda captures the press point, so a hold anchors the popup where the press began; each
    // arm replaces it.
    hold.callback = [this, point] { holdCompleted(point); };
    hold.startTimer(kHoldMs);
}

void SeqModule::holdCompleted(ui::Point point) {
    holdFired = true;
    pendingToggle = -1;
    pendingJack = -1;
    // Toggle presses arm with target 0. For them a hold only sets holdFired, so the release does
    // nothing.
    if (holdTarget != 0 && onModulationPopup) onModulationPopup(holdTarget, popupAnchor(point));
}

void SeqModule::cancelPress() {
    hold.stopTimer();
    holdTarget = 0;
    pendingToggle = -1;
    pendingJack = -1;
    holdFired = false;
}

void SeqModule::mouseDown(const ui::MouseEvent& e) {
    cancelPress();
    const ui::Point p = designPoint(e);
    pressPoint = p;
    // Saved before the reset: a double-click zeroes only when the previous press painted this same
    // step.
    const int previousStep = lastValueStep;
    lastValueStep = -1;

    // Tests run in order: jacks, toggles, direction icons, then the lane. Anything else goes to
    // the base class.
    if (const int j = jackAt(p); j >= 0) {
        if (e.isRightButton()) {
            // A right-click opens the popup at once without arming the hold.
            if (onModulationPopup) onModulationPopup(jackTarget(j), popupAnchor(p));
        } else {
            pendingJack = j;
            armHold(jackTarget(j), p);
        }
        return;
    }
    if (const int t = toggleAt(p); t >= 0) {
        pendingToggle = t;
        armHold(0, p);
        return;
    }
    if (const int i = directionAt(p); i >= 0) {
        setSteppedParameter(param_id::kSeqDirection, i);
        redraw();
        return;
    }
    const int step = stepAt(p);
    if (step < 0) {
        ModModule::mouseDown(e);
        return;
    }
    // The whole stroke sets every gate it crosses to the opposite of the first gate's state.
    if (gateRowBounds().contains(p)) {
        mode = 2;
        gatePaintValue = !parameterOn(stepGateId(step));
        paintGate(step);
        return;
    }
    if (barsBounds().contains(p)) {
        if (e.repeatClickCount >= 2 && previousStep == step) {
            // lastValueStep stays -1 afterwards, so a further click paints instead of zeroing
            // again.
            zeroStep(step);
            return;
        }
        lastValueStep = step;
        mode = 1;
        paintStep(step, p);
    }
    // The gap between the gate row and the bars does nothing.
}

void SeqModule::mouseDrag(const ui::MouseEvent& e) {
    const ui::Point p = designPoint(e);
    // Mode 0 here means a pending toggle or jack press. Moving past kMoveSlop cancels it, with
    // squared lengths to avoid a root: dx 4 and dy 5 give 41 > 36.
    if (mode == 0) {
        const float dx = p.x - pressPoint.x, dy = p.y - pressPoint.y;
        if (dx * dx + dy * dy > kMoveSlop * kMoveSlop) cancelPress();
        return;
    }
    const int step = stepAt(p);
    if (step < 0) return;  // outside the lane the stroke pauses
    if (mode == 1)
        paintStep(step, p);
    else
        paintGate(step);
}

void SeqModule::endStroke() {
    mode = 0;
    closeGestures();
}

void SeqModule::mouseUp(const ui::MouseEvent& e) {
    // The release of a stroke only ends the stroke and never counts as a click.
    if (mode != 0) {
        endStroke();
        return;
    }
    // Copied before cancelPress clears them.
    const int toggled = pendingToggle, jack = pendingJack;
    const bool fired = holdFired;
    cancelPress();
    if (fired) return;
    const ui::Point p = designPoint(e);
    // A click counts only when released over the same toggle: 1 flips TrigMode and 0 flips Sync.
    // toggleAt rechecks the clock binding.
    if (toggled >= 0 && toggleAt(p) == toggled) {
        toggle(toggled == 1 ? param_id::kSeqTrigMode : param_id::kSeqSync);
    } else if (jack >= 0 && jackAt(p) == jack && onModulationPopup) {
        onModulationPopup(jackTarget(jack), popupAnchor(p));
    }
}

void SeqModule::mouseMove(const ui::MouseEvent& e) {
    // Moves arrive only while no button is held: a release that never reached the module
    // (the button came up outside the window) ends the stroke and the press here.
    if (e.buttonState != 0) return;
    if (mode != 0) endStroke();
    // A button-less move also drops a pending click or a running hold.
    if (pendingToggle >= 0 || pendingJack >= 0 || hold.isRunning()) cancelPress();
}

// Leaving the module ends nothing; a drag outside the lane only pauses the stroke.
void SeqModule::mouseExit(const ui::MouseEvent&) {}

// ---- refresh ----

void SeqModule::refreshControls() {
    syncRateKnob();
    for (auto& knob : knobs)
        if (knob) knob->refreshFromParameter();

    bool changed = false;
    // Generic, so the same check serves the double, int and bool caches.
    auto compare = [&changed](auto& seen, auto now) {
        if (seen == now) return;
        seen = now;
        changed = true;
    };
    // Discrete parameters are compared after rounding. A missing parameter leaves its cache
    // unchanged.
    auto rounded = [this](std::uint32_t id, int& seen, bool& dirty) {
        if (const Parameter* p = rig.byId(id)) {
            const int v = static_cast<int>(std::lround(p->plain()));
            if (v != seen) {
                seen = v;
                dirty = true;
            }
        }
    };
    rounded(param_id::kSeqSync, seenSync, changed);
    rounded(param_id::kSeqTrigMode, seenTrigMode, changed);
    rounded(param_id::kSeqDirection, seenDirection, changed);
    compare(seenLength, lengthShown());
    const bool clock = clockBound();
    compare(seenClockToggle, clock);
    compare(seenClockJack, clock);
    compare(seenReset, routedTo(param_id::kSeqReset));
    for (int s = 0; s < kSteps; ++s) {
        // Step values are compared exactly, so any change to the plain value redraws.
        if (const Parameter* p = rig.byId(stepValueId(s))) compare(seenValues[static_cast<std::size_t>(s)], p->plain());
        rounded(stepGateId(s), seenGates[static_cast<std::size_t>(s)], changed);
    }
    // Without a meter source, seenStep stays -1.
    if (meters != nullptr) compare(seenStep, runningStep());
    // One redraw covers every change found in the poll.
    if (changed) redraw();
}

// ---- layout and tooltips ----

void SeqModule::resized() {
    // The base runs first so bodyBounds reflects the new size.
    ModModule::resized();
    const bool shows = bodyShows();
    const bool atRest = bodyBounds().isEmpty();
    const ui::Bounds row = knobRowBounds();
    const float s = pixelScale();
    for (int i = 0; i < kSlots; ++i) {
        Knob* k = knobs[static_cast<std::size_t>(i)].get();
        if (k == nullptr) continue;
        k->setVisible(shows);
        // At rest the knobs keep their last bounds and are only hidden.
        if (atRest) continue;
        // Design units times scale give pixels: slot 3 with row.x 8 at scale 1.5 lands at (8 +
        // 162) × 1.5 = 255.
        k->setBounds((row.x + kSlotPitch * static_cast<float>(i)) * s, row.y * s, kKnobWidth * s, kKnobHeight * s);
    }
}

TooltipText SeqModule::tooltipAt(ui::Point point) const {
    const float s = pixelScale();
    if (s <= 0.f || bodyBounds().isEmpty()) return ModModule::tooltipAt(point);
    // The incoming point is in pixels. The checks follow mouseDown's order, but toggle 0 is
    // matched by its bounds alone, so its tooltip shows even while the clock is bound.
    const ui::Point p{point.x / s, point.y / s};
    if (const int j = jackAt(p); j >= 0) return tooltips::forParameter(jackTarget(j));
    if (toggleHitBounds(0).contains(p)) return tooltips::forParameter(param_id::kSeqSync);
    if (toggleHitBounds(1).contains(p)) return tooltips::forParameter(param_id::kSeqTrigMode);
    if (directionAt(p) >= 0) return tooltips::forParameter(param_id::kSeqDirection);
    if (barsBounds().contains(p))
        return {"Value Lane",
                "Click to set a step to the height you clicked at, or drag across the lane to draw a shape. "
                "Double-click a step to set it back to zero."};
    if (gateRowBounds().contains(p))
        return {"Gate Lane",
                "Click a gate to turn it on or off, or drag across them to set a whole run the way the first one "
                "went. A gate that's off is a rest for this lane only: the value lane still lands on that step."};
    // Anywhere else, including the gap between rows, falls back to the base tooltip.
    return ModModule::tooltipAt(point);
}

}  // namespace tarnwick
