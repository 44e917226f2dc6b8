/*
 * Edits one function generator from the strip: it builds the Rise, Fall, Shape and Level knobs,
 * lays out the toggles, jacks and curve in design units inside the body, and turns presses into
 * toggle flips or modulation popups. refreshControls compares cached values and routing flags with
 * the parameters and redraws only what changed; the curve sits on its own painted layer and is
 * redrawn apart from the module. A press is recorded in mouseDown, cancelled by mouseDrag once it
 * wanders, fired by the hold timer, or completed in mouseUp; each of these ends by resetting the
 * press through clearPress.
 */
#include "editor/modulation/FunctionModule.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "editor/widgets/Icons.h"
#include "editor/widgets/Tooltips.h"
#include "params/ParamIds.h"
#include "params/Parameter.h"
#include "params/ParameterRig.h"
#include "ui/Canvas.h"
#include "ui/Path.h"

namespace tarnwick {

namespace {
constexpr float kWidth = 222.f;
constexpr float kKnobHeight = 54.f;
constexpr std::uint32_t kOrange = 0xFFFF8A2A;
constexpr std::uint32_t kHoverColour = 0xFFB4B4B4;
constexpr std::uint32_t kIdleColour = 0xFF6E6E6E;
constexpr std::uint32_t kHighlightColour = 0xFFFFC44D;
constexpr std::uint32_t kBaselineColour = 0xFF2A2A2A;
constexpr std::uint32_t kAmountColour = 0xFF82C3D9;
constexpr std::uint32_t kLegendColour = 0xFFDCDCDC;
constexpr double kAmountStep = 0.001;

// The control point's x of the response curve for a curve value of -1..1 (beyond reads as
// the nearest end); the legends bend with it.
float controlPoint(float k) { return k < -1.f ? 0.f : (std::min(k, 1.f) + 1.f) / 2.f; }

// Regions of a hidden body come back empty from inBody, so this never matches them.
bool inside(const ui::Bounds& b, ui::Point p) { return b.width > 0.f && b.contains(p); }

// Replaces the top byte only; withAlpha(kOrange, 0x40) keeps the colour and swaps its alpha byte
// for 0x40.
std::uint32_t withAlpha(std::uint32_t argb, std::uint32_t alpha) { return (argb & 0x00FFFFFFu) | (alpha << 24); }
}  // namespace

// Each generator's ids start at kFuncBase plus a fixed stride per generator, and the title number
// counts from one.
FunctionModule::FunctionModule(ParameterRig& rig, int generator, dsp::ModSource source)
    : ModModule(Icon::kFunction, generator + 1, source, kWidth), rig(rig), generator(generator),
      base(param_id::kFuncBase + param_id::kFuncStride * static_cast<unsigned int>(generator)) {
    setTokenColor(kOrange);
    // Added before the knobs so that they stay above it, as when the module drew the curve.
    curveView = std::make_unique<PaintedArea>("fg_curve", [this](ui::Canvas& c) { drawCurve(c); });
    addChild(curveView.get());
    static constexpr std::array<const char*, 4> kLabels = {"Rise", "Fall", "Shape", "Level"};
    static constexpr std::array<unsigned int, 4> kOffsets = {kRise, kFall, kShape, kLevel};
    for (std::size_t k = 0; k < knobs.size(); ++k) {
        const unsigned int id = paramId(kOffsets[k]);
        const Parameter* parameter = rig.byId(id);
        // A missing parameter leaves a null slot in knobs; every later loop over knobs skips
        // nulls.
        if (parameter == nullptr) continue;
        auto knob = std::make_unique<Knob>(rig, id);
        knob->setDesignWidth(44.f);
        knob->setLabel(kLabels[k]);
        knob->setHasLabels(false);  // the module draws legends instead
        // Slot 2 is Shape, whose LED grows both ways from the centre; the others fill from the
        // minimum.
        knob->setLedMode(k == 2 ? LedMode::Bipolar : LedMode::FromMinimum);
        knob->setLedColor(kOrange);
        knob->setCanModulate(parameter->descriptor->modulatable);
        forwardKnobCallbacks(*knob);
        addChild(knob.get());
        knobs[k] = std::move(knob);
    }
    holdTimer.callback = [this] { holdElapsed(); };
}

FunctionModule::~FunctionModule() {
    // The timer is stopped and its callback cleared first, so a pending hold cannot call
    // holdElapsed on a module that is being torn down.
    holdTimer.stopTimer();
    holdTimer.callback = nullptr;
    // Knobs are removed from the module before they are freed, in reverse order of adding.
    for (auto it = knobs.rbegin(); it != knobs.rend(); ++it) {
        if (*it) removeChild(it->get());
        it->reset();
    }
    removeChild(curveView.get());
}

// ---- values ----

bool FunctionModule::routedTo(unsigned int id) const { return ModModule::routedTo(rig, id); }

bool FunctionModule::parameterOn(unsigned int id) const {
    const Parameter* p = rig.byId(id);
    // Two-state parameters read as on from 0.5 upward.
    return p != nullptr && p->plain() >= 0.5;
}

double FunctionModule::modulationAt(unsigned int id) const {
    const Parameter* p = rig.byId(id);
    return p == nullptr ? 0.0 : p->modulationAmount();
}

double FunctionModule::displayValue(unsigned int offset) const {
    const Parameter* p = rig.byId(paramId(offset));
    return p == nullptr ? 0.0 : p->modulatedValue();
}

void FunctionModule::toggle(unsigned int id) { flipToggle(rig, id); }

// ---- layout and hit tests ----

ui::Bounds FunctionModule::inBody(float x, float y, float w, float h) const {
    const ui::Bounds body = bodyBounds();
    // With no body area, every region built from here is empty, which disables the hit tests
    // through inside.
    if (!(body.width > 0.f) || !(body.height > 0.f)) return {};
    return {body.x + x, body.y + y, w, h};
}

ui::Bounds FunctionModule::knobRowBounds() const {
    // The 54-unit row ends flush with the bottom when the body is 131 tall; extra height is split
    // above and below, so at 151 the row starts at 87.
    return inBody(8.f, 77.f + (bodyBounds().height - 131.f) / 2.f, 206.f, kKnobHeight);
}
ui::Bounds FunctionModule::displayBounds() const { return inBody(64.75f, 22.f, 146.5f, 55.f); }
// The curve shares the display's origin but stops 22 units short, leaving the jack column at x 190
// to 214 free.
ui::Bounds FunctionModule::curveBounds() const { return inBody(64.75f, 22.f, 124.5f, 55.f); }
ui::Bounds FunctionModule::toggleIconBounds(int j) const {
    // The two toggles stack 27.5 units apart; their hit areas are these icons grown by 2 units
    // each side.
    return inBody(19.f, 24.75f + 27.5f * static_cast<float>(j), 22.f, 22.f);
}
ui::Bounds FunctionModule::toggleHitBounds(int j) const {
    return inBody(17.f, 22.75f + 27.5f * static_cast<float>(j), 26.f, 26.f);
}
ui::Bounds FunctionModule::jackIconBounds(int j) const {
    // Jack hit areas are the icons grown by 3 units each side, on the same 27.5-unit pitch.
    return inBody(193.25f, 26.75f + 27.5f * static_cast<float>(j), 18.f, 18.f);
}
ui::Bounds FunctionModule::jackHitBounds(int j) const {
    return inBody(190.25f, 23.75f + 27.5f * static_cast<float>(j), 24.f, 24.f);
}

int FunctionModule::toggleAt(ui::Point point) const {
    if (!active()) return -1;
    // Cycle ignores clicks while In is routed, but destinationAt still reports it so it can take
    // modulation.
    if (inside(toggleHitBounds(0), point) && !signalInputBound()) return 0;
    if (inside(toggleHitBounds(1), point)) return 1;
    return -1;
}

int FunctionModule::jackAt(ui::Point point) const {
    if (!active()) return -1;
    for (int j = 0; j < 2; ++j)
        if (inside(jackHitBounds(j), point)) return j;
    return -1;
}

unsigned int FunctionModule::destinationAt(ui::Point point) const {
    // Order matters: jacks first, then the Cycle area, then Mode, which takes no modulation and
    // answers 0; the rest of the body is In.
    if (!active() || !inside(bodyBounds(), point)) return 0;
    if (const int j = jackAt(point); j >= 0) return jackTarget(j);
    if (inside(toggleHitBounds(0), point)) return paramId(kCycle);
    if (inside(toggleHitBounds(1), point)) return 0;
    return paramId(kIn);
}

ui::Point FunctionModule::popupAnchor(ui::Point point) const {
    ui::Point at = point;
    auto centre = [](const ui::Bounds& b) { return ui::Point{b.x + b.width / 2.f, b.y + b.height / 2.f}; };
    // The anchor snaps to the centre of a jack or of the Cycle icon, then moves from design units
    // to window pixels.
    if (const int j = jackAt(point); j >= 0)
        at = centre(jackIconBounds(j));
    else if (active() && inside(toggleHitBounds(0), point))
        at = centre(toggleIconBounds(0));
    const ui::Point origin = positionInWindow();
    const float s = pixelScale();
    return {origin.x + at.x * s, origin.y + at.y * s};
}

ui::Bounds FunctionModule::rowBounds(int) const {
    const ui::Bounds body = bodyBounds();
    if (!(body.width > 0.f)) return {};
    // Ignores the index: a 48-unit strip above the body, ending 28 units short of its right edge.
    return {body.x + body.width - 76.f, 0.f, 48.f, body.y};
}

std::uint32_t FunctionModule::dropTargetAt(ui::Point windowPoint) const {
    const float s = pixelScale();
    // A non-positive scale would divide by zero below, so no target is reported.
    if (!(s > 0.f)) return 0;
    const ui::Point origin = positionInWindow();
    return destinationAt({(windowPoint.x - origin.x) / s, (windowPoint.y - origin.y) / s});
}

Knob* FunctionModule::knobAt(ui::Point windowPoint) const {
    for (const auto& k : knobs)
        if (k && k->isVisible() && k->hitsWindowPoint(windowPoint)) return k.get();
    return nullptr;
}

void FunctionModule::resized() {
    ModModule::resized();
    const bool shows = active();
    const ui::Bounds row = knobRowBounds();
    const float s = pixelScale();
    for (std::size_t k = 0; k < knobs.size(); ++k) {
        Knob* knob = knobs[k].get();
        if (knob == nullptr) continue;
        // Knobs are hidden together with the body, which also keeps their legends from drawing.
        knob->setVisible(shows);
        if (shows) knob->setBounds((row.x + 54.f * static_cast<float>(k)) * s, row.y * s, 44.f * s, kKnobHeight * s);
    }
    placeCurve();
}

void FunctionModule::placeCurve() {
    // The curve grown by the reach of its stroke, the baseline below it and the In amount bar.
    constexpr float kMargin = 2.f;
    // An empty rectangle hides the layer while the body is hidden.
    if (curveView) curveView->placeGrown(active() ? curveBounds() : ui::Bounds{}, kMargin, pixelScale());
}

// ---- refresh ----

void FunctionModule::refreshControls() {
    // What the module draws itself, and what the curve layer draws.
    bool changed = false, curveChanged = false;
    auto rounded = [this](unsigned int offset, int shown) {
        const Parameter* p = rig.byId(paramId(offset));
        // A missing parameter returns the cached value, so it never counts as a change.
        return p == nullptr ? shown : static_cast<int>(std::lround(p->plain()));
    };
    const int cycle = rounded(kCycle, shownCycle), mode = rounded(kMode, shownMode);
    if (cycle != shownCycle || mode != shownMode) {
        shownCycle = cycle;
        shownMode = mode;
        changed = true;
    }
    const bool in = routedTo(paramId(kIn)), both = routedTo(paramId(kBoth)), trig = routedTo(paramId(kTrig));
    if (in != inBound || both != bothBound || trig != trigBound) {
        // Only the In routing changes the curve layer, which draws the In amount bar.
        curveChanged = curveChanged || in != inBound;
        inBound = in;
        bothBound = both;
        trigBound = trig;
        changed = true;
    }
    const std::array<std::pair<unsigned int, double*>, 3> amounts = {
        {{kBoth, &shownBoth}, {kTrig, &shownTrig}, {kCycle, &shownCycleMod}}};
    for (const auto& [offset, shown] : amounts) {
        const double a = modulationAt(paramId(offset));
        // Amounts redraw only after moving by 0.001 or more, so jitter below that is not
        // repainted.
        if (std::abs(a - *shown) >= kAmountStep) {
            *shown = a;
            changed = true;
        }
    }
    if (const double a = modulationAt(paramId(kIn)); std::abs(a - shownIn) >= kAmountStep) {
        shownIn = a;
        curveChanged = true;
    }
    for (auto& k : knobs)
        if (k) k->refreshFromParameter();
    // Rise and Fall move the curve alone; Shape bends the legends under the knobs too.
    const std::array<std::pair<unsigned int, double*>, 3> values = {
        {{kRise, &shownRise}, {kFall, &shownFall}, {kShape, &shownShape}}};
    for (const auto& [offset, shown] : values) {
        const Parameter* p = rig.byId(paramId(offset));
        // Compared exactly, as plain value plus modulation amount.
        const double v = p == nullptr ? 0.0 : p->plain() + p->modulationAmount();
        if (v != *shown) {
            *shown = v;
            curveChanged = true;
            // Shape also bends the legends, which the module draws itself rather than the curve
            // layer.
            changed = changed || offset == kShape;
        }
    }
    if (changed) redraw();
    if (curveChanged) curveView->redraw();
}

// ---- pointer ----

ui::Point FunctionModule::designPoint(const ui::MouseEvent& e) const {
    const float s = pixelScale();
    // Mouse positions arrive in pixels; design units are pixels divided by the scale.
    return s > 0.f ? ui::Point{e.position.x / s, e.position.y / s} : ui::Point{};
}

void FunctionModule::clearPress() {
    holdTimer.stopTimer();
    pressDestination = 0;
    pressedToggle = -1;
    pressedJack = -1;
    holdFired = false;
}

void FunctionModule::mouseMove(const ui::MouseEvent& e) {
    const ui::Point p = designPoint(e);
    const int t = toggleAt(p), j = jackAt(p);
    if (t == hoveredToggle && j == hoveredJack) return;
    hoveredToggle = t;
    hoveredJack = j;
    setCursorStyle(t >= 0 || j >= 0 ? ui::CursorStyle::PointingHand : ui::CursorStyle::Arrow);
    redraw();
}

void FunctionModule::mouseExit(const ui::MouseEvent&) {
    if (hoveredToggle < 0 && hoveredJack < 0) return;
    hoveredToggle = -1;
    hoveredJack = -1;
    setCursorStyle(ui::CursorStyle::Arrow);
    redraw();
}

void FunctionModule::mouseDown(const ui::MouseEvent& e) {
    // Any earlier press state is dropped first, so a stale hold or pending click never carries
    // over.
    clearPress();
    const ui::Point p = designPoint(e);
    const unsigned int destination = destinationAt(p);
    // A right click or Control-click opens the popup at once, whatever the knobs' popup setting.
    const bool popupClick = e.isRightButton() || (e.isLeftButton() && e.isCtrlDown());
    if (popupClick && destination != 0 && onModulationPopup) {
        onModulationPopup(destination, popupAnchor(p));
        return;
    }
    pressPosition = p;
    pressedJack = jackAt(p);
    pressedToggle = toggleAt(p);
    if (destination != 0) {
        pressDestination = destination;
        // Only destinations arm the hold; the Mode toggle alone records a press without a timer.
        holdTimer.startTimer(kHoldMs);
    }
    // The base sees the press only when nothing of this module's own was hit.
    if (pressedJack < 0 && pressedToggle < 0 && destination == 0) ModModule::mouseDown(e);
}

void FunctionModule::mouseDrag(const ui::MouseEvent& e) {
    const ui::Point p = designPoint(e);
    const float dx = p.x - pressPosition.x, dy = p.y - pressPosition.y;
    // Compared in pixels: (6 s)^2 against the squared pixel distance.
    const float s = pixelScale();
    // With s = 2, a move of 4 by 5 units gives 41 x 4 = 164 against 144, so the press is
    // cancelled; for positive s this is a design distance above 6.
    if ((dx * dx + dy * dy) * s * s > (kMoveLimit * s) * (kMoveLimit * s)) clearPress();
}

void FunctionModule::holdElapsed() {
    // Flagged so that mouseUp does nothing, and the pressed parts cleared so the hold is not also
    // taken as a click.
    holdFired = true;
    pressedToggle = -1;
    pressedJack = -1;
    if (pressDestination != 0 && onModulationPopup) onModulationPopup(pressDestination, popupAnchor(pressPosition));
}

void FunctionModule::mouseUp(const ui::MouseEvent& e) {
    // Copied before clearPress resets them.
    const bool fired = holdFired;
    const int jack = pressedJack, toggled = pressedToggle;
    clearPress();
    if (fired) return;
    const ui::Point p = designPoint(e);
    // A click counts only when released over the same jack or toggle it started on.
    if (jack >= 0 && jackAt(p) == jack) {
        if (onModulationPopup) onModulationPopup(jackTarget(jack), popupAnchor(p));
    } else if (toggled >= 0 && toggleAt(p) == toggled) {
        toggle(paramId(toggled == 0 ? kCycle : kMode));
    }
}

TooltipText FunctionModule::tooltipAt(ui::Point point) const {
    const float s = pixelScale();
    // Here the point is in pixels and is brought to design units for the module's own regions.
    const ui::Point p = s > 0.f ? ui::Point{point.x / s, point.y / s} : ui::Point{};
    if (active()) {
        if (const int j = jackAt(p); j >= 0) return tooltips::forParameter(jackTarget(j));
        if (inside(toggleHitBounds(0), p)) return tooltips::forParameter(paramId(kCycle));
        if (inside(toggleHitBounds(1), p)) return tooltips::forParameter(paramId(kMode));
    }
    const TooltipText own = ModModule::tooltipAt(point);
    // A non-empty base tooltip wins over the In fallback for the rest of the body.
    if (own.body != nullptr && own.body[0] != '\0') return own;
    if (!isMinimized() && inside(bodyBounds(), p)) return tooltips::forParameter(paramId(kIn));
    return {};
}

// ---- the curve ----

std::array<float, FunctionModule::kCurveSamples> FunctionModule::curveTable() const {
    const Parameter* shape = rig.byId(paramId(kShape));
    // Shape runs over plus and minus 100 and becomes a response of plus and minus 1; displayCurve
    // is mutable so this const method can set it.
    const float k = static_cast<float>((shape == nullptr ? 0.0 : shape->modulatedValue()) / 100.0);
    displayCurve.setResponse(k);
    std::array<float, kCurveSamples> table{};
    for (int n = 0; n < kCurveSamples; ++n)
        table[static_cast<std::size_t>(n)] = displayCurve.curve(static_cast<float>(n) / (kCurveSamples - 1));
    return table;
}

std::vector<ui::Point> FunctionModule::curvePoints(float w, float h) const {
    const std::array<float, kCurveSamples> t = curveTable();
    const double rise = displayValue(kRise), fall = displayValue(kFall);
    // Rise 30 and Fall 10 give a share of 0.75: the rise fills the left three quarters of the
    // width.
    const float share = rise + fall > 0.0 ? static_cast<float>(rise / (rise + fall)) : 0.5f;
    constexpr float kLast = kCurveSamples - 1;
    std::vector<ui::Point> points;
    points.reserve(2 * kCurveSamples - 1);
    for (int n = 0; n < kCurveSamples; ++n)
        points.push_back({static_cast<float>(n) / kLast * share * w, (1.f - t[static_cast<std::size_t>(n)]) * h});
    // The fall is the rise run backwards.
    for (int m = 1; m < kCurveSamples; ++m)
        points.push_back({(share + static_cast<float>(m) / kLast * (1.f - share)) * w,
                          (1.f - t[static_cast<std::size_t>(kCurveSamples - 1 - m)]) * h});
    return points;
}

// ---- drawing ----

void FunctionModule::drawModulationArc(ui::Canvas& canvas, const ui::Bounds& bounds, double amount, bool full) const {
    if (!(bounds.height > 0.f)) return;
    double a;
    if (full) {
        // The full form is on or off: above 0.5 it draws the whole 270 degrees, otherwise nothing.
        if (!(amount > 0.5)) return;
        a = 1.0;
    } else {
        a = std::clamp(amount, -1.0, 1.0);
        if (a == 0.0) return;
    }
    const float s = pixelScale();
    const float side = bounds.width + 4.f;
    // A square one side wider by 2 units each way than the icon, centred on it vertically.
    const float x = bounds.x - 2.f, y = bounds.y + bounds.height / 2.f - side / 2.f;
    const float extent = static_cast<float>(std::abs(a)) * 1.5f * std::numbers::pi_v<float>;  // |a| x 270 degrees
    const float top = -std::numbers::pi_v<float> / 2.f;
    // The arc starts at the top and grows to one side for positive amounts and the other for
    // negative; 0.5 gives 135 degrees, centred 67.5 degrees from the top.
    const float centre = a > 0.0 ? top + extent / 2.f : top - extent / 2.f;
    canvas.setColor(kAmountColour);
    // The stroke is 1.6 units plus one device pixel, so it stays visible at small scales.
    canvas.arc(x * s, y * s, side * s, 1.6f * s + 1.f / canvas.dpiScale(), centre, extent / 2.f);
}

void FunctionModule::drawFunctionLegends(ui::Canvas& canvas) const {
    const Parameter* shape = rig.byId(paramId(kShape));
    const float q = shape == nullptr ? 0.f : controlPoint(static_cast<float>(shape->modulatedValue() / 100.0));
    const float s = pixelScale();
    // Glyphs are drawn on a 24-unit grid squeezed into 13 units under each knob.
    const float g = 13.f / 24.f * s;
    canvas.setColor(kLegendColour);
    for (int k = 0; k < 3; ++k) {
        const Knob* knob = knobs[static_cast<std::size_t>(k)].get();
        if (knob == nullptr || !knob->isVisible()) continue;
        const float ox = knob->x() + (knob->width() - 13.f * s) / 2.f;
        // The knob's width stands in for the height of its dial, and the legend sits 3 units above
        // that line.
        const float oy = knob->y() + knob->width() - 3.f * s;
        auto X = [&](float v) { return ox + v * g; };
        auto Y = [&](float v) { return oy + v * g; };
        const float stroke = 1.2f * s;
        if (k == 0) {
            // The Rise legend's control point follows q; at q = 0.5 it sits at grid point (12,
            // 12.25).
            canvas.quadratic(X(3.5f), Y(19.f), X(3.5f + 17.f * q), Y(5.5f + 13.5f * q), X(20.5f), Y(5.5f), stroke);
        } else if (k == 1) {
            // The Fall legend mirrors the Rise one horizontally.
            canvas.quadratic(X(3.5f), Y(5.5f), X(20.5f - 17.f * q), Y(5.5f + 13.5f * q), X(20.5f), Y(19.f), stroke);
        } else {
            canvas.quadratic(X(3.f), Y(17.f), X(7.5f), Y(3.f), X(12.f), Y(17.f), stroke);
            canvas.segment(X(12.f), Y(17.f), X(16.5f), Y(7.f), stroke, true);
            canvas.segment(X(16.5f), Y(7.f), X(21.f), Y(17.f), stroke, true);
        }
    }
}

void FunctionModule::drawJack(ui::Canvas& canvas, int j) const {
    const ui::Bounds b = jackIconBounds(j);
    const unsigned int id = jackTarget(j);
    const bool routed = j == 0 ? bothBound : trigBound;
    std::uint32_t colour = routed ? kOrange : hoveredJack == j ? kHoverColour : kIdleColour;
    // Precedence: drop highlight, then routed, then hovered, then idle.
    if (activeDropTarget() == id) colour = kHighlightColour;
    const float s = pixelScale();
    const float g = b.width / 24.f * s;
    auto X = [&](float v) { return b.x * s + v * g; };
    auto Y = [&](float v) { return b.y * s + v * g; };
    const float stroke = 1.2f * s;
    canvas.setColor(colour);
    if (j == 0) {
        canvas.segment(X(4.f), Y(7.f), X(4.f), Y(17.f), stroke, false);
        canvas.segment(X(20.f), Y(7.f), X(20.f), Y(17.f), stroke, false);
        canvas.segment(X(4.f), Y(12.f), X(20.f), Y(12.f), stroke, false);
        canvas.segment(X(4.f), Y(12.f), X(7.2f), Y(9.76f), stroke, true);
        canvas.segment(X(4.f), Y(12.f), X(7.2f), Y(14.24f), stroke, true);
        canvas.segment(X(20.f), Y(12.f), X(16.8f), Y(9.76f), stroke, true);
        canvas.segment(X(20.f), Y(12.f), X(16.8f), Y(14.24f), stroke, true);
        // Both shows a signed partial arc; Trig at 523 shows a full arc or nothing.
        drawModulationArc(canvas, b, shownBoth, false);
    } else {
        canvas.segment(X(3.f), Y(16.f), X(11.f), Y(16.f), stroke, false);
        canvas.segment(X(11.f), Y(16.f), X(11.f), Y(8.f), stroke, false);
        canvas.segment(X(11.f), Y(8.f), X(21.f), Y(8.f), stroke, false);
        drawModulationArc(canvas, b, shownTrig, true);
    }
}

void FunctionModule::drawCurve(ui::Canvas& canvas) const {
    const ui::Bounds c = curveBounds();
    if (!active() || !(c.width > 0.f) || !(c.height > 0.f)) return;
    const float s = pixelScale();
    std::vector<ui::Point> points = curvePoints(c.width * s, c.height * s);
    // Points are built at the origin and shifted into the curve's place in module pixels.
    for (ui::Point& p : points) p = {p.x + c.x * s, p.y + c.y * s};
    const float bottom = (c.y + c.height) * s;
    ui::Path area;
    area.moveTo(c.x * s, bottom);
    for (const ui::Point& p : points) area.lineTo(p.x, p.y);
    area.lineTo((c.x + c.width) * s, bottom);
    area.close();
    // The fill fades from translucent orange at the top of the curve area to clear at its bottom.
    canvas.setBrush(ui::Brush::linear({0.f, c.y * s}, {0.f, bottom}, ui::Color(0x66FF8A2Au), ui::Color(0x00FF8A2Au)));
    canvas.fill(area);
    canvas.setColor(kBaselineColour);
    canvas.fill(c.x * s, bottom, c.width * s, 1.f * s);
    if (inBound) {
        canvas.setColor(kAmountColour);
        // The In amount, clamped to 0..1, becomes a bar across that fraction of the width,
        // straddling the baseline.
        canvas.fill(c.x * s, bottom - 1.f * s, c.width * static_cast<float>(std::clamp(shownIn, 0.0, 1.0)) * s,
                    2.f * s);
    }
    canvas.setColor(kOrange);
    // The stroke goes last so it sits above the fill and the In bar.
    canvas.polyline(points, 1.1f * s, true);
}

void FunctionModule::draw(ui::Canvas& canvas) {
    ModModule::draw(canvas);
    drawLevelLegend(canvas, knobs[3].get());
    // Legends are drawn before the active check; hidden knobs keep them from showing.
    drawFunctionLegends(canvas);
    const ui::Bounds body = bodyBounds(), display = displayBounds(), curve = curveBounds();
    if (!active() || !(body.width > 0.f) || !(body.height > 0.f) || !(display.width > 0.f) || !(curve.width > 0.f))
        return;
    const float s = pixelScale();
    if (activeDropTarget() == paramId(kIn)) {
        canvas.setColor(kHighlightColour);
        canvas.roundedRectangleBorder(body.x * s, body.y * s, body.width * s, body.height * s, 6.f * s, 1.f * s);
    }

    // Cycle.
    {
        std::uint32_t colour = parameterOn(paramId(kCycle)) ? kOrange : hoveredToggle == 0 ? kHoverColour : kIdleColour;
        // Dimmed while In is routed, matching toggleAt ignoring Cycle clicks; a drop highlight
        // still overrides it.
        if (inBound) colour = withAlpha(colour, 0x40);
        if (activeDropTarget() == paramId(kCycle)) colour = kHighlightColour;
        const ui::Bounds b = toggleIconBounds(0);
        canvas.setColor(colour);
        icons::drawCycle(canvas, b.x * s, b.y * s, b.width * s, 1.2f * s);
        drawModulationArc(canvas, b, shownCycleMod, true);
    }
    for (int j = 0; j < 2; ++j) drawJack(canvas, j);
    // Mode: lit while the generator follows notes (TRIG).
    {
        const Parameter* mode = rig.byId(paramId(kMode));
        // A missing Mode parameter is drawn as TRIG.
        const bool trig = mode == nullptr || mode->plain() < 0.5;
        const ui::Bounds b = toggleIconBounds(1);
        canvas.setColor(trig ? kOrange : hoveredToggle == 1 ? kHoverColour : kIdleColour);
        icons::drawKeys(canvas, b.x * s, b.y * s, b.width * s, 1.2f * s);
    }

    canvas.setColor(kHighlightColour);
    for (const auto& k : knobs)
        if (k && k->dropHighlight && k->isVisible())
            canvas.roundedRectangleBorder(k->x() - 5.f * s, k->y() - 5.f * s, k->width() + 10.f * s,
                                          k->height() + 10.f * s, 10.f * s, 1.f * s);
}

}  // namespace tarnwick
