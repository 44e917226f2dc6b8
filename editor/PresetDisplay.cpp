/*
 * Draws the preset field and passes its clicks on: a press in the left or right arrow zone steps
 * by -1 or 1, on the star calls onFavoriteClicked, elsewhere opens the browser, while hover zones
 * only change colours. A parameter readout cross-fades with the name: setting and clearing it
 * restart the fade clock, and each draw moves a 0..1 progress by the time elapsed over kFadeMs,
 * eases it and draws name and star at 1 - fade and the readout at fade, asking for redraws until
 * the fade ends.
 */
#include "editor/PresetDisplay.h"

#include <algorithm>
#include <cmath>

#include "editor/widgets/Fonts.h"
#include "editor/widgets/NamedIcons.h"
#include "ui/Animation.h"
#include "ui/Canvas.h"
#include "ui/Clock.h"
#include "ui/Font.h"
#include "ui/Ellipsis.h"

namespace tarnwick {

namespace {
constexpr unsigned kFieldColour = 0xFF141414;
constexpr unsigned kBorderHover = 0xFFB4B4B4;
constexpr unsigned kBorderColour = 0xFF333333;
constexpr unsigned kDividerColour = 0xFF2A2A2A;
constexpr unsigned kArrowHover = 0xFFE8E8E8;
constexpr unsigned kArrowColour = 0xFF8C8C8C;
constexpr unsigned kAccent = 0xFFFFC44D;
constexpr float kNameGrey = 220.f / 255.f;
constexpr float kValueGrey = 140.f / 255.f;
constexpr float kStarSide = 12.f;

constexpr TooltipText kStepTip{
    "Step",
    "Steps through every preset in the order the browser lists them, skipping favorites. Step past the last one "
    "and you wrap around to the first."};
constexpr TooltipText kFavoriteTip{"Favorite", "Marks the current preset as a favorite."};
constexpr TooltipText kPresetTip{
    "Preset",
    "Click to open the preset browser. Touch or drag any control and this shows that control's name and value until "
    "you let go."};

// Returns a copy with only the alpha replaced.
ui::Color withAlpha(ui::Color c, float alpha) {
    c.alpha = alpha;
    return c;
}
}  // namespace

PresetDisplay::PresetDisplay() : ScaledFrame("preset_display") {}

void PresetDisplay::setPresetName(std::string text) {
    name = std::move(text);
    redraw();
}

void PresetDisplay::setFavorite(bool isFavorite, bool canFavorite) {
    // Unchanged flags return early, so calling it every tick costs no redraw.
    if (isFavorite == favorite && canFavorite == favoriteAllowed) return;
    favorite = isFavorite;
    favoriteAllowed = canFavorite;
    redraw();
}

void PresetDisplay::setParameterReadout(const std::string& label, const std::string& value) {
    // Redraws only on new text or first activation; activating restarts the fade clock so the fade
    // is timed from now, not from the last draw.
    const bool changed = label != readoutLabel || value != readoutText;
    readoutLabel = label;
    readoutText = value;
    bool activated = false;
    if (!readoutActive) {
        readoutActive = true;
        lastStepMs = ui::nowMs();
        activated = true;
    }
    if (changed || activated) redraw();
}

void PresetDisplay::clearParameterReadout() {
    // Clearing an inactive readout does nothing; otherwise the fade back to the name starts now.
    if (!readoutActive) return;
    readoutActive = false;
    lastStepMs = ui::nowMs();
    redraw();
}

// Checked in order outside, arrows, star, name: the arrows are tested before the star, so the
// star's zone counts only where it lies left of the right arrow's, and without a favorite allowed
// that part is name.
PresetDisplay::Zone PresetDisplay::zoneAt(ui::Point p) const {
    if (p.x < 0.f || p.y < 0.f || p.x >= width() || p.y >= height()) return kNone;
    if (p.x < px(kArrowZone)) return kPrevious;
    if (p.x >= width() - px(kArrowZone)) return kNext;
    if (favoriteAllowed && p.x >= width() - px(kFavoriteZone)) return kFavorite;
    return kName;
}

TooltipText PresetDisplay::tooltipAt(ui::Point p) const {
    switch (zoneAt(p)) {
    case kNone: return {};
    case kPrevious:
    case kNext: return kStepTip;
    case kFavorite: return kFavoriteTip;
    case kName: return kPresetTip;
    }
    return {};
}

void PresetDisplay::mouseEnter(const ui::MouseEvent& e) {
    hovered = true;
    hoverZone = zoneAt(e.position);
    setCursorStyle(ui::CursorStyle::PointingHand);
    redraw();
}

void PresetDisplay::mouseExit(const ui::MouseEvent&) {
    hovered = false;
    hoverZone = kNone;
    setCursorStyle(ui::CursorStyle::Arrow);
    redraw();
}

void PresetDisplay::mouseMove(const ui::MouseEvent& e) {
    const Zone z = zoneAt(e.position);
    if (z == hoverZone) return;
    hoverZone = z;
    redraw();
}

void PresetDisplay::mouseDown(const ui::MouseEvent& e) {
    // By the press position, not the stored zone.
    const float x = e.position.x;
    if (x < px(kArrowZone)) {
        if (onStep) onStep(-1);
    } else if (x >= width() - px(kArrowZone)) {
        if (onStep) onStep(1);
    } else if (favoriteAllowed && x >= width() - px(kFavoriteZone)) {
        if (onFavoriteClicked) onFavoriteClicked();
    } else if (onBrowse)
        onBrowse();
}

void PresetDisplay::draw(ui::Canvas& canvas) {
    const float s = pixelScale();
    const float w = width();
    const float h = height();
    // At least one pixel, so tiny scales still round the corners.
    const float radius = std::max(4.f * s, 1.f);
    canvas.setColor(kFieldColour);
    canvas.roundedRectangle(0.f, 0.f, w, h, radius);
    canvas.setColor(hovered ? kBorderHover : kBorderColour);
    canvas.roundedRectangleBorder(0.f, 0.f, w, h, radius, 1.f * s);
    canvas.setColor(kDividerColour);
    canvas.fill(px(kArrowZone), 0.f, 1.f * s, h);
    canvas.fill(w - px(kArrowZone), 0.f, 1.f * s, h);

    const float mid = h / 2.f;
    canvas.setColor(hoverZone == kPrevious ? kArrowHover : kArrowColour);
    canvas.triangle(9.f * s, mid, 13.f * s, mid - 4.f * s, 13.f * s, mid + 4.f * s);
    canvas.setColor(hoverZone == kNext ? kArrowHover : kArrowColour);
    canvas.triangle(w - 9.f * s, mid, w - 13.f * s, mid - 4.f * s, w - 13.f * s, mid + 4.f * s);

    const std::int64_t now = ui::nowMs();
    const float dt = kFadeMs > 0 ? static_cast<float>(now - lastStepMs) / kFadeMs : 1.f;
    lastStepMs = now;
    progress = readoutActive ? std::min(1.f, progress + dt) : std::max(0.f, progress - dt);
    fade = progress <= 0.f ? 0.f : ui::ease(ui::Easing::EaseOut, progress);

    const ui::Font font = fonts::get(fonts::Weight::Regular, 13.f * s, dpiScale());
    // The star shows only where a favorite is allowed, fading out with the name as the readout
    // comes in.
    if (favoriteAllowed && fade < 1.f) {
        const ui::Color c = favorite                 ? ui::Color(kAccent)
                            : hoverZone == kFavorite ? ui::Color(kArrowHover)
                                                     : ui::Color(kArrowColour);
        canvas.setColor(withAlpha(c, 1.f - fade));
        kvclap::icons::draw(canvas, favorite ? kvclap::icons::kStarFilled : kvclap::icons::kStar, w - 40.f * s,
                            (h - kStarSide * s) / 2.f, kStarSide * s, dpiScale());
    }
    if (fade < 1.f) {
        // The name is centred in a box leaving 46 units each side for arrows and star: at width
        // 200 and scale 1 it spans 46 to 154, with the star at 160.
        const float box = std::max(0.f, w - 92.f * s);
        canvas.setColor(ui::Color(1.f - fade, kNameGrey, kNameGrey, kNameGrey));
        canvas.text(ui::ellipsize(name, font, box), font, ui::Font::kCenter, 46.f * s, 0.f, box, h);
    }
    if (fade > 0.f) {
        // Label and value each get half the width less 18 units: at width 200 and scale 1 the
        // label is right-aligned in 12..94, the colon centred in 94..106 and the value starts at
        // 106.
        const float half = std::max(0.f, w / 2.f - 18.f * s);
        // A long name or value is cut where it would reach the step arrows at the ends.
        const float room = std::max(0.f, half - (kArrowZone + 6.f - 12.f) * s);
        canvas.setColor(withAlpha(ui::Color(kAccent), fade));
        canvas.text(ui::ellipsize(readoutLabel, font, room), font, ui::Font::kRight, 12.f * s, 0.f, half, h);
        canvas.setColor(ui::Color(fade, kValueGrey, kValueGrey, kValueGrey));
        canvas.text(":", font, ui::Font::kCenter, w / 2.f - 6.f * s, 0.f, 12.f * s, h);
        canvas.text(ui::ellipsize(readoutText, font, room), font, ui::Font::kLeft, w / 2.f + 6.f * s, 0.f, half, h);
    }
    // Keeps drawing while the fade runs, even with no new readout text.
    if ((readoutActive && progress < 1.f) || (!readoutActive && progress > 0.f)) redraw();
}

}  // namespace tarnwick
