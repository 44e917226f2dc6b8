/*
 * Implements three small selection controls on one pattern: setters store a value and redraw only
 * when it changed, while a press changes the state, redraws, then calls the owner's callback.
 * DotGroup gives each option a cell of pitch design units along its axis, holding a dot and an
 * optional glyph; SegmentSwitch splits a bar into equal labelled segments; PillButton is a rounded
 * button that may carry previous and next steppers at its ends. Setting a value from code fires no
 * callback, so owners can mirror parameter state without feedback.
 */
#include "editor/widgets/Selectors.h"

#include <algorithm>
#include <cmath>

#include "editor/widgets/Fonts.h"
#include "ui/Canvas.h"
#include "ui/Ellipsis.h"

namespace tarnwick {

namespace {

constexpr std::uint32_t kIdleGrey = 0xFF6E6E6E;
constexpr std::uint32_t kHoverGrey = 0xFFB4B4B4;
constexpr std::uint32_t kControlFill = 0xFF141414;
constexpr std::uint32_t kControlOutline = 0xFF333333;
constexpr std::uint32_t kAmber = 0xFFFFC44D;
constexpr std::uint32_t kSecondaryText = 0xFF8C8C8C;
constexpr std::uint32_t kPrimaryText = 0xFFDCDCDC;

// These sizes are design units and scale with the frame.
constexpr float kDotThickness = 16.2f;  // the dots' band across the axis
constexpr float kDotDiameter = 4.2f;
constexpr float kGlyphBox = 13.f;
constexpr float kGlyphGap = 4.f;

}  // namespace

// ---- DotGroup ----------------------------------------------------------------------------

DotGroup::DotGroup(int count, Orientation o) : ScaledFrame("dot_group"), options(count), orientation(o) {}

void DotGroup::setOnColor(std::uint32_t argb) {
    if (argb == onColor) return;
    onColor = argb;
    redraw();
}

void DotGroup::setGlyphOnColor(std::uint32_t argb) {
    if (argb == glyphOnColor) return;
    glyphOnColor = argb;
    redraw();
}

void DotGroup::setMirrored(bool m) {
    if (m == mirrored) return;
    mirrored = m;
    redraw();
}

// Selecting from code calls no onSelect; any int is stored, and one outside the options marks no
// dot as selected.
void DotGroup::setSelected(int option) {
    if (option == selectedOption) return;
    selectedOption = option;
    redraw();
}

// Always redraws, since two std::function drawers cannot be compared.
void DotGroup::setGlyphDrawer(GlyphDrawer drawer) {
    glyphDrawer = std::move(drawer);
    redraw();
}

// Cell i spans one pitch along the axis and the frame's full extent across it; at pitch 20 and
// scale 1.5, cell 2 starts at 60.
ui::Bounds DotGroup::rowBounds(int i) const {
    const float p = pitch * pixelScale();
    const float a = static_cast<float>(i) * p;
    if (orientation == Orientation::Horizontal) return {a, 0.f, p, height()};
    return {0.f, a, width(), p};
}

int DotGroup::rowAt(ui::Point point) const {
    const float p = pitch * pixelScale();
    // A non-positive pitch would divide by zero below, so it reports no option.
    if (p <= 0.f) return -1;
    const float along = orientation == Orientation::Horizontal ? point.x : point.y;
    const float cell = std::trunc(along / p);
    // Points past the last cell report -1, the same as no option.
    if (cell < 0.f || cell >= static_cast<float>(options)) return -1;
    return static_cast<int>(cell);
}

void DotGroup::mouseMove(const ui::MouseEvent& e) {
    const int option = rowAt(e.position);
    // Only a change of hovered cell sets the cursor, notifies and redraws, so moving within one
    // cell costs nothing.
    if (option == hoveredOption) return;
    hoveredOption = option;
    setCursorStyle(option >= 0 ? ui::CursorStyle::PointingHand : ui::CursorStyle::Arrow);
    // onHover sees -1 when the pointer leaves the cells while still inside the frame.
    if (onHover) onHover(option);
    redraw();
}

void DotGroup::mouseExit(const ui::MouseEvent&) {
    if (hoveredOption == -1) return;
    hoveredOption = -1;
    setCursorStyle(ui::CursorStyle::Arrow);
    if (onHover) onHover(-1);
    redraw();
}

void DotGroup::mouseDown(const ui::MouseEvent& e) {
    const int option = rowAt(e.position);
    // A press on the selected cell or outside the cells is ignored, so onSelect fires only on a
    // real change, after the new state is stored and redrawn.
    if (option < 0 || option == selectedOption) return;
    selectedOption = option;
    redraw();
    if (onSelect) onSelect(option);
}

void DotGroup::draw(ui::Canvas& canvas) {
    if (options < 1) return;
    const float s = pixelScale();
    const float p = pitch * s;
    const float t = kDotThickness * s;
    const float d = kDotDiameter * s;
    const float g = kGlyphBox * s;
    const bool horizontal = orientation == Orientation::Horizontal;
    const float cross = horizontal ? height() : width();
    // The dot band lies at the start of the cross axis, or at its far end when mirrored: a
    // 40-pixel-wide vertical group at scale 1 puts it at 23.8.
    const float c = mirrored ? cross - t : 0.f;

    for (int i = 0; i < options; ++i) {
        const float a = static_cast<float>(i) * p;
        // Selection outranks hover, which outranks the idle grey.
        const std::uint32_t colour = i == selectedOption ? onColor : i == hoveredOption ? kHoverGrey : kIdleGrey;
        // The dot is centred in its cell along the axis and in the band across it, 6 units into
        // the band at scale 1: (16.2 - 4.2) / 2.
        const float dotAlong = a + (p - d) * 0.5f;
        const float dotAcross = c + (t - d) * 0.5f;
        canvas.setColor(colour);
        if (horizontal)
            canvas.circle(dotAlong, dotAcross, d);
        else
            canvas.circle(dotAcross, dotAlong, d);

        if (!glyphDrawer) continue;
        const float glyphAlong = a + (p - g) * 0.5f;
        float glyphAcross;
        if (horizontal)
            glyphAcross = mirrored ? dotAcross - kGlyphGap * s - g : dotAcross + d + kGlyphGap * s;
        else
            glyphAcross = mirrored ? c - kGlyphGap * s - g : t + kGlyphGap * s;
        // A glyphOnColor of 0 leaves the selected glyph in the dot's colour.
        canvas.setColor(i == selectedOption && glyphOnColor != 0 ? glyphOnColor : colour);
        const ui::Bounds box =
            horizontal ? ui::Bounds(glyphAlong, glyphAcross, g, g) : ui::Bounds(glyphAcross, glyphAlong, g, g);
        // The drawer receives the option index and its glyph box, with the colour already set on
        // the canvas.
        glyphDrawer(canvas, i, box);
    }
}

// ---- SegmentSwitch -----------------------------------------------------------------------

SegmentSwitch::SegmentSwitch(std::vector<std::string> l, float w)
    : ScaledFrame("segment_switch"), labels(std::move(l)), segmentWidth(w) {}

void SegmentSwitch::setSelected(int segment) {
    if (segment == selectedSegment) return;
    selectedSegment = segment;
    redraw();
}

void SegmentSwitch::mouseEnter(const ui::MouseEvent&) { setCursorStyle(ui::CursorStyle::PointingHand); }

void SegmentSwitch::mouseExit(const ui::MouseEvent&) { setCursorStyle(ui::CursorStyle::Arrow); }

void SegmentSwitch::mouseDown(const ui::MouseEvent& e) {
    const float w = segmentWidth * pixelScale();
    // Empty labels or a non-positive width leave no segment to pick, so the press is ignored.
    if (labels.empty() || w <= 0.f) return;
    const int last = static_cast<int>(labels.size()) - 1;
    // Clamping makes presses beyond either end pick the end segment: width 50 at scale 1.5 is 75
    // pixels, and x 160 gives 2.13, so segment 2.
    const int segment = static_cast<int>(std::clamp(std::trunc(e.position.x / w), 0.f, static_cast<float>(last)));
    if (segment == selectedSegment) return;
    selectedSegment = segment;
    redraw();
    if (onSelect) onSelect(segment);
}

void SegmentSwitch::draw(ui::Canvas& canvas) {
    if (labels.empty()) return;
    const float s = pixelScale();
    const float w = segmentWidth * s;
    const int n = static_cast<int>(labels.size());
    // Radii are floored at one device pixel so small scales still round the corners.
    const float minRadius = 1.f / canvas.dpiScale();
    const float barHeight = 20.f * s;

    canvas.setColor(kControlFill);
    // The bar spans all segments together, whatever the frame's width, and is 20 units tall.
    canvas.roundedRectangle(0.f, 0.f, static_cast<float>(n) * w, barHeight, std::max(7.f * s, minRadius));
    canvas.setColor(kControlOutline);
    canvas.roundedRectangleBorder(0.f, 0.f, static_cast<float>(n) * w, barHeight, 7.f * s, s);

    // An out-of-range selection highlights the nearest end segment, whose label is then drawn as
    // selected too.
    const int k = std::clamp(selectedSegment, 0, n - 1);
    canvas.setColor(kAmber);
    // The highlight is inset 2 units on every side, 16 of the bar's 20 units tall.
    canvas.roundedRectangle(static_cast<float>(k) * w + 2.f * s, 2.f * s, w - 4.f * s, 16.f * s,
                            std::max(5.f * s, minRadius));

    const ui::Font font = fonts::get(fonts::Weight::Regular, 12.f * s, dpiScale());
    for (int i = 0; i < n; ++i) {
        // The selected label takes the fill colour so it reads on the amber highlight.
        canvas.setColor(i == k ? kControlFill : kSecondaryText);
        canvas.text(labels[static_cast<std::size_t>(i)], font, ui::Font::kCenter, static_cast<float>(i) * w, 0.f, w,
                    barHeight);
    }
}

// ---- PillButton --------------------------------------------------------------------------

PillButton::PillButton(std::string text) : ScaledFrame("pill_button"), caption(std::move(text)) {}

void PillButton::setText(std::string text) {
    if (text == caption) return;
    caption = std::move(text);
    redraw();
}

void PillButton::setDesignSize(float w, float h) {
    // These design sizes, not the frame's bounds, drive both zoneAt and draw.
    if (w == designWidth && h == designHeight) return;
    designWidth = w;
    designHeight = h;
    redraw();
}

void PillButton::setActive(bool a) {
    if (a == active) return;
    active = a;
    redraw();
}

void PillButton::setSteppers(bool st) {
    if (st == steppers) return;
    steppers = st;
    redraw();
}

int PillButton::zoneAt(ui::Point p) const {
    const float s = pixelScale();
    const float w = designWidth * s;
    // Outside the design rectangle is no zone; inside, one stepper width at each end belongs to a
    // stepper when shown, and on a button narrower than two stepper widths the previous stepper
    // takes the overlap since it is tested first.
    if (p.x < 0.f || p.y < 0.f || p.x >= w || p.y >= designHeight * s) return kNone;
    if (steppers && p.x < kStepperWidth * s) return kPrevious;
    if (steppers && p.x >= w - kStepperWidth * s) return kNext;
    return kBody;
}

void PillButton::mouseMove(const ui::MouseEvent& e) {
    const int zone = zoneAt(e.position);
    if (zone == hovered) return;
    hovered = zone;
    setCursorStyle(zone != kNone ? ui::CursorStyle::PointingHand : ui::CursorStyle::Arrow);
    redraw();
}

void PillButton::mouseExit(const ui::MouseEvent&) {
    // Leaving cancels both hover and a held press, so the button does not stay drawn pressed once
    // the pointer is gone.
    if (hovered == kNone && pressed == kNone) return;
    hovered = kNone;
    pressed = kNone;
    setCursorStyle(ui::CursorStyle::Arrow);
    redraw();
}

void PillButton::mouseDown(const ui::MouseEvent& e) {
    // Every press records its zone, even kNone, and redraws; the callback fires on the press, not
    // on release.
    pressed = zoneAt(e.position);
    redraw();
    if (pressed == kPrevious && onPrevious)
        onPrevious();
    else if (pressed == kBody && onClick)
        onClick();
    else if (pressed == kNext && onNext)
        onNext();
}

void PillButton::mouseUp(const ui::MouseEvent&) {
    if (pressed == kNone) return;
    pressed = kNone;
    redraw();
}

void PillButton::draw(ui::Canvas& canvas) {
    const float s = pixelScale();
    const float w = designWidth * s;
    const float h = designHeight * s;
    const float radius = std::max(7.f * s, 1.f / canvas.dpiScale());

    // Active outranks pressed for the fill.
    canvas.setColor(active ? 0xFF3A3222u : pressed != kNone ? 0xFF232323u : kControlFill);
    canvas.roundedRectangle(0.f, 0.f, w, h, radius);
    canvas.setColor(hovered != kNone ? 0xFF5A5A5Au : kControlOutline);
    canvas.roundedRectangleBorder(0.f, 0.f, w, h, 7.f * s, s);

    float captionX = 0.f;
    float captionW = w;
    if (steppers) {
        const float stepper = kStepperWidth * s;
        canvas.setColor(0xFF2A2A2Au);
        // One-unit dividers mark where each stepper ends.
        canvas.fill(stepper, 0.f, s, h);
        canvas.fill(w - stepper, 0.f, s, h);
        const float mid = h * 0.5f;
        canvas.setColor(hovered == kPrevious ? 0xFFE8E8E8u : kSecondaryText);
        // The left arrow's tip points outward, 9 units from the edge; the right one mirrors it
        // from the far edge.
        canvas.triangle(13.f * s, mid - 4.f * s, 13.f * s, mid + 4.f * s, 9.f * s, mid);
        canvas.setColor(hovered == kNext ? 0xFFE8E8E8u : kSecondaryText);
        canvas.triangle(w - 13.f * s, mid - 4.f * s, w - 13.f * s, mid + 4.f * s, w - 9.f * s, mid);
        captionX = stepper;
        captionW = w - 2.f * stepper;
    }

    // The caption lights when the body is hovered or the button is active, not when only a stepper
    // is hovered.
    canvas.setColor(hovered == kBody || active ? kPrimaryText : kSecondaryText);
    const ui::Font font = fonts::get(fonts::Weight::Regular, 12.f * s, dpiScale());
    // The caption fits between the steppers when they show and is ellipsized to that width.
    canvas.text(ui::ellipsize(caption, font, captionW), font, ui::Font::kCenter, captionX, 0.f, captionW, h);
}

}  // namespace tarnwick
