// Numbers in preset text, written and read the same way whatever locale the
// host process has set.
//
// Writing: floating-point values as printf's "%.17g" in the C locale
// (17 significant digits, trailing zeros dropped), integers in decimal, and
// gesture-lane steps as four lowercase hex digits each.
// Reading mirrors the C library's strtol, strtoul and strtod in the C locale:
// leading white space, an optional sign, "0x" before hexadecimal digits,
// and for strtod the decimal, hexadecimal, "inf" and "nan" forms. A *whole*
// number uses up its text to the end; a *leading* number ignores what
// follows and is 0 when there is none.
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "params/CLocale.h"  // parseLongC, parseULongC, parseDoubleC

namespace tarnwick {

std::string formatDouble17g(double value);

// Whole numbers: at least one digit, and nothing left after it (an embedded
// NUL byte counts as something left). Out untouched on failure.
bool wholeLong(std::string_view text, long& out);
bool wholeULong(std::string_view text, int base, unsigned long& out);
bool wholeDouble(std::string_view text, double& out);

long leadingLong(const std::string& text);
unsigned long leadingULong(const std::string& text);
double leadingDouble(const std::string& text);

// One gesture step in four hex digits: NaN (an empty step) is "ffff", any
// other value is clamped to [0, 1] and scaled to 0..65534, halves rounded
// away from zero.
void appendLaneStep(std::string& out, float step);
inline constexpr std::uint32_t kLaneStepScale = 65534;
inline constexpr std::size_t kLaneStepChars = 4;

}  // namespace tarnwick
