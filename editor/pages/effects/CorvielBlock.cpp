// The phaser block.
#include <algorithm>
#include <cmath>

#include "editor/pages/effects/FxBlocks.h"
#include "editor/widgets/Fonts.h"
#include "editor/widgets/Selectors.h"
#include "editor/widgets/Tooltips.h"
#include "params/MeterSource.h"
#include "params/ParamIds.h"
#include "params/ParamLookups.h"
#include "params/ParameterRig.h"
#include "ui/Canvas.h"

namespace tarnwick {

namespace {

constexpr std::uint32_t kGlyphOn = 0xFFDCDCDC;
constexpr std::uint32_t kBracket = 0x33FFFFFF;
constexpr std::uint32_t kSectionTitle = 0x99FFFFFF;
constexpr std::uint32_t kPrimaryText = 0xFFDCDCDC;
// A meter reading that moves less than this from the stored value is neither stored nor redrawn.
constexpr float kSweepStep = 1.f / 255.f;  // the light's colour resolution

// One knob: its parameter, label, layout column (multiplied by kColumnPitch) and design y.
struct Dial {
    std::uint32_t id;
    const char* label;
    int column;
    float y;
};
constexpr std::array<Dial, 6> kCvDials{{
    {param_id::kCvGen1Rate, "Rate", 0, 66.f},
    {param_id::kCvGen2Rate, "Rate", 0, 186.f},
    {param_id::kCvADepth, "Depth", 1, 66.f},
    {param_id::kCvAFeedback, "Regen", 1, 126.f},
    {param_id::kCvBDepth, "Depth", 2, 66.f},
    {param_id::kCvBFeedback, "Regen", 2, 126.f},
}};

// One dot switch: parameter, caption, dot count, design position, and whether the wave glyphs are
// drawn on it.
struct SwitchSpec {
    std::uint32_t id;
    const char* caption;  // null: the glyphs say it
    int dots;
    float x;
    float y;
    bool glyphs;
};
constexpr std::array<SwitchSpec, 4> kCvSwitches{{
    {param_id::kCvGen1Shape, nullptr, 2, 5.4f, 126.f, true},
    {param_id::kCvGen2Shape, nullptr, 2, 5.4f, 246.f, true},
    {param_id::kCvBInput, "Input", 3, 162.f, 66.f, false},
    {param_id::kCvBSweep, "Sweep", 2, 162.f, 136.5f, false},
}};

// A titled heading spanning columns first to last; gap is the width left open for the title, and
// phasor picks the sweep light drawn with it, -1 for none.
struct Section {
    const char* title;
    int first;
    int last;
    float y;
    float gap;
    int phasor;
};
constexpr std::array<Section, 4> kCvSections{{
    {"Gen 1", 0, 0, 54.f, 44.f, -1},
    {"Gen 2", 0, 0, 174.f, 44.f, -1},
    {"Phasor A", 1, 1, 54.f, 60.f, 0},
    {"Phasor B", 2, 3, 54.f, 60.f, 1},
}};

// Per phasor: its on/off and stage-count parameters and the horizontal design positions of their
// controls.
struct Phasor {
    std::uint32_t active;
    std::uint32_t stages;
    float toggleX;  // centre of the toggle
    float stagesX;
};
constexpr std::array<Phasor, 2> kCvPhasors{{
    {param_id::kCvAActive, param_id::kCvAStages, 76.f, 54.f},
    {param_id::kCvBActive, param_id::kCvBStages, 157.f, 108.f},
}};

// Empty when the rig lacks the id, which yields a radio with no options that draws and accepts
// nothing.
std::vector<std::string> valueNamesOf(const ParameterRig& rig, std::uint32_t id) {
    const Parameter* p = rig.byId(id);
    return p != nullptr ? p->descriptor->valueNames : std::vector<std::string>{};
}

// Rounds the plain value to the nearest option, so 1.6 selects index 2.
int roundedIndex(const Parameter& p) { return static_cast<int>(std::lround(p.plain())); }

// A square wave for option 0, a sine for the others, across the glyph cell.
void drawWaveGlyph(ui::Canvas& canvas, int option, ui::Bounds cell, float s) {
    const float x = cell.x;
    const float w = cell.width;
    // The wave is 7 units high, centred vertically in the cell; c is its midline.
    const float t = cell.y + (cell.height - 7.f * s) / 2.f;
    const float c = t + 3.5f * s;
    const float stroke = 1.2f * s;
    if (option == 0) {
        canvas.segment(x, t + 7.f * s, x, t, stroke);
        canvas.segment(x, t, x + w / 2.f, t, stroke);
        canvas.segment(x + w / 2.f, t, x + w / 2.f, t + 7.f * s, stroke);
        canvas.segment(x + w / 2.f, t + 7.f * s, x + w, t + 7.f * s, stroke);
        canvas.segment(x + w, t + 7.f * s, x + w, t, stroke);
        return;
    }
    // Two quadratic humps, one up and one down, each half a cell wide, make one period.
    canvas.quadratic(x, c, x + w / 4.f, c - 7.f * s, x + w / 2.f, c, stroke);
    canvas.quadratic(x + w / 2.f, c, x + 3.f * w / 4.f, c + 7.f * s, x + w, c, stroke);
}

// A left arrow for option 0 ("Reverse"), a right arrow for the others.
void drawArrowGlyph(ui::Canvas& canvas, int option, ui::Bounds cell, float s) {
    const float side = 17.f * s;
    const float left = cell.x + (cell.width - side) / 2.f;
    const float top = cell.y + (cell.height - side) / 2.f;
    // Points sit on a 24-unit grid inside a 17-unit square; the left arrow runs from 19 to a tip
    // at 6 with its head back at 11, mirroring the right arrow's 5, 18 and 13.
    const float u = side / 24.f;
    const float line = top + 12.f * u;
    const float stroke = 1.2f * s;
    const float from = left + (option == 0 ? 19.f : 5.f) * u;
    const float tip = left + (option == 0 ? 6.f : 18.f) * u;
    const float head = left + (option == 0 ? 11.f : 13.f) * u;
    canvas.segment(from, line, tip, line, stroke);
    canvas.segment(tip, line, head, line - 5.f * u, stroke);
    canvas.segment(tip, line, head, line + 5.f * u, stroke);
}

}  // namespace

CorvielBlock::CorvielBlock(ParameterRig& r, int k) : FxBlock(r, k, fxName(k), designWidth()) {
    // knobRows records which dial each created knob came from, so layoutBody still finds the right
    // place when a missing parameter leaves a dial out.
    for (std::size_t i = 0; i < kCvDials.size(); ++i)
        if (auto knob = makeKnob(kCvDials[i].id, kCvDials[i].label, LedMode::FromMinimum)) {
            knobRows.push_back(static_cast<int>(i));
            knobs.push_back(std::move(knob));
        }
    for (std::size_t i = 0; i < kCvSwitches.size(); ++i) {
        const SwitchSpec& spec = kCvSwitches[i];
        // switches[i] stays parallel to kCvSwitches[i]; refreshControls, layoutBody and draw all
        // index both with the same i.
        auto group = std::make_unique<DotGroup>(spec.dots, DotGroup::Orientation::Vertical);
        group->tooltip = tooltips::forParameter(spec.id);
        // The dot index is written as a stepped value counted from the parameter's minimum.
        group->onSelect = [this, id = spec.id](int dot) { setSteppedParameter(id, dot); };
        if (spec.glyphs) {
            group->setGlyphOnColor(kGlyphOn);
            group->setGlyphDrawer([this](ui::Canvas& canvas, int option, ui::Bounds cell) {
                drawWaveGlyph(canvas, option, cell, pixelScale());
            });
        }
        addChild(group.get());
        switches[i] = std::move(group);
    }
    for (std::size_t p = 0; p < kCvPhasors.size(); ++p) {
        const Phasor& phasor = kCvPhasors[p];
        auto toggle = std::make_unique<FxPowerToggle>();
        toggle->tooltip = tooltips::forParameter(phasor.active);
        toggle->onPress = [this, p](const ui::MouseEvent&) {
            const Parameter* active = rig.byId(kCvPhasors[p].active);
            // A missing parameter counts as off, so a press turns it on.
            const bool next = active == nullptr || !(active->plain() >= 0.5);
            setSteppedParameter(kCvPhasors[p].active, next ? 1 : 0);
            // The rig's value may not be read back until the next refresh, so the toggle shows the
            // new state directly.
            toggles[p]->setOn(next);  // at once, not at the next refresh
        };
        addChild(toggle.get());
        toggles[p] = std::move(toggle);

        auto radio = std::make_unique<FxInlineRadio>(valueNamesOf(rig, phasor.stages));
        radio->tooltip = tooltips::forParameter(phasor.stages);
        radio->setTextSize(10.f);
        radio->onSelect = [this, id = phasor.stages](int i) { setSteppedParameter(id, i); };
        addChild(radio.get());
        stages[p] = std::move(radio);
    }
    // The options come from the rig's value names, but the arrow drawer replaces their text.
    direction = std::make_unique<FxInlineRadio>(valueNamesOf(rig, param_id::kCvBDirection));
    direction->tooltip = tooltips::forParameter(param_id::kCvBDirection);
    direction->setGlyphDrawer([this](ui::Canvas& canvas, int option, ui::Bounds cell) {
        drawArrowGlyph(canvas, option, cell, pixelScale());
    });
    direction->onSelect = [this](int i) { setSteppedParameter(param_id::kCvBDirection, i); };
    addChild(direction.get());
    tooltip = {"Vellith",
               "Two independent phasors and the two sweep generators that drive them. Drag the name to move it in the "
               "chain, or double-click to collapse it."};
}

CorvielBlock::~CorvielBlock() = default;

// Maps a sweep level to the light's colour; the square root brightens low levels. For 0.25, b is
// 0.5, giving red 158, green 97, blue 44; 0 gives 61, 56, 46 and 1 gives 255, 138, 42.
std::uint32_t CorvielBlock::sweepColor(float sweep) {
    const float b = std::sqrt(std::clamp(sweep, 0.f, 1.f));
    const auto channel = [](float v) { return static_cast<std::uint32_t>(std::lround(v)); };
    return 0xFF000000u | channel(61.f + 194.f * b) << 16 | channel(56.f + 82.f * b) << 8 | channel(46.f - 4.f * b);
}

// Pulls each switch, toggle, stage radio and the direction from the rig, then compares the meter
// readings with the stored sweeps; the base call refreshes the knobs and the bypass state.
void CorvielBlock::refreshControls() {
    for (std::size_t i = 0; i < switches.size(); ++i)
        if (const Parameter* p = rig.byId(kCvSwitches[i].id)) switches[i]->setSelected(roundedIndex(*p));
    for (std::size_t p = 0; p < kCvPhasors.size(); ++p) {
        if (const Parameter* active = rig.byId(kCvPhasors[p].active)) toggles[p]->setOn(active->plain() >= 0.5);
        if (const Parameter* count = rig.byId(kCvPhasors[p].stages)) stages[p]->setSelected(roundedIndex(*count));
    }
    if (const Parameter* dir = rig.byId(param_id::kCvBDirection)) direction->setSelected(roundedIndex(*dir));
    if (meters != nullptr) {
        const std::array<float, 2> readings{meters->sweepA.load(std::memory_order_relaxed),
                                            meters->sweepB.load(std::memory_order_relaxed)};
        bool moved = false;
        for (std::size_t p = 0; p < 2; ++p) {
            // A reading of 0.300 against a stored 0.298 differs by 0.002, under 1/255, so it is
            // neither stored nor redrawn.
            if (std::fabs(readings[p] - sweeps[p]) >= kSweepStep) {
                sweeps[p] = readings[p];
                moved = true;
            }
        }
        // One redraw covers both lights.
        if (moved) redraw();
    }
    FxBlock::refreshControls();
}

// Replaces the base layout, so the mix knob is placed here rather than centred in the body.
void CorvielBlock::layoutBody() {
    for (std::size_t i = 0; i < knobs.size(); ++i) {
        const Dial& dial = kCvDials[static_cast<std::size_t>(knobRows[i])];
        // Column 2 lands at twice kColumnPitch from the content origin.
        placeControl(knobs[i].get(), kColumnPitch * static_cast<float>(dial.column), dial.y);
    }
    for (std::size_t i = 0; i < switches.size(); ++i) {
        const SwitchSpec& spec = kCvSwitches[i];
        placeControl(switches[i].get(), spec.x, spec.y,
                     spec.glyphs ? DotGroup::designThicknessWithGlyphs() : DotGroup::designThickness(),
                     DotGroup::designLength(spec.dots, DotGroup::kPitch));
    }
    for (std::size_t p = 0; p < kCvPhasors.size(); ++p) {
        // Each toggle is a 20-unit square centred on its toggleX.
        placeControl(toggles[p].get(), kCvPhasors[p].toggleX - 10.f, 26.f, 20.f, 20.f);
        placeControl(stages[p].get(), kCvPhasors[p].stagesX, 192.f, 44.f, 15.f);
    }
    placeControl(direction.get(), 111.5f, 230.f, 37.f, 17.f);
    placeControl(mix.get(), 162.f, 246.f);
}

// The base draws the frame, power glyph and title; once fully collapsed the body drawing stops
// there.
void CorvielBlock::draw(ui::Canvas& canvas) {
    FxBlock::draw(canvas);
    if (isFullyCollapsed()) return;
    const float s = pixelScale();
    const ui::Point o = contentOrigin();
    const ui::Font font = fonts::get(fonts::Weight::Regular, 12.f * s, dpiScale());

    for (const Section& section : kCvSections) {
        const float first = kColumnPitch * static_cast<float>(section.first);
        const float last = kColumnPitch * static_cast<float>(section.last);
        // cx is the midpoint between the first column's left edge and the last column's right
        // edge.
        const float cx = o.x + (first + last + kKnobWidth) / 2.f * s;
        const float y = o.y + section.y * s;
        const float gap = section.gap * s;
        // Only sections spanning several columns get a bracket: a short tick at each end and a top
        // line broken by gap around the title. In the table only Phasor B qualifies.
        if (section.last > section.first) {
            const float l = o.x + (first + 2.75f) * s;
            const float r = o.x + (last + kKnobWidth - 2.75f) * s;
            canvas.setColor(kBracket);
            canvas.fill(l, y, s, 3.5f * s);
            canvas.fill(r - s, y, s, 3.5f * s);
            canvas.fill(l, y, cx - gap / 2.f - l, s);
            canvas.fill(cx + gap / 2.f, y, r - cx - gap / 2.f, s);
        }
        canvas.setColor(kSectionTitle);
        // The title box is gap wide and centred on cx, so it sits in the bracket's opening.
        canvas.text(section.title, font, ui::Font::kCenter, cx - gap / 2.f, y - 8.4f * s, gap, 16.8f * s);
        if (section.phasor >= 0) {
            const float d = 4.2f * s;
            // The light takes its colour from the sweep last stored by refreshControls.
            canvas.setColor(sweepColor(sweeps[static_cast<std::size_t>(section.phasor)]));
            canvas.circle(cx - d / 2.f, o.y + 18.f * s - d / 2.f, d);
        }
    }

    canvas.setColor(kPrimaryText);
    // Each visible radio is labelled 2 units below its bottom edge.
    for (const auto& radio : stages)
        if (radio->isVisible())
            canvas.text("Stages", font, ui::Font::kCenter, radio->x(), radio->y() + radio->height() + 2.f * s,
                        radio->width(), 15.f * s);
    if (direction->isVisible())
        canvas.text("Dir", font, ui::Font::kCenter, direction->x() + (direction->width() - 44.f * s) / 2.f,
                    direction->y() + direction->height() + 2.f * s, 44.f * s, 15.f * s);
    // Starts at 2: the two shape switches carry glyphs and get no names or caption.
    for (std::size_t i = 2; i < switches.size(); ++i)
        drawDotSwitchLabels(canvas, switches[i].get(), rig.byId(kCvSwitches[i].id), kCvSwitches[i].caption, s,
                            dpiScale(), false);
    // Drawn last, so the amber surrounds lie over the labels.
    drawDropSurrounds(canvas);
}

}  // namespace tarnwick
