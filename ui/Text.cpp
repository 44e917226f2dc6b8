/*
 * Turns UTF-8 into a Text's characters and lays text out as lines: starts come from the font's
 * break positions, the first baseline from the vertical justification, each later line one line
 * height lower, and each line's x from its visible width and the horizontal justification.
 */
#include "ui/Text.h"

#include <cmath>

#include "ui/Utf.h"

namespace ui {

void Text::setText(std::string_view utf8) { characters = toUtf32(utf8); }

std::vector<TextLine> layoutText(std::u32string_view text, const Font& font, int justification, bool multiLine,
                                 const Bounds& box) {
    std::vector<TextLine> lines;
    // Always begins with 0, so empty or single-line text yields one line, and the last line ends
    // at the text's end.
    std::vector<int> starts{0};
    if (multiLine) {
        const auto breaks = font.lineBreaks(text, box.width);
        starts.insert(starts.end(), breaks.begin(), breaks.end());
    }
    const float lineHeight = font.lineHeight();
    const float cap = font.capitalHeight();
    const float dpi = font.dpiScale();
    const int count = static_cast<int>(starts.size());

    float firstBaseline = 0.f;
    if (justification & Font::kTop) {
        firstBaseline = box.y + (cap + lineHeight) / 2.f;
    } else if (justification & Font::kBottom) {
        // Example: 3 lines, line height 20, cap height 10 and bottom 100 give a first baseline of
        // 100 - 60 + 15 = 55 and a last of 95, so the last line's bottom meets the box bottom.
        firstBaseline =
            multiLine ? box.bottom() - static_cast<float>(count) * lineHeight + (cap + lineHeight) / 2.f : box.bottom();
    } else {
        const float block = static_cast<float>(count - 1) * lineHeight;
        // Example: one line, box y 0, height 40, cap height 10: baseline (40 + 10) / 2 = 25, so
        // the capitals fill 15 to 25 around the middle at 20.
        firstBaseline = box.y + (box.height - block + cap) / 2.f;
        firstBaseline = std::floor(firstBaseline * dpi) / dpi;
    }

    for (int i = 0; i < count; ++i) {
        TextLine line;
        line.start = starts[static_cast<std::size_t>(i)];
        line.end = i + 1 < count ? starts[static_cast<std::size_t>(i) + 1] : static_cast<int>(text.size());
        // Line-ending newlines and trailing blanks take no room when aligning.
        int visibleEnd = line.end;
        // A single line keeps its trailing spaces in its width; only newlines are dropped there.
        while (visibleEnd > line.start && (text[static_cast<std::size_t>(visibleEnd) - 1] == U'\n' ||
                                           (multiLine && text[static_cast<std::size_t>(visibleEnd) - 1] == U' ')))
            --visibleEnd;
        const float width = font.stringWidth(
            text.substr(static_cast<std::size_t>(line.start), static_cast<std::size_t>(visibleEnd - line.start)));
        if (justification & Font::kLeft)
            line.x = box.x;
        else if (justification & Font::kRight)
            line.x = box.right() - width;
        else
            line.x = box.x + (box.width - width) / 2.f;
        line.baseline = firstBaseline + static_cast<float>(i) * lineHeight;
        lines.push_back(line);
    }
    return lines;
}

}  // namespace ui
