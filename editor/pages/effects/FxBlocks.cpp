// The compressor and delay blocks.
#include "editor/pages/effects/FxBlocks.h"

#include <algorithm>
#include <cmath>

#include "editor/widgets/Fonts.h"
#include "editor/widgets/Tooltips.h"
#include "params/MeterSource.h"
#include "params/ParamIds.h"
#include "params/ParamLookups.h"
#include "params/ParameterRig.h"
#include "ui/Canvas.h"

namespace tarnwick {

namespace {

constexpr std::uint32_t kAmber = 0xFFFFC44D;
constexpr std::uint32_t kIdleGrey = 0xFF6E6E6E;
constexpr std::uint32_t kHoverGrey = 0xFFB4B4B4;
constexpr std::uint32_t kSegmentOff = 0xFF333333;
constexpr std::uint32_t kPushedDown = 0xFFC24444;
constexpr std::uint32_t kLifted = 0xFF3FADAE;
constexpr std::uint32_t kCentreMark = 0x99FFFFFF;
constexpr std::uint32_t kBandLetter = 0xFF8C8C8C;
constexpr std::uint32_t kBracket = 0x33FFFFFF;
constexpr std::uint32_t kBracketTitle = 0x99FFFFFF;

// One row of a knob table. The constructors pass each row to makeKnob and skip any row for which
// it returns null, so a block can end up with fewer knobs than its table has rows.
struct KnobSpec {
    std::uint32_t id;
    const char* label;
    LedMode mode;
};

// The order is the grid order: layOutGrid puts index i in column i % 3 and row i / 3. In, Depth
// and Time fill the top row, the three band gains the middle row, and Up, Down and Out the bottom
// row.
constexpr std::array<KnobSpec, 9> kBrannockKnobs{{
    {param_id::kBrannockIn, "In", LedMode::Bipolar},
    {param_id::kBrannockDepth, "Depth", LedMode::FromMinimum},
    {param_id::kBrannockTime, "Time", LedMode::FromMinimum},
    {param_id::kBrannockLow, "Low", LedMode::Bipolar},
    {param_id::kBrannockMid, "Mid", LedMode::Bipolar},
    {param_id::kBrannockHigh, "High", LedMode::Bipolar},
    {param_id::kBrannockUp, "Up", LedMode::FromMinimum},
    {param_id::kBrannockDown, "Down", LedMode::FromMinimum},
    {param_id::kBrannockOut, "Out", LedMode::Bipolar},
}};
// The band letters, indexed like the meters: 0 is the low band. draw prints each one beside its
// meter.
constexpr std::array<const char*, 3> kBrannockBandNames{"L", "M", "H"};

// The delay's knobs after the two time knobs.
constexpr std::array<KnobSpec, 7> kEchomireKnobs{{
    {param_id::kEchRegen, "Regen", LedMode::FromMinimum},
    {param_id::kEchLoCut, "Lo Cut", LedMode::FromMinimum},
    {param_id::kEchHiCut, "Hi Cut", LedMode::FromMinimum},
    {param_id::kEchSaturation, "Sat", LedMode::FromMinimum},
    {param_id::kEchRate, "Rate", LedMode::FromMinimum},
    {param_id::kEchDepth, "Depth", LedMode::FromMinimum},
    {param_id::kEchWidth, "Width", LedMode::FromMinimum},
}};

// Nine knobs on three rows of three, by list index; the mix knob under the third column.
void layOutGrid(const FxBlock& block, const std::vector<std::unique_ptr<Knob>>& knobs, Knob* mix) {
    // Example: index 4 goes to x = 54 and y = 66 + 60 = 126, and index 8 goes to (108, 186). A
    // knob skipped by makeKnob moves every later knob back one cell.
    for (std::size_t i = 0; i < knobs.size(); ++i)
        block.placeControl(knobs[i].get(), FxBlock::kColumnPitch * static_cast<float>(i % 3),
                           66.f + 60.f * static_cast<float>(i / 3));
    // The mix knob sits one row pitch below the third column's last cell, since 186 + 60 = 246.
    block.placeControl(mix, 108.f, 246.f);
}

}  // namespace

// ---- BrannockBlock -----------------------------------------------------------------------

BrannockBlock::BrannockBlock(ParameterRig& r, int k) : FxBlock(r, k, fxName(k), designWidth()) {
    for (const KnobSpec& spec : kBrannockKnobs)
        if (auto knob = makeKnob(spec.id, spec.label, spec.mode)) knobs.push_back(std::move(knob));
    tooltip = {"Evil Brannock",
               "A multiband upward-and-downward compressor of the sort that makes everything sound bigger and slightly "
               "dangerous. Drag the name to move it in the chain, or double-click to collapse it."};
}

// The compressor uses only the shared grid, so its knob table order alone sets its layout.
void BrannockBlock::layoutBody() { layOutGrid(*this, knobs, mix.get()); }

ui::Bounds BrannockBlock::meterBounds(int band) const {
    const ui::Bounds body = bodyBounds();
    // With no body height there are no meters. The negated test also rejects a NaN height, and the
    // caller checks for the empty bounds this returns.
    if (!(body.height > 0.f)) return {};
    const ui::Point o = contentOrigin();
    // The high band is on top. Band 2 is 15 units below the content origin, band 1 is 29 and band
    // 0 is 43. Each meter is 132 by 8 units.
    return {body.x + px(18.f), o.y + px(15.f + 14.f * static_cast<float>(2 - band)), px(132.f), px(8.f)};
}

int BrannockBlock::litSegments(float smoothedDb, int segments) {
    // Returns the reading's share of the range, times half the segments, truncated toward zero.
    // Example: -12 dB with 44 segments gives 0.5 × 22 = 11 lit to the left. A reading clamped to
    // ±24 lights at most 22.
    return static_cast<int>(std::fabs(smoothedDb / kMeterRange) * static_cast<float>(segments / 2));
}

void BrannockBlock::refreshControls() {
    // With no meter source, or while fully collapsed, the smoothed values freeze at their last
    // state.
    if (meters != nullptr && !isFullyCollapsed()) {
        const std::array<float, 3> readings{meters->bandLow.load(std::memory_order_relaxed),
                                            meters->bandMid.load(std::memory_order_relaxed),
                                            meters->bandHigh.load(std::memory_order_relaxed)};
        bool moved = false;
        for (std::size_t b = 0; b < 3; ++b) {
            const float before = smoothed[b];
            // A one-pole smoother that takes a fifth of the clamped reading each tick. Example:
            // from 0 toward a steady -24, it reads -4.8, then -8.64, and so on.
            smoothed[b] = 0.8f * smoothed[b] + 0.2f * std::clamp(readings[b], -kMeterRange, kMeterRange);
            // Only a change larger than 0.01 dB in some band triggers a redraw. This keeps idle
            // meters from repainting every tick.
            moved = moved || std::fabs(smoothed[b] - before) > 0.01f;
        }
        if (moved) redraw();
    }
    // The base refresh runs last so the knobs and the bypass state are also re-read on each tick.
    FxBlock::refreshControls();
}

void BrannockBlock::draw(ui::Canvas& canvas) {
    // The base paints the panel and title first, so the meters draw over it. A fully collapsed
    // strip shows only the base drawing.
    FxBlock::draw(canvas);
    if (isFullyCollapsed()) return;
    const float s = pixelScale();
    const float pitch = 3.f * s;
    const ui::Font letterFont = fonts::get(fonts::Weight::Regular, 8.f * s, dpiScale());
    for (int b = 0; b < 3; ++b) {
        const ui::Bounds m = meterBounds(b);
        if (!(m.height > 0.f)) continue;
        // The small bias keeps 132 / 3 at 44 segments whatever the rounding of the scale.
        const int n = static_cast<int>(m.width / pitch + 1e-3f);
        canvas.setColor(kSegmentOff);
        for (int j = 0; j < n; ++j) canvas.fill(m.x + pitch * static_cast<float>(j), m.y, 2.f * s, 8.f * s);
        // The centre sits at segment n / 2, which is segment 22 of 44.
        const float c = m.x + static_cast<float>(n / 2) * pitch;
        const float reading = smoothed[static_cast<std::size_t>(b)];
        const int lit = litSegments(reading, n);
        // A negative reading lights segments leftward, starting one pitch left of the centre. A
        // positive reading lights from the centre segment rightward. A reading whose lit count is
        // 0 lights nothing on either side.
        if (reading < 0.f) {
            canvas.setColor(kPushedDown);
            for (int j = 1; j <= lit; ++j) canvas.fill(c - pitch * static_cast<float>(j), m.y, 2.f * s, 8.f * s);
        } else {
            canvas.setColor(kLifted);
            for (int j = 0; j < lit; ++j) canvas.fill(c + pitch * static_cast<float>(j), m.y, 2.f * s, 8.f * s);
        }
        canvas.setColor(kCentreMark);
        canvas.fill(c - s, m.y, s, 8.f * s);
        canvas.setColor(kBandLetter);
        // The letter is right-aligned in a 16-unit box that ends 2 units left of the meter.
        canvas.text(kBrannockBandNames[static_cast<std::size_t>(b)], letterFont, ui::Font::kRight, m.x - 18.f * s,
                    m.y - 3.5f * s, 16.f * s, 15.f * s);
    }
    // Drawn last so the knob drop surrounds sit above the meters.
    drawDropSurrounds(canvas);
}

// ---- EchomireBlock -----------------------------------------------------------------------

EchomireBlock::EchomireBlock(ParameterRig& r, int k) : FxBlock(r, k, fxName(k), designWidth()) {
    const Parameter* sync = rig.byId(param_id::kEchSync);
    // Sync is read once here to pick what the two time knobs show. refreshControls retargets them
    // later, because cachedSync starts at -1 and so always differs on the first tick.
    const bool synced = sync != nullptr && sync->plain() >= 0.5;
    if (auto knob = synced ? makeKnob(param_id::kEchDivL, "Div L", LedMode::FromMinimum)
                           : makeKnob(param_id::kEchTimeL, "Time L", LedMode::FromMinimum)) {
        // The raw pointer stays valid after the move into knobs, because only the unique_ptr moves
        // and the Knob itself stays put.
        timeLeft = knob.get();
        knobs.push_back(std::move(knob));
    }
    if (auto knob = synced ? makeKnob(param_id::kEchDivR, "Div R", LedMode::FromMinimum)
                           : makeKnob(param_id::kEchTimeR, "Time R", LedMode::FromMinimum)) {
        timeRight = knob.get();
        knobs.push_back(std::move(knob));
    }
    // When both time knobs exist, Rate and Depth land at indices 6 and 7. draw's Mod bracket reads
    // exactly those indices.
    for (const KnobSpec& spec : kEchomireKnobs)
        if (auto knob = makeKnob(spec.id, spec.label, spec.mode)) knobs.push_back(std::move(knob));
    tooltip = {"Echomire",
               "Our modeled bucket-brigade delay, still wildly popular even though it's old enough to vote. Drag the "
               "name to move it in the chain, or double-click to collapse it."};
}

void EchomireBlock::layoutBody() { layOutGrid(*this, knobs, mix.get()); }

ui::Bounds EchomireBlock::toggleIconBounds(int index) const {
    const ui::Bounds body = bodyBounds();
    if (!(body.height > 0.f)) return {};
    const float side = px(22.f);
    // A 22-unit square centred 57 units (toggle 0) or 138 units (toggle 1) from the body's left
    // edge, 40 units below the content origin.
    const float centre = body.x + px(index == 0 ? 57.f : 138.f);
    return {centre - side / 2.f, contentOrigin().y + px(40.f), side, side};
}

ui::Bounds EchomireBlock::toggleHitBounds(int index) const {
    const ui::Bounds icon = toggleIconBounds(index);
    if (icon.isEmpty()) return {};
    const float side = px(26.f);
    // The hit box is a 26-unit square on the same centre, so it reaches 2 units past the icon on
    // each side.
    return {icon.x + (icon.width - side) / 2.f, icon.y + (icon.height - side) / 2.f, side, side};
}

int EchomireBlock::toggleAt(ui::Point point) const {
    // Returns -1 when nothing is hit, including every point while the block is fully collapsed.
    // Toggle 0 is tested first.
    if (isFullyCollapsed()) return -1;
    for (int i = 0; i < 2; ++i)
        if (toggleHitBounds(i).contains(point)) return i;
    return -1;
}

bool EchomireBlock::toggleOn(int index) const {
    const Parameter* p = rig.byId(kToggleIds[static_cast<std::size_t>(index)]);
    // A parameter the rig lacks counts as off.
    return p != nullptr && p->plain() >= 0.5;
}

void EchomireBlock::mouseMove(const ui::MouseEvent& e) {
    const int h = toggleAt(e.position);
    if (h != hovered) {
        hovered = h;
        setHoverCursor(h >= 0);
        redraw();
    }
    // The base sees a move only when it is off the toggles, so its own hover state is not updated
    // while the pointer is over a toggle.
    if (h == -1) FxBlock::mouseMove(e);
}

void EchomireBlock::mouseExit(const ui::MouseEvent& e) {
    if (hovered != -1) {
        hovered = -1;
        setHoverCursor(false);
        redraw();
    }
    FxBlock::mouseExit(e);
}

void EchomireBlock::mouseDown(const ui::MouseEvent& e) {
    const int h = toggleAt(e.position);
    if (h == -1) {
        FxBlock::mouseDown(e);
        return;
    }
    const std::uint32_t id = kToggleIds[static_cast<std::size_t>(h)];
    // Flips the toggle by writing index 0 or 1 through setSteppedParameter. A click on a toggle
    // never reaches the base, so it cannot start a title drag or a body press.
    if (rig.byId(id) != nullptr) setSteppedParameter(id, toggleOn(h) ? 0 : 1);
    redraw();
}

TooltipText EchomireBlock::tooltipAt(ui::Point point) const {
    const int h = toggleAt(point);
    if (h >= 0) return tooltips::forParameter(kToggleIds[static_cast<std::size_t>(h)]);
    return FxBlock::tooltipAt(point);
}

void EchomireBlock::refreshControls() {
    if (const Parameter* sync = rig.byId(param_id::kEchSync)) {
        // A rounded value of 0 means free time; any other value shows divisions. The same two Knob
        // objects are retargeted rather than rebuilt, so their places in knobs and in the grid
        // stay the same.
        const int a = static_cast<int>(std::lround(sync->plain()));
        if (a != cachedSync) {
            if (timeLeft != nullptr) {
                timeLeft->setParameter(a == 0 ? param_id::kEchTimeL : param_id::kEchDivL);
                timeLeft->setLabel(a == 0 ? "Time L" : "Div L");
            }
            if (timeRight != nullptr) {
                timeRight->setParameter(a == 0 ? param_id::kEchTimeR : param_id::kEchDivR);
                timeRight->setLabel(a == 0 ? "Time R" : "Div R");
            }
            cachedSync = a;
            redraw();
        }
    }
    if (const Parameter* loop = rig.byId(param_id::kEchLoop)) {
        // The loop value is cached only to trigger a redraw when it changes. Nothing else in this
        // file reads cachedLoop.
        const int b = static_cast<int>(std::lround(loop->plain()));
        if (b != cachedLoop) {
            cachedLoop = b;
            redraw();
        }
    }
    FxBlock::refreshControls();
}

void EchomireBlock::draw(ui::Canvas& canvas) {
    FxBlock::draw(canvas);
    if (isFullyCollapsed()) return;
    const float s = pixelScale();
    for (int i = 0; i < 2; ++i) {
        const ui::Bounds box = toggleIconBounds(i);
        if (box.isEmpty()) continue;
        // An on toggle is amber whether or not it is hovered; otherwise the hovered toggle is
        // lighter grey.
        canvas.setColor(toggleOn(i) ? kAmber : (hovered == i ? kHoverGrey : kIdleGrey));
        // Shapes are laid out on a 24-unit grid scaled to the box, while stroke widths follow the
        // pixel scale s.
        const float u = box.width / 24.f;
        auto X = [&](float v) { return box.x + v * u; };
        auto Y = [&](float v) { return box.y + v * u; };
        if (i == 0) {
            canvas.circle(X(4.5f), Y(13.5f), 7.f * u);
            canvas.segment(X(11.5f), Y(17.f), X(11.5f), Y(4.5f), 1.2f * s);
            canvas.quadratic(X(11.5f), Y(4.5f), X(18.f), Y(7.f), X(15.f), Y(13.5f), 1.2f * s);
        } else {
            canvas.ring(X(3.f), Y(7.5f), 9.f * u, 1.2f * s);
            canvas.ring(X(12.f), Y(7.5f), 9.f * u, 1.2f * s);
        }
    }

    // The bracket over the two knobs that drive the delay's modulation.
    if (knobs.size() >= 8 && knobs[6]->isVisible()) {
        // Assumes Rate and Depth are at indices 6 and 7. The bracket is skipped when the list is
        // shorter or the Rate knob is hidden.
        const Knob& rate = *knobs[6];
        const Knob& depth = *knobs[7];
        const float l = rate.x() + 2.75f * s;
        const float r = depth.x() + depth.width() - 2.75f * s;
        const float m = (l + r) / 2.f;
        const float y = rate.y() + rate.height() + 12.f * s;
        canvas.setColor(kBracket);
        canvas.fill(l, y - 3.5f * s, s, 3.5f * s);
        canvas.fill(r - s, y - 3.5f * s, s, 3.5f * s);
        // Each arm stops 18 units short of the midpoint, leaving a 36-unit gap where the "Mod"
        // text is centred. The end ticks rise 3.5 units above the arm.
        canvas.fill(l, y - s, m - 18.f * s - l, s);
        canvas.fill(m + 18.f * s, y - s, r - m - 18.f * s, s);
        canvas.setColor(kBracketTitle);
        canvas.text("Mod", fonts::get(fonts::Weight::Regular, 12.f * s, dpiScale()), ui::Font::kCenter, m - 18.f * s,
                    y - 8.4f * s, 36.f * s, 16.8f * s);
    }
    // Drawn last so the drop surrounds stay above the toggles and the bracket.
    drawDropSurrounds(canvas);
}

}  // namespace tarnwick
