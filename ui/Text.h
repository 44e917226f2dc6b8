#pragma once
// A piece of text to draw: UTF-32 characters, a font, a justification and whether
// it wraps onto several lines. It is drawn at the canvas's DPI whatever DPI its font
// was built with.
#include <string>
#include <string_view>
#include <vector>

#include "ui/Font.h"
#include "ui/Geometry.h"

namespace ui {

class Text {
public:
    Text() = default;
    Text(std::u32string text, Font font, int justification = Font::kCenter, bool multiLine = false)
        : characters(std::move(text)), textFont(std::move(font)), just(justification), isMultiLine(multiLine) {}

    void setText(std::u32string text) { characters = std::move(text); }
    void setText(std::string_view utf8);
    void setFont(Font font) { textFont = std::move(font); }
    void setJustification(int justification) { just = justification; }
    void setMultiLine(bool multiLine) { isMultiLine = multiLine; }

    const std::u32string& text() const { return characters; }
    const Font& font() const { return textFont; }
    int justification() const { return just; }
    bool multiLine() const { return isMultiLine; }

private:
    std::u32string characters;
    Font textFont;
    int just = Font::kCenter;
    bool isMultiLine = false;
};

// One laid-out line: characters [start, end) with its left edge and baseline, logical pixels.
struct TextLine {
    int start = 0;
    int end = 0;
    float x = 0.f;
    float baseline = 0.f;
};

// Places text in a box. Single line: left, right or centred on its advance width;
// vertically centred puts the capitals in the middle (baseline truncated to a device
// pixel), top puts the baseline (cap height + line height) / 2 below the top, bottom on
// the lower edge. Multi-line: wrapped at the box width, lines one line height apart,
// the block placed at the top, centre or bottom. Text is never shortened.
std::vector<TextLine> layoutText(std::u32string_view text, const Font& font, int justification, bool multiLine,
                                 const Bounds& box);

}  // namespace ui
