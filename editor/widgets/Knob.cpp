/*
 * Draws a rotary parameter control, scaled from its design width: an LED ring, an optional
 * modulation arc, a body with a pointer and an optional label. Drags, wheel turns and
 * double-clicks write the bound parameter through the rig. Each write sits inside a begin/end
 * gesture pair, which stays open for a whole drag and which a wheel turn made during the drag
 * joins. A secondary click, or a still press held for kHoldMs when hold-to-open is on, asks the
 * owner for the modulation popup. draw records the Look it painted, so drawingIsCurrent can
 * compare it with the parameter's present state.
 */
#include "editor/widgets/Knob.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "editor/widgets/Fonts.h"
#include "editor/widgets/Modifiers.h"
#include "editor/widgets/Tooltips.h"
#include "params/ParameterRig.h"
#include "ui/Canvas.h"
#include "ui/Ellipsis.h"

namespace tarnwick {

namespace mod_gesture::detail {
std::int32_t g_open = -1;
}  // namespace mod_gesture::detail

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// The single-precision third that Shift multiplies steps by.
constexpr float kFineFactor = 1.f / 3.f;
constexpr float kRingRadius = 0.42f;    // LED centres, of the knob size
constexpr float kLedDiameter = 0.035f;  // of the knob size
constexpr float kGlowFactor = 2.4f;     // halo diameter over LED diameter
constexpr float kGlowSoftness = 0.45f;  // halo soft edge over its diameter
constexpr float kArcDiameter = 0.7f;
constexpr float kArcStroke = 0.04f;
constexpr float kBodyDiameter = 0.58f;
constexpr float kPointerDiameter = 0.075f;
constexpr std::uint32_t kUnlitLed = 0xFF3D382E;
constexpr std::uint32_t kArcColor = 0xFF82C3D9;
constexpr std::uint32_t kBodyColor = 0xFF131313;
constexpr std::uint32_t kRimColor = 0x90FFFFFF;
constexpr std::uint32_t kLabelColor = 0xFFDCDCDC;
constexpr std::uint32_t kDefaultLed = 0xFF4DC4FF;

// A ring position 0..1 to a screen angle: 0 at the lower left (135 degrees), 0.5 at the
// top, 1 at the lower right (45 degrees), clockwise.
float ringAngle(double t) { return 1.5f * kPi + static_cast<float>(t - 0.5) * 1.5f * kPi; }

// Moves a colour component 45% of the way to 1: 0.2 becomes 0.2 + 0.8 × 0.45 = 0.56.
float towardsWhite(float x) { return x + (1.f - x) * 0.45f; }

}  // namespace

// Taking the current change count here keeps the first refreshFromParameter from redrawing for
// changes made before the knob existed.
Knob::Knob(ParameterRig& r, unsigned int id) : ScaledFrame("knob"), rig(r), param(r.byId(id)) {
    if (param != nullptr) seenChangeCount = param->changeCount.load(std::memory_order_relaxed);
    readoutTimer.onTimer.add([this] { readoutExpired(); });
    setLedColor(ui::Color(kDefaultLed));
}

// An open drag gesture is ended, so the host sees its end even when the knob is destroyed
// mid-drag, and the hidden cursor is restored.
Knob::~Knob() {
    stopTimer();
    readoutTimer.stopTimer();
    endDragGesture();
    releasePointer();
}

unsigned int Knob::boundId() const { return param != nullptr ? param->descriptor->id : 0u; }

unsigned int Knob::popupId() const { return modParam != nullptr ? modParam->descriptor->id : boundId(); }

// The knob's centre in window coordinates; width() is used for both axes.
ui::Point Knob::popupPoint() const {
    const ui::Point origin = positionInWindow();
    return {origin.x + width() * 0.5f, origin.y + width() * 0.5f};
}

double Knob::normalizedValue() const {
    return param != nullptr ? param->descriptor->plainToNormalized(param->plain()) : 0.0;
}

std::string Knob::valueText() const {
    return param != nullptr ? param->descriptor->toText(param->plain()) : std::string();
}

// A null result from the rig unbinds the knob; the change count and modulatable flag are taken
// again so that state from the old parameter does not carry over.
void Knob::setParameter(unsigned int id) {
    Parameter* next = rig.byId(id);
    if (next == param) return;
    // The drag in progress belonged to the old parameter: end it with its gesture, so
    // further movement cannot write the new parameter without a begin.
    if (dragging) stopDrag();
    endDragGesture();
    param = next;
    seenChangeCount = param != nullptr ? param->changeCount.load(std::memory_order_relaxed) : 0;
    modulatable = param != nullptr && param->descriptor->modulatable;
    redraw();
}

// An id the rig does not know leaves modParam null, which makes the offset, arc and popup fall
// back to the bound parameter.
void Knob::setModParameter(unsigned int id) {
    modParam = rig.byId(id);
    redraw();
}

void Knob::setLedMode(LedMode m) {
    if (m == mode) return;
    mode = m;
    redraw();
}

void Knob::setDesignWidth(float w) {
    if (w == knobSize) return;
    knobSize = w;
    redraw();
}

void Knob::setHasLabels(bool labels) {
    if (labels == hasLabels) return;
    hasLabels = labels;
    redraw();
}

void Knob::setLabel(std::string text) {
    if (text == labelText) return;
    labelText = std::move(text);
    redraw();
}

// The glow is the colour at 40% of its alpha; the colours used while dragging move every
// component, alpha included, 45% toward 1, and their glow takes 60% of the original alpha.
void Knob::setLedColor(const ui::Color& c) {
    led = c;
    ledGlow = c.withAlpha(c.alpha * 0.4f);
    activeLed = ui::Color(towardsWhite(c.alpha), towardsWhite(c.red), towardsWhite(c.green), towardsWhite(c.blue),
                          towardsWhite(c.hdr));
    activeGlow = activeLed.withAlpha(c.alpha * 0.6f);
    redraw();
}

void Knob::setDropHighlight(bool highlight) {
    if (highlight == dropHighlight) return;
    dropHighlight = highlight;
    // paint draws nothing for the drop highlight, so the parent is redrawn rather than the knob
    // itself.
    if (parent() != nullptr) parent()->redraw();
}

bool Knob::ledLit(float p, double v) const { return ledLit(mode, p, v); }

// The 0.0001 tolerances stop rounding from dropping an LED that sits exactly on a boundary. For
// example, Spread with v 0.4 lights p from 0.3 to 0.7, and Bipolar with v 0.2 lights p from 0.2 up
// to the centre.
bool Knob::ledLit(LedMode mode, float p, double v) {
    switch (mode) {
    case LedMode::Spread: return std::abs(p - 0.5) <= 0.5 * v + 0.0001;
    case LedMode::Bipolar:
        if (v >= 0.5) return p >= 0.4999 && p <= v + 0.0001;
        return p <= 0.5001 && p >= v - 0.0001;
    case LedMode::FromMinimum:
    default: return p <= v + 0.0001;
    }
}

// The total displacement in plain units. It adds host modulation, the normalised override's
// distance from the value, and the internal modulation offset. For a non-linear continuous
// parameter the host amount is in host units, so it is applied through plainToHost/hostToPlain and
// turned back into a plain difference.
double Knob::currentOffset() const {
    const Parameter* q = modParam != nullptr ? modParam : param;
    if (q == nullptr) return 0.0;
    const ParamDesc& d = *q->descriptor;
    const double v = q->plain();
    const double amount = q->hostModulation.load(std::memory_order_relaxed);
    double offset = amount;
    // Non-linear continuous parameters talk to the host in normalised units.
    if (d.curve != Curve::Linear && !d.stepped) offset = d.hostToPlain(d.plainToHost(v) + amount) - v;
    const float override = q->normalizedOverride.load(std::memory_order_relaxed);
    if (!std::isnan(override)) offset += d.normalizedToPlain(override) - v;
    offset += q->modulationOffset.load(std::memory_order_relaxed);
    return offset;
}

// Polled from outside; it redraws only when the parameter's change count moved, or the offset
// moved by at least 0.001, or either offset is NaN.
void Knob::refreshFromParameter() {
    if (param == nullptr) return;
    const std::int32_t count = param->changeCount.load(std::memory_order_relaxed);
    const double candidate = currentOffset();
    const bool offsetMoved =
        std::isnan(candidate) || std::isnan(shownOffset) || std::abs(candidate - shownOffset) >= 0.001;
    if (count == seenChangeCount && !offsetMoved) return;
    seenChangeCount = count;
    shownOffset = candidate;
    redraw();
}

void Knob::requestPopup() {
    if (param != nullptr && modulatable && onModulationPopup) onModulationPopup(popupId(), popupPoint());
}

void Knob::openModulationPanel() { requestPopup(); }

// Safe to call repeatedly: gestureOpen makes only the first call after a begin send the end.
void Knob::endDragGesture() {
    if (!gestureOpen || param == nullptr) return;
    rig.endGesture(boundId());
    gestureOpen = false;
}

void Knob::lockPointer() {
    if (pointerLocked) return;
    // Only a window that really holds the pointer gives relative movement; otherwise the
    // drag stays absolute and the cursor stays where the user can see it.
    if (!setMouseRelativeMode(true)) return;
    setCursorVisible(false);
    pointerLocked = true;
}

void Knob::releasePointer() {
    if (!pointerLocked) return;
    setMouseRelativeMode(false);
    setCursorVisible(true);
    pointerLocked = false;
}

// The timer is stopped on every call, but onReadoutEnd fires only if a wheel readout was showing.
void Knob::endWheelReadout() {
    readoutTimer.stopTimer();
    if (!wheelReadout) return;
    wheelReadout = false;
    if (onReadoutEnd) onReadoutEnd();
}

void Knob::readoutExpired() { endWheelReadout(); }

void Knob::stopDrag() {
    holdPending = false;
    stopTimer();
    releasePointer();
    dragging = false;
    endDragGesture();
}

TooltipText Knob::tooltipAt(ui::Point) const { return tooltips::forParameter(boundId()); }

void Knob::mouseEnter(const ui::MouseEvent&) {
    hovered = true;
    redraw();
}

void Knob::mouseExit(const ui::MouseEvent&) {
    hovered = false;
    redraw();
}

void Knob::mouseDown(const ui::MouseEvent& e) {
    if (param == nullptr) return;
    const unsigned int id = boundId();
    // A secondary click never drags; with hold-to-open on it does nothing, because the popup then
    // comes from a held press.
    const bool secondary = e.isRightButton() || (e.isLeftButton() && modifiers::isCommand(e.modifiers));
    if (secondary) {
        if (!mod_gesture::holdToOpen()) requestPopup();
        return;
    }
    // A double-click writes the default inside its own begin/set/end gesture.
    if (e.repeatClickCount == 2) {
        rig.beginGesture(id);
        rig.setFromUi(id, param->descriptor->defaultValue);
        rig.endGesture(id);
        redraw();
        return;
    }
    // A second button while a drag runs starts over: the first gesture closes before the
    // next opens, so the host sees each begin matched by one end.
    if (dragging) stopDrag();
    // The wheel readout is dropped without onReadoutEnd because onReadoutBegin follows for the
    // drag.
    wheelReadout = false;
    readoutTimer.stopTimer();
    dragging = true;
    redraw();
    if (onReadoutBegin) onReadoutBegin(id);
    pressPoint = e.position;
    lastPoint = e.position;
    travel = {};
    dragValue = normalizedValue();
    rig.beginGesture(id);
    gestureOpen = true;
    // Touch input keeps absolute movement and a visible cursor.
    if ((e.buttonState & ui::kMouseButtonTouch) == 0 && !pointerLocked) lockPointer();
    if (mod_gesture::holdToOpen() && modulatable) {
        holdPending = true;
        startTimer(kHoldMs);
    }
}

void Knob::mouseDrag(const ui::MouseEvent& e) {
    if (!dragging || param == nullptr) return;
    const float s = pixelScale();
    // Moving kSweepDesignUnits × pixelScale pixels right or up takes the value from 0 to 1; Shift
    // needs three times that.
    const float range = s > 0.f ? kSweepDesignUnits * s : kSweepDesignUnits;
    // Held at the press point in relative mode, each event's offset from it is its own
    // movement; otherwise movement is measured from the previous event.
    const ui::Point reference = pointerLocked ? pressPoint : lastPoint;
    const ui::Point d{e.position.x - reference.x, reference.y - e.position.y};
    lastPoint = e.position;
    travel = {travel.x + d.x, travel.y + d.y};
    float step = (d.x + d.y) / range;
    if (modifiers::isFine(e.modifiers)) step *= kFineFactor;
    // Total travel beyond the slop cancels the pending hold, so the popup opens only for a press
    // held nearly still.
    if (holdPending && std::hypot(travel.x, travel.y) > kHoldSlopPixels) {
        holdPending = false;
        stopTimer();
    }
    dragValue = std::clamp(dragValue + static_cast<double>(step), 0.0, 1.0);
    rig.setFromUi(boundId(), param->descriptor->normalizedToPlain(dragValue));
    // Adopting the count after our own write keeps refreshFromParameter from redrawing for it a
    // second time.
    seenChangeCount = param->changeCount.load(std::memory_order_relaxed);
    redraw();
}

void Knob::mouseUp(const ui::MouseEvent&) {
    if (param == nullptr) return;
    holdPending = false;
    stopTimer();
    releasePointer();
    dragging = false;
    redraw();
    endDragGesture();
    if (onReadoutEnd) onReadoutEnd();
}

// The timer is one-shot. A hold that fires ends the drag and its gesture, keeping any value
// already written, then requests the popup.
void Knob::timerCallback() {
    stopTimer();
    if (!holdPending) return;
    holdPending = false;
    releasePointer();
    dragging = false;
    endDragGesture();
    if (onReadoutEnd) onReadoutEnd();
    requestPopup();
}

bool Knob::mouseWheel(const ui::MouseEvent& e) {
    if (param == nullptr) return false;
    const bool fine = modifiers::isFine(e.modifiers);
    float delta = e.wheelDeltaY;
    // With Shift and no vertical movement, the horizontal wheel is used.
    if (fine && delta == 0.f) delta = e.wheelDeltaX;
    if (e.wheelReversed) delta = -delta;
    float step = delta * kWheelStep;
    if (fine) step *= kFineFactor;
    const unsigned int id = boundId();
    // Not clamped here: the descriptor clamps.
    const double plain = param->descriptor->normalizedToPlain(normalizedValue() + static_cast<double>(step));
    if (gestureOpen) {
        // A wheel turned while a drag holds the gesture open joins that gesture, so the
        // host never sees a second begin before the first end.
        rig.setFromUi(id, plain);
        // The drag continues from the value the wheel just set, after the descriptor clamped it.
        dragValue = param->descriptor->plainToNormalized(param->plain());
    } else {
        rig.beginGesture(id);
        rig.setFromUi(id, plain);
        rig.endGesture(id);
    }
    seenChangeCount = param->changeCount.load(std::memory_order_relaxed);
    redraw();
    if (onReadoutBegin) {
        if (!wheelReadout) {
            wheelReadout = true;
            onReadoutBegin(id);
        }
        // Restarted on every notch, so the readout ends kWheelReadoutMs after the last one.
        readoutTimer.startTimer(kWheelReadoutMs);
    }
    return true;
}

Knob::Look Knob::currentLook() const {
    Look look;
    // An unbound knob returns a Look with bound false, which draw skips.
    if (param == nullptr) return look;
    look.bound = true;
    look.value = normalizedValue();
    look.mode = mode;
    look.led = dragging ? activeLed : led;
    look.glow = dragging ? activeGlow : ledGlow;
    look.size = knobSize;
    look.scale = pixelScale();
    look.dpi = dpiScale();
    // The modulation arc, from the value to where modulation takes it.
    const Parameter* q = modParam != nullptr ? modParam : param;
    const double o = currentOffset();
    const bool overridden = !std::isnan(q->normalizedOverride.load(std::memory_order_relaxed));
    if (o != 0.0 && !std::isnan(o) && (modulatable || overridden)) {
        const ParamDesc& qd = *q->descriptor;
        const double vq = q->plain();
        const double n = look.value;
        double target;
        // For the bound parameter, the target is the clamped modulated value. For a separate mod
        // parameter, its normalised displacement is added onto this knob's value and then clamped
        // to 0..1.
        if (q == param)
            target = qd.plainToNormalized(qd.clamp(vq + o));
        else
            target = std::clamp(qd.plainToNormalized(qd.clamp(vq + o)) - qd.plainToNormalized(vq) + n, 0.0, 1.0);
        look.arcFrom = ringAngle(n);
        look.arcTo = ringAngle(target);
    }
    if (hasLabels) {
        look.labelled = true;
        // Falls back to the rig's display name when no label was set.
        look.label = labelText.empty() ? rig.displayName(boundId()) : labelText;
    }
    return look;
}

bool Knob::drawingIsCurrent() const { return drawnLook.has_value() && *drawnLook == currentLook(); }

void Knob::draw(ui::Canvas& canvas) {
    Look look = currentLook();
    if (look.bound) paint(canvas, look);
    // Stored even when nothing was painted, so drawingIsCurrent compares against what is now on
    // screen.
    drawnLook = std::move(look);
}

void Knob::paint(ui::Canvas& canvas, const Look& look) const {
    const float s = look.scale;
    const float size = look.size * s;
    const float c = size * 0.5f;
    const double n = look.value;

    // 1. The LED ring.
    // The halos first, then the lit and the unlit LEDs each in one fill: a halo stays more
    // than a pixel away from the next LED, so nothing overlaps that was drawn in another
    // order before.
    const float ledD = kLedDiameter * size;
    const float glowD = kGlowFactor * ledD;
    std::vector<ui::Point> lit, unlit;
    lit.reserve(kLedCount);
    unlit.reserve(kLedCount);
    for (int i = 0; i < kLedCount; ++i) {
        // p runs from 0 for the first LED to 1 for the last.
        const float p = static_cast<float>(i) / static_cast<float>(kLedCount - 1);
        const float a = ringAngle(p);
        const float x = c + kRingRadius * size * std::cos(a);
        const float y = c + kRingRadius * size * std::sin(a);
        if (ledLit(look.mode, p, n)) {
            canvas.setColor(look.glow);
            canvas.fadeCircle(x - glowD * 0.5f, y - glowD * 0.5f, glowD, kGlowSoftness * glowD);
            lit.push_back({x - ledD * 0.5f, y - ledD * 0.5f});
        } else {
            unlit.push_back({x - ledD * 0.5f, y - ledD * 0.5f});
        }
    }
    canvas.setColor(look.led);
    canvas.circles(lit, ledD);
    canvas.setColor(kUnlitLed);
    canvas.circles(unlit, ledD);

    // 2. The modulation arc.
    if (look.arcFrom != look.arcTo) {
        const float arcD = kArcDiameter * size;
        canvas.setColor(kArcColor);
        // The stroke is widened by one device pixel. abs makes the arc's extent the same whichever
        // side of the value the target lies.
        canvas.arc(c - arcD * 0.5f, c - arcD * 0.5f, arcD, kArcStroke * size + 1.f / canvas.dpiScale(),
                   (look.arcFrom + look.arcTo) * 0.5f, std::abs(look.arcTo - look.arcFrom) * 0.5f, true);
    }

    // 3.-5. Body, rim and pointer.
    const float bodyD = kBodyDiameter * size;
    canvas.setColor(kBodyColor);
    canvas.circle(c - bodyD * 0.5f, c - bodyD * 0.5f, bodyD);
    canvas.setColor(kRimColor);
    // The rim is one design unit wide.
    canvas.ring(c - bodyD * 0.5f, c - bodyD * 0.5f, bodyD, s);
    const float pointerD = kPointerDiameter * size;
    // Keeps the pointer inside the body: at size 40 the pointer is 3 wide and its centre sits 11.6
    // − 4.5 = 7.1 from the centre, inside the body's 11.6 radius.
    const float reach = 0.29f * size - 1.5f * pointerD;
    const float a = ringAngle(n);
    canvas.circle(c + reach * std::cos(a) - pointerD * 0.5f, c + reach * std::sin(a) - pointerD * 0.5f, pointerD);

    // 6. The label under the knob.
    if (look.labelled) {
        const ui::Font font = fonts::get(fonts::Weight::Regular, 12.f * s, look.dpi);
        canvas.setColor(kLabelColor);
        // The label is cut with an ellipsis to the knob's width and set in a 15-unit band starting
        // 5 units above the knob's bottom.
        canvas.text(ui::ellipsize(look.label, font, size), font, ui::Font::kCenter, 0.f, size - 5.f * s, size,
                    15.f * s);
    }
}

// The point is in window coordinates; a hidden knob never hits.
bool Knob::hitsWindowPoint(ui::Point windowPoint) const {
    if (!isVisible()) return false;
    const ui::Point o = positionInWindow();
    return ui::Bounds{o.x, o.y, width(), height()}.contains(windowPoint);
}

}  // namespace tarnwick
