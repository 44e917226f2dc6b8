#pragma once
#include <string>
#include <string_view>

namespace ui {

// UTF-8 to UTF-32; malformed, overlong and surrogate sequences become U+FFFD.
std::u32string toUtf32(std::string_view utf8);
// UTF-32 to UTF-8; code points that are not Unicode scalar values become U+FFFD.
std::string toUtf8(std::u32string_view utf32);

}  // namespace ui
