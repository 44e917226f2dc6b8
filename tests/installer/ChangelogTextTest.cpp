// The changelog renderer: its Markdown subset as tables of texts and the
// blocks and runs they give, the layout's units and breaks, and the reader's
// refusals of files it must not show.

#include "installer/ChangelogText.h"
#include "installer/Widgets.h"
#include "resources/Installer.h"

#include "tests/support/TempDir.h"
#include "ui/Utf.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kvinstaller;
using Block = ChangelogText::Block;
using InlineRun = ChangelogText::Run;

namespace {

// Short aliases for the block kinds, so that each expected Block fits on a table row as {kind,
// level, text}.
constexpr int H = ChangelogText::kHeading, P = ChangelogText::kParagraph, B = ChangelogText::kBullet,
              G = ChangelogText::kGap;

// One row of the parse table: `what` labels a failure, `text` is the raw UTF-8 input, and `blocks`
// is the exact list parse must return.
struct ParseCase {
    const char* what;
    std::string text;
    std::vector<Block> blocks;
};

}  // namespace

// The rows pin the block rules. A first-line title is dropped. "##" gives level 1, and three or
// more hashes give level 2. Hashes without a following blank, or seven of them, are plain text
// that joins the paragraph with single spaces. Bullet nesting follows indent against the item
// before, so 0, 2, 4, 2 and 0 spaces give levels 0, 1, 2, 1 and 0, and a tab after a level-0 item
// gives 1.
TEST(ChangelogParse, Table) {
    const std::vector<ParseCase> cases = {
        {"byte-order mark, title, gap before the first block, level-1 heading",
         "\xEF\xBB\xBF# Tarnwick\n\n## 1.0.0\n",
         {{H, 1, U"1.0.0"}, {G, 0, U""}}},
        {"a later level-0 heading is shown", "# Title\n## 1.0\n# Again", {{H, 1, U"1.0"}, {H, 0, U"Again"}}},
        {"the title is dropped only as the first line", "Intro\n# Title", {{P, 0, U"Intro"}, {H, 0, U"Title"}}},
        {"heading levels and non-headings",
         "x\n\n### three\n#### four\n####### seven\n#word\n######\n# ",
         {{P, 0, U"x"}, {G, 0, U""}, {H, 2, U"three"}, {H, 2, U"four"}, {P, 0, U"####### seven #word ###### #"}}},
        {"bullet levels 0,1,2,1,0 and a tab giving 1",
         "- a\n  - b\n    - c\n  - d\n- e\n\t- f",
         {{B, 0, U"a"}, {B, 1, U"b"}, {B, 2, U"c"}, {B, 1, U"d"}, {B, 0, U"e"}, {B, 1, U"f"}}},
        {"a star bullet, a dash without a blank is a paragraph", "* star\n-no", {{B, 0, U"star -no"}}},
        {"a line after a bullet joins it; after a blank line it is a new paragraph",
         "- item\n  more\n\nnew\nline",
         {{B, 0, U"item more"}, {G, 0, U""}, {P, 0, U"new line"}}},
        {"several blank lines give one gap, leading ones none, a final line feed one",
         "\n\n  \na\n\n\n\nb\n",
         {{P, 0, U"a"}, {G, 0, U""}, {P, 0, U"b"}, {G, 0, U""}}},
        {"quote markers are dropped, a quoted heading still counts",
         "> quoted words\n\n> ## head\n>- item",
         {{P, 0, U"quoted words"}, {G, 0, U""}, {H, 1, U"head"}, {B, 0, U"item"}}},
        {"a heading resets the bullet nesting",
         "  - deep\n## h\n- top",
         {{B, 0, U"deep"}, {H, 1, U"h"}, {B, 0, U"top"}}},
        {"carriage returns are trimmed", "## v2\r\n- a\r\n", {{H, 1, U"v2"}, {B, 0, U"a"}, {G, 0, U""}}},
        {"empty text", "", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ChangelogText::parse(c.text), c.blocks) << c.what;
}

// Only a closed double-star pair becomes a bold run. Single stars and backquotes split the text
// into plain runs and drop their markers. Markers that are unclosed, empty or bare stay in the
// text as written.
TEST(ChangelogParse, InlineRunsTable) {
    const struct {
        std::u32string text;
        std::vector<InlineRun> runs;
    } cases[] = {
        {U"plain", {{U"plain", false}}},
        {U"a **bold** b", {{U"a ", false}, {U"bold", true}, {U" b", false}}},
        {U"an *emph* word", {{U"an ", false}, {U"emph", false}, {U" word", false}}},
        {U"run `code *x*` on", {{U"run ", false}, {U"code *x*", false}, {U" on", false}}},
        {U"a ** b", {{U"a ** b", false}}},
        {U"**x* y", {{U"*x", false}, {U" y", false}}},
        {U"empty `` quotes", {{U"empty `` quotes", false}}},
        {U"un**closed", {{U"un**closed", false}}},
        {U"x**y**z", {{U"x", false}, {U"y", true}, {U"z", false}}},
        {U"a * b", {{U"a * b", false}}},
        {U"**", {{U"**", false}}},
        {U"", {}},
    };
    // ui::toUtf8 serves only to print the failing row.
    for (const auto& c : cases) EXPECT_EQ(ChangelogText::inlineRuns(c.text), c.runs) << ui::toUtf8(c.text);
}

// With a unit of 6, the heading is 4u = 24 in size, at y = 6 + 6 = 12. Bullet signs sit at 0.5u =
// 3 and 3 + 24 = 27. Bullet text sits at 4u = 24, and nested text at 8u = 48.
TEST(ChangelogLayout, UnitsIndentsAndBreaks) {
    ChangelogText t;
    t.setUnit(6.f);
    t.setText("# T\n## 1.0.0\n- one **bold** word\n  - nested\n\nfirst x**y**z and a long tail of words here");
    const float width = 300.f;
    // heightForWidth lays the text out at this width and scale, and pieces() then returns that
    // layout.
    const float total = t.heightForWidth(width, 1.f);
    const auto& pieces = t.pieces();
    ASSERT_FALSE(pieces.empty());

    // The heading: in the bold face, at its level's size, below the top margin and its space above.
    EXPECT_EQ(pieces[0].font.file(), &resources::installer::Sans_Bold_ttf);
    EXPECT_FLOAT_EQ(pieces[0].font.size(), 4.0f * 6.f);
    EXPECT_FLOAT_EQ(pieces[0].y, 6.f + 1.0f * 6.f);

    // Bullet signs at 0.5u plus 4u per level; their text 4u further.
    std::vector<const ChangelogText::Piece*> signs;
    // Bullet signs are found by their glyph. The text has exactly two items, so exactly two signs.
    for (const auto& p : pieces)
        if (p.text == U"\u2022") signs.push_back(&p);
    ASSERT_EQ(signs.size(), 2u);
    EXPECT_FLOAT_EQ(signs[0]->x, 0.5f * 6.f);
    EXPECT_FLOAT_EQ(signs[1]->x, 0.5f * 6.f + 4.f * 6.f);
    bool boldPiece = false;
    for (const auto& p : pieces) {
        // The flag of the piece whose text is "bold" must be set; the words around it are separate
        // pieces.
        if (p.text == U"bold") boldPiece = p.bold;
        if (p.text == U"one") {
            EXPECT_FLOAT_EQ(p.x, 4.f * 6.f);
        }
        if (p.text == U"nested") {
            EXPECT_FLOAT_EQ(p.x, 8.f * 6.f);
        }
    }
    EXPECT_TRUE(boldPiece);

    // Every piece starts inside the width; "x**y**z" never breaks inside; a wrapped
    // paragraph takes more than one line.
    float lowest = 0.f;
    for (const auto& p : pieces) {
        EXPECT_LT(p.x, width);
        lowest = std::max(lowest, p.y + p.height);
    }
    // The total height is the lowest piece's bottom plus 0.3u and one more unit: 0.3 * 6 + 6 =
    // 7.8.
    EXPECT_FLOAT_EQ(total, lowest + 0.3f * 6.f + 6.f);
    int yLines = 0;
    float lastY = -1.f;
    // Each change of y among non-bold pieces, taken in order, counts as a new line.
    for (const auto& p : pieces)
        if (p.y != lastY && !p.bold) {
            ++yLines;
            lastY = p.y;
        }
    EXPECT_GE(yLines, 4);

    // The same width and scale arrange once; a unit, even the same one, arranges again.
    const int n = t.arrangements();
    t.arrange(width, 1.f);
    EXPECT_EQ(t.arrangements(), n);
    t.setUnit(6.f);
    t.arrange(width, 1.f);
    EXPECT_EQ(t.arrangements(), n + 1);
    t.arrange(width, 2.f);
    EXPECT_EQ(t.arrangements(), n + 2);
}

// At a width of 40, the long word gets a line of its own, starting at x = 0 below "short", and is
// never split.
TEST(ChangelogLayout, AWordWiderThanTheLineOverflowsAndIsNotBroken) {
    ChangelogText t;
    t.setText("short averyveryveryverylongword end");
    t.arrange(40.f, 1.f);
    std::vector<std::u32string> texts;
    for (const auto& p : t.pieces()) texts.push_back(p.text);
    EXPECT_EQ(texts, (std::vector<std::u32string>{U"short", U"averyveryveryverylongword", U"end"}));
    EXPECT_FLOAT_EQ(t.pieces()[1].x, 0.f);
    EXPECT_GT(t.pieces()[1].y, t.pieces()[0].y);
}

class ChangelogRead : public TempDir {};

// On success the file's bytes replace `text`. On any refusal, `text` keeps its old value and the
// error names the file.
TEST_F(ChangelogRead, RefusesWhatItMustNotShow) {
    std::string text = "kept", error;
    put(dir / "ok.md", "## 1.0\n");
    EXPECT_TRUE(readChangelog(dir / "ok.md", text, error));
    EXPECT_EQ(text, "## 1.0\n");

    // One byte over kMaxTextBytes is enough to be refused.
    put(dir / "big.md", std::string(ChangelogText::kMaxTextBytes + 1, 'a'));
    ::mkfifo((dir / "fifo.md").c_str(), 0600);
    std::filesystem::create_directory(dir / "folder.md");
    for (const char* name : {"big.md", "fifo.md", "folder.md", "missing.md"}) {
        text = "kept";
        error.clear();
        EXPECT_FALSE(readChangelog(dir / name, text, error)) << name;
        EXPECT_EQ(text, "kept") << name;
        EXPECT_NE(error.find(name), std::string::npos) << error;
    }
}

// The indents grow by one space per line, so each item nests one level deeper than the one before.
// The item with 1999 spaces reaches level 1999.
TEST(ChangelogParse, HostileTextParsesWhole) {
    // Malformed UTF-8, zero bytes, deep indents and unclosed markers lose no
    // line and end in linear time.
    std::string text = "\xff\xfe## \xc3(\n";
    text += std::string("- a\0b\n", 6);
    for (int i = 0; i < 2000; ++i) text += std::string(static_cast<std::size_t>(i), ' ') + "- x\n";
    text += std::string(200000, '*') + "\n" + std::string(200000, '`');
    const auto blocks = ChangelogText::parse(text);
    // Two blocks come from the first lines and 2000 from the items; the star and backquote lines
    // add none.
    ASSERT_EQ(blocks.size(), 2002u) << "the last two lines join the last item";
    // Each byte that is not valid UTF-8 becomes one replacement character. Because the line does
    // not begin with "#", it stays a paragraph.
    EXPECT_EQ(blocks[0].text, U"\uFFFD\uFFFD## \uFFFD(");
    // The zero byte is kept as text, so the block is three characters long.
    EXPECT_EQ(blocks[1].text, std::u32string(U"a\0b", 3));
    EXPECT_EQ(blocks[2001].level, 1999);
    // Over 400000 unmatched markers, inlineRuns must still finish and keep text.
    const auto runs = ChangelogText::inlineRuns(blocks.back().text);
    std::size_t chars = 0;
    for (const auto& r : runs) chars += r.text.size();
    EXPECT_GT(chars, 0u);
}
