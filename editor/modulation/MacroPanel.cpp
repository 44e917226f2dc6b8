#include "editor/modulation/MacroPanel.h"

#include <algorithm>

#include "editor/widgets/Fonts.h"
#include "ui/Canvas.h"
#include "ui/Font.h"

namespace tarnwick {

namespace {
constexpr float kDotSide = 12.f;
constexpr float kMacroPitch = 130.f;
constexpr float kMacroLeft = 40.f;
constexpr unsigned kLineColour = 0xFF363636;
constexpr unsigned kIdleColour = 0xFF6E6E6E;
constexpr unsigned kAssignedColour = 0xFFFF8A2A;
constexpr unsigned kAccent = 0xFFFFC44D;
constexpr unsigned kCaptionColour = 0xFF8C8C8C;
}  // namespace

MacroPanel::MacroPanel(ParameterRig& rig) : ScaledFrame("macro_panel"), rig(rig) {}

void MacroPanel::setDotsVisible(bool visible)
{
    if (visible == dots)
        return;
    dots = visible;
    redraw();
}

ui::Bounds MacroPanel::dotBounds(int macro) const
{
    const float s = pixelScale();
    return {(kMacroLeft + kMacroPitch * static_cast<float>(macro)) * s, 20.f * s, kDotSide * s, kDotSide * s};
}

int MacroPanel::dotAt(ui::Point p) const
{
    if (!dots)
        return -1;
    for (int i = 0; i < 4; ++i)
        if (dotBounds(i).contains(p))
            return i;
    return -1;
}

ui::Point MacroPanel::dotCentreInWindow(int macro) const
{
    if (macro < 0 || macro > 3)
        return {};
    const ui::Bounds b = dotBounds(macro);
    const ui::Point origin = positionInWindow();
    return {origin.x + b.x + b.width / 2.f, origin.y + b.y + b.height / 2.f};
}

void MacroPanel::refreshAssignments(const std::vector<ModAssignment>& rows)
{
    for (int i = 0; i < 4; ++i)
    {
        const bool a = std::any_of(rows.begin(), rows.end(), [&](const ModAssignment& m) { return m.source == 8 + i; });
        if (a != assigned[i])
        {
            assigned[i] = a;
            redraw();
        }
    }
}

void MacroPanel::draw(ui::Canvas& canvas)
{
    const float s = pixelScale();
    canvas.setColor(kLineColour);
    canvas.fill(0.f, 0.f, width(), 1.f * s);
    const ui::Font caption = fonts::get(fonts::Weight::Regular, 12.f * s, dpiScale());
    for (int i = 0; i < 4; ++i)
    {
        const ui::Bounds b = dotBounds(i);
        canvas.setColor(kCaptionColour);
        canvas.text("Macro " + std::to_string(i + 1), caption, ui::Font::kLeft, b.right() + 8.f * s, b.y - 4.f * s,
                    90.f * s, b.height + 8.f * s);
        if (!dots)
            continue;
        canvas.setColor(i == dragging ? kAccent : assigned[i] ? kAssignedColour : kIdleColour);
        canvas.circle(b.x, b.y, b.width);
    }
}

void MacroPanel::mouseDown(const ui::MouseEvent& e)
{
    const int macro = dotAt(e.position);
    if (macro < 0)
        return;
    if (e.isRightButton())
    {
        if (onOpenPopup)
            onOpenPopup(macro);
        return;
    }
    dragging = macro;
    if (onDragStart)
        onDragStart(macro, e.windowPosition);
    redraw();
}

void MacroPanel::mouseDrag(const ui::MouseEvent& e)
{
    if (dragging >= 0 && onDragMove)
        onDragMove(dragging, e.windowPosition);
}

void MacroPanel::mouseUp(const ui::MouseEvent& e)
{
    if (dragging < 0)
        return;
    const int macro = dragging;
    dragging = -1;
    redraw();
    if (e.button == ui::kMouseButtonNone)
    {
        if (onDragCancel)
            onDragCancel();
    }
    else if (onDrop)
        onDrop(macro, e.windowPosition);
}

MacroDragLine::MacroDragLine() : ScaledFrame("macro_drag_line") { setIgnoresMouseEvents(true, false); }

void MacroDragLine::setEndpoints(ui::Point from, ui::Point to)
{
    start = from;
    end = to;
    redraw();
}

void MacroDragLine::draw(ui::Canvas& canvas)
{
    canvas.setColor(kAccent);
    canvas.segment(start.x, start.y, end.x, end.y, 1.5f * pixelScale());
}

MacroDot::MacroDot() : ScaledFrame("macro_dot") {}

void MacroDot::setGhost(bool g)
{
    ghost = g;
    setIgnoresMouseEvents(g, false);
    redraw();
}

void MacroDot::setAssigned(bool a)
{
    if (a == assignedFlag)
        return;
    assignedFlag = a;
    redraw();
}

void MacroDot::setAssignedColor(unsigned int argb)
{
    if (argb == assignedColour)
        return;
    assignedColour = argb;
    redraw();
}

void MacroDot::draw(ui::Canvas& canvas)
{
    canvas.setColor(ghost ? kAccent : assignedFlag ? assignedColour : kIdleColour);
    canvas.circle(0.f, 0.f, std::min(width(), height()));
}

}  // namespace tarnwick
