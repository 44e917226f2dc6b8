/*
 * Draws one page icon straight onto the canvas: the colour comes from selection and a hover fade,
 * the shape from drawFigure at a time that stands at 0 unless the icon is selected. Draw asks for
 * redraws until the hover fade ends; while selected, the motion timer asks for one redraw per tick
 * so the figure keeps moving. A click only reports the page through onClick.
 */
#include "editor/PanelIcon.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/Canvas.h"
#include "ui/Clock.h"

namespace tarnwick {

namespace {
constexpr unsigned kAccent = 0xFFFFC44D;
constexpr float kTwoPi = 2.f * 3.14159f;
// Grey from 110/255 at rest to 180/255 under the pointer.
constexpr float kGreyRest = 0.43137f;
constexpr float kGreyRange = 0.27451f;

// Keeps the fractional part in [0, 1) for negatives too: -0.25 gives 0.75.
float fraction(float x) { return x - std::floor(x); }
}  // namespace

PanelIcon::PanelIcon(PanelId id) : ScaledFrame("panel_icon"), panel(id) {
    motion.onTimer = [this] { redraw(); };
}

void PanelIcon::setSelected(bool selected) {
    if (selected == selectedFlag) return;
    selectedFlag = selected;
    if (selected)
        motion.startTimer(1);
    else
        motion.stopTimer();
    redraw();
}

void PanelIcon::mouseEnter(const ui::MouseEvent&) {
    inside = true;
    lastStepMs = ui::nowMs();
    setCursorStyle(ui::CursorStyle::PointingHand);
    redraw();
}

void PanelIcon::mouseExit(const ui::MouseEvent&) {
    inside = false;
    lastStepMs = ui::nowMs();
    setCursorStyle(ui::CursorStyle::Arrow);
    redraw();
}

void PanelIcon::mouseDown(const ui::MouseEvent&) {
    if (onClick) onClick(panel);
}

void PanelIcon::draw(ui::Canvas& canvas) {
    const std::int64_t now = ui::nowMs();
    // E.g. 40 ms since the last step moves progress by 0.5 with kHoverMs at 80.
    const float dt = kHoverMs > 0 ? static_cast<float>(now - lastStepMs) / kHoverMs : 1.f;
    lastStepMs = now;
    progress = inside ? std::min(1.f, progress + dt) : std::max(0.f, progress - dt);
    // Ease-out rising and the mirrored ease-in falling both give sin(pi t / 2).
    hover = progress <= 0.f ? 0.f : ui::ease(ui::Easing::EaseOut, progress);

    if (selectedFlag)
        canvas.setColor(kAccent);
    else {
        const float g = kGreyRest + kGreyRange * hover;
        canvas.setColor(ui::Color(1.f, g, g, g));
    }
    const float t = selectedFlag ? static_cast<float>(canvas.time()) : 0.f;
    // kSide is in design units; at pixel scale 2 the figure fills 60 pixels.
    drawFigure(canvas, panel, kSide * pixelScale(), t);

    if ((inside && progress < 1.f) || (!inside && progress > 0.f)) redraw();
}

void PanelIcon::drawFigure(ui::Canvas& canvas, PanelId id, float s, float t) {
    switch (id) {
    case kPanelGenetics:
        // Six dot pairs from 0.19 to 0.81 of the side, mirrored about the centre and swaying by up
        // to 0.22 of it; at side 30 the first pair sits at 5.7 and the last at 24.3.
        for (int i = 0; i < 6; ++i) {
            const float u = static_cast<float>(i) / 5.f;
            const float dx = 0.22f * s * std::sin(kTwoPi * u + 1.6f * t);
            const float cy = 0.19f * s + 0.62f * s * u;
            const float d = 0.13f * s;
            canvas.circle(0.5f * s + dx - d / 2.f, cy - d / 2.f, d);
            canvas.circle(0.5f * s - dx - d / 2.f, cy - d / 2.f, d);
        }
        break;
    case kPanelSynthesizer: {
        // Nineteen points span one sine cycle from 0.16 to 0.84 of the side, the phase running at
        // 2 radians a second.
        std::vector<ui::Point> points{{0.16f * s, 0.5f * s}};
        for (int i = 1; i <= 18; ++i) {
            const float f = static_cast<float>(i) / 18.f;
            points.push_back({0.16f * s + 0.68f * s * f, 0.5f * s - 0.24f * s * std::sin(kTwoPi * f + 2.f * t)});
        }
        canvas.polyline(points, 0.09f * s, true);
        break;
    }
    case kPanelEffects: {
        constexpr float kThirds[] = {0.f, 0.33333334f, 0.6666667f};
        for (float third : kThirds) {
            // Each ring grows from 0.22 to 0.82 of the side over two seconds and starts again, the
            // three a third of a cycle apart: at time 0 they are 0.22, 0.42 and 0.62.
            const float d = (0.22f + 0.6f * fraction(0.5f * t + third)) * s;
            canvas.ring(0.5f * s - d / 2.f, 0.5f * s - d / 2.f, d, 0.075f * s);
        }
        break;
    }
    case kPanelSettings: {
        constexpr float kCentres[] = {0.28f, 0.5f, 0.72f};
        constexpr float kPhases[] = {0.f, 1.7f, 3.4f};
        for (int k = 0; k < 3; ++k) {
            const float c = kCentres[k] * s;
            canvas.fill(0.16f * s, c - 0.03f * s, 0.68f * s, 0.06f * s);
            // p runs 0..1, sliding the handle from 0.16 to 0.68 of the side so its right edge
            // stops at 0.84; the phases keep the three apart.
            const float p = 0.5f + 0.5f * std::sin(1.2f * t + kPhases[k]);
            canvas.fill(0.16f * s + 0.52f * s * p, c - 0.08f * s, 0.16f * s, 0.16f * s);
        }
        break;
    }
    case kPanelInfo: {
        const float d = 0.72f * s * (1.f + 0.05f * std::sin(1.5f * t));
        canvas.ring(0.5f * s - d / 2.f, 0.5f * s - d / 2.f, d, 0.075f * s);
        canvas.circle(0.5f * s - 0.05f * s, 0.33f * s - 0.05f * s, 0.1f * s);
        canvas.fill(0.465f * s, 0.45f * s, 0.07f * s, 0.26f * s);
        break;
    }
    default: break;
    }
}

}  // namespace tarnwick
