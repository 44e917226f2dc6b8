/*
 * Turns embedded font files into FreeType faces and Cairo faces, caching them by data pointer for
 * the whole process. It also builds one shared SizedFace per file and pixel size, holding its
 * metrics and an advance table for ASCII. Other code points are loaded on first use into a sorted
 * vector. Font measures text by summing unhinted glyph advances in device pixels and dividing by
 * its DPI scale. One FT_Face serves every size of a file, so its pixel size must be set again
 * before each glyph load.
 */
#include "ui/Font.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "ui/Utf.h"

namespace ui {

namespace {

// One FreeType face and its Cairo face per embedded file, kept for the life of the
// process (fonts are few and small); main thread only.
struct LoadedFace {
    FT_Face face = nullptr;
    cairo_font_face_t* cairoFace = nullptr;
};

// FreeType starts once, on first use; if it fails the library stays null and loadFace refuses
// every file.
FT_Library library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return lib;
}

const LoadedFace* loadFace(const EmbeddedFile& file) {
    static std::map<const unsigned char*, LoadedFace> faces;
    const auto it = faces.find(file.data);
    // A failed load is cached with a null face too, so the same bytes are not parsed a second
    // time.
    if (it != faces.end()) return it->second.face ? &it->second : nullptr;
    LoadedFace loaded;
    if (library() && file.data && file.size > 0 &&
        FT_New_Memory_Face(library(), file.data, static_cast<FT_Long>(file.size), 0, &loaded.face) == 0) {
        loaded.cairoFace = cairo_ft_font_face_create_for_ft_face(loaded.face, FT_LOAD_NO_HINTING);
    } else {
        loaded.face = nullptr;
    }
    // Keyed by data pointer, so records that share the same bytes share one face.
    auto& slot = faces[file.data];
    slot = loaded;
    return slot.face ? &slot : nullptr;
}

std::shared_ptr<const detail::SizedFace> loadSizedFace(const EmbeddedFile& file, int pixelSize) {
    static std::map<std::pair<const unsigned char*, int>, std::shared_ptr<detail::SizedFace>> cache;
    const auto key = std::make_pair(file.data, pixelSize);
    if (const auto it = cache.find(key); it != cache.end()) return it->second;
    const LoadedFace* loaded = loadFace(file);
    // A failure returns before anything is cached, but loadFace answers repeated failures from its
    // own cache.
    if (!loaded || pixelSize <= 0) return nullptr;
    auto sized = std::make_shared<detail::SizedFace>();
    FT_Face face = loaded->face;
    // The face is shared by every size of this file, so this setting lasts only until the next
    // load at another size; SizedFace::glyph sets it again.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    // For example, 16 px on a 2048-unit em gives a scale of 0.0078125, so an ascender of 1900
    // units becomes about 14.84 device pixels.
    const double scale = static_cast<double>(pixelSize) / face->units_per_EM;
    sized->cairoFace = loaded->cairoFace;
    sized->ftFace = face;
    sized->pixelSize = pixelSize;
    sized->ascender = static_cast<float>(face->ascender * scale);
    // FreeType gives the descender as negative font units; negating it gives a positive distance
    // below the baseline.
    sized->descender = static_cast<float>(-face->descender * scale);
    sized->lineHeight = static_cast<float>(std::round(face->height * scale));
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // The cap height is used only from OS/2 table version 2 on; otherwise it is estimated as 70%
    // of the ascender.
    sized->capHeight = os2 && os2->version >= 2 && os2->sCapHeight > 0 ? static_cast<float>(os2->sCapHeight * scale)
                                                                       : sized->ascender * 0.7f;
    sized->ascii.resize(128);
    for (char32_t c = 0; c < 128; ++c) {
        detail::SizedFace::Glyph g;
        g.index = FT_Get_Char_Index(face, c);
        if (FT_Load_Glyph(face, static_cast<FT_UInt>(g.index), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0)
            g.advance = static_cast<float>(face->glyph->linearHoriAdvance / 65536.0);
        sized->ascii[c] = g;
    }
    cache.emplace(key, sized);
    return sized;
}

bool isBlank(char32_t c) { return c == U' ' || c == U'\t'; }

}  // namespace

detail::SizedFace::Glyph detail::SizedFace::glyph(char32_t c) const {
    if (c < 128) return ascii[c];
    const auto it = std::lower_bound(others.begin(), others.end(), c,
                                     [](const auto& entry, char32_t key) { return entry.first < key; });
    // A binary search over the code points already cached.
    if (it != others.end() && it->first == c) return it->second;
    auto* face = static_cast<FT_Face>(ftFace);
    Glyph g;
    g.index = FT_Get_Char_Index(face, c);
    // Other sizes of the same file may have changed the shared face's size since this SizedFace
    // was built.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    if (FT_Load_Glyph(face, static_cast<FT_UInt>(g.index), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0)
        g.advance = static_cast<float>(face->glyph->linearHoriAdvance / 65536.0);
    // Inserting at the lower bound keeps the vector sorted for the next search; each new code
    // point costs a linear shift.
    others.insert(it, {c, g});
    return g;
}

Font::Font(float size, const EmbeddedFile& file, float dpiScale)
    : fontSize(size), dpi(dpiScale > 0.f ? dpiScale : 1.f), source(&file) {
    // For example, size 13 at scale 1.5 is 19.5 and rounds to 20 px; results under 1 or from 4096
    // on leave the font without a face.
    const float px = std::round(size * dpi);
    if (px >= 1.f && px < 4096.f) sized = loadSizedFace(file, static_cast<int>(px));
}

int Font::pixelSize() const { return sized ? sized->pixelSize : 0; }

// A default font has no file, so it stays empty.
Font Font::withDpiScale(float dpiScale) const { return source ? Font(fontSize, *source, dpiScale) : Font(); }
Font Font::withSize(float size) const { return source ? Font(size, *source, dpi) : Font(); }

float Font::advance(char32_t c) const { return sized ? sized->glyph(c).advance / dpi : 0.f; }

float Font::stringWidth(std::u32string_view text) const {
    if (!sized) return 0.f;
    float width = 0.f;
    for (char32_t c : text) width += sized->glyph(c).advance;
    // Advances are summed in device pixels and divided once at the end.
    return width / dpi;
}

float Font::stringWidth(std::string_view utf8) const { return stringWidth(toUtf32(utf8)); }
float Font::lineHeight() const { return sized ? sized->lineHeight / dpi : 0.f; }
float Font::capitalHeight() const { return sized ? sized->capHeight / dpi : 0.f; }
float Font::ascender() const { return sized ? sized->ascender / dpi : 0.f; }
float Font::descender() const { return sized ? sized->descender / dpi : 0.f; }

std::vector<int> Font::lineBreaks(std::u32string_view text, float width) const {
    std::vector<int> breaks;
    const float limit = width * dpi;  // measure in device pixels, as the glyphs are stored
    int lineStart = 0;
    int lastBreak = -1;  // index just after the last blank on this line
    float lineWidth = 0.f;
    float widthAtBreak = 0.f;
    for (int i = 0; i < static_cast<int>(text.size()); ++i) {
        const char32_t c = text[static_cast<std::size_t>(i)];
        // A newline always ends its line; the next line starts just after it.
        if (c == U'\n') {
            breaks.push_back(i + 1);
            lineStart = i + 1;
            lastBreak = -1;
            lineWidth = 0.f;
            continue;
        }
        const float w = sized ? sized->glyph(c).advance : 0.f;
        // Blanks never cause a break themselves, which lets them overhang the width.
        if (isBlank(c)) {
            lineWidth += w;
            lastBreak = i + 1;
            widthAtBreak = lineWidth;
            continue;
        }
        // The i > lineStart test keeps at least one glyph on each line, so a glyph wider than the
        // limit cannot cause an endless run of empty lines.
        if (lineWidth + w > limit && i > lineStart) {
            if (lastBreak > lineStart) {
                breaks.push_back(lastBreak);
                lineStart = lastBreak;
                // The width after the last blank moves to the new line. With 1 px glyphs and a
                // limit of 4, "ab cd" overflows at 'd': the break is at 3, and 4 - 3 leaves 1 px
                // for 'c'.
                lineWidth -= widthAtBreak;
            } else {
                // With no blank on the line, the line breaks just before the glyph that overflows.
                breaks.push_back(i);
                lineStart = i;
                lineWidth = 0.f;
            }
            lastBreak = -1;
        }
        lineWidth += w;
    }
    return breaks;
}

}  // namespace ui
