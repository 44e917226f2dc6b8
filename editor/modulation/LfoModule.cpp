/*
 * Builds the editor panel for one LFO: up to seven knobs bound to the LFO's parameters through the
 * rig, two toggle icons for tempo sync and retrigger, and a small display that plots one cycle of
 * the wave. Layout is worked out in design units from bodyBounds and multiplied by pixelScale when
 * knobs are placed or shapes are drawn; mouse points are divided by it on the way back.
 * refreshControls polls the rig: it rebinds the first knob between Rate and Division when sync
 * flips, and redraws when retrigger or any modulated shape value differs from its cached copy.
 * Clicks on a toggle flip its parameter, and other clicks go to ModModule.
 */
#include "editor/modulation/LfoModule.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "editor/widgets/Icons.h"
#include "editor/widgets/Tooltips.h"
#include "params/Parameter.h"
#include "params/ParameterRig.h"
#include "ui/Canvas.h"
#include "ui/Path.h"

namespace tarnwick {

namespace {
constexpr float kWidth = 276.f;
constexpr float kKnobWidth = 44.f;
constexpr float kKnobHeight = 54.f;
constexpr std::uint32_t kLfoColour = 0xFF82C3D9;
constexpr std::uint32_t kHoverColour = 0xFFB4B4B4;
constexpr std::uint32_t kIdleColour = 0xFF6E6E6E;
constexpr std::uint32_t kBaselineColour = 0xFF2A2A2A;
constexpr std::uint32_t kHighlightColour = 0xFFFFC44D;
constexpr int kPoints = 97;
// Parameter offsets.
constexpr int kRate = 0, kSync = 1, kDivision = 2, kShape = 3, kSkew = 4, kWarp = 5, kPhase = 6, kRetrigger = 7,
              kLevel = 8, kDelay = 9;
// The four values the plotted wave depends on; refreshControls watches exactly these to decide on
// a redraw.
constexpr std::array<int, 4> kShapeOffsets = {kShape, kSkew, kWarp, kPhase};
}  // namespace

// Knob 0 binds to Division when sync reads on at construction, else to Rate; refreshControls
// rebinds it later if sync changes.
LfoModule::LfoModule(ParameterRig& rig, int index, dsp::ModSource source)
    : ModModule(Icon::kLfo, index + 1, source, kWidth), rig(rig), lfo(index) {
    const Parameter* sync = rig.byId(paramId(kSync));
    const bool synced = sync != nullptr && sync->plain() >= 0.5;
    knobs[0] = synced ? makeKnob(paramId(kDivision), "Div", LedMode::FromMinimum)
                      : makeKnob(paramId(kRate), "Rate", LedMode::FromMinimum);
    knobs[1] = makeKnob(paramId(kShape), "Shape", LedMode::FromMinimum);
    knobs[2] = makeKnob(paramId(kSkew), "Skew", LedMode::Bipolar);
    knobs[3] = makeKnob(paramId(kWarp), "Warp", LedMode::Bipolar);
    knobs[4] = makeKnob(paramId(kDelay), "Delay", LedMode::FromMinimum);
    knobs[5] = makeKnob(paramId(kPhase), "Phase", LedMode::FromMinimum);
    knobs[6] = makeKnob(paramId(kLevel), "", LedMode::FromMinimum);
    if (knobs[6]) knobs[6]->setHasLabels(false);
    // An LFO's rows read as an LFO's, not as a macro's amber.
    setTokenColor(kLfoColour);
}

// Returns null when the rig has no parameter with that id, so any knob slot may be empty and every
// caller tests it before use. addChild gets only the raw pointer, so the returned unique_ptr must
// be kept for as long as the child stays added.
std::unique_ptr<Knob> LfoModule::makeKnob(unsigned int id, const char* label, LedMode mode) {
    const Parameter* parameter = rig.byId(id);
    if (parameter == nullptr) return nullptr;
    auto knob = std::make_unique<Knob>(rig, id);
    knob->setDesignWidth(kKnobWidth);
    knob->setLabel(label);
    knob->setLedMode(mode);
    knob->setLedColor(kLfoColour);
    knob->setCanModulate(parameter->descriptor->modulatable);
    forwardKnobCallbacks(*knob);
    addChild(knob.get());
    return knob;
}

// Reads the parameter with modulation applied; a missing parameter reads as 0.
double LfoModule::modulated(int offset) const {
    const Parameter* p = rig.byId(paramId(offset));
    return p == nullptr ? 0.0 : p->modulatedValue();
}

ui::Bounds LfoModule::displayBounds() const {
    const ui::Bounds body = bodyBounds();
    // The negated test returns empty bounds for a collapsed body and also for a NaN height.
    if (!(body.height > 0.f)) return {};
    return {body.x + 64.75f, body.y + 22.f, 92.5f, 55.f};
}

ui::Bounds LfoModule::knobRowBounds() const {
    const ui::Bounds body = bodyBounds();
    if (!(body.height > 0.f)) return {};
    // The row sits 77 units down plus half of any height beyond 131, which centres it in extra
    // space: a 151-unit body puts it at body.y + 87.
    return {body.x + 8.f, body.y + 77.f + (body.height - 131.f) / 2.f, 260.f, kKnobHeight};
}

ui::Bounds LfoModule::toggleIconBounds(int k) const {
    const ui::Bounds body = bodyBounds();
    if (!(body.height > 0.f)) return {};
    // Toggles stack 27.5 units apart: sync at k = 0 (y + 24.75), retrigger at k = 1 (y + 52.25).
    return {body.x + 19.f, body.y + 24.75f + 27.5f * static_cast<float>(k), 22.f, 22.f};
}

ui::Bounds LfoModule::toggleHitBounds(int k) const {
    const ui::Bounds body = bodyBounds();
    if (!(body.height > 0.f)) return {};
    // The hit area adds 2 units on each side of the 22-unit icon, so clicks just outside the drawn
    // icon still count.
    return {body.x + 17.f, body.y + 22.75f + 27.5f * static_cast<float>(k), 26.f, 26.f};
}

// Takes a point in design units, not pixels; returns 0 for sync, 1 for retrigger, and -1 elsewhere
// or while the body is hidden.
int LfoModule::toggleAt(ui::Point point) const {
    if (!bodyShows()) return -1;
    for (int k = 0; k < 2; ++k)
        if (toggleHitBounds(k).contains(point)) return k;
    return -1;
}

void LfoModule::toggle(unsigned int id) { flipToggle(rig, id); }

void LfoModule::refreshControls() {
    if (const Parameter* sync = rig.byId(paramId(kSync))) {
        const int value = static_cast<int>(std::lround(sync->plain()));
        // shownSync holds the value last acted on, so the knob is rebound only when sync actually
        // changes.
        if (value != shownSync) {
            // Rebinding ends a drag running on the knob and its gesture; the knob itself stays.
            if (knobs[0]) {
                knobs[0]->setParameter(paramId(value != 0 ? kDivision : kRate));
                knobs[0]->setLabel(value != 0 ? "Div" : "Rate");
            }
            shownSync = value;
            redraw();
        }
    }
    if (const Parameter* retrigger = rig.byId(paramId(kRetrigger))) {
        const int value = static_cast<int>(std::lround(retrigger->plain()));
        if (value != shownRetrigger) {
            shownRetrigger = value;
            redraw();
        }
    }
    for (auto& knob : knobs)
        if (knob) knob->refreshFromParameter();
    bool changed = false;
    // A change in any watched value forces one redraw, so the plotted wave follows modulation as
    // well as edits.
    for (std::size_t i = 0; i < kShapeOffsets.size(); ++i) {
        const double v = modulated(kShapeOffsets[i]);
        if (v != shownShape[i]) {
            shownShape[i] = v;
            changed = true;
        }
    }
    if (changed) redraw();
}

Knob* LfoModule::knobAt(ui::Point windowPoint) const {
    for (const auto& knob : knobs)
        if (knob && knob->hitsWindowPoint(windowPoint)) return knob.get();
    return nullptr;
}

TooltipText LfoModule::tooltipAt(ui::Point point) const {
    const float s = pixelScale();
    // Tooltip points arrive in pixels and are scaled back to design units for toggleAt; a
    // non-positive scale skips the toggles.
    const int k = s > 0.f ? toggleAt({point.x / s, point.y / s}) : -1;
    if (k == 1) return tooltips::forParameter(paramId(kRetrigger));
    if (k == 0) return tooltips::forParameter(paramId(kSync));
    return ModModule::tooltipAt(point);
}

void LfoModule::resized() {
    ModModule::resized();
    const bool shows = bodyShows();
    const ui::Bounds body = bodyBounds();
    const ui::Bounds row = knobRowBounds();
    const float s = pixelScale();
    // Member order: Rate or Division, Shape, Skew, Warp, Delay on the row; Phase and Level beside the display.
    static constexpr std::array<float, kKnobCount> kX = {8.f, 62.f, 116.f, 170.f, 224.f, 170.f, 224.f};
    for (int m = 0; m < kKnobCount; ++m) {
        Knob* k = knobs[static_cast<std::size_t>(m)].get();
        if (k == nullptr) continue;
        k->setVisible(shows);
        if (!shows) continue;
        // Members 5 and 6 (Phase, Level) sit in the upper band at x 170 and 224, right of the
        // display, which ends at 157.25; the rest share the knob row.
        const float y = m >= 5 ? body.y + 22.5f : row.y;
        k->setBounds((body.x + kX[static_cast<std::size_t>(m)]) * s, y * s, kKnobWidth * s, kKnobHeight * s);
    }
}

void LfoModule::draw(ui::Canvas& canvas) {
    ModModule::draw(canvas);
    const float s = pixelScale();
    // The level legend is requested before the bodyShows check, so the call also happens while the
    // module is collapsed.
    drawLevelLegend(canvas, knobs[6].get());
    if (!bodyShows()) return;
    const ui::Bounds d = displayBounds();
    if (!(d.height > 0.f)) return;

    // A toggle whose parameter is on shows in the LFO colour whatever the hover; an off toggle
    // shows lighter only while hovered.
    auto toggleColour = [this](int k, int offset) -> std::uint32_t {
        const Parameter* p = rig.byId(paramId(offset));
        if (p != nullptr && p->plain() >= 0.5) return kLfoColour;
        return hoveredToggle == k ? kHoverColour : kIdleColour;
    };
    {
        const ui::Bounds b = toggleIconBounds(0);
        canvas.setColor(toggleColour(0, kSync));
        icons::drawNote(canvas, b.x * s, b.y * s, b.width * s, 1.2f * s);
    }
    {
        const ui::Bounds b = toggleIconBounds(1);
        canvas.setColor(toggleColour(1, kRetrigger));
        icons::drawKeys(canvas, b.x * s, b.y * s, b.width * s, 1.2f * s);
    }

    // One cycle of the wave from the engine's own function.
    const bool hasSkew = rig.byId(paramId(kSkew)) != nullptr;
    // Skew is kept 0.001 inside each end of 0..1, and a missing skew parameter falls back to the
    // lower margin; shape and warp are percentages mapped to 0..1.
    const double skew = hasSkew ? std::clamp(modulated(kSkew) / 100.0, 0.001, 0.999) : 0.001;
    displayLfo.setShape(static_cast<float>(std::clamp(modulated(kShape) / 100.0, 0.0, 1.0)));
    displayLfo.setSkew(static_cast<float>(skew));
    displayLfo.setWarp(static_cast<float>(std::clamp(modulated(kWarp) / 100.0, 0.0, 1.0)));
    const float phaseOffset = static_cast<float>(modulated(kPhase) / 100.0);
    std::vector<ui::Point> curve(kPoints);
    for (int k = 0; k < kPoints; ++k) {
        // The 97 points step 1/96 through one cycle, shifted by the phase offset and wrapped once:
        // with a 25% phase, k = 96 gives 1.25 and is drawn at 0.25, so the curve ends where it
        // began.
        float p = static_cast<float>(k) / 96.f + phaseOffset;
        if (p >= 1.f) p -= 1.f;
        const float v = displayLfo.getOutputForPhase(p);
        // Output maps bottom-up: v = 0 lies on the display's bottom edge and v = 1 on its top.
        curve[static_cast<std::size_t>(k)] = {(d.x + d.width * static_cast<float>(k) / 96.f) * s,
                                              (d.y + d.height - d.height * v) * s};
    }
    // The path runs from the bottom-left corner along the curve to the bottom-right corner and
    // closes, so the area under the wave is shaded.
    ui::Path area;
    area.moveTo(d.x * s, (d.y + d.height) * s);
    for (const ui::Point& p : curve) area.lineTo(p.x, p.y);
    area.lineTo((d.x + d.width) * s, (d.y + d.height) * s);
    area.close();
    const ui::Color colour(kLfoColour);
    // The vertical gradient fades from 40% opacity at the display's top to fully transparent at
    // its bottom.
    canvas.setBrush(
        ui::Brush::linear({0.f, d.y * s}, {0.f, (d.y + d.height) * s}, colour.withAlpha(0.4f), colour.withAlpha(0.f)));
    canvas.fill(area);
    canvas.setColor(kBaselineColour);
    canvas.fill(d.x * s, (d.y + d.height) * s, d.width * s, 1.f * s);
    canvas.setColor(kLfoColour);
    canvas.polyline(curve, 1.1f * s, true);

    canvas.setColor(kHighlightColour);
    // Knobs flagged for a drop get a rounded frame 5 design units outside their pixel bounds;
    // hidden knobs are skipped.
    for (const auto& knob : knobs)
        if (knob && knob->dropHighlight && knob->isVisible())
            canvas.roundedRectangleBorder(knob->x() - 5.f * s, knob->y() - 5.f * s, knob->width() + 10.f * s,
                                          knob->height() + 10.f * s, 10.f * s, 1.f * s);
}

ui::Point LfoModule::designPoint(const ui::MouseEvent& e) const {
    const float s = pixelScale();
    // A non-positive pixel scale yields the origin instead of dividing by zero.
    return s > 0.f ? ui::Point{e.position.x / s, e.position.y / s} : ui::Point{};
}

void LfoModule::mouseDown(const ui::MouseEvent& e) {
    const int k = toggleAt(designPoint(e));
    // A click on a toggle is consumed here and never reaches ModModule.
    if (k == 0)
        toggle(paramId(kSync));
    else if (k == 1)
        toggle(paramId(kRetrigger));
    else
        ModModule::mouseDown(e);
}

void LfoModule::mouseMove(const ui::MouseEvent& e) {
    const int k = toggleAt(designPoint(e));
    // Cursor and redraw change only when the hovered toggle changes, not on every move.
    if (k == hoveredToggle) return;
    hoveredToggle = k;
    setCursorStyle(k >= 0 ? ui::CursorStyle::PointingHand : ui::CursorStyle::Arrow);
    redraw();
}

void LfoModule::mouseExit(const ui::MouseEvent&) {
    // Nothing to undo unless a toggle was hovered.
    if (hoveredToggle < 0) return;
    hoveredToggle = -1;
    setCursorStyle(ui::CursorStyle::Arrow);
    redraw();
}

}  // namespace tarnwick
