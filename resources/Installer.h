#pragma once
// The installer's artwork, embedded at build time (installer/): a plain sans in
// regular and bold (licence in installer/LICENSE-fonts) and the icons of its
// buttons, 24 x 24 view boxes drawn as white strokes to be tinted.
#include "ui/EmbeddedFile.h"

namespace resources::installer {
extern const ui::EmbeddedFile Sans_Regular_ttf;
extern const ui::EmbeddedFile Sans_Bold_ttf;
extern const ui::EmbeddedFile icon_browse_svg;
extern const ui::EmbeddedFile icon_changes_svg;
extern const ui::EmbeddedFile icon_eula_svg;
extern const ui::EmbeddedFile icon_install_svg;
extern const ui::EmbeddedFile icon_manual_svg;
extern const ui::EmbeddedFile icon_select_all_svg;
extern const ui::EmbeddedFile icon_settings_svg;
extern const ui::EmbeddedFile icon_support_svg;
}  // namespace resources::installer
