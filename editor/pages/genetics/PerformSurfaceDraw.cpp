// The perform surface's drawing: corner marks, ripples, the two nodes with their thick
// arcs and additive glow, the value boxes and the transport strip.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "editor/pages/genetics/PerformSurface.h"
#include "editor/pages/genetics/PerformSurfaceParts.h"
#include "editor/widgets/Fonts.h"
#include "params/GestureLoop.h"
#include "params/Parameter.h"
#include "ui/Canvas.h"
#include "ui/Clock.h"
#include "ui/Ellipsis.h"

namespace tarnwick {

namespace {

using namespace perform;

constexpr float kPi = std::numbers::pi_v<float>;

constexpr std::uint32_t kAmber = 0xFFFFC44D;
constexpr std::uint32_t kGrey = 0xFF8C8C8C;   // rgb(140, 140, 140)
constexpr std::uint32_t kLight = 0xFFDCDCDC;  // rgb(220, 220, 220)
constexpr std::uint32_t kRed = 0xFFC24444;
constexpr std::uint32_t kOrange = 0xFFFF8A2A;
constexpr std::uint32_t kButtonFill = 0xFF141414;
constexpr std::uint32_t kButtonPressed = 0xFF232323;
constexpr std::uint32_t kOutline = 0xFF333333;
constexpr std::uint32_t kButtonOutline = 0xFF5A5A5A;

constexpr float kNodeShade = 62.f;
constexpr float kNodeRing = 34.f;
constexpr double kGrabPop = 0.22;
constexpr double kRippleSeconds = 0.6;

ui::Color tinted(std::uint32_t argb, float alpha) { return ui::Color(argb).withAlpha(alpha); }

ui::Font font(fonts::Weight weight, float size, const ui::Canvas& canvas) {
    return fonts::get(weight, size, canvas.dpiScale());
}

}  // namespace

// Called on each repaint, this method first does its per-frame work and only then paints. The
// paint order is backdrop, ripples, both nodes, the value boxes and then the transport strip, so
// later layers sit on top. Redraws are scheduled at the end: redrawFrames asks for a counted
// number of extra frames, and once it reaches zero keepsMoving() decides whether the animation
// still needs frames.
void PerformSurface::draw(ui::Canvas& canvas) {
    now = canvas.time();
    // A grab only sets justGrabbed, and the pop is timed from here, on the canvas clock. This
    // means drawNode's grow-and-shrink starts at full size on the first frame that shows the grab,
    // however late that frame comes.
    for (Grip& grip : grips) {
        if (!grip.justGrabbed) continue;
        grip.justGrabbed = false;
        grip.grabTime = now;
    }
    // Both of these run before any painting, so a Stop hold that has come due fires and the axis
    // positions are current in the frame being drawn.
    checkStopHold();
    followAxes();

    drawBackdrop(canvas);
    drawRipples(canvas);
    for (int n = 0; n < kNodes; ++n) drawNode(canvas, n);
    for (int n = 0; n < kNodes; ++n)
        if (nodeLive(n)) drawValues(canvas, n);
    drawTransport(canvas);

    if (redrawFrames > 0) {
        --redrawFrames;
        redraw();
    } else if (keepsMoving()) {
        redraw();
    }
}

// Any one of these conditions keeps the surface redrawing: a node is still inside its 0.22 s grab
// pop, a node is live, a ripple is still expanding, a transport zone is held (the Stop arc has to
// grow), or the loop is not idle or is armed. Once none of them holds, draw() stops asking for
// frames.
bool PerformSurface::keepsMoving() const {
    for (int n = 0; n < kNodes; ++n)
        if (now - grips[n].grabTime < kGrabPop || nodeLive(n)) return true;
    for (const Ripple& r : ripples)
        if (r.active) return true;
    if (pressedZone != kZoneNone) return true;
    return loop.published.state.load(std::memory_order_relaxed) != GestureLoop::kIdle ||
           loop.published.armed.load(std::memory_order_relaxed);
}

// Draws an L-shaped mark at each of the field's four corners out of two filled bars, one arm long
// and t thick. For the bottom-right corner, for example, the horizontal bar starts at (right −
// arm, bottom − t) and the vertical one at (right − t, bottom − arm), so the two bars meet in the
// corner.
void PerformSurface::drawBackdrop(ui::Canvas& canvas) {
    const ui::Bounds f = fieldBounds();
    const float arm = px(18.f);
    const float t = px(1.2f);
    canvas.setColor(tinted(kAmber, 0.3f));
    for (const bool right : {false, true})
        for (const bool bottom : {false, true}) {
            const float x = right ? f.right() - arm : f.x;
            const float y = bottom ? f.bottom() - t : f.y;
            canvas.fill(x, y, arm, t);
            canvas.fill(right ? f.right() - t : f.x, bottom ? f.bottom() - arm : f.y, t, arm);
        }
}

// As with grips, a new ripple gets its start time on its first drawn frame. After that, g runs
// from 0 to 1 over kRippleSeconds. A ripple is switched off once g reaches 1, which lets
// keepsMoving() go quiet.
void PerformSurface::drawRipples(ui::Canvas& canvas) {
    for (Ripple& r : ripples) {
        if (!r.active) continue;
        if (r.fresh) {
            r.fresh = false;
            r.start = now;
        }
        const auto g = static_cast<float>((now - r.start) / kRippleSeconds);
        if (g >= 1.f) {
            r.active = false;
            continue;
        }
        // The ring expands from 34 to 96 design units with an ease-out curve, 34 + 62·(1 − (1 −
        // g)²). At g = 0.5 this gives 34 + 62·0.75 = 80.5, so most of the growth comes early. The
        // alpha fades linearly from 0.6 to 0.
        const float radius = px((1.f - (1.f - g) * (1.f - g)) * 62.f + 34.f);
        canvas.setColor(tinted(kAmber, std::clamp((1.f - g) * 0.6f, 0.f, 1.f)));
        canvas.ring(r.x - radius, r.y - radius, 2.f * radius, px(1.4f));
    }
}

// The node is built in layers: a shadow disc, an additive glow, a pulsing ring, two outer arcs,
// three inner arcs, twelve ticks, a crosshair and the node's number. It is amber while the node is
// live and grey otherwise. dir makes node 0 and node 1 spin their arcs and ticks in opposite
// directions.
void PerformSurface::drawNode(ui::Canvas& canvas, int node) {
    const ui::Point c = nodePosition(node);
    const auto t = static_cast<float>(now);
    const double since = now - grips[node].grabTime;
    // m falls linearly from 1 at the grab to 0 after kGrabPop, and k = 1.9 − (1 − m³)·0.9 scales
    // every radius. At the grab k = 1.9. Halfway through, m = 0.5, so k = 1.9 − 0.875·0.9 ≈ 1.11.
    // From 0.22 s onward k stays at 1. A grabTime that has never been set (−10) keeps k at 1.
    const float m = since < 0.0 ? 1.f : 1.f - std::clamp(static_cast<float>(since / kGrabPop), 0.f, 1.f);
    const float k = 1.9f - (1.f - m * m * m) * 0.9f;
    const bool live = nodeLive(node);
    const std::uint32_t colour = live ? kAmber : kGrey;
    const float dir = node == 0 ? 1.f : -1.f;
    auto disc = [&](float radius) { canvas.circle(c.x - radius, c.y - radius, 2.f * radius); };
    auto ring = [&](float radius, float thickness) {
        canvas.ring(c.x - radius, c.y - radius, 2.f * radius, thickness);
    };
    auto arc = [&](float radius, float thickness, float centre, float half) {
        canvas.arc(c.x - radius, c.y - radius, 2.f * radius, thickness, centre, half);
    };

    canvas.setColor(0x80000000u);
    disc(px(kNodeShade * k));

    const float glow = px(64.f);
    // The glow is added onto what is already there, and the blend mode is put back to Alpha
    // straight afterwards; without that, every later layer would also be drawn additively.
    canvas.setBlendMode(ui::BlendMode::Add);
    canvas.setColor(tinted(colour, live ? 0.16f : 0.07f));
    canvas.fadeCircle(c.x - glow, c.y - glow, 2.f * glow, 0.9f * glow);
    canvas.setBlendMode(ui::BlendMode::Alpha);

    // Only a live node pulses, by ±3.5 % at 5 rad/s.
    const float pulse = live ? 1.f + 0.035f * std::sin(5.f * t) : 1.f;
    canvas.setColor(tinted(colour, 0.95f));
    ring(px(kNodeRing * k * pulse), px(1.6f));

    canvas.setColor(tinted(colour, 0.8f));
    // The two outer arcs sit half a turn apart and turn at 1.5 rad/s. The three inner arcs sit a
    // third of a turn apart and turn at 2.3 rad/s in the opposite sense.
    const float outer = 1.5f * dir * t;
    for (const float centre : {outer, outer + kPi}) arc(px(42.f * k), px(2.2f), centre, 0.55f);

    canvas.setColor(tinted(colour, 0.55f));
    const float inner = -2.3f * dir * t;
    for (int i = 0; i < 3; ++i) arc(px(24.f * k), px(1.4f), inner + static_cast<float>(i) * 2.f * kPi / 3.f, 0.32f);

    canvas.setColor(tinted(colour, 0.45f));
    // Twelve ticks are drawn around the ring. Every third one, at i = 0, 3, 6 and 9, reaches 57
    // rather than 53 design units, and the whole set creeps round at 0.35 rad/s.
    for (int i = 0; i < 12; ++i) {
        const float angle = static_cast<float>(i) * 2.f * kPi / 12.f + 0.35f * dir * t;
        const float from = px(48.f * k);
        const float to = px((i % 3 == 0 ? 57.f : 53.f) * k);
        const float cx = std::cos(angle);
        const float sy = std::sin(angle);
        canvas.segment(c.x + cx * from, c.y + sy * from, c.x + cx * to, c.y + sy * to, px(1.2f), false);
    }

    canvas.setColor(tinted(colour, 0.9f));
    const float near = px(8.f);
    const float far = px(17.f);
    const float hair = px(1.2f);
    canvas.segment(c.x + near, c.y, c.x + far, c.y, hair, false);
    canvas.segment(c.x, c.y + near, c.x, c.y + far, hair, false);
    canvas.segment(c.x - near, c.y, c.x - far, c.y, hair, false);
    canvas.segment(c.x, c.y - near, c.x, c.y - far, hair, false);

    canvas.setColor(colour);
    const float box = px(16.f);
    canvas.text(node == 0 ? "1" : "2", font(fonts::Weight::Semibold, px(12.f), canvas), ui::Font::kCenter,
                c.x - box / 2.f, c.y - box / 2.f, box, box);
}

// The box is placed in design units at 52 to the right of and 98 above the node. It flips to the
// left (cx − 220) if it would cross the right edge, and below (cy + 52) if it would rise above 52.
// It is then clamped inside [4, w − 172] × [52, h − 124]. For example, with w = 800 and cx = 700:
// left = 752, and 752 + 168 > 796, so left becomes 480.
void PerformSurface::drawValues(ui::Canvas& canvas, int node) {
    const float s = pixelScale();
    const ui::Point cp = nodePosition(node);
    const float cx = cp.x / s;
    const float cy = cp.y / s;
    const float w = designWidth();
    const float h = designHeight();
    constexpr float kBoxW = 168.f;
    constexpr float kBoxH = 46.f;
    float left = cx + 52.f;
    float top = cy - 98.f;
    if (left + kBoxW > w - 4.f) left = cx - 220.f;
    if (top < 52.f) top = cy + 52.f;
    left = std::max(4.f, std::min(left, w - 172.f));
    top = std::max(52.f, std::min(top, h - 124.f));

    const ui::Bounds box{px(left), px(top), px(kBoxW), px(kBoxH)};
    canvas.setColor(tinted(kAmber, 0.7f));
    // The leader line runs from the node's centre to the closest point of the box, found by
    // clamping the centre into the box.
    const float nx = std::clamp(cp.x, box.x, box.right());
    const float ny = std::clamp(cp.y, box.y, box.bottom());
    canvas.segment(cp.x, cp.y, nx, ny, px(1.f), false);
    canvas.setColor(0xD9000000u);
    canvas.roundedRectangle(box.x, box.y, box.width, box.height, px(4.f));
    canvas.setColor(tinted(kAmber, 0.9f));
    canvas.roundedRectangleBorder(box.x, box.y, box.width, box.height, px(4.f), px(1.f));

    const ui::Font nameFont = font(fonts::Weight::Regular, px(10.f), canvas);
    const ui::Font valueFont = font(fonts::Weight::Semibold, px(12.f), canvas);
    // Node n shows axes 2n and 2n + 1, so node 0 shows 1X and 1Y and node 1 shows 2X and 2Y. A
    // routed axis shows its parameter's text for the modulated value. An unrouted axis shows its
    // position as a percentage, so 0.3 is shown as "30%".
    for (int i = 0; i < 2; ++i) {
        const int a = 2 * node + i;
        const float rowY = box.y + px(6.f + 17.f * static_cast<float>(i));
        const float rowX = box.x + px(6.f);
        const float rowW = box.width - px(12.f);
        const std::uint32_t id = loop.targetIds[a].load(std::memory_order_relaxed);
        const Parameter* p = axisTarget(a);
        const std::string value = p ? p->descriptor->toText(p->modulatedValue())
                                    : std::to_string(static_cast<int>(std::lround(pos[a] * 100.f))) + "%";
        // The name gives way to the value at the row's right end.
        const float nameW = std::max(0.f, rowW - valueFont.stringWidth(value) - px(6.f));
        canvas.setColor(kLight);
        // When the axis has no parameter, the name is looked up with id 0 instead of the stored
        // route.
        canvas.text(ui::ellipsize(std::string(kAxisNames[a]) + "  " + targetName(p ? id : 0), nameFont, nameW),
                    nameFont, ui::Font::kLeft, rowX, rowY, rowW, px(17.f));
        canvas.setColor(kAmber);
        canvas.text(value, valueFont, ui::Font::kRight, rowX, rowY, rowW, px(17.f));
    }
}

// stateColour is red while recording or while stopped and empty, orange while layering, and amber
// otherwise. While a change is pending, b blinks brightness between 0.35 and 1 at 10 rad/s; when
// nothing is pending it stays at 1.
void PerformSurface::drawTransport(ui::Canvas& canvas) {
    const Transport tr = transport();
    const float w = designWidth();
    const float t = static_cast<float>(now);
    const bool stopped = tr.state == GestureLoop::kIdle;
    std::uint32_t stateColour = kAmber;
    if (tr.state == GestureLoop::kRecording || (stopped && tr.content == 0))
        stateColour = kRed;
    else if (tr.state == GestureLoop::kLayering)
        stateColour = kOrange;
    const float b = tr.pending ? 0.35f + 0.65f * (0.5f + 0.5f * std::sin(10.f * t)) : 1.f;

    const ui::Bounds strip = transportBounds();
    canvas.setColor(0xA6000000u);
    canvas.roundedRectangle(strip.x, strip.y, strip.width, strip.height, px(8.f));
    canvas.setColor(stopped ? ui::Color(kOutline) : tinted(stateColour, 0.7f));
    canvas.roundedRectangleBorder(strip.x, strip.y, strip.width, strip.height, px(8.f), px(1.f));

    // The bar ruler.
    const float rulerY = strip.y + px(11.f);
    const float rulerX = px(26.f);
    const float rulerW = px(w - 52.f);
    canvas.setColor(tinted(kGrey, 0.35f));
    canvas.fill(rulerX, rulerY, rulerW, px(1.f));
    // The ruler gets bars + 1 ticks, spaced evenly across its width; with 4 bars, for example,
    // they fall at 0, ¼, ½, ¾ and 1. The last tick is pulled in by one pixel so it stays inside
    // the ruler. The count is clamped to the loop's limits before it is used as a divisor.
    const int bars = std::clamp(tr.bars, GestureLoop::kMinBars, GestureLoop::kMaxBars);
    for (int i = 0; i <= bars; ++i) {
        const float x = rulerX + rulerW * static_cast<float>(i) / static_cast<float>(bars);
        canvas.fill(std::min(x, rulerX + rulerW - px(1.f)), rulerY - px(4.f), px(1.f), px(8.f));
    }
    if (!stopped) {
        // The head's place comes from the clamped phase. The filled part of the ruler, the glow
        // and the dot are drawn only while the loop is not idle.
        const float head = rulerX + std::clamp(tr.phase, 0.f, 1.f) * rulerW;
        canvas.setColor(tinted(stateColour, 0.9f));
        canvas.fill(rulerX, rulerY - px(0.5f), head - rulerX, px(2.f));
        const float glow = px(9.f);
        canvas.setBlendMode(ui::BlendMode::Add);
        canvas.setColor(tinted(stateColour, 0.5f));
        canvas.fadeCircle(head - glow, rulerY + px(0.5f) - glow, 2.f * glow, glow);
        canvas.setBlendMode(ui::BlendMode::Alpha);
        canvas.setColor(stateColour);
        const float dot = px(3.5f);
        canvas.circle(head - dot, rulerY + px(0.5f) - dot, 2.f * dot);
    }

    // The status word and the lane chips.
    const char* word = "EMPTY";
    // The branches are checked in order, so pending is only reached when the loop is neither
    // recording, playing nor layering. In that case the word names what will happen next: PLAY if
    // there is content, RECORD if not.
    if (tr.state == GestureLoop::kRecording)
        word = "RECORD";
    else if (tr.state == GestureLoop::kPlaying)
        word = "PLAY";
    else if (tr.state == GestureLoop::kLayering)
        word = "OVERDUB";
    else if (tr.pending)
        word = tr.content != 0 ? "PLAY" : "RECORD";
    else if (tr.content != 0)
        word = "STOPPED";
    const float rowY = strip.y + px(22.f);
    const ui::Font label = font(fonts::Weight::Regular, px(11.f), canvas);
    canvas.setColor(stopped && !tr.pending ? ui::Color(kGrey) : tinted(stateColour, b));
    canvas.text(word, label, ui::Font::kLeft, px(26.f), rowY, px(90.f), px(28.f));
    const float chip = px(5.f);
    // One chip is drawn per axis, and it is filled when bit i of the published content is set.
    for (int i = 0; i < kAxes; ++i) {
        const float x = px(88.f + 6.5f * static_cast<float>(i));
        const float y = rowY + px(14.f) - chip / 2.f;
        if (tr.content & (1u << i)) {
            canvas.setColor(kAmber);
            canvas.roundedRectangle(x, y, chip, chip, px(1.f));
        } else {
            canvas.setColor(tinted(kGrey, 0.5f));
            canvas.roundedRectangleBorder(x, y, chip, chip, px(1.f), px(1.f));
        }
    }

    // The four buttons.
    for (int zone = kZoneLoop; zone <= kZonePlus; ++zone) {
        const ui::Bounds z = zoneBounds(zone);
        canvas.setColor(pressedZone == zone ? kButtonPressed : kButtonFill);
        canvas.roundedRectangle(z.x, z.y, z.width, z.height, px(6.f));
        if (zone == kZoneLoop)
            canvas.setColor(stopped && !tr.pending ? ui::Color(kButtonOutline) : tinted(stateColour, 0.9f * b));
        else if (zone == kZoneStop)
            canvas.setColor(kButtonOutline);
        else
            canvas.setColor(tinted(kOutline, stopped ? 1.f : 0.35f));
        canvas.roundedRectangleBorder(z.x, z.y, z.width, z.height, px(6.f), px(1.f));
    }

    // The Loop symbol.
    const ui::Bounds loopZone = zoneBounds(kZoneLoop);
    const float lx = loopZone.x + loopZone.width / 2.f;
    const float ly = loopZone.y + loopZone.height / 2.f;
    const float half = px(6.5f);
    // A play triangle is shown while playing, or while stopped with content. Layering shows an
    // orange disc with a dark centre. Recording shows a red disc whose alpha pulses between 0.65
    // and 1 at 7 rad/s. Any other case shows an empty red ring.
    if (tr.state == GestureLoop::kPlaying || (stopped && tr.content != 0)) {
        canvas.setColor(tr.state == GestureLoop::kPlaying ? kAmber : kLight);
        canvas.triangle(lx - half * 0.8f, ly - half, lx - half * 0.8f, ly + half, lx + half, ly);
    } else if (tr.state == GestureLoop::kLayering) {
        canvas.setColor(kOrange);
        canvas.circle(lx - half, ly - half, 2.f * half);
        canvas.setColor(kButtonFill);
        const float centre = px(2.5f);
        canvas.circle(lx - centre, ly - centre, 2.f * centre);
    } else if (tr.state == GestureLoop::kRecording) {
        canvas.setColor(tinted(kRed, 0.65f + 0.35f * (0.5f + 0.5f * std::sin(7.f * t))));
        canvas.circle(lx - half, ly - half, 2.f * half);
    } else {
        canvas.setColor(kRed);
        canvas.ring(lx - half, ly - half, 2.f * half, px(1.6f));
    }

    // The Stop symbol and, while Stop is held on a loop with content, the hold's arc.
    const ui::Bounds stopZone = zoneBounds(kZoneStop);
    const float sx = stopZone.x + stopZone.width / 2.f;
    const float sy = stopZone.y + stopZone.height / 2.f;
    const float square = px(11.f);
    canvas.setColor(stopped ? kGrey : kLight);
    canvas.roundedRectangle(sx - square / 2.f, sy - square / 2.f, square, square, px(1.5f));
    // held is the time elapsed on the same millisecond clock that timed the press, divided by
    // kStopHoldMs. At 250 ms, held = 0.25 and the sweep is π/2; the arc is centred at −π/2 + π/4
    // with a half-width of π/4, so it spans −π/2 to 0 and grows from −π/2.
    if (pressedZone == kZoneStop && !holdFired && tr.content != 0) {
        const float held = std::clamp(static_cast<float>(ui::nowMs() - pressStartMs) / kStopHoldMs, 0.f, 1.f);
        if (held > 0.f) {
            const float r = px(11.f);
            const float sweep = held * 2.f * kPi;
            canvas.setColor(kRed);
            canvas.arc(sx - r, sy - r, 2.f * r, px(1.6f), -kPi / 2.f + sweep / 2.f, sweep / 2.f, false);
        }
    }

    // The length buttons and the length between them.
    const float arrow = px(4.5f);
    canvas.setColor(kLight);
    const ui::Bounds minus = zoneBounds(kZoneMinus);
    const float mx = minus.x + minus.width / 2.f;
    const float my = minus.y + minus.height / 2.f;
    canvas.triangle(mx + arrow * 0.8f, my - arrow, mx + arrow * 0.8f, my + arrow, mx - arrow, my);
    const ui::Bounds plus = zoneBounds(kZonePlus);
    const float qx = plus.x + plus.width / 2.f;
    const float qy = plus.y + plus.height / 2.f;
    canvas.triangle(qx - arrow * 0.8f, qy - arrow, qx - arrow * 0.8f, qy + arrow, qx + arrow, qy);
    // The length between the arrows dims while the loop runs. It reads "1 BAR" only when bars is
    // exactly 1, and "N BARS" otherwise.
    canvas.setColor(tinted(kLight, stopped ? 1.f : 0.35f));
    canvas.text(std::to_string(tr.bars) + (tr.bars == 1 ? " BAR" : " BARS"), label, ui::Font::kCenter, minus.right(),
                minus.y, plus.x - minus.right(), minus.height);

    for (int axis = 0; axis < kAxes; ++axis) drawAxisMenu(canvas, axis);
}

// Each selector occupies zone 5 + axis. The axis name goes in the first 22 units and the target
// name, cut to fit, from 30 units in.
void PerformSurface::drawAxisMenu(ui::Canvas& canvas, int axis) {
    const ui::Bounds z = zoneBounds(kZoneAxis1X + axis);
    canvas.setColor(kButtonFill);
    canvas.roundedRectangle(z.x, z.y, z.width, z.height, px(6.f));
    canvas.setColor(kOutline);
    canvas.roundedRectangleBorder(z.x, z.y, z.width, z.height, px(6.f), px(1.f));
    const ui::Font label = font(fonts::Weight::Regular, px(11.f), canvas);
    canvas.setColor(kGrey);
    canvas.text(kAxisNames[axis], label, ui::Font::kLeft, z.x + px(8.f), z.y, px(22.f), z.height);
    canvas.setColor(kLight);
    // id 0 is used when the stored route resolves to no parameter, so the selector shows the same
    // name as an unrouted axis.
    const std::uint32_t id = axisTarget(axis) ? loop.targetIds[axis].load(std::memory_order_relaxed) : 0;
    canvas.text(ui::ellipsize(targetName(id), label, std::max(0.f, z.width - px(38.f))), label, ui::Font::kLeft,
                z.x + px(30.f), z.y, z.width - px(38.f), z.height);
}

}  // namespace tarnwick
