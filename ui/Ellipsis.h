#pragma once
#include <string>
#include <string_view>

#include "ui/Font.h"

namespace ui {

// One line of text cut to fit `width` logical pixels: the text itself when its advance
// fits, otherwise its longest prefix of whole characters (blanks at the cut dropped)
// followed by an ellipsis, or nothing when not even the ellipsis fits. Names that come
// from users and files go through this before they are drawn into a fixed box, so a
// long one never runs into its neighbours. Linear in the length of the text.
std::u32string ellipsize(std::u32string_view text, const Font& font, float width);
std::string ellipsize(std::string_view utf8, const Font& font, float width);

}  // namespace ui
