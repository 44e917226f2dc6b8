#include "editor/modulation/ModModule.h"

#include <algorithm>

#include "editor/widgets/Fonts.h"
#include "ui/Canvas.h"
#include "ui/Font.h"

namespace tarnwick {

namespace {
constexpr float kTitleHeight = 20.f;
constexpr float kRowHeight = 16.f;
constexpr float kTokenSide = 12.f;
constexpr float kMinimizedWidth = 28.f;
constexpr unsigned kBodyColour = 0xFF141414;
constexpr unsigned kOutlineColour = 0xFF333333;
constexpr unsigned kTitleColour = 0xFF8C8C8C;
constexpr unsigned kTextColour = 0xFFDCDCDC;
constexpr unsigned kActiveColour = 0xFF00D9D9;
constexpr unsigned kTokenColour = 0xFF6E6E6E;
constexpr unsigned kAssignedColour = 0xFFFF8A2A;
constexpr unsigned kDropColour = 0xFFFFC44D;
}  // namespace

ModModule::ModModule(std::string title, Icon icon, dsp::ModSource ownSource, float expandedWidth)
    : ScaledFrame("mod_module"), moduleTitle(std::move(title)), moduleIcon(icon), own(ownSource), expanded(expandedWidth)
{
}

void ModModule::addSourceRow(dsp::ModSource source, std::string label)
{
    sourceRows.push_back({source, std::move(label), false});
    assigned.push_back(false);
    redraw();
}

void ModModule::addDropRow(std::uint32_t id, ui::Bounds designArea)
{
    dropRows.push_back({id, designArea});
    redraw();
}

void ModModule::setRowLabel(dsp::ModSource source, const std::string& label)
{
    for (SourceRow& row : sourceRows)
        if (row.source == source && row.label != label)
        {
            row.label = label;
            redraw();
            return;
        }
}

void ModModule::setRowActive(dsp::ModSource source, bool active)
{
    for (SourceRow& row : sourceRows)
        if (row.source == source && row.active != active)
        {
            row.active = active;
            redraw();
            return;
        }
}

bool ModModule::ownsSource(dsp::ModSource source) const
{
    if (own != 0 && source == own)
        return true;
    return std::any_of(sourceRows.begin(), sourceRows.end(), [&](const SourceRow& r) { return r.source == source; });
}

ui::Bounds ModModule::rowBounds(std::size_t index) const
{
    return {6.f, kTitleHeight + 4.f + kRowHeight * static_cast<float>(index), designWidth() - 12.f, kRowHeight};
}

ui::Point ModModule::ddtCentreFor(dsp::ModSource source) const
{
    const ui::Point origin = positionInWindow();
    const float s = pixelScale();
    for (std::size_t i = sourceRows.size(); i-- > 0;)
        if (sourceRows[i].source == source)
        {
            const ui::Bounds r = rowBounds(i);
            return {origin.x + (r.x + kTokenSide / 2.f) * s, origin.y + (r.y + r.height / 2.f) * s};
        }
    if (own != 0 && source == own)
        return {origin.x + (designWidth() - 14.f) * s, origin.y + kTitleHeight / 2.f * s};
    return {};
}

void ModModule::refreshAssignments(const std::vector<ModAssignment>& rows)
{
    for (std::size_t i = 0; i < sourceRows.size(); ++i)
    {
        const bool a = std::any_of(rows.begin(), rows.end(), [&](const ModAssignment& m) { return m.source == sourceRows[i].source; });
        if (a != assigned[i])
        {
            assigned[i] = a;
            redraw();
        }
    }
}

void ModModule::setMinimized(bool minimized)
{
    if (minimized == minimizedFlag)
        return;
    minimizedFlag = minimized;
    redraw();
}

float ModModule::designWidth() const { return minimizedFlag ? kMinimizedWidth : expanded; }

void ModModule::setActiveDropTarget(std::uint32_t id)
{
    if (id == dropTarget)
        return;
    dropTarget = id;
    redraw();
}

std::uint32_t ModModule::dropTargetAt(ui::Point windowPoint) const
{
    const ui::Point origin = positionInWindow();
    const float s = pixelScale();
    const ui::Point local{(windowPoint.x - origin.x) / s, (windowPoint.y - origin.y) / s};
    if (minimizedFlag)
        return 0;
    for (const DropRow& row : dropRows)
        if (row.area.contains(local))
            return row.id;
    return 0;
}

Knob* ModModule::knobAt(ui::Point) const { return nullptr; }

void ModModule::draw(ui::Canvas& canvas)
{
    const float s = pixelScale();
    canvas.setColor(kBodyColour);
    canvas.roundedRectangle(0.f, 0.f, width(), height(), 7.f * s);
    canvas.setColor(kOutlineColour);
    canvas.roundedRectangleBorder(0.f, 0.f, width(), height(), 7.f * s, 1.f * s);
    const ui::Font title = fonts::get(fonts::Weight::Regular, 11.f * s, dpiScale());
    canvas.setColor(kTitleColour);
    if (minimizedFlag)
        return;
    canvas.text(moduleTitle, title, ui::Font::kCenter, 0.f, 0.f, width(), kTitleHeight * s);
    for (std::size_t i = 0; i < sourceRows.size(); ++i)
    {
        const ui::Bounds r = rowBounds(i);
        canvas.setColor(assigned[i] ? kAssignedColour : kTokenColour);
        canvas.circle(r.x * s, (r.y + (r.height - kTokenSide) / 2.f) * s, kTokenSide * s);
        canvas.setColor(sourceRows[i].active ? kActiveColour : kTextColour);
        canvas.text(sourceRows[i].label, title, ui::Font::kLeft, (r.x + kTokenSide + 6.f) * s, r.y * s,
                    (r.width - kTokenSide - 6.f) * s, r.height * s);
    }
    for (const DropRow& row : dropRows)
    {
        canvas.setColor(row.id == dropTarget ? kDropColour : kOutlineColour);
        canvas.roundedRectangleBorder(row.area.x * s, row.area.y * s, row.area.width * s, row.area.height * s, 4.f * s, 1.f * s);
    }
}

}  // namespace tarnwick
