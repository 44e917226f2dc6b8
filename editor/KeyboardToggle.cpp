/*
 * The glyph child fills the frame and does the drawing; the toggle only picks its tint. Pointer
 * enter and exit restart the fade clock, and each draw moves a 0..1 hover progress by the time
 * elapsed over kHoverMs, eases it and re-tints the glyph only when the eased value or the on state
 * changed, asking for redraws until the fade ends. A click flips the state and reports it through
 * onToggle; setOn changes it without reporting.
 */
#include "editor/KeyboardToggle.h"

#include <algorithm>

#include "resources/Svg.h"
#include "ui/Animation.h"
#include "ui/Clock.h"

namespace tarnwick {

namespace {
constexpr unsigned kAccent = 0xFFFFC44D;
constexpr float kGreyRest = 0.43137f;
constexpr float kGreyRange = 0.27451f;
}  // namespace

KeyboardToggle::KeyboardToggle() : ScaledFrame("keyboard_toggle"), glyph(resources::svg::keyboard_svg) {
    tooltip = {"Computer Keyboard",
               "Plays the instrument from your computer's keyboard. Turn it off when you would rather your keystrokes "
               "didn't generate musical accompaniment."};
    glyph.setIgnoresMouseEvents(true, false);
    addChild(&glyph);
}

KeyboardToggle::~KeyboardToggle() { removeChild(&glyph); }

void KeyboardToggle::setOn(bool on) {
    if (on == onFlag) return;
    onFlag = on;
    redraw();
}

void KeyboardToggle::resized() { glyph.setBounds(0.f, 0.f, width(), height()); }

void KeyboardToggle::mouseEnter(const ui::MouseEvent&) {
    inside = true;
    lastStepMs = ui::nowMs();
    setCursorStyle(ui::CursorStyle::PointingHand);
    redraw();
}

void KeyboardToggle::mouseExit(const ui::MouseEvent&) {
    inside = false;
    lastStepMs = ui::nowMs();
    setCursorStyle(ui::CursorStyle::Arrow);
    redraw();
}

void KeyboardToggle::mouseDown(const ui::MouseEvent&) {
    onFlag = !onFlag;
    redraw();
    if (onToggle) onToggle(onFlag);
}

void KeyboardToggle::draw(ui::Canvas&) {
    const std::int64_t now = ui::nowMs();
    // E.g. 40 ms since the last step moves progress by 0.5; a long pause clamps it at 0 or 1.
    const float dt = kHoverMs > 0 ? static_cast<float>(now - lastStepMs) / kHoverMs : 1.f;
    lastStepMs = now;
    progress = inside ? std::min(1.f, progress + dt) : std::max(0.f, progress - dt);
    const float h = progress <= 0.f ? 0.f : ui::ease(ui::Easing::EaseOut, progress);
    // appliedHover starts at -1, so the first draw always tints.
    if (h != appliedHover || onFlag != appliedOn) {
        appliedHover = h;
        appliedOn = onFlag;
        const float g = kGreyRest + kGreyRange * h;
        appliedColour = onFlag ? ui::Color(kAccent) : ui::Color(1.f, g, g, g);
        glyph.setTint(appliedColour);
        glyph.redraw();
    }
    if ((inside && progress < 1.f) || (!inside && progress > 0.f)) redraw();
}

}  // namespace tarnwick
