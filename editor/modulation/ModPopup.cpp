#include "editor/modulation/ModPopup.h"

#include "editor/widgets/Fonts.h"
#include "plugin/params/ParameterRig.h"
#include "ui/Canvas.h"
#include "ui/Font.h"

namespace tarnwick {

namespace {
constexpr float kMargin = 12.f;
constexpr unsigned kPanelColour = 0xFF1C1C1C;
constexpr unsigned kOutlineColour = 0xFF3C3C3C;
constexpr unsigned kShadowColour = 0xB0000000;
constexpr unsigned kTextColour = 0xFFDCDCDC;
}  // namespace

ModPopup::ModPopup(ParameterRig& rig) : ScaledFrame("mod_popup"), rig(rig) {}

void ModPopup::attachTo(unsigned int destination, unsigned int value)
{
    destinationId = destination;
    valueId = value != 0 ? value : destination;
    sourceId = 0;
    redraw();
}

void ModPopup::attachToSource(dsp::ModSource source)
{
    sourceId = source;
    destinationId = 0;
    valueId = 0;
    redraw();
}

void ModPopup::draw(ui::Canvas& canvas)
{
    const float s = pixelScale();
    const float m = kMargin * s;
    canvas.setColor(kShadowColour);
    canvas.roundedRectangleShadow(m, m, width() - 2.f * m, height() - 2.f * m, 5.f * s, 16.f * s);
    canvas.setColor(kPanelColour);
    canvas.roundedRectangle(m, m, width() - 2.f * m, height() - 2.f * m, 5.f * s);
    canvas.setColor(kOutlineColour);
    canvas.roundedRectangleBorder(m, m, width() - 2.f * m, height() - 2.f * m, 5.f * s, 1.f * s);
    const ui::Font font = fonts::get(fonts::Weight::Regular, 12.f * s, dpiScale());
    canvas.setColor(kTextColour);
    const std::string title = sourceId != 0 ? "Source " + std::to_string(sourceId) : rig.displayName(destinationId);
    canvas.text(title, font, ui::Font::kCenter, m, m, width() - 2.f * m, 24.f * s);
}

}  // namespace tarnwick
