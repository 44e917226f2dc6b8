/*
 * Maps each of the four weights to its font file compiled into the binary, and builds UI fonts
 * from that file.
 */
#include "editor/widgets/Fonts.h"

#include <array>

#include "resources/Fonts.h"

namespace tarnwick::fonts {

namespace {

// Indexed by Weight.
const std::array<const ui::EmbeddedFile*, 4> kFaces = {
    &resources::fonts::Rounded_Ultralight_otf,  // 0 Ultralight
    &resources::fonts::Rounded_Light_otf,       // 1 Light
    &resources::fonts::Rounded_Regular_otf,     // 2 Regular
    &resources::fonts::Rounded_Semibold_otf,    // 3 Semibold
};

}  // namespace

const ui::EmbeddedFile& file(Weight weight) {
    const int index = static_cast<int>(weight);
    // A weight cast from a number outside the enum, such as 7, lands here and gets the Regular
    // face instead of indexing past the table.
    if (index < 0 || index >= static_cast<int>(kFaces.size())) return *kFaces[static_cast<int>(Weight::Regular)];
    return *kFaces[static_cast<std::size_t>(index)];
}

ui::Font get(Weight weight, float size, float dpiScale) { return ui::Font(size, file(weight), dpiScale); }

}  // namespace tarnwick::fonts
