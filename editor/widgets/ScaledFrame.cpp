#include "editor/widgets/ScaledFrame.h"

#include "editor/widgets/Fonts.h"
#include "editor/widgets/PixelScale.h"
#include "ui/Canvas.h"

namespace tarnwick {

ScaledFrame::ScaledFrame(std::string name) : ui::Frame(std::move(name)) {}

void ScaledFrame::setPixelScale(float newScale) { tarnwick::detail::setPixelScale(*this, newScale); }

void ScaledFrame::propagatePixelScale() { tarnwick::detail::propagatePixelScale(*this); }

TooltipText ScaledFrame::tooltipAt(ui::Point) const { return tooltip; }

Panel::Panel(std::string title) : ScaledFrame(title), pageTitle(std::move(title)) {}

void Panel::draw(ui::Canvas& canvas) {
    canvas.setColor(0xFF8C8C8Cu);
    canvas.text(pageTitle, fonts::get(fonts::Weight::Light, px(20.f), dpiScale()), ui::Font::kCenter, 0.f, 0.f, width(),
                height());
}

Knob* Panel::knobAt(ui::Point) const { return nullptr; }

}  // namespace tarnwick
