/*
 * Converts numbers to and from preset text. Doubles are written with std::to_chars at 17
 * significant digits, which does not depend on the locale, and numbers are read through
 * parseLongC, parseULongC and parseDoubleC. The whole* readers pass their parser to a helper that
 * copies the view into a NUL-terminated string and checks that the parser stopped exactly at its
 * end, while the leading* readers return whatever the parser yields. appendLaneStep packs one
 * gesture step into four hex digits.
 */
#include "params/PresetNumbers.h"

#include "params/CLocale.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>

namespace tarnwick {

std::string formatDouble17g(double value) {
    // Forty bytes is well beyond the longest 17-digit general form, such as
    // "-1.2345678901234567e-308" at 24 characters.
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
    return std::string(buffer, result.ptr);
}

namespace {

// The parsers read NUL-terminated text; a copy gives them one.
template <typename Parse>
bool whole(std::string_view text, Parse parse) {
    const std::string copy(text);
    const char* end = nullptr;
    parse(copy.c_str(), &end);
    // The first test fails when the parser consumed nothing. The second fails when bytes remain,
    // and an embedded NUL counts as remaining because c_str() text stops there for the parser.
    return end != copy.c_str() && end == copy.c_str() + copy.size();
}

}  // namespace

bool wholeLong(std::string_view text, long& out) {
    long value = 0;
    // The parsed value reaches out only after the whole text was consumed, so out is left
    // untouched on failure.
    if (!whole(text, [&](const char* s, const char** e) { value = parseLongC(s, e, 10); })) return false;
    out = value;
    return true;
}

bool wholeULong(std::string_view text, int base, unsigned long& out) {
    unsigned long value = 0;
    if (!whole(text, [&](const char* s, const char** e) { value = parseULongC(s, e, base); })) return false;
    out = value;
    return true;
}

bool wholeDouble(std::string_view text, double& out) {
    double value = 0.0;
    if (!whole(text, [&](const char* s, const char** e) { value = parseDoubleC(s, e); })) return false;
    out = value;
    return true;
}

long leadingLong(const std::string& text) {
    const char* end = nullptr;
    return parseLongC(text.c_str(), &end, 10);
}

unsigned long leadingULong(const std::string& text) {
    const char* end = nullptr;
    return parseULongC(text.c_str(), &end, 10);
}

double leadingDouble(const std::string& text) {
    const char* end = nullptr;
    return parseDoubleC(text.c_str(), &end);
}

void appendLaneStep(std::string& out, float step) {
    std::uint32_t code = 0xffff;
    if (!std::isnan(step)) {
        // For example, 0.5 gives 32767 ("7fff") and 1.0 gives 65534 ("fffe"), so 0xffff is left
        // free to mark NaN. Values below 0 clamp to "0000".
        const double scaled = std::round(static_cast<double>(std::clamp(step, 0.0f, 1.0f)) * kLaneStepScale);
        code = static_cast<std::uint32_t>(scaled);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    // The shifts 12, 8, 4 and 0 write the most significant nibble first, so code 0x7fff appends
    // "7fff".
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0xf];
}

}  // namespace tarnwick
