#pragma once
// The payload's changelog, laid out and drawn: a small subset of Markdown
// (three heading sizes, nested bullet items, quote markers, paragraphs,
// **bold**, *emphasis* and `code`) wrapped to the frame's width in the
// regular and bold faces. Parsing happens once in setText; the layout is
// redone whenever the width, the pixel scale or the unit changes.
//
// The text comes from a file of the payload: readChangelog caps its size and
// reads regular files only; parsing and layout take time linear in the text.

#include "ui/Font.h"
#include "ui/Frame.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kvinstaller {

class ChangelogText : public ui::Frame {
public:
    // Largest changelog shown; a larger file is refused.
    static constexpr std::size_t kMaxTextBytes = 1 << 20;

    enum Kind : int { kHeading = 0, kParagraph = 1, kBullet = 2, kGap = 3 };
    struct Block {
        int kind = kParagraph;
        int level = 0;        // heading 0 to 2, bullet nesting depth from 0
        std::u32string text;  // line markers removed, inline markers kept
        bool operator==(const Block&) const = default;
    };
    struct Run {
        std::u32string text;
        bool bold = false;
        bool operator==(const Run&) const = default;
    };
    struct Piece {
        std::u32string text;
        ui::Font font;
        bool bold = false;
        float x = 0.f;
        float y = 0.f;
        float height = 0.f;  // the line height of the block's regular font
    };

    // Heading sizes and spacing by level, in units.
    static constexpr float kHeadingSize[3] = {5.0f, 4.0f, 3.5f};
    static constexpr float kHeadingAbove[3] = {1.5f, 1.0f, 0.8f};
    static constexpr float kHeadingBelow[3] = {0.6f, 0.5f, 0.4f};

    ChangelogText();

    void setText(const std::string& utf8);
    void setUnit(float u);
    void arrange(float width, float pixelScale);
    float heightForWidth(float width, float pixelScale);
    void draw(ui::Canvas& canvas) override;

    const std::vector<Block>& blocks() const { return parsed; }
    const std::vector<Piece>& pieces() const { return laidOut; }
    float unit() const { return u; }
    float totalHeight() const { return total; }
    // How many real arrangements were made (a repeated width and scale makes none).
    int arrangements() const { return arrangeCount; }

    // The line structure of a text (byte-order mark and title line dropped).
    static std::vector<Block> parse(std::string_view utf8);
    // A block's text cut into plain and bold runs, inline markers removed.
    static std::vector<Run> inlineRuns(const std::u32string& text);

private:
    float wrap(const std::u32string& text, const ui::Font& regular, const ui::Font& bold, float x0, float width,
               float y);

    std::vector<Block> parsed;
    std::vector<Piece> laidOut;
    float u = 1.f;
    float total = 0.f;
    float arrangedWidth = -1.f;
    float arrangedScale = 0.f;
    int arrangeCount = 0;
};

// Reads the changelog of a payload: false, with the reason, when the path is
// not a regular file, is larger than kMaxTextBytes or cannot be read.
bool readChangelog(const std::filesystem::path& path, std::string& text, std::string& error);

}  // namespace kvinstaller
