#pragma once
// SVG artwork compiled into the binaries (svg/): the product and maker logotypes of the
// editor's top bar (drawn as one tint), the computer-keyboard glyph and the info page's
// link icons (drawn tinted).
#include "ui/EmbeddedFile.h"

namespace resources::svg {
extern const ui::EmbeddedFile logo_svg;          // view box 166 x 34, strokes only
extern const ui::EmbeddedFile logo_korvane_svg;  // view box 1000 x 131
extern const ui::EmbeddedFile keyboard_svg;      // view box 24 x 24, one even-odd path
extern const ui::EmbeddedFile link_web_svg;      // view box 24 x 24
extern const ui::EmbeddedFile link_discord_svg;  // view box 24 x 24
extern const ui::EmbeddedFile link_email_svg;    // view box 24 x 24
}  // namespace resources::svg
