/*
 * Draws and edits an envelope module: seven knobs for its parameters (attack, decay, sustain,
 * release, level and two curve amounts) and a contour display whose three handles drag attack,
 * decay with sustain, and release. Parameters are found in the rig as the base id plus a fixed
 * offset, and a knob exists only where that parameter does. The contour and handles read modulated
 * values, so they show what is playing, while handle drags write plain values with the modulation
 * taken out. A handle press opens rig gestures, and every path that ends a drag (release, a move
 * with no button held, destruction) closes them through closeGestures.
 */
#include "editor/modulation/EnvelopeModule.h"

#include <algorithm>
#include <cmath>

#include "params/Parameter.h"
#include "params/ParameterRig.h"
#include "ui/Canvas.h"
#include "ui/Path.h"

namespace tarnwick {

namespace {
constexpr float kWidth = 330.f;
constexpr float kKnobWidth = 44.f;
constexpr float kKnobHeight = 54.f;
constexpr std::uint32_t kContourColour = 0xFFFFC44D;
constexpr std::uint32_t kHandleFill = 0xFF141411;
constexpr std::uint32_t kBaselineColour = 0xFF2A2A2A;
constexpr std::uint32_t kLegendColour = 0xFFDCDCDC;
constexpr std::uint32_t kShapeLed = 0xFFFF8A2A;
// Member order to parameter offset: Attack, Decay, Sustain, Release, Atk Curve, Level, Fall Curve.
constexpr std::array<int, EnvelopeModule::kKnobCount> kOffsetOf = {0, 1, 2, 3, 6, 4, 5};
// Knob x in member order; Level sits beside the display, the others on the knob row.
constexpr std::array<float, EnvelopeModule::kKnobCount> kKnobX = {8.f, 62.f, 116.f, 170.f, 224.f, 278.f, 278.f};
constexpr int kLevelMember = 5;
// Attack, decay and release each get at most this share of the display width (0.3), sustain a
// fixed 0.1, so a contour at full travel ends exactly at the right edge.
constexpr float kSegment = (1.f - 0.1f) / 3.f;

// A quadratic curve from a through control point q to b.
struct Segment {
    ui::Point a, q, b;
};

// The quadratic control point of a sloped segment bent by c in [-1, 1].
Segment bend(ui::Point a, ui::Point b, double c) {
    // Maps c from -1..1 to t in 0..1. For c = 0, t = 0.5 and q is the midpoint, giving a straight
    // line; c = 1 puts q at (b.x, a.y), c = -1 at (a.x, b.y).
    const float t = static_cast<float>((std::clamp(c, -1.0, 1.0) + 1.0) / 2.0);
    return {a, {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * (1.f - t)}, b};
}

// Appends the quadratic as an exact cubic: each cubic control point lies two thirds of the way
// from an end point towards q.
void cubicThrough(ui::Path& path, const Segment& s) {
    path.cubicTo(s.a.x + (s.q.x - s.a.x) * 2.f / 3.f, s.a.y + (s.q.y - s.a.y) * 2.f / 3.f,
                 s.b.x + (s.q.x - s.b.x) * 2.f / 3.f, s.b.y + (s.q.y - s.b.y) * 2.f / 3.f, s.b.x, s.b.y);
}
}  // namespace

EnvelopeModule::EnvelopeModule(ParameterRig& rig, int number, dsp::ModSource source, unsigned int baseId)
    : ModModule(Icon::kEnvelope, number, source, kWidth), rig(rig), base(baseId) {
    knobs[0] = makeKnob(0, "A", LedMode::FromMinimum);
    knobs[1] = makeKnob(1, "D", LedMode::FromMinimum);
    knobs[2] = makeKnob(2, "S", LedMode::FromMinimum);
    knobs[3] = makeKnob(3, "R", LedMode::FromMinimum);
    // Members 4 to 6 map to offsets 6, 4 and 5 (see kOffsetOf), so member order differs from
    // parameter order.
    knobs[4] = makeKnob(6, "", LedMode::Bipolar);
    knobs[5] = makeKnob(4, "", LedMode::FromMinimum);
    knobs[6] = makeKnob(5, "", LedMode::Bipolar);
    // The curve and level knobs carry no text labels; draw puts small legends under them instead.
    for (int m = 4; m < kKnobCount; ++m)
        if (knobs[static_cast<std::size_t>(m)]) {
            knobs[static_cast<std::size_t>(m)]->setLedColor(kShapeLed);
            knobs[static_cast<std::size_t>(m)]->setHasLabels(false);
        }
    contourView = std::make_unique<PaintedArea>("env_contour", [this](ui::Canvas& c) { drawContour(c); });
    addChild(contourView.get());
}

// endHandleDrag is not used here because it would call onReadoutEnd and redraw.
EnvelopeModule::~EnvelopeModule() {
    // The editor is going away: close the gestures without calling back into it.
    closeGestures();
}

std::unique_ptr<Knob> EnvelopeModule::makeKnob(int offset, const char* label, LedMode mode) {
    const unsigned int id = base + static_cast<unsigned int>(offset);
    // A missing parameter leaves the member null, and every later use of knobs checks for that.
    if (rig.byId(id) == nullptr) return nullptr;
    auto knob = std::make_unique<Knob>(rig, id);
    knob->setDesignWidth(kKnobWidth);
    knob->setLabel(label);
    knob->setLedMode(mode);
    forwardKnobCallbacks(*knob);
    addChild(knob.get());
    return knob;
}

// Linear search of kOffsetOf; null when the offset has no knob or its knob was not made.
Knob* EnvelopeModule::knobForOffset(int offset) const {
    for (int m = 0; m < kKnobCount; ++m)
        if (kOffsetOf[static_cast<std::size_t>(m)] == offset) return knobs[static_cast<std::size_t>(m)].get();
    return nullptr;
}

float EnvelopeModule::modulatedTravel(int offset) const {
    const Parameter* p = rig.byId(base + static_cast<unsigned int>(offset));
    if (p == nullptr) return 0.f;
    // Normalised 0..1 position of the modulated value; 0 when the parameter is absent.
    return static_cast<float>(p->descriptor->plainToNormalized(p->modulatedValue()));
}

double EnvelopeModule::curveAmount(int offset) const {
    const Parameter* p = rig.byId(base + static_cast<unsigned int>(offset));
    // Divides the modulated value by 100 to get the bend amount; bend clamps it to -1..1.
    return p == nullptr ? 0.0 : p->modulatedValue() / 100.0;
}

void EnvelopeModule::contour(float& attackEnd, float& decayEnd, float& sustainEnd, float& releaseEnd) const {
    attackEnd = kSegment * modulatedTravel(0);
    decayEnd = attackEnd + kSegment * modulatedTravel(1);
    sustainEnd = decayEnd + 0.1f;
    releaseEnd = sustainEnd + kSegment * modulatedTravel(3);
}

std::array<ui::Point, 3> EnvelopeModule::handleCentres(const ui::Bounds& d) const {
    float a, dEnd, e, r;
    contour(a, dEnd, e, r);
    const float s = modulatedTravel(2);
    // Attack handle at the peak on the top edge, decay handle at the start of the sustain level,
    // release handle where the contour meets the bottom edge; y grows downwards.
    return {ui::Point{d.x + d.width * a, d.y}, ui::Point{d.x + d.width * dEnd, d.y + d.height - s * d.height},
            ui::Point{d.x + d.width * r, d.y + d.height}};
}

ui::Bounds EnvelopeModule::displayBounds() const {
    const ui::Bounds body = bodyBounds();
    // The negated test also catches a NaN height; no body means empty bounds, which callers test
    // for.
    if (!(body.height > 0.f)) return {};
    return {body.x + 10.75f, body.y + 22.f, 200.5f, 55.f};
}

ui::Bounds EnvelopeModule::knobRowBounds() const {
    const ui::Bounds body = bodyBounds();
    if (!(body.height > 0.f)) return {};
    // 131 is the display's 77 plus the row's 54, so the row is centred in the height left under
    // the display: a body 151 high puts it at y + 87.
    return {body.x + 8.f, body.y + 77.f + (body.height - 131.f) / 2.f, 206.f, kKnobHeight};
}

int EnvelopeModule::handleAt(ui::Point point) const {
    const ui::Bounds d = displayBounds();
    // Minimised modules or an empty display have no handles to hit.
    if (isMinimized() || !(d.height > 0.f)) return -1;
    const auto centres = handleCentres(d);
    float best = kHandleReach * kHandleReach;
    int found = -1;
    for (int h = 0; h < 3; ++h) {
        const float dx = centres[static_cast<std::size_t>(h)].x - point.x;
        const float dy = centres[static_cast<std::size_t>(h)].y - point.y;
        const float d2 = dx * dx + dy * dy;
        // Ties go to the later handle, so coinciding handles give the decay over the attack.
        if (d2 <= best) {
            best = d2;
            found = h;
        }
    }
    return found;
}

// Sets a parameter so that its modulated value lands at a normalised position.
void EnvelopeModule::setFromNormalized(int offset, double position) {
    const unsigned int id = base + static_cast<unsigned int>(offset);
    Parameter* p = rig.byId(id);
    if (p == nullptr) return;
    // The position is where the modulated value should sit: take the modulation out.
    const ParamDesc& desc = *p->descriptor;
    // The modulation's normalised offset. Example: plain at 0.4 and modulated at 0.5 give m = 0.1,
    // so a target of 0.7 writes 0.6.
    const double m = desc.plainToNormalized(p->modulatedValue()) - desc.plainToNormalized(p->plain());
    rig.setFromUi(id, desc.normalizedToPlain(position - m));
    p->bumpChangeCount();
}

void EnvelopeModule::refreshControls() {
    for (auto& knob : knobs)
        if (knob) knob->refreshFromParameter();
    // The contour is redrawn only when some modulated value moved since the last refresh, cached
    // in shown by offset.
    bool changed = false;
    for (int offset = 0; offset < kKnobCount; ++offset) {
        const Parameter* p = rig.byId(base + static_cast<unsigned int>(offset));
        const double v = p == nullptr ? 0.0 : p->modulatedValue();
        if (v != shown[static_cast<std::size_t>(offset)]) {
            shown[static_cast<std::size_t>(offset)] = v;
            changed = true;
        }
    }
    if (changed) contourView->redraw();
}

Knob* EnvelopeModule::knobAt(ui::Point windowPoint) const {
    for (const auto& knob : knobs)
        if (knob && knob->hitsWindowPoint(windowPoint)) return knob.get();
    return nullptr;
}

void EnvelopeModule::resized() {
    ModModule::resized();
    const bool shows = bodyShows();
    const ui::Bounds body = bodyBounds();
    const ui::Bounds row = knobRowBounds();
    const float s = pixelScale();
    // Layout order: the row knobs left to right, then Level.
    static constexpr std::array<int, kKnobCount> kLayoutOrder = {0, 1, 2, 3, 4, 6, 5};
    for (int m : kLayoutOrder) {
        Knob* knob = knobs[static_cast<std::size_t>(m)].get();
        if (knob == nullptr) continue;
        // Knobs are hidden while the body is not shown and are then left where they were.
        knob->setVisible(shows);
        if (!shows) continue;
        // Level sits level with the top of the display at x 278, right of the display, which ends
        // near x 211.
        const float y = m == kLevelMember ? body.y + 22.f : row.y;
        // Positions are in design units; bounds are set in pixels by multiplying by the pixel
        // scale.
        knob->setBounds((body.x + kKnobX[static_cast<std::size_t>(m)]) * s, y * s, kKnobWidth * s, kKnobHeight * s);
    }
    placeContour();
}

void EnvelopeModule::drawContour(ui::Canvas& canvas) const {
    const ui::Bounds d = displayBounds();
    if (!(d.height > 0.f) || !(d.width > 0.f)) return;
    const float s = pixelScale();
    auto P = [s](ui::Point p) { return ui::Point{p.x * s, p.y * s}; };

    float a, dEnd, e, r;
    contour(a, dEnd, e, r);
    const float sustain = modulatedTravel(2);
    const ui::Point start = P({d.x, d.y + d.height});
    const ui::Point peak = P({d.x + d.width * a, d.y});
    const ui::Point sustainStart = P({d.x + d.width * dEnd, d.y + d.height - sustain * d.height});
    const ui::Point sustainEnd = P({d.x + d.width * e, d.y + d.height - sustain * d.height});
    const ui::Point end = P({d.x + d.width * r, d.y + d.height});
    // Decay and release share the fall curve; attack uses its own curve at offset 6.
    const double fall = curveAmount(5);
    const Segment attack = bend(start, peak, curveAmount(6));
    const Segment decay = bend(peak, sustainStart, fall);
    const Segment release = bend(sustainEnd, end, fall);

    // The filled area is built from cubics matching the quadratics stroked below, so fill and
    // outline coincide.
    ui::Path area;
    area.moveTo(start.x, start.y);
    cubicThrough(area, attack);
    cubicThrough(area, decay);
    area.lineTo(sustainEnd.x, sustainEnd.y);
    cubicThrough(area, release);
    area.close();
    const ui::Color contourColour(kContourColour);
    // Fades from 40% opacity at the top to transparent at the bottom.
    canvas.setBrush(ui::Brush::vertical(contourColour.withAlpha(0.4f), contourColour.withAlpha(0.f)));
    canvas.fill(area);

    canvas.setColor(kBaselineColour);
    canvas.fill(d.x * s, (d.y + d.height) * s, d.width * s, 1.f * s);

    canvas.setColor(kContourColour);
    const float line = 1.1f * s;
    for (const Segment* seg : {&attack, &decay})
        canvas.quadratic(seg->a.x, seg->a.y, seg->q.x, seg->q.y, seg->b.x, seg->b.y, line);
    canvas.segment(sustainStart.x, sustainStart.y, sustainEnd.x, sustainEnd.y, line, true);
    canvas.quadratic(release.a.x, release.a.y, release.q.x, release.q.y, release.b.x, release.b.y, line);

    const auto centres = handleCentres(d);
    for (int h = 0; h < 3; ++h) {
        // The handle being dragged is drawn larger.
        const float radius = (h == dragged ? 5.4f : 4.f) * s;
        const ui::Point c = P(centres[static_cast<std::size_t>(h)]);
        canvas.setColor(kHandleFill);
        canvas.circle(c.x - radius, c.y - radius, radius * 2.f);
        canvas.setColor(kContourColour);
        canvas.ring(c.x - radius, c.y - radius, radius * 2.f, 1.1f * s);
    }
}

void EnvelopeModule::placeContour() {
    // The display grown by the reach of the largest handle and its ring.
    constexpr float kMargin = 7.f;
    if (contourView) contourView->placeGrown(bodyShows() ? displayBounds() : ui::Bounds{}, kMargin, pixelScale());
}

void EnvelopeModule::draw(ui::Canvas& canvas) {
    ModModule::draw(canvas);
    const ui::Bounds d = displayBounds();
    if (!(d.height > 0.f) || !(d.width > 0.f)) return;
    const float s = pixelScale();
    // Legends under the three unlabelled knobs, on a 24-unit grid scaled to 13 units.
    canvas.setColor(kLegendColour);
    const float k = 13.f / 24.f * s;
    for (int m = 4; m < kKnobCount; ++m) {
        const Knob* knob = knobs[static_cast<std::size_t>(m)].get();
        if (knob == nullptr || !knob->isVisible()) continue;
        const float ox = knob->x() + (knob->width() - 13.f * s) / 2.f;
        // The legend starts just above the bottom of a square as wide as the knob, under its dial.
        const float oy = knob->y() + knob->width() - 3.f * s;
        auto X = [&](float g) { return ox + g * k; };
        auto Y = [&](float g) { return oy + g * k; };
        const float stroke = 1.2f * s;
        // Atk Curve's legend rises to the right and Fall Curve's falls, matching the contour
        // shapes they bend.
        if (m == 4)
            canvas.quadratic(X(3.5f), Y(19.f), X(16.25f), Y(15.625f), X(20.5f), Y(5.5f), stroke);
        else if (m == 6)
            canvas.quadratic(X(3.5f), Y(5.5f), X(16.25f), Y(8.875f), X(20.5f), Y(19.f), stroke);
    }
    drawLevelLegend(canvas, knobs[kLevelMember].get());

    canvas.setColor(kContourColour);
    for (const auto& knob : knobs)
        if (knob && knob->dropHighlight && knob->isVisible())
            canvas.roundedRectangleBorder(knob->x() - 5.f * s, knob->y() - 5.f * s, knob->width() + 10.f * s,
                                          knob->height() + 10.f * s, 10.f * s, 1.f * s);
}

ui::Point EnvelopeModule::designPoint(const ui::MouseEvent& e) const {
    const float s = pixelScale();
    // Converts pixels back to design units; a zero scale gives the origin instead of dividing by
    // zero.
    return s > 0.f ? ui::Point{e.position.x / s, e.position.y / s} : ui::Point{};
}

void EnvelopeModule::mouseMove(const ui::MouseEvent& e) {
    // A drag whose release never arrived (the button came up outside the window) ends here.
    if (dragged >= 0 && e.buttonState == 0) endHandleDrag();
    const bool over = handleAt(designPoint(e)) >= 0;
    // The cursor is set only when the hover state flips, not on every move.
    if (over != handleHovered) {
        handleHovered = over;
        setCursorStyle(over ? ui::CursorStyle::PointingHand : ui::CursorStyle::Arrow);
    }
}

void EnvelopeModule::mouseExit(const ui::MouseEvent&) {
    if (!handleHovered) return;
    handleHovered = false;
    setCursorStyle(ui::CursorStyle::Arrow);
}

void EnvelopeModule::mouseDown(const ui::MouseEvent& e) {
    const ui::Point p = designPoint(e);
    // While a drag is open, a new press does not start another handle drag and goes to the base
    // module instead.
    const int h = dragged >= 0 ? -1 : handleAt(p);
    if (h < 0) {
        ModModule::mouseDown(e);
        return;
    }
    dragged = h;
    const ui::Point c = handleCentres(displayBounds())[static_cast<std::size_t>(h)];
    // Keeps the offset from the press to the handle centre so the handle does not jump to the
    // pointer.
    grab = {c.x - p.x, c.y - p.y};
    const unsigned int id = base + static_cast<unsigned int>(kGestureParam[static_cast<std::size_t>(h)]);
    rig.beginGesture(id);
    // The decay handle also sets sustain (offset 2), so it opens a gesture for both.
    if (h == 1) rig.beginGesture(base + 2);
    if (onReadoutBegin) onReadoutBegin(id);
    contourView->redraw();
}

void EnvelopeModule::mouseDrag(const ui::MouseEvent& e) {
    const ui::Bounds d = displayBounds();
    if (dragged < 0 || !(d.width > 0.f) || !(d.height > 0.f)) return;
    const ui::Point p = designPoint(e);
    // One stage's full travel in design units, equal to kSegment of the width: 60.15 for a
    // 200.5-wide display.
    const float span = 0.9f * d.width / 3.f;
    const float px = p.x + grab.x;
    const float py = p.y + grab.y;
    float a, dEnd, end, r;
    contour(a, dEnd, end, r);
    auto limit = [](float v) { return static_cast<double>(std::clamp(v, 0.f, 1.f)); };
    if (dragged == 0)
        setFromNormalized(0, limit((px - d.x) / span));
    else if (dragged == 1) {
        // Decay is measured from the current attack end and sustain from the bottom edge; example:
        // 30 units right of the attack end at span 60.15 gives about 0.5.
        setFromNormalized(1, limit((px - (d.x + d.width * a)) / span));
        setFromNormalized(2, limit((d.y + d.height - py) / d.height));
    } else
        setFromNormalized(3, limit((px - (d.x + d.width * end)) / span));
    contourView->redraw();
}

void EnvelopeModule::mouseUp(const ui::MouseEvent&) { endHandleDrag(); }

// Returns whether a drag was open. dragged is cleared first so the closing calls see no drag in
// progress; the sustain gesture is closed to match the one opened for the decay handle.
bool EnvelopeModule::closeGestures() {
    if (dragged < 0) return false;
    const int h = dragged;
    dragged = -1;
    rig.endGesture(base + static_cast<unsigned int>(kGestureParam[static_cast<std::size_t>(h)]));
    if (h == 1) rig.endGesture(base + 2);
    return true;
}

void EnvelopeModule::endHandleDrag() {
    // Without an open drag there is no readout to end and nothing to redraw.
    if (!closeGestures()) return;
    if (onReadoutEnd) onReadoutEnd();
    contourView->redraw();
}

}  // namespace tarnwick
