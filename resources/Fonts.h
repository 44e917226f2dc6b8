#pragma once
// The UI font family, embedded at build time: a rounded sans in four weights.
// The files and their licence are in resources/fonts/.
#include "ui/EmbeddedFile.h"

namespace resources::fonts {
extern const ui::EmbeddedFile Rounded_Ultralight_otf;
extern const ui::EmbeddedFile Rounded_Light_otf;
extern const ui::EmbeddedFile Rounded_Regular_otf;
extern const ui::EmbeddedFile Rounded_Semibold_otf;
}  // namespace resources::fonts
