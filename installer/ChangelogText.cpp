/*
 * Turns a changelog's UTF-8 text into blocks (headings, paragraphs, nested bullets and gaps), then
 * lays those blocks out as positioned pieces of plain or bold text for a given width and pixel
 * scale, and draws them. parse runs once per setText. arrange keeps its result until the width or
 * scale changes, and setText and setUnit force a new layout by resetting arrangedWidth to -1.
 * Within a layout, wrap cuts each block's text into runs with inlineRuns, groups the runs into
 * words, fills lines greedily and merges neighbouring fragments of one face into a single piece.
 * readChangelog loads the text under a size cap.
 */
#include "installer/ChangelogText.h"

#include "installer/Widgets.h"
#include "platform/FileIO.h"
#include "ui/Canvas.h"
#include "ui/Text.h"
#include "ui/Utf.h"

namespace kvinstaller {

namespace {

// Every layout length is in units and is multiplied by u, so with u = 10 the top and bottom
// margins are 10 each and body text is set at size 26.
constexpr float kMargin = 1.0f;
constexpr float kGapHeight = 1.5f;
constexpr float kAfterBlock = 0.3f;
constexpr float kBodySize = 2.6f;
// kIndent is the extra indent per bullet level. The bullet sign sits kBulletSign past that indent,
// and the item's text starts kBulletText past it.
constexpr float kIndent = 4.0f;
constexpr float kBulletSign = 0.5f;
constexpr float kBulletText = 4.0f;
constexpr std::uint32_t kTextColour = 0xffe0e0e0;

// A newline is not blank here, because parse splits lines on it before trimming.
bool isBlank(char32_t c) { return c == U' ' || c == U'\t' || c == U'\r'; }

// Returns an empty string for an empty or all-blank view.
std::u32string trimmed(std::u32string_view t) {
    std::size_t a = 0, b = t.size();
    while (a < b && isBlank(t[a])) ++a;
    while (b > a && isBlank(t[b - 1])) --b;
    return std::u32string(t.substr(a, b - a));
}

}  // namespace

ChangelogText::ChangelogText() : ui::Frame("changelog_text") { setIgnoresMouseEvents(true, false); }

// Works line by line. Each non-blank line either becomes a new block or, if it is plain text,
// joins the block before it.
std::vector<ChangelogText::Block> ChangelogText::parse(std::string_view utf8) {
    std::vector<Block> blocks;
    std::u32string all = ui::toUtf32(utf8);
    std::u32string_view text = all;
    // A leading byte-order mark decodes to U+FEFF. Dropping it keeps it out of the first line's
    // text and lets a '#' title behind it still be recognised.
    if (!text.empty() && text.front() == U'\uFEFF') text.remove_prefix(1);

    // Blank lines do not clear this flag. So only a level-1 heading that is the first non-blank
    // line gets skipped.
    bool titlePending = true;
    // Holds the leading-space counts of the open bullet levels; its size minus one is a bullet's
    // depth.
    std::vector<int> indents;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(U'\n', start);
        // The last line has no newline, so npos takes the rest of the text. A text that ends in a
        // newline yields a final empty line, which can add only a gap.
        const std::u32string_view raw = text.substr(start, end == std::u32string_view::npos ? text.npos : end - start);

        // A tab counts as four spaces, so "\t  - x" has indent 6.
        int indent = 0;
        for (const char32_t c : raw) {
            if (c == U' ')
                indent += 1;
            else if (c == U'\t')
                indent += 4;
            else
                break;
        }
        std::u32string t = trimmed(raw);
        // Only one quote marker is removed, together with the blanks after it, so "> > a" keeps ">
        // a".
        if (!t.empty() && t.front() == U'>') t = trimmed(std::u32string_view(t).substr(1));

        if (t.empty()) {
            // A run of blank lines gives one gap. No gap ever comes first, but a trailing gap can
            // remain.
            if (!blocks.empty() && blocks.back().kind != kGap) blocks.push_back({kGap, 0, {}});
        } else {
            std::size_t hashes = 0;
            while (hashes < t.size() && t[hashes] == U'#') ++hashes;
            // A heading needs 1 to 6 hashes followed by a space, so "##Title" and "####### x" fall
            // through to paragraph text.
            const bool heading = hashes >= 1 && hashes <= 6 && hashes < t.size() && t[hashes] == U' ';
            if (heading) {
                if (titlePending && hashes == 1) {
                    // The document's own title line is not shown.
                } else {
                    // Levels 3 to 6 all map to level 2: "#### x" gives min(4, 3) - 1 = 2. A
                    // heading ends any bullet nesting.
                    blocks.push_back({kHeading, static_cast<int>(std::min<std::size_t>(hashes, 3)) - 1,
                                      trimmed(std::u32string_view(t).substr(hashes + 1))});
                    indents.clear();
                }
            } else if (t.size() >= 2 && (t[0] == U'-' || t[0] == U'*') && t[1] == U' ') {
                while (!indents.empty() && indents.back() > indent) indents.pop_back();
                if (indents.empty() || indents.back() < indent) indents.push_back(indent);
                blocks.push_back(
                    {kBullet, static_cast<int>(indents.size()) - 1, trimmed(std::u32string_view(t).substr(2))});
            } else if (!blocks.empty() && (blocks.back().kind == kParagraph || blocks.back().kind == kBullet)) {
                blocks.back().text += U' ';
                blocks.back().text += t;
            } else {
                blocks.push_back({kParagraph, 0, std::move(t)});
                // A paragraph ends the bullet nesting, so the next bullet starts again at depth 0.
                indents.clear();
            }
            titlePending = false;
        }
        if (end == std::u32string_view::npos) break;
        start = end + 1;
    }
    return blocks;
}

// Collects plain characters in pending and cuts spans out as their own runs with the markers
// removed. Only ** spans come out bold; backquote and single-asterisk spans become plain runs.
std::vector<ChangelogText::Run> ChangelogText::inlineRuns(const std::u32string& t) {
    std::vector<Run> runs;
    std::u32string pending;
    auto flush = [&] {
        if (!pending.empty()) runs.push_back({std::move(pending), false});
        pending.clear();
    };
    // Once a search for a closing marker has failed, every later one fails
    // too (it would search a tail of the same text): remembering that keeps
    // the scan linear.
    bool noBackquote = false, noDouble = false, noSingle = false;
    const std::size_t n = t.size();
    std::size_t i = 0;
    while (i < n) {
        const char32_t c = t[i];
        if (c == U'`' && !noBackquote) {
            // The search starts at i + 2, so "``" is not an empty span. "a `b` c" gives the runs
            // "a ", "b" and " c".
            const std::size_t close = i + 2 <= n ? t.find(U'`', i + 2) : std::u32string::npos;
            if (close != std::u32string::npos) {
                flush();
                runs.push_back({t.substr(i + 1, close - i - 1), false});
                i = close + 1;
                continue;
            }
            noBackquote = true;
        }
        if (c == U'*') {
            // ** opens only before a non-blank character, and the closing search starts at i + 3,
            // so at least one character lies inside: "**a**" gives bold "a".
            const bool doubleOpen = i + 2 < n && t[i + 1] == U'*' && !isBlank(t[i + 2]);
            if (doubleOpen && !noDouble) {
                const std::size_t close = t.find(U"**", i + 3);
                if (close != std::u32string::npos) {
                    flush();
                    runs.push_back({t.substr(i + 2, close - i - 2), true});
                    i = close + 2;
                    continue;
                }
                noDouble = true;
            }
            // Reached when the double form does not apply or found no closing pair. "**a" with
            // nothing to close it fails both searches and stays literal.
            if (i + 1 < n && !isBlank(t[i + 1]) && !noSingle) {
                const std::size_t close = t.find(U'*', i + 2);
                if (close != std::u32string::npos) {
                    flush();
                    runs.push_back({t.substr(i + 1, close - i - 1), false});
                    i = close + 1;
                    continue;
                }
                noSingle = true;
            }
        }
        // A marker that opens nothing stays in the text as it is.
        pending += c;
        ++i;
    }
    flush();
    return runs;
}

void ChangelogText::setText(const std::string& utf8) {
    // arrangedWidth = -1 can never equal a real width, so the next arrange always lays the new
    // text out.
    parsed = parse(utf8);
    arrangedWidth = -1.f;
    redraw();
}

void ChangelogText::setUnit(float unit) {
    u = unit;
    arrangedWidth = -1.f;
    redraw();
}

// The layout made here stays cached, so a later draw at the same width and scale reuses it.
float ChangelogText::heightForWidth(float width, float pixelScale) {
    arrange(width, pixelScale);
    return total;
}

void ChangelogText::arrange(float width, float pixelScale) {
    // Exact float equality: any change in width or scale, however small, lays out again.
    if (width == arrangedWidth && pixelScale == arrangedScale) return;
    arrangedWidth = width;
    arrangedScale = pixelScale;
    ++arrangeCount;
    laidOut.clear();

    const ui::Font regular = uiFont(kBodySize * u, pixelScale);
    const ui::Font bold = boldFont(kBodySize * u, pixelScale);
    float y = kMargin * u;
    for (const Block& b : parsed) {
        switch (b.kind) {
        case kHeading: {
            // Clamped so that an out-of-range level cannot index past the three-entry tables.
            const int level = std::clamp(b.level, 0, 2);
            const ui::Font font = boldFont(kHeadingSize[level] * u, pixelScale);
            // Headings use the bold face for both fonts and always start at x = 0. At u = 1, a
            // level-0 heading reached at y = 1 starts its text at 2.5; after one line of height L,
            // the next block starts at 2.5 + L + 0.6.
            y = wrap(b.text, font, font, 0.f, width, y + kHeadingAbove[level] * u) + kHeadingBelow[level] * u;
            break;
        }
        // A gap adds space only and produces no piece.
        case kGap: y += kGapHeight * u; break;
        default: {
            float x0 = 0.f;
            if (b.kind == kBullet) {
                const float indent = kIndent * u * static_cast<float>(b.level);
                // The sign is pushed before wrap records lineStart, so it is never merged with the
                // item's text. Its height is the regular line height.
                laidOut.push_back({U"\u2022", bold, true, indent + kBulletSign * u, y, regular.lineHeight()});
                // Wrapped lines of the item also start at x0, hanging past the sign. At level 2
                // with u = 1, the sign sits at 8.5 and the text at 12.
                x0 = indent + kBulletText * u;
            }
            y = wrap(b.text, regular, bold, x0, width, y) + kAfterBlock * u;
            break;
        }
        }
    }
    // The bottom margin is counted into the height that heightForWidth reports.
    total = y + kMargin * u;
}

// Appends the block's pieces to laidOut starting at (x0, y0) and returns the y just below its last
// line.
float ChangelogText::wrap(const std::u32string& text, const ui::Font& regular, const ui::Font& bold, float x0,
                          float width, float y0) {
    struct Fragment {
        std::u32string text;
        bool bold = false;
    };
    // A word is the run fragments with no blank between them, so "a**b**" is one word with a plain
    // and a bold fragment. spaceBold is the face of the last blank before the word.
    struct Word {
        std::vector<Fragment> fragments;
        bool spaceBefore = false;
        bool spaceBold = false;
    };
    std::vector<Word> words;
    bool pendingSpace = false;
    bool spaceBold = false;
    for (const Run& run : inlineRuns(text)) {
        std::size_t i = 0;
        while (i < run.text.size()) {
            if (isBlank(run.text[i])) {
                pendingSpace = true;
                spaceBold = run.bold;
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < run.text.size() && !isBlank(run.text[j])) ++j;
            Fragment f{run.text.substr(i, j - i), run.bold};
            if (words.empty() || pendingSpace) {
                // A fragment without pending blanks joins the previous word, for example across a
                // run boundary. The first word never gets spaceBefore, so leading blanks vanish.
                words.push_back({{}, pendingSpace && !words.empty(), spaceBold});
                pendingSpace = false;
            }
            words.back().fragments.push_back(std::move(f));
            i = j;
        }
    }

    // Every line advances by the regular font's height, even in headings where both fonts are the
    // bold heading font.
    const float lineHeight = regular.lineHeight();
    std::size_t lineStart = laidOut.size();
    float x = x0;
    float y = y0;
    for (const Word& w : words) {
        float wordWidth = 0.f;
        for (const Fragment& f : w.fragments) wordWidth += (f.bold ? bold : regular).stringWidth(f.text);
        const float spaceWidth = (w.spaceBold ? bold : regular).stringWidth(std::u32string_view(U" "));
        bool space = false;
        // The first word of a line is placed even when it is wider than the width, so an overlong
        // word overflows instead of looping. With width 100, x at 80, a space of 5 and a word of
        // 20: 105 > 100, so the word moves to the next line at x0.
        if (w.spaceBefore && laidOut.size() > lineStart) {
            if (x + spaceWidth + wordWidth > width) {
                y += lineHeight;
                lineStart = laidOut.size();
                x = x0;
            } else {
                space = true;
            }
        }
        for (const Fragment& f : w.fragments) {
            const ui::Font& font = f.bold ? bold : regular;
            const bool lineHasPiece = laidOut.size() > lineStart;
            // A fragment joins the line's last piece when both faces match and any space in
            // between has that face too. A line of plain words therefore becomes one piece;
            // otherwise a new piece starts, shifted past the space.
            if (lineHasPiece && laidOut.back().bold == f.bold && (!space || w.spaceBold == f.bold)) {
                if (space) laidOut.back().text += U' ';
                laidOut.back().text += f.text;
            } else {
                laidOut.push_back({f.text, font, f.bold, x + (space ? spaceWidth : 0.f), y, lineHeight});
            }
            // Only a word's first fragment carries the space, because space is cleared after it.
            x += font.stringWidth(f.text) + (space ? spaceWidth : 0.f);
            space = false;
        }
    }
    // Even a block with no words takes one line's height.
    return y + lineHeight;
}

// The arrange call is a no-op while the width and scale are unchanged. Each piece is drawn from
// its top-left corner in a box that reaches from its x to the frame's right edge.
void ChangelogText::draw(ui::Canvas& canvas) {
    arrange(width(), dpiScale());
    canvas.setColor(kTextColour);
    for (const Piece& p : laidOut) {
        const ui::Text t(p.text, p.font, ui::Font::kTopLeft);
        canvas.text(t, p.x, p.y, width() - p.x, p.height);
    }
}

bool readChangelog(const std::filesystem::path& path, std::string& text, std::string& error) {
    std::string why;
    if (!::platform::readRegularFile(path, ChangelogText::kMaxTextBytes, text, &why)) {
        // The message names only the file, not its folder, followed by the reason readRegularFile
        // gave.
        error = "Could not read " + path.filename().string() + ": " + why;
        return false;
    }
    return true;
}

}  // namespace kvinstaller
