/*
 * Provides the shell every effect block shares: a rounded frame with a title strip, a bypass power
 * button, a mix knob, an animated collapse and title dragging for reordering, plus two small
 * controls and a label helper. Sizes are in design units scaled by px and laid out from the body's
 * content origin; subclasses add knobs through makeKnob and override layoutBody and draw. During a
 * collapse the timer reports the width each step but relays out only at the end, while minimized
 * flips at once, so the title, power and body geometry switch before the width has finished
 * moving.
 */
#include "editor/pages/effects/FxBlock.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include "editor/widgets/Fonts.h"
#include "editor/widgets/Icons.h"
#include "editor/widgets/Selectors.h"
#include "editor/widgets/Tooltips.h"
#include "params/ParameterRig.h"
#include "ui/Canvas.h"
#include "ui/Text.h"

namespace tarnwick {

namespace {

constexpr std::uint32_t kBlockFill = 0xFF141411;
constexpr std::uint32_t kBlockOutline = 0xFF2A2A2A;
constexpr std::uint32_t kAmber = 0xFFFFC44D;
constexpr std::uint32_t kIdleGrey = 0xFF6E6E6E;
constexpr std::uint32_t kHoverGrey = 0xFFB4B4B4;
constexpr std::uint32_t kTitleText = 0xFFDCDCDC;
constexpr std::uint32_t kCyan = 0xFF00D9D9;
constexpr std::uint32_t kDimText = 0x99FFFFFF;

constexpr float kPowerSide = 10.5f;
constexpr float kPowerHit = 28.f;
constexpr float kPowerStroke = 1.6f;
constexpr float kCornerRadius = 6.f;

// Each block's ids start 32 apart: block 2's bypass is 5064 and its mix, one above, 5065.
std::uint32_t bypassId(int k) { return 5000u + 32u * static_cast<std::uint32_t>(k); }

}  // namespace

void drawPowerGlyph(ui::Canvas& canvas, float x, float y, float d, float s) {
    // The ring's gap of 1.4 radians faces up: an arc centred straight down.
    canvas.arc(x, y, d, kPowerStroke * s, std::numbers::pi_v<float> / 2.f, std::numbers::pi_v<float> - 0.7f);
    const float cx = x + d / 2.f;
    canvas.segment(cx, y - s, cx, y + 0.42f * d, kPowerStroke * s);
}

// ---- FxBlock -----------------------------------------------------------------------------

FxBlock::FxBlock(ParameterRig& r, int effect, std::string title, float designWidth)
    : ScaledFrame("fx_block"), rig(r), k(effect), titleText(std::move(title)), fullWidth(designWidth) {
    lowerTitle = titleText;
    // The lower-case copy is what the logotype word draws.
    for (char& c : lowerTitle) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    collapse.set(0.f, 1.f);
    bypassParam = rig.byId(bypassId(k));
    // Cached so refreshControls redraws only when the bypass state changes.
    cachedBypassed = bypassed();
    // mix stays null if the rig lacks the id; layoutBody and knobAt both allow that.
    mix = makeKnob(bypassId(k) + 1u, "Mix", LedMode::FromMinimum);
}

FxBlock::~FxBlock() = default;

// Returns null and adds nothing when the rig does not know the id, so callers must check.
std::unique_ptr<Knob> FxBlock::makeKnob(std::uint32_t id, const char* label, LedMode mode) {
    const Parameter* parameter = rig.byId(id);
    if (parameter == nullptr) return nullptr;
    auto knob = std::make_unique<Knob>(rig, id);
    knob->setDesignWidth(kKnobWidth);
    knob->setLabel(label);
    knob->setLedMode(mode);
    knob->setCanModulate(parameter->descriptor->modulatable);
    // Each looks the block's callback up when it fires: the rack fills them later.
    knob->onModulationPopup = [this](unsigned int popupId, ui::Point p) {
        if (onModPopup) onModPopup(popupId, p);
    };
    knob->onReadoutBegin = [this](unsigned int readoutId) {
        if (onReadoutBegin) onReadoutBegin(readoutId);
    };
    knob->onReadoutEnd = [this] {
        if (onReadoutEnd) onReadoutEnd();
    };
    // The knob starts at the block's current scale rather than waiting for the next scale change.
    knob->setPixelScale(pixelScale());
    addChild(knob.get());
    return knob;
}

// Eases from the full width at progress 0 to kCollapsedWidth at 1; halfway gives their mean.
float FxBlock::designWidth() const { return fullWidth + (kCollapsedWidth - fullWidth) * collapse.value(); }

// A block without a bypass parameter counts as active.
bool FxBlock::bypassed() const { return bypassParam != nullptr && bypassParam->plain() >= 0.5; }

void FxBlock::setSteppedParameter(std::uint32_t id, int index) {
    Parameter* parameter = rig.byId(id);
    if (parameter == nullptr) return;
    // The index counts from the minimum and is clamped to the range: with minimum 1, index 2
    // writes 3.
    const double value = parameter->descriptor->clamp(parameter->descriptor->minValue + index);
    // The write is wrapped in one begin, set and end gesture.
    rig.beginGesture(id);
    rig.setFromUi(id, value);
    rig.endGesture(id);
    parameter->bumpChangeCount();
}

void FxBlock::toggleBypass() {
    if (bypassParam == nullptr) return;
    // Writes the opposite of the current state, then re-reads it for the cache.
    setSteppedParameter(bypassId(k), bypassed() ? 0 : 1);
    cachedBypassed = bypassed();
    redraw();
}

void FxBlock::setMinimized(bool m) {
    // Asking for the current state starts no animation.
    if (m == minimized) return;
    startCollapse(m);
}

void FxBlock::startCollapse(bool m) {
    // minimized changes at once, so the geometry switches immediately while the width catches up
    // step by step.
    minimized = m;
    collapse.target(m);  // keeps the progress: a reversal runs back from where it is
    startTimer(kStepMs);
    if (onWidthChanged) onWidthChanged();
    layoutBody();
    redraw();
}

void FxBlock::finishAnimation() {
    // Nothing happens when no collapse is running.
    if (!collapse.isAnimating()) return;
    collapse.target(minimized, true);
    stopTimer();
    if (onWidthChanged) onWidthChanged();
    layoutBody();
    redraw();
}

void FxBlock::timerCallback() {
    collapse.update();
    const bool last = !collapse.isAnimating();
    // On the last step the timer stops and the body is laid out once; earlier steps only report
    // the width and redraw.
    if (last) stopTimer();
    if (onWidthChanged) onWidthChanged();
    if (last) layoutBody();
    redraw();
}

// ---- geometry ----------------------------------------------------------------------------

ui::Bounds FxBlock::titleBounds() const {
    // Minimized, the whole block acts as the title, so a press anywhere on it can double-click it
    // open or start a drag.
    return minimized ? localBounds() : ui::Bounds{0.f, 0.f, width(), px(kTitleHeight)};
}

ui::Bounds FxBlock::powerBounds() const {
    const float d = px(kPowerSide);
    // Minimized, the glyph is centred across the narrow block; open, it sits 8 units from the
    // right edge, centred 15.5 units down.
    if (minimized) return {(width() - d) / 2.f, (px(kTitleHeight) - d) / 2.f, d, d};
    return {width() - px(8.f) - d, px(15.5f) - d / 2.f, d, d};
}

ui::Bounds FxBlock::powerHitBounds() const {
    const ui::Bounds b = powerBounds();
    // The hit square is 28 units around a 10.5-unit glyph, sharing its centre.
    const float side = px(kPowerHit);
    return {b.x + b.width / 2.f - side / 2.f, b.y + b.height / 2.f - side / 2.f, side, side};
}

ui::Bounds FxBlock::bodyBounds() const {
    // Empty once fully collapsed, which also makes contentOrigin meaningless; placeControl hides
    // controls instead.
    if (isFullyCollapsed()) return {};
    // While narrowing, the body keeps the open width so controls are not squeezed as the block
    // shrinks.
    return {0.f, px(kTitleHeight), minimized ? px(fullWidth) : width(), height() - px(kTitleHeight)};
}

ui::Point FxBlock::contentOrigin() const {
    const ui::Bounds body = bodyBounds();
    // Content starts 8 units in, with kContentHeight centred vertically in the body.
    return {body.x + px(8.f), body.y + (body.height - px(kContentHeight)) / 2.f};
}

ui::Bounds FxBlock::cell(float x, float y, float w, float h) const {
    const ui::Point o = contentOrigin();
    return {o.x + px(x), o.y + px(y), px(w), px(h)};
}

void FxBlock::placeControl(ui::Frame* frame, float x, float y, float w, float h) const {
    if (frame == nullptr) return;
    if (isFullyCollapsed()) {
        frame->setVisible(false);
        return;
    }
    frame->setBounds(cell(x, y, w, h));
    frame->setVisible(true);
}

// ---- controls ----------------------------------------------------------------------------

void FxBlock::refreshControls() {
    // Knobs refresh their own values; the block redraws only on a bypass change.
    for (auto& knob : knobs) knob->refreshFromParameter();
    if (mix) mix->refreshFromParameter();
    const bool b = bypassed();
    if (b != cachedBypassed) {
        cachedBypassed = b;
        redraw();
    }
}

Knob* FxBlock::knobAt(ui::Point windowPoint) const {
    if (isFullyCollapsed()) return nullptr;
    // Block knobs are tried before the mix knob; a fully collapsed block reports none.
    auto hit = [&](Knob* knob) { return knob != nullptr && knob->hitsWindowPoint(windowPoint); };
    for (const auto& knob : knobs)
        if (hit(knob.get())) return knob.get();
    return hit(mix.get()) ? mix.get() : nullptr;
}

void FxBlock::layoutBody() {
    if (!mix) return;
    if (isFullyCollapsed()) {
        mix->setVisible(false);
        return;
    }
    const ui::Bounds body = bodyBounds();
    // The base layout centres the mix knob in the body.
    mix->setBounds(body.x + (body.width - px(kKnobWidth)) / 2.f, body.y + (body.height - px(kKnobHeight)) / 2.f,
                   px(kKnobWidth), px(kKnobHeight));
    mix->setVisible(true);
}

void FxBlock::resized() { layoutBody(); }

void FxBlock::pixelScaleChanged() { layoutBody(); }

// ---- mouse -------------------------------------------------------------------------------

void FxBlock::setHoverCursor(bool hand) {
    setCursorStyle(hand ? ui::CursorStyle::PointingHand : ui::CursorStyle::Arrow);
}

void FxBlock::mouseMove(const ui::MouseEvent& e) {
    // Redraws and swaps the cursor only when the pointer crosses the edge of the power hit area.
    const bool over = powerHitBounds().contains(e.position);
    if (over == powerHover) return;
    powerHover = over;
    setHoverCursor(over);
    redraw();
}

void FxBlock::mouseExit(const ui::MouseEvent&) {
    if (!powerHover) return;
    powerHover = false;
    setHoverCursor(false);
    redraw();
}

void FxBlock::mouseDown(const ui::MouseEvent& e) {
    // Power is tested first because its hit area lies inside the title strip.
    if (powerHitBounds().contains(e.position)) {
        toggleBypass();
        return;
    }
    if (titleBounds().contains(e.position)) {
        // A double click toggles the collapse; a single click arms a possible drag from the press
        // point.
        if (e.repeatClickCount == 2) {
            startCollapse(!minimized);
        } else {
            titlePressed = true;
            pressPoint = e.windowPosition;
        }
        return;
    }
    // Presses outside the power and title areas go to the owner.
    if (onBodyPress) onBodyPress(e);
}

void FxBlock::mouseDrag(const ui::MouseEvent& e) {
    // Once reordering, every drag moves the drop position; before that a title press is needed.
    if (reordering) {
        if (onReorderMove) onReorderMove(e.windowPosition);
        return;
    }
    if (!titlePressed) return;
    const float dx = e.windowPosition.x - pressPoint.x;
    const float dy = e.windowPosition.y - pressPoint.y;
    const float start = px(kDragStart);
    // Compares squared distances, so no root is taken; the drag starts once the pointer has moved
    // kDragStart units.
    if (dx * dx + dy * dy < start * start) return;
    reordering = true;
    // Begin receives the original press point, then the current point follows as the first move.
    if (onReorderBegin) onReorderBegin(pressPoint);
    if (onReorderMove) onReorderMove(e.windowPosition);
}

void FxBlock::mouseUp(const ui::MouseEvent&) {
    // A release always disarms the title; the end callback fires only if a reorder had begun.
    titlePressed = false;
    if (!reordering) return;
    reordering = false;
    if (onReorderEnd) onReorderEnd();
}

TooltipText FxBlock::tooltipAt(ui::Point point) const {
    // As with presses, the power area wins over the title; elsewhere there is no tooltip.
    if (powerHitBounds().contains(point)) return tooltips::forParameter(bypassId(k));
    if (titleBounds().contains(point)) return tooltip;
    return {};
}

// ---- drawing -----------------------------------------------------------------------------

void FxBlock::drawDropSurround(ui::Canvas& canvas, const Knob* knob) const {
    // Only knobs flagged as drop targets get the amber outline, 5 units outside the knob with
    // 10-unit rounding.
    if (knob == nullptr || !knob->dropHighlight) return;
    canvas.setColor(kAmber);
    canvas.roundedRectangleBorder(knob->x() - px(5.f), knob->y() - px(5.f), knob->width() + px(10.f),
                                  knob->height() + px(10.f), px(10.f), px(1.f));
}

void FxBlock::drawDropSurrounds(ui::Canvas& canvas) const {
    for (const auto& knob : knobs) drawDropSurround(canvas, knob.get());
}

void FxBlock::draw(ui::Canvas& canvas) {
    const float s = pixelScale();
    // Also rejects NaN, since the comparison is false for it.
    if (!(s > 0.f)) return;
    const float w = width();
    const float h = height();
    // Kept to at least one pixel so the corners stay rounded at tiny scales.
    const float radius = std::max(px(kCornerRadius), 1.f);
    canvas.setColor(kBlockFill);
    canvas.roundedRectangle(0.f, 0.f, w, h, radius);
    canvas.setColor(kBlockOutline);
    canvas.roundedRectangleBorder(0.f, 0.f, w, h, radius, px(1.f));

    const ui::Bounds power = powerBounds();
    // Amber while the effect runs; when bypassed, light grey under the pointer and dim grey
    // otherwise.
    canvas.setColor(!bypassed() ? kAmber : (powerHover ? kHoverGrey : kIdleGrey));
    drawPowerGlyph(canvas, power.x, power.y, power.width, s);

    canvas.setColor(kTitleText);
    // Fully collapsed, the name is drawn reading upward below the title strip and nothing else
    // follows.
    if (isFullyCollapsed()) {
        ui::Text text;
        text.setText(titleText);
        text.setFont(fonts::get(fonts::Weight::Regular, px(12.f), dpiScale()));
        text.setJustification(ui::Font::kCenter);
        canvas.text(text, 0.f, px(kTitleHeight), w, h - px(28.f), ui::TextDirection::ReadUpward);
        return;
    }
    // While it narrows the word stays where the open block had it.
    const float centre = minimized ? px(fullWidth) / 2.f : w / 2.f;
    // The word is drawn 12 units down at 7/13 of the pixel scale.
    logotype::drawWord(canvas, lowerTitle.c_str(), centre, px(12.f), s * 7.f / 13.f);
    drawDropSurround(canvas, mix.get());
}

// ---- FxPowerToggle -----------------------------------------------------------------------

FxPowerToggle::FxPowerToggle() : ScaledFrame("fx_power_toggle") {}

void FxPowerToggle::setOn(bool value) {
    // An unchanged value skips the redraw.
    if (value == on) return;
    on = value;
    redraw();
}

void FxPowerToggle::mouseDown(const ui::MouseEvent& e) {
    // The toggle only reports presses; its owner decides the new state and calls setOn.
    if (onPress) onPress(e);
}

void FxPowerToggle::draw(ui::Canvas& canvas) {
    const float s = pixelScale();
    const float d = kPowerSide * s;
    canvas.setColor(on ? kAmber : kIdleGrey);
    // The glyph is centred in whatever bounds the toggle is given.
    drawPowerGlyph(canvas, (width() - d) / 2.f, (height() - d) / 2.f, d, s);
}

// ---- FxInlineRadio -----------------------------------------------------------------------

FxInlineRadio::FxInlineRadio(std::vector<std::string> options)
    : ScaledFrame("fx_inline_radio"), optionTexts(std::move(options)) {}

void FxInlineRadio::setSelected(int index) {
    if (index == selectedIndex) return;
    selectedIndex = index;
    redraw();
}

void FxInlineRadio::setTextSize(float size) {
    if (size == textSize) return;
    textSize = size;
    redraw();
}

void FxInlineRadio::setGlyphDrawer(GlyphDrawer drawer) {
    glyphDrawer = std::move(drawer);
    redraw();
}

void FxInlineRadio::mouseDown(const ui::MouseEvent& e) {
    const int n = static_cast<int>(optionTexts.size());
    // No options or no width leaves no cell to hit.
    if (n < 1 || !(width() > 0.f)) return;
    const float cellWidth = width() / static_cast<float>(n);
    // The cell is x over the cell width, clamped: 2 options across 44 px give 22-px cells, and x =
    // 30 picks 1.
    const int index = std::clamp(static_cast<int>(std::floor(e.position.x / cellWidth)), 0, n - 1);
    // Clicking the selected option changes nothing and calls no callback.
    if (index == selectedIndex) return;
    selectedIndex = index;
    // The selection is shown locally before the callback, not at the next refresh.
    redraw();
    if (onSelect) onSelect(index);
}

void FxInlineRadio::draw(ui::Canvas& canvas) {
    const int n = static_cast<int>(optionTexts.size());
    if (n < 1) return;
    const float cellWidth = width() / static_cast<float>(n);
    const ui::Font font = fonts::get(fonts::Weight::Regular, textSize * pixelScale(), dpiScale());
    for (int i = 0; i < n; ++i) {
        const ui::Bounds cellBox{cellWidth * static_cast<float>(i), 0.f, cellWidth, height()};
        // The selected option is cyan and the rest grey; a glyph drawer, when set, replaces the
        // text.
        canvas.setColor(i == selectedIndex ? kCyan : kIdleGrey);
        if (glyphDrawer)
            glyphDrawer(canvas, i, cellBox);
        else
            canvas.text(optionTexts[static_cast<std::size_t>(i)], font, ui::Font::kCenter, cellBox.x, cellBox.y,
                        cellBox.width, cellBox.height);
    }
}

// ---- dot switch labels -------------------------------------------------------------------

void drawDotSwitchLabels(ui::Canvas& canvas, const DotGroup* group, const Parameter* parameter, const char* caption,
                         float s, float dpi, bool reversed) {
    if (group == nullptr || !group->isVisible()) return;
    const float gx = group->x();
    const float gy = group->y();
    const float gh = group->height();
    // Name text starts past the dots' design thickness plus 4 units.
    const float dots = DotGroup::designThickness() * s;
    if (parameter != nullptr) {
        const auto& names = parameter->descriptor->valueNames;
        const int count = group->count();
        const ui::Font font = fonts::get(fonts::Weight::Regular, 8.f * s, dpi);
        canvas.setColor(kDimText);
        // One name per dot on a 16-unit row pitch, limited by both the dot count and the number of
        // names.
        for (int j = 0; j < count && j < static_cast<int>(names.size()); ++j) {
            // Reversed puts the last name on the top row: with 3 dots, row 0 shows name 2.
            const int index = reversed ? count - 1 - j : j;
            if (index < 0 || index >= static_cast<int>(names.size())) continue;
            canvas.text(names[static_cast<std::size_t>(index)], font, ui::Font::kLeft, gx + dots + 4.f * s,
                        gy + 16.f * s * static_cast<float>(j), 54.f * s - dots - 4.f * s, 16.f * s);
        }
    }
    // A null or empty caption draws nothing under the switch.
    if (caption != nullptr && *caption != '\0') {
        canvas.setColor(kTitleText);
        // The caption is centred in a 44-unit box 2 units below the group.
        canvas.text(caption, fonts::get(fonts::Weight::Regular, 12.f * s, dpi), ui::Font::kCenter, gx,
                    gy + gh + 2.f * s, 44.f * s, 15.f * s);
    }
}

}  // namespace tarnwick
