#pragma once
// A font: an embedded face at an em size in logical pixels for a DPI scale. The face
// renders at round(size x DPI) device pixels; every measurement is in logical pixels:
// widths are sums of glyph advances (no kerning, no shaping) divided by the DPI.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/EmbeddedFile.h"

typedef struct _cairo_font_face cairo_font_face_t;

namespace ui {

namespace detail {
struct SizedFace;
}

class Font {
public:
    // Flags: centre 0, left 1, right 2, top 0x10, bottom 0x20 (centre is the absence of the others).
    enum Justification : int {
        kCenter = 0,
        kLeft = 1,
        kRight = 2,
        kTop = 0x10,
        kBottom = 0x20,
        kTopLeft = kTop | kLeft,
        kTopRight = kTop | kRight,
        kBottomLeft = kBottom | kLeft,
        kBottomRight = kBottom | kRight,
    };

    Font() = default;  // no face: measures zero and draws nothing
    Font(float size, const EmbeddedFile& file, float dpiScale = 1.f);

    bool isValid() const { return sized != nullptr; }
    float size() const { return fontSize; }
    float dpiScale() const { return dpi; }
    const EmbeddedFile* file() const { return source; }
    int pixelSize() const;  // the em in device pixels
    Font withDpiScale(float dpiScale) const;
    Font withSize(float size) const;

    float stringWidth(std::u32string_view text) const;
    float stringWidth(std::string_view utf8) const;
    float lineHeight() const;     // whole device pixels, in logical pixels
    float capitalHeight() const;  // height of capitals above the baseline
    float ascender() const;
    float descender() const;  // positive, below the baseline
    float advance(char32_t c) const;

    // Greedy wrapping at `width`: the index at which each line after the first starts.
    // A line breaks after the last blank or tab before the overflow, inside a word when
    // the line has no blank, and always after "\n". Blanks at a line's end may overhang.
    std::vector<int> lineBreaks(std::u32string_view text, float width) const;

    const detail::SizedFace* sizedFace() const { return sized.get(); }

private:
    float fontSize = 0.f;
    float dpi = 1.f;
    const EmbeddedFile* source = nullptr;
    std::shared_ptr<const detail::SizedFace> sized;
};

namespace detail {
// A face at one device pixel size with its glyph cache; shared by fonts, main thread only.
struct SizedFace {
    struct Glyph {
        unsigned long index = 0;
        float advance = 0.f;  // device pixels
    };
    cairo_font_face_t* cairoFace = nullptr;
    int pixelSize = 0;
    float ascender = 0.f;  // device pixels
    float descender = 0.f;
    float lineHeight = 0.f;
    float capHeight = 0.f;
    void* ftFace = nullptr;
    mutable std::vector<Glyph> ascii;
    mutable std::vector<std::pair<char32_t, Glyph>> others;  // sorted by code point

    Glyph glyph(char32_t c) const;
};
}  // namespace detail

}  // namespace ui
