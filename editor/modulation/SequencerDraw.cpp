// How the sequencer module paints its body over the module frame: the step tracks, the
// value bars around the zero line, the gate dots, the Sync and Trig toggles, the direction
// icons, the Clock and Reset jacks and the drop highlights of its knobs.
#include <algorithm>
#include <cmath>

#include "editor/modulation/SequencerModule.h"
#include "editor/widgets/Icons.h"
#include "params/ParamIds.h"
#include "params/Parameter.h"
#include "params/ParameterRig.h"
#include "ui/Canvas.h"

namespace tarnwick {

namespace {
constexpr std::uint32_t kLit = 0xFFDCDCDC;
constexpr std::uint32_t kUnlit = 0xFF6E6E6E;
constexpr std::uint32_t kRunning = 0x40FFFFFF;  // also bars and gates beyond the length
constexpr std::uint32_t kTrack = 0x18FFFFFF;    // also gates off beyond the length
constexpr std::uint32_t kGateOff = 0x22FFFFFF;
constexpr std::uint32_t kZeroLine = 0x44FFFFFF;
constexpr std::uint32_t kAmber = 0xFFFFC44D;
constexpr std::uint32_t kQuarter = 0x40FEFEFE;  // ANDed in: a quarter of the opacity
constexpr float kBarWidth = 7.5f;
constexpr float kGateDot = 5.f;
constexpr float kLine = 1.2f;

// The 24-unit icon grid mapped onto a square of the canvas.
struct Grid {
    float x, y, u;
    float px(float a) const { return x + a * u; }
    float py(float b) const { return y + b * u; }
};
}  // namespace

// The body is drawn only when both the bars area and the gate row have area; the frame and level
// legend are drawn regardless.
void SeqModule::draw(ui::Canvas& canvas) {
    ModModule::draw(canvas);
    drawLevelLegend(canvas, knobs[kLevelSlot].get());
    if (barsBounds().isEmpty() || gateRowBounds().isEmpty()) return;
    drawLanes(canvas);
    drawControls(canvas);
}

// Draws in layers: every step track first, the zero line over them, then the value bars and gate
// dots on top, so later fills cover earlier ones.
void SeqModule::drawLanes(ui::Canvas& canvas) const {
    const float s = pixelScale();
    const ui::Bounds bars = barsBounds();
    const ui::Bounds gates = gateRowBounds();
    const ui::Bounds lane = stepLaneBounds();
    const int length = lengthShown();
    const int running = runningStep();
    const float half = bars.height / 2.f;
    const float middle = bars.y + half;
    // At least one pixel, so tiny scales still draw a rounded shape.
    const float radius = std::max(kBarWidth / 2.f * s, 1.f);

    for (int i = 0; i < kSteps; ++i) {
        const ui::Bounds c = stepColumn(i);
        if (c.isEmpty()) continue;
        const float cx = c.x + c.width / 2.f;
        // The running step is highlighted only while it lies within the length.
        canvas.setColor(i == running && i < length ? kRunning : kTrack);
        canvas.roundedRectangle((cx - kBarWidth / 2.f) * s, bars.y * s, kBarWidth * s, bars.height * s, radius);
    }

    canvas.setColor(kZeroLine);
    canvas.fill(lane.x * s, (middle - kLine / 2.f) * s, lane.width * s, kLine * s);

    for (int i = 0; i < kSteps; ++i) {
        const ui::Bounds c = stepColumn(i);
        if (c.isEmpty()) continue;
        const float cx = c.x + c.width / 2.f;
        const bool within = i < length;
        const Parameter* value = rig.byId(param_id::kSeqStepValueBase + static_cast<std::uint32_t>(i));
        // The plain value is scaled by 1/100 and clamped to -1..1; a missing parameter reads as 0.
        // A plain 50 gives 0.5, a bar half of the half-height tall.
        const double v = value == nullptr ? 0.0 : std::clamp(value->plain() / 100.0, -1.0, 1.0);
        // Never below one pixel, so a zero step still shows a sliver on the line.
        const float h = std::max(static_cast<float>(std::fabs(v)) * half * s, 1.f);
        // Positive values grow upward from the middle and negative ones downward.
        const float top = v >= 0.0 ? middle * s - h : middle * s;
        canvas.setColor(within ? kLit : kRunning);
        canvas.roundedRectangle((cx - kBarWidth / 2.f) * s, top, kBarWidth * s, h, radius);

        const bool on = parameterOn(param_id::kSeqStepGateBase + static_cast<std::uint32_t>(i));
        // On and off gates get different colours, each dimmer for steps beyond the length.
        canvas.setColor(on ? (within ? kLit : kRunning) : (within ? kGateOff : kTrack));
        canvas.circle((cx - kGateDot / 2.f) * s, (gates.y + 2.5f) * s, kGateDot * s);
    }
}

void SeqModule::drawControls(ui::Canvas& canvas) const {
    const float s = pixelScale();
    const float line = kLine * s;
    auto grid = [s](const ui::Bounds& b) { return Grid{b.x * s, b.y * s, b.width / 24.f * s}; };

    std::uint32_t sync = parameterOn(param_id::kSeqSync) ? kLit : kUnlit;
    // While clockBound() holds, the Sync icon is drawn faded whether on or off.
    if (clockBound()) sync &= kQuarter;
    canvas.setColor(sync);
    const ui::Bounds note = toggleIconBounds(0);
    icons::drawNote(canvas, note.x * s, note.y * s, note.width * s, line);

    // Lit in TRIG mode.
    canvas.setColor(parameterOn(param_id::kSeqTrigMode) ? kUnlit : kLit);
    const ui::Bounds keys = toggleIconBounds(1);
    icons::drawKeys(canvas, keys.x * s, keys.y * s, keys.width * s, line);

    int chosen = 0;
    if (const Parameter* d = rig.byId(param_id::kSeqDirection))
        chosen = static_cast<int>(std::clamp(std::lround(d->plain()), 0l, 3l));
    for (int i = 0; i < 4; ++i) {
        const ui::Bounds b = directionIconBounds(i);
        const Grid g = grid(b);
        canvas.setColor(i == chosen ? kLit : kUnlit);
        // Icons 0 and 1 are drawn here as a shaft with a two-line head, pointing right and left
        // respectively.
        if (i == 0) {
            canvas.segment(g.px(5.f), g.py(12.f), g.px(18.f), g.py(12.f), line);
            canvas.segment(g.px(18.f), g.py(12.f), g.px(13.f), g.py(7.f), line);
            canvas.segment(g.px(18.f), g.py(12.f), g.px(13.f), g.py(17.f), line);
        } else if (i == 1) {
            canvas.segment(g.px(19.f), g.py(12.f), g.px(6.f), g.py(12.f), line);
            canvas.segment(g.px(6.f), g.py(12.f), g.px(11.f), g.py(7.f), line);
            canvas.segment(g.px(6.f), g.py(12.f), g.px(11.f), g.py(17.f), line);
        } else if (i == 2) {
            icons::drawArrowBoth(canvas, b.x * s, b.y * s, b.width * s, line);
        } else {
            icons::drawDie(canvas, b.x * s, b.y * s, b.width * s, line);
        }
    }

    for (int j = 0; j < 2; ++j) {
        const std::uint32_t id = jackTarget(j);
        const Grid g = grid(jackIconBounds(j));
        // A jack under an active drop turns amber, which outranks the routed colour.
        canvas.setColor(activeDropTarget() == id ? kAmber : routedTo(id) ? kLit : kUnlit);
        // Four quarter curves close a loop, with two hands from its centre; the second jack is a
        // vertical bar with an arrow pointing right off its middle.
        if (j == 0) {
            canvas.quadratic(g.px(12.f), g.py(4.f), g.px(20.f), g.py(4.f), g.px(20.f), g.py(12.f), line);
            canvas.quadratic(g.px(20.f), g.py(12.f), g.px(20.f), g.py(20.f), g.px(12.f), g.py(20.f), line);
            canvas.quadratic(g.px(12.f), g.py(20.f), g.px(4.f), g.py(20.f), g.px(4.f), g.py(12.f), line);
            canvas.quadratic(g.px(4.f), g.py(12.f), g.px(4.f), g.py(4.f), g.px(12.f), g.py(4.f), line);
            canvas.segment(g.px(12.f), g.py(12.f), g.px(12.f), g.py(6.5f), line);
            canvas.segment(g.px(12.f), g.py(12.f), g.px(16.f), g.py(12.f), line);
        } else {
            canvas.segment(g.px(5.f), g.py(5.f), g.px(5.f), g.py(19.f), line);
            canvas.segment(g.px(5.f), g.py(12.f), g.px(19.f), g.py(12.f), line);
            canvas.segment(g.px(19.f), g.py(12.f), g.px(13.5f), g.py(7.5f), line);
            canvas.segment(g.px(19.f), g.py(12.f), g.px(13.5f), g.py(16.5f), line);
        }
    }

    canvas.setColor(kAmber);
    // Knob bounds are already in pixels, so only the 5-unit padding, radius and border width are
    // scaled.
    for (const auto& knob : knobs)
        if (knob && knob->dropHighlight)
            canvas.roundedRectangleBorder(knob->x() - 5.f * s, knob->y() - 5.f * s, knob->width() + 10.f * s,
                                          knob->height() + 10.f * s, 10.f * s, 1.f * s);
}

}  // namespace tarnwick
