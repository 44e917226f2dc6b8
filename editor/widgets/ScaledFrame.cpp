/*
 * Implements the scaled frame base through the shared scale rules, plus two helpers built on it: a
 * painted layer placed on whole device pixels and the page base.
 */
#include "editor/widgets/ScaledFrame.h"

#include <cmath>

#include "editor/widgets/Fonts.h"
#include "editor/widgets/PixelScale.h"
#include "ui/Canvas.h"

namespace tarnwick {

ScaledFrame::ScaledFrame(std::string name) : ui::Frame(std::move(name)) {}

void ScaledFrame::setPixelScale(float newScale) { tarnwick::detail::setPixelScale(*this, newScale); }

void ScaledFrame::propagatePixelScale() { tarnwick::detail::propagatePixelScale(*this); }

// The point is ignored; subclasses such as Knob answer per point.
TooltipText ScaledFrame::tooltipAt(ui::Point) const { return tooltip; }

PaintedArea::PaintedArea(std::string name, std::function<void(ui::Canvas&)> painter)
    : ScaledFrame(std::move(name)), paint(std::move(painter)) {
    setIgnoresMouseEvents(true, false);
}

void PaintedArea::place(ui::Bounds r) {
    if (r.isEmpty()) {
        setVisible(false);
        return;
    }
    // A non-positive DPI scale counts as 1. At 2, x 10.3 becomes 10.0 and a right edge of 20.3
    // becomes 20.5, so the area only grows.
    const float dpi = dpiScale() > 0.f ? dpiScale() : 1.f;
    const float x0 = std::floor(r.x * dpi) / dpi, y0 = std::floor(r.y * dpi) / dpi;
    const float x1 = std::ceil(r.right() * dpi) / dpi, y1 = std::ceil(r.bottom() * dpi) / dpi;
    setBounds(x0, y0, x1 - x0, y1 - y0);
    setVisible(true);
    redraw();
}

void PaintedArea::placeGrown(ui::Bounds d, float margin, float s) {
    if (d.isEmpty()) {
        place({});
        return;
    }
    // Scaling after growing scales the margin too: margin 4 at scale 1.5 adds 6 pixels per side.
    place({(d.x - margin) * s, (d.y - margin) * s, (d.width + 2.f * margin) * s, (d.height + 2.f * margin) * s});
}

void PaintedArea::draw(ui::Canvas& canvas) {
    if (!paint) return;
    // Shifting by the frame's own position lets the painter draw in owner coordinates.
    canvas.translate(-x(), -y());
    paint(canvas);
}

// The base is built first from a copy of the title, so the later move into pageTitle leaves the
// frame name intact.
Panel::Panel(std::string title) : ScaledFrame(title), pageTitle(std::move(title)) {}

void Panel::draw(ui::Canvas& canvas) {
    canvas.setColor(0xFF8C8C8Cu);
    canvas.text(pageTitle, fonts::get(fonts::Weight::Light, px(20.f), dpiScale()), ui::Font::kCenter, 0.f, 0.f, width(),
                height());
}

Knob* Panel::knobAt(ui::Point) const { return nullptr; }

}  // namespace tarnwick
