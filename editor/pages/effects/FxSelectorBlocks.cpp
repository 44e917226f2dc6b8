// The reverb, modulation and distortion blocks: the three with a selector pill.
#include <algorithm>
#include <cmath>

#include "editor/pages/effects/FxBlocks.h"
#include "editor/widgets/Fonts.h"
#include "editor/widgets/Selectors.h"
#include "editor/widgets/Tooltips.h"
#include "effects/kvsp/kvsp_Kessan.h"
#include "params/ParamIds.h"
#include "params/ParamLookups.h"
#include "params/ParameterRig.h"
#include "ui/Canvas.h"

namespace tarnwick {

namespace {

constexpr std::uint32_t kPrimaryText = 0xFFDCDCDC;
constexpr std::uint32_t kDistortionLed = 0xFFC24444;
constexpr float kPillWidth = 120.f;
constexpr float kPillHeight = 24.f;

// Rounds the parameter's plain value to the nearest whole index: 2.6 gives 3.
int roundedIndex(const Parameter& p) { return static_cast<int>(std::lround(p.plain())); }

}  // namespace

// ---- SelectorBlock -----------------------------------------------------------------------

SelectorBlock::SelectorBlock(ParameterRig& r, int k, std::string title, float designWidth, std::uint32_t id)
    : FxBlock(r, k, std::move(title), designWidth), selectorId(id), selector(std::make_unique<PillButton>("")) {
    // The pill has stepper arrows, so the value can be stepped without opening the menu.
    selector->setSteppers(true);
    selector->setDesignSize(kPillWidth, kPillHeight);
    selector->tooltip = tooltips::forParameter(id);
    selector->onPrevious = [this] { stepSelector(-1); };
    selector->onNext = [this] { stepSelector(1); };
    // The choice menu opens just below the pill, at window coordinates, and only if a listener is
    // set.
    selector->onClick = [this] {
        if (!onChoiceMenu) return;
        const ui::Point p = selector->positionInWindow();
        onChoiceMenu(selectorId, {p.x, p.y + selector->height()});
    };
    addChild(selector.get());
}

SelectorBlock::~SelectorBlock() = default;

void SelectorBlock::stepSelector(int delta) {
    const Parameter* p = rig.byId(selectorId);
    // Nothing happens for an unknown parameter, a zero step, or a parameter with no value names.
    if (p == nullptr || delta == 0) return;
    const int n = static_cast<int>(p->descriptor->valueNames.size());
    if (n <= 0) return;
    // Steps wrap at both ends: with 5 names, index 0 stepped by -1 gives (-1 % 5 + 5) % 5 = 4, and
    // index 4 stepped by +1 gives 0.
    setSteppedParameter(selectorId, ((roundedIndex(*p) + delta) % n + n) % n);
}

// Answers true only when the rounded index differs from cachedIndex, which is also the only case
// where the text is rewritten; callers use that answer to rebuild what depends on the selection.
bool SelectorBlock::refreshPill() {
    const Parameter* p = rig.byId(selectorId);
    if (p == nullptr) return false;
    const int a = roundedIndex(*p);
    if (a == cachedIndex) return false;
    selector->setText(p->descriptor->toText(p->plain()));
    cachedIndex = a;
    return true;
}

void SelectorBlock::placePill() {
    // A fully collapsed block hides its pill instead of placing it.
    if (isFullyCollapsed()) {
        selector->setVisible(false);
        return;
    }
    // Centred in the body, and between the body's top and the first control row.
    const ui::Bounds body = bodyBounds();
    const float oy = contentOrigin().y;
    // The pill's top sits halfway between the body's top and a point 14.75 design units below the
    // content origin.
    selector->setBounds(body.x + (body.width - px(kPillWidth)) / 2.f, (body.y + oy + px(14.75f)) / 2.f, px(kPillWidth),
                        px(kPillHeight));
    selector->setVisible(true);
}

// ---- HalcyraBlock ------------------------------------------------------------------------

namespace {

struct HalcyraSwitch {
    const char* caption;
    float x;
    float y;
};
// Entry j gives the caption and design position of switch j; the same j indexes switches and
// kSwitchIds.
constexpr std::array<HalcyraSwitch, 4> kHalcyraSwitches{{
    {"Diffuse", 0.f, 218.f},
    {"Rolloff", 0.f, 137.f},
    {"Low", 54.f, 137.f},
    {"High", 108.f, 137.f},
}};

}  // namespace

HalcyraBlock::HalcyraBlock(ParameterRig& r, int k)
    : SelectorBlock(r, k, fxName(k), designWidth(), param_id::kHalAlgorithm) {
    // A knob is kept only if makeKnob returns one, and columns follow the order of the knobs made.
    for (auto [id, label] : {std::pair{param_id::kHalPreDelay, "Pre-Dly"}, std::pair{param_id::kHalTime, "Time"},
                             std::pair{param_id::kHalSize, "Size"}})
        if (auto knob = makeKnob(id, label, LedMode::FromMinimum)) knobs.push_back(std::move(knob));
    for (std::size_t j = 0; j < switches.size(); ++j) {
        auto group = std::make_unique<DotGroup>(3, DotGroup::Orientation::Vertical);
        group->tooltip = tooltips::forParameter(kSwitchIds[j]);
        // The highest value sits at the top.
        group->onSelect = [this, j](int dot) { setSteppedParameter(kSwitchIds[j], 2 - dot); };
        addChild(group.get());
        switches[j] = std::move(group);
    }
    tooltip = {"Halcyra",
               "One of our algorithmic reverbs, with all three of the algorithms we added over time. Drag the name to "
               "move it in the chain, or double-click to collapse it."};
}

HalcyraBlock::~HalcyraBlock() = default;

void HalcyraBlock::refreshControls() {
    refreshPill();
    for (std::size_t j = 0; j < switches.size(); ++j)
        if (const Parameter* p = rig.byId(kSwitchIds[j])) switches[j]->setSelected(2 - roundedIndex(*p));
    FxBlock::refreshControls();
}

void HalcyraBlock::layoutBody() {
    placePill();
    for (std::size_t j = 0; j < knobs.size(); ++j)
        placeControl(knobs[j].get(), kColumnPitch * static_cast<float>(j), 66.f);
    for (std::size_t j = 0; j < switches.size(); ++j)
        placeControl(switches[j].get(), kHalcyraSwitches[j].x, kHalcyraSwitches[j].y, DotGroup::designThickness(),
                     DotGroup::designLength(3, DotGroup::kPitch));
    placeControl(mix.get(), 108.f, 246.f);
}

void HalcyraBlock::draw(ui::Canvas& canvas) {
    FxBlock::draw(canvas);
    if (isFullyCollapsed()) return;
    for (std::size_t j = 0; j < switches.size(); ++j)
        drawDotSwitchLabels(canvas, switches[j].get(), rig.byId(kSwitchIds[j]), kHalcyraSwitches[j].caption,
                            pixelScale(), dpiScale(), true);
    drawDropSurrounds(canvas);
}

// ---- LunesseBlock ------------------------------------------------------------------------

const std::array<std::array<LunesseBlock::Slot, 5>, 4> LunesseBlock::kLunSlots{{
    {{{5099, "Depth"}, {5100, "Rate"}, {5101, "Manual"}, {5102, "Offset"}, {5103, "Regen"}}},
    {{{5105, "Depth"}, {5106, "Rate"}, {5107, "Time"}, {5108, "Regen"}, {0, nullptr}}},
    {{{5110, "Depth"}, {5111, "Rate"}, {5112, "Time"}, {5113, "Diffuse"}, {0, nullptr}}},
    {{{5115, "Depth"}, {5116, "Rate"}, {5117, "Shift"}, {5118, "Regen"}, {0, nullptr}}},
}};

// Entry m holds the parameter and caption of the two-dot switch shown in mode m, so the one
// DotGroup is rebound whenever the mode changes.
const std::array<LunesseBlock::Switch, 4> LunesseBlock::kLunSwitches{{
    {5104, "Invert"},
    {5109, "Mode"},
    {5114, "Lo Cut"},
    {5119, "Stereo"},
}};

LunesseBlock::LunesseBlock(ParameterRig& r, int k)
    : SelectorBlock(r, k, fxName(k), designWidth(), param_id::kLunMode),
      dotSwitch(std::make_unique<DotGroup>(2, DotGroup::Orientation::Vertical)) {
    // Knobs are made from mode 0's five slots; other modes rebind these same knobs rather than
    // making new ones.
    for (const Slot& slot : kLunSlots[0])
        if (auto knob = makeKnob(slot.id, slot.label, LedMode::FromMinimum)) knobs.push_back(std::move(knob));
    dotSwitch->onSelect = [this](int dot) {
        // The dot writes to the switch parameter of whichever mode is current when it is clicked.
        setSteppedParameter(kLunSwitches[static_cast<std::size_t>(mode())].id, dot);
    };
    addChild(dotSwitch.get());
    tooltip = {"Lunesse",
               "Four modulation effects in one panel. Drag the name to move it in the chain, or double-click to "
               "collapse it."};
}

LunesseBlock::~LunesseBlock() = default;

void LunesseBlock::applyMode(int m) {
    // Out-of-range modes are clamped to 0..3 before indexing the slot table.
    const auto& slots = kLunSlots[static_cast<std::size_t>(std::clamp(m, 0, 3))];
    for (std::size_t i = 0; i < slots.size() && i < knobs.size(); ++i) {
        if (slots[i].label == nullptr) continue;  // keeps its binding; the layout hides it
        knobs[i]->setParameter(slots[i].id);
        knobs[i]->setLabel(slots[i].label);
    }
    // -1 forces the next refresh to set the dots, because the switch now shows another parameter
    // whose value may equal the old cached one.
    cachedSwitch = -1;
    layoutBody();
    redraw();
}

void LunesseBlock::refreshControls() {
    // A mode change rebinds knobs and lays out before the switch below is read, so the switch
    // follows the new mode.
    if (refreshPill()) applyMode(cachedIndex);
    const Switch& current = kLunSwitches[static_cast<std::size_t>(mode())];
    if (const Parameter* p = rig.byId(current.id)) {
        const int b = roundedIndex(*p);
        if (b != cachedSwitch) {
            cachedSwitch = b;
            dotSwitch->setSelected(b);
        }
    }
    FxBlock::refreshControls();
}

void LunesseBlock::layoutBody() {
    placePill();
    const auto& slots = kLunSlots[static_cast<std::size_t>(mode())];
    for (std::size_t i = 0; i < knobs.size() && i < slots.size(); ++i) {
        // Slot i's column and row come from kLunSlotColumn and kLunSlotRow, with rows 60 units
        // apart starting 66 units down.
        placeControl(knobs[i].get(), kColumnPitch * static_cast<float>(kLunSlotColumn[i]),
                     66.f + 60.f * static_cast<float>(kLunSlotRow[i]));
        // A slot with no label in this mode hides its knob, which still holds an earlier binding.
        if (slots[i].label == nullptr) knobs[i]->setVisible(false);
    }
    // The dot switch and mix knob keep one position in every mode.
    placeControl(dotSwitch.get(), 0.f, 186.f, DotGroup::designThickness(), DotGroup::designLength(2, DotGroup::kPitch));
    placeControl(mix.get(), 108.f, 246.f);
}

TooltipText LunesseBlock::tooltipAt(ui::Point point) const {
    // The switch's tooltip follows the parameter it controls in the current mode.
    if (dotSwitch->isVisible() && dotSwitch->bounds().contains(point))
        return tooltips::forParameter(kLunSwitches[static_cast<std::size_t>(mode())].id);
    return FxBlock::tooltipAt(point);
}

void LunesseBlock::draw(ui::Canvas& canvas) {
    FxBlock::draw(canvas);
    if (isFullyCollapsed()) return;
    const Switch& current = kLunSwitches[static_cast<std::size_t>(mode())];
    drawDotSwitchLabels(canvas, dotSwitch.get(), rig.byId(current.id), current.caption, pixelScale(), dpiScale(),
                        false);
    drawDropSurrounds(canvas);
}

// ---- KessanBlock -------------------------------------------------------------------------

KessanBlock::KessanBlock(ParameterRig& r, int k)
    : SelectorBlock(r, k, fxName(k), designWidth(), param_id::kKesAlgorithm) {
    // The three algorithm knobs have no labels of their own; draw writes the algorithm's knob
    // names beside them.
    const std::array<std::uint32_t, 3> ids{param_id::kKesKnob1, param_id::kKesKnob2, param_id::kKesKnob3};
    for (std::size_t i = 0; i < ids.size(); ++i) {
        auto knob = makeKnob(ids[i], "", LedMode::FromMinimum);
        if (!knob) continue;
        knob->setHasLabels(false);
        knob->setLedColor(ui::Color(kDistortionLed));
        // The raw pointer stays valid while knobs owns the knob, since moving the unique_ptr does
        // not move the knob.
        algorithmKnobs[i] = knob.get();
        knobs.push_back(std::move(knob));
    }
    // In and Out are bipolar, unlike the algorithm knobs, which fill from their minimum.
    if (auto knob = makeKnob(param_id::kKesIn, "In", LedMode::Bipolar)) {
        inKnob = knob.get();
        knobs.push_back(std::move(knob));
    }
    if (auto knob = makeKnob(param_id::kKesOut, "Out", LedMode::Bipolar)) {
        outKnob = knob.get();
        knobs.push_back(std::move(knob));
    }
    tooltip = {"Kessan",
               "Fourteen distortion algorithms, from mild to hostile. Drag the name to move it in the chain, or "
               "double-click to collapse it."};
}

void KessanBlock::refreshControls() {
    // Only a change of algorithm fetches the three knob names for the new algorithm from
    // kvsp_Kessan and repaints.
    if (refreshPill()) {
        for (int i = 0; i < 3; ++i)
            names[static_cast<std::size_t>(i)] = titleCase(kvsp_Kessan::getKnobName(cachedIndex, i));
        redraw();
    }
    FxBlock::refreshControls();
}

void KessanBlock::layoutBody() {
    placePill();
    for (std::size_t i = 0; i < algorithmKnobs.size(); ++i)
        placeControl(algorithmKnobs[i], 0.f, 36.f + 48.f * static_cast<float>(i), kKnobWidth, kKnobWidth);
    placeControl(inKnob, 0.f, 186.f);
    placeControl(outKnob, kColumnPitch, 186.f);
    // The mix knob takes the left column here, under In.
    placeControl(mix.get(), 0.f, 246.f);
}

void KessanBlock::draw(ui::Canvas& canvas) {
    FxBlock::draw(canvas);
    if (isFullyCollapsed()) return;
    const float s = pixelScale();
    const ui::Font font = fonts::get(fonts::Weight::Regular, 12.f * s, dpiScale());
    const ui::Bounds body = bodyBounds();
    canvas.setColor(kPrimaryText);
    for (std::size_t i = 0; i < algorithmKnobs.size(); ++i) {
        const Knob* knob = algorithmKnobs[i];
        // A knob that was not made or is hidden gets no caption.
        if (knob == nullptr || !knob->isVisible()) continue;
        // The caption runs from 8 units right of its knob to 8 units inside the body's right edge,
        // at the knob's height.
        const float left = knob->x() + knob->width() + 8.f * s;
        canvas.text(names[i], font, ui::Font::kLeft, left, knob->y(), body.right() - 8.f * s - left, knob->height());
    }
    drawDropSurrounds(canvas);
}

}  // namespace tarnwick
