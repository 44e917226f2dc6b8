#pragma once
// The editor's UI font: one rounded family in four weights, compiled into the plug-in.
// Every widget takes its text fonts from here.
#include "ui/Font.h"

namespace tarnwick::fonts {

enum class Weight : int {
    Ultralight = 0,
    Light = 1,
    Regular = 2,
    Semibold = 3,
};

// The embedded face of a weight; any value outside the four gives Regular.
const ui::EmbeddedFile& file(Weight weight);
// The font of a weight at `size` logical pixels (design size x pixel scale) for the
// frame's DPI scale.
ui::Font get(Weight weight, float size, float dpiScale);

}  // namespace tarnwick::fonts
