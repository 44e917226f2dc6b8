/*
 * Converts between UTF-8 bytes and UTF-32 code points. toUtf32 reads a lead byte, takes up to its
 * declared count of continuation bytes, and emits U+FFFD for a bad lead byte, a cut-short
 * sequence, an overlong form, a surrogate or a value above 0x10FFFF. toUtf8 replaces surrogates
 * and out-of-range values with U+FFFD before encoding, so both directions give well-formed output.
 */
#include "ui/Utf.h"

namespace ui {

namespace {
constexpr char32_t kReplacement = 0xfffd;

bool isContinuation(unsigned char c) { return (c & 0xc0) == 0x80; }
}  // namespace

std::u32string toUtf32(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        int length = 0;
        char32_t cp = 0;
        char32_t minimum = 0;
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        if ((c & 0xe0) == 0xc0) {
            length = 2;
            cp = c & 0x1f;
            minimum = 0x80;
        } else if ((c & 0xf0) == 0xe0) {
            length = 3;
            cp = c & 0x0f;
            minimum = 0x800;
        } else if ((c & 0xf8) == 0xf0) {
            length = 4;
            cp = c & 0x07;
            minimum = 0x10000;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        int taken = 1;
        // Stops early at a byte that is not a continuation or at the end of input; that byte is
        // not consumed, so it starts the next sequence. Example: E2 41 gives one U+FFFD for E2,
        // then 41 decodes as 'A'.
        while (taken < length && i + taken < s.size() && isContinuation(static_cast<unsigned char>(s[i + taken]))) {
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + taken]) & 0x3f);
            ++taken;
        }
        // minimum rejects overlong forms: C0 80 decodes to 0, which is below 0x80, so it becomes
        // U+FFFD.
        const bool valid = taken == length && cp >= minimum && cp <= 0x10ffff && (cp < 0xd800 || cp > 0xdfff);
        out.push_back(valid ? cp : kReplacement);
        i += taken;
    }
    return out;
}

std::string toUtf8(std::u32string_view s) {
    std::string out;
    // The input's size is a lower bound, since each code point takes at least one byte.
    out.reserve(s.size());
    for (char32_t cp : s) {
        if (cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) cp = kReplacement;
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xc0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xe0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
        } else {
            out.push_back(static_cast<char>(0xf0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
        }
    }
    return out;
}

}  // namespace ui
