// UTF-8 helpers for texts that files and hosts hand us.
#pragma once

#include <cstddef>
#include <string_view>

namespace tarnwick {

// True when every sequence follows the lead-byte rule: bytes below 0x80
// alone, 0xC2-0xDF + 1, 0xE0-0xEF + 2, 0xF0-0xF4 + 3 continuation bytes
// (0x80-0xBF), none running past the end.
bool isWellFormedUtf8(std::string_view text);

// The longest prefix of at most `limit` bytes that does not end inside a
// multi-byte sequence.
std::string_view clipUtf8(std::string_view text, std::size_t limit);

}  // namespace tarnwick
