#include "editor/widgets/ScaledFrame.h"

#include <cmath>

#include "editor/widgets/Fonts.h"
#include "ui/Canvas.h"

namespace tarnwick {

ScaledFrame::ScaledFrame(std::string name) : ui::Frame(std::move(name)) {}

void ScaledFrame::setPixelScale(float newScale)
{
    if (newScale == scale && !std::isnan(scale))
        return;
    scale = newScale;
    propagatePixelScale();
    pixelScaleChanged();
    redraw();
}

void ScaledFrame::propagatePixelScale()
{
    for (ui::Frame* child : children()) {
        auto* scaled = dynamic_cast<ScaledFrame*>(child);
        if (scaled == nullptr)
            continue;
        // Exact comparison: NaN never matches, so a NaN scale is always replaced.
        if (scaled->scale == scale)
            continue;
        scaled->scale = scale;
        scaled->propagatePixelScale();
        scaled->pixelScaleChanged();
        scaled->redraw();
    }
}

TooltipText ScaledFrame::tooltipAt(ui::Point) const
{
    return tooltip;
}

Panel::Panel(std::string title) : ScaledFrame(title), pageTitle(std::move(title)) {}

void Panel::draw(ui::Canvas& canvas)
{
    canvas.setColor(0xFF8C8C8Cu);
    canvas.text(pageTitle, fonts::get(fonts::Weight::Light, px(20.f), dpiScale()), ui::Font::kCenter, 0.f, 0.f,
                width(), height());
}

Knob* Panel::knobAt(ui::Point) const
{
    return nullptr;
}

}  // namespace tarnwick
