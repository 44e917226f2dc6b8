#include "editor/modulation/ModStrip.h"

#include <algorithm>


namespace tarnwick {

namespace {
constexpr float kGap = 6.f;
constexpr float kMargin = 8.f;
}  // namespace

ModStrip::ModStrip() : ScaledFrame("mod_strip") {}

ModStrip::~ModStrip()
{
    for (ModModule* m : shown)
        removeChild(m);
}

ModModule* ModStrip::addModule(std::unique_ptr<ModModule> module, bool atFront)
{
    if (!module)
        return nullptr;
    ModModule* m = module.get();
    slots.push_back(std::move(module));
    if (atFront)
        shown.insert(shown.begin(), m);
    else
        shown.push_back(m);
    addChild(m);
    m->setPixelScale(pixelScale());
    resized();
    return m;
}

void ModStrip::refreshControls()
{
    for (ModModule* m : shown)
        m->refreshControls();
}

void ModStrip::refreshAssignments(const std::vector<ModAssignment>& rows)
{
    for (ModModule* m : shown)
        m->refreshAssignments(rows);
}

std::uint32_t ModStrip::openMask() const
{
    std::uint32_t mask = 0;
    for (std::size_t n = 0; n < slots.size() && n < 32; ++n)
        if (!slots[n]->isMinimized())
            mask |= 1u << n;
    return mask;
}

void ModStrip::applyOpenMask(std::uint32_t mask)
{
    for (std::size_t n = 0; n < slots.size() && n < 32; ++n)
        slots[n]->setMinimized((mask & (1u << n)) == 0);
    resized();
    redraw();
}

void ModStrip::reveal(ModModule::Icon icon)
{
    for (ModModule* m : shown)
        if (m->icon() == icon && m->isMinimized())
        {
            m->setMinimized(false);
            resized();
            if (onLayoutChanged)
                onLayoutChanged();
            return;
        }
}

Knob* ModStrip::knobAt(ui::Point windowPoint) const
{
    if (!isVisible())
        return nullptr;
    for (ModModule* m : shown)
        if (Knob* k = m->knobAt(windowPoint))
            return k;
    return nullptr;
}

ModModule* ModStrip::dropModuleAt(ui::Point windowPoint, unsigned int& id) const
{
    id = 0;
    if (!isVisible())
        return nullptr;
    for (ModModule* m : shown)
        if (const std::uint32_t d = m->dropTargetAt(windowPoint); d != 0)
        {
            id = d;
            return m;
        }
    return nullptr;
}

ui::Point ModStrip::dotCentreInWindow(dsp::ModSource source) const
{
    const ModModule* m = moduleFor(source);
    return m ? m->ddtCentreFor(source) : ui::Point{};
}

ModModule* ModStrip::moduleFor(dsp::ModSource source) const
{
    for (ModModule* m : shown)
        if (m->ownsSource(source))
            return m;
    return nullptr;
}

void ModStrip::resized()
{
    const float s = pixelScale();
    float x = kMargin * s;
    for (ModModule* m : shown)
    {
        const float w = m->designWidth() * s;
        m->setBounds(x, kMargin * s, w, height() - 2.f * kMargin * s);
        x += w + kGap * s;
    }
}

void ModStrip::draw(ui::Canvas&) {}

}  // namespace tarnwick
