/*
 * Reads and writes numbers for preset text without depending on the process locale. scanInteger
 * does the shared strtol/strtoul-style scan: C white space, sign, optional 0x and a saturating
 * magnitude. parseLongC and parseULongC turn that scan into clamped or wrapped results and report
 * where reading stopped. The whole* helpers accept only text that is entirely one number; the
 * leading* helpers take whatever number starts the text. formatDouble17g and appendLaneStep write
 * the values the preset parser later reads.
 */
#include "plugin/params/PresetNumbers.h"

#include "plugin/params/CLocale.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>

namespace tarnwick {

namespace {

// The C locale's white space; the process locale may add bytes to it.
bool isCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Any character that is neither a digit nor a letter gives 99, above every base, so the digit loop
// stops there; a letter counts as a digit only below the base, e.g. 'g' is 16 and is no hex digit.
int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

// The shared scanner of strtol and strtoul: sign, base prefix and the
// magnitude, saturated at ULONG_MAX.
struct Scan {
    bool negative = false;
    bool overflow = false;
    unsigned long magnitude = 0;
    const char* end = nullptr;  // null when no digit was read
};

Scan scanInteger(const char* text, int base) {
    Scan scan;
    const char* p = text;
    while (isCSpace(*p)) ++p;
    // A sign with no digit after it leaves end null, so callers report that nothing was read and
    // "-" parses as nothing.
    if (*p == '+' || *p == '-') scan.negative = *p++ == '-';
    // "0x" counts as a prefix only when a hex digit follows; otherwise the
    // "0" is the number and the "x" is left unread.
    if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digitValue(p[2]) < 16) p += 2;
    const char* digits = p;
    for (int d; (d = digitValue(*p)) < base; ++p) {
        const unsigned long ub = static_cast<unsigned long>(base);
        const unsigned long ud = static_cast<unsigned long>(d);
        // magnitude * base + d exceeds ULONG_MAX exactly when magnitude > (ULONG_MAX - d) / base;
        // after overflow the digits are still consumed so end lands after the whole number.
        if (scan.magnitude > (ULONG_MAX - ud) / ub) scan.overflow = true;
        if (!scan.overflow) scan.magnitude = scan.magnitude * ub + ud;
    }
    if (p != digits) scan.end = p;
    return scan;
}

}  // namespace

std::string formatDouble17g(double value) {
    char buffer[40];
    // Seventeen significant digits read back as the same double, and to_chars ignores the locale;
    // 40 bytes hold the longest such form.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
    return std::string(buffer, result.ptr);
}

long parseLongC(const char* text, const char** end, int base) {
    const Scan scan = scanInteger(text, base);
    *end = scan.end ? scan.end : text;
    if (!scan.end) return 0;
    constexpr unsigned long kMaxMagnitude = static_cast<unsigned long>(LONG_MAX);
    // Any magnitude above LONG_MAX gives LONG_MIN, which is also the exact value when the
    // magnitude is LONG_MAX + 1.
    if (scan.negative)
        return scan.overflow || scan.magnitude > kMaxMagnitude ? LONG_MIN : -static_cast<long>(scan.magnitude);
    if (scan.overflow || scan.magnitude > kMaxMagnitude) return LONG_MAX;
    return static_cast<long>(scan.magnitude);
}

unsigned long parseULongC(const char* text, const char** end, int base) {
    const Scan scan = scanInteger(text, base);
    *end = scan.end ? scan.end : text;
    if (!scan.end) return 0;
    if (scan.overflow) return ULONG_MAX;
    // A minus sign negates in unsigned arithmetic, so "-1" gives ULONG_MAX.
    return scan.negative ? 0ul - scan.magnitude : scan.magnitude;
}

namespace {

// The parsers read NUL-terminated text; a copy gives them one.
template <typename Parse>
bool whole(std::string_view text, Parse parse) {
    const std::string copy(text);
    const char* end = nullptr;
    parse(copy.c_str(), &end);
    // The read must consume at least one character and end exactly at the copy's end. Leading
    // spaces pass, but trailing spaces ("12 ") or an embedded NUL fail.
    return end != copy.c_str() && end == copy.c_str() + copy.size();
}

}  // namespace

bool wholeLong(std::string_view text, long& out) {
    long value = 0;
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
    // The end position is dropped, so text with no number reads as 0, the same as "0".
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
    // NaN is stored as 0xffff; any other value is clamped to 0..1, scaled by kLaneStepScale and
    // rounded.
    std::uint32_t code = 0xffff;
    if (!std::isnan(step)) {
        const double scaled = std::round(static_cast<double>(std::clamp(step, 0.0f, 1.0f)) * kLaneStepScale);
        code = static_cast<std::uint32_t>(scaled);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    // Four hex digits, most significant first, e.g. code 0x1a3 appends "01a3".
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0xf];
}

}  // namespace tarnwick
