#include "ui/Ellipsis.h"

#include "ui/Utf.h"

namespace ui {

namespace {

constexpr char32_t kEllipsis = U'\u2026';

// How many leading characters stay before the ellipsis; the whole length when the text
// fits as it is.
std::size_t ellipsisCut(std::u32string_view text, const Font& font, float width, bool* cut) {
    *cut = false;
    const detail::SizedFace* face = font.sizedFace();
    if (!face) return text.size();
    // Device pixels, as the glyphs are stored; the small allowance keeps a text that
    // exactly fills its box from being cut by rounding.
    const float limit = width * font.dpiScale() + 0.01f;
    float total = 0.f;
    for (char32_t c : text) total += face->glyph(c).advance;
    if (total <= limit) return text.size();
    *cut = true;
    float used = face->glyph(kEllipsis).advance;
    std::size_t keep = 0;
    while (keep < text.size()) {
        const float advance = face->glyph(text[keep]).advance;
        if (used + advance > limit) break;
        used += advance;
        ++keep;
    }
    while (keep > 0 && (text[keep - 1] == U' ' || text[keep - 1] == U'\t')) --keep;
    return used > limit ? std::u32string_view::npos : keep;
}

}  // namespace

std::u32string ellipsize(std::u32string_view text, const Font& font, float width) {
    bool cut = false;
    const std::size_t keep = ellipsisCut(text, font, width, &cut);
    if (!cut) return std::u32string(text);
    if (keep == std::u32string_view::npos) return {};
    std::u32string out(text.substr(0, keep));
    out.push_back(kEllipsis);
    return out;
}

std::string ellipsize(std::string_view utf8, const Font& font, float width) {
    const std::u32string text = toUtf32(utf8);
    bool cut = false;
    const std::size_t keep = ellipsisCut(text, font, width, &cut);
    // A text that fits comes back byte for byte.
    if (!cut) return std::string(utf8);
    if (keep == std::u32string_view::npos) return {};
    std::u32string out = text.substr(0, keep);
    out.push_back(kEllipsis);
    return toUtf8(out);
}

}  // namespace ui
