// Measuring, line breaking and drawing of text from the embedded fonts.
#include <gtest/gtest.h>

#include <cmath>

#include "resources/Fonts.h"
#include "ui/Canvas.h"
#include "ui/Ellipsis.h"
#include "ui/Frame.h"
#include "ui/Utf.h"
#include "ui/offscreen/TestWindow.h"

namespace ui::test {
namespace {

// A shared 16-pixel regular font at the default scale.
const Font kFont(16.f, resources::fonts::Rounded_Regular_otf);

TEST(Font, AllFourWeightsLoadAndMeasureLogically) {
    for (const auto* file : {&resources::fonts::Rounded_Ultralight_otf, &resources::fonts::Rounded_Light_otf,
                             &resources::fonts::Rounded_Regular_otf, &resources::fonts::Rounded_Semibold_otf}) {
        // The same size at scales 1 and 2: the pixel size doubles while widths and line heights
        // stay logical.
        const Font one(12.f, *file, 1.f), two(12.f, *file, 2.f);
        ASSERT_TRUE(one.isValid()) << file->name;
        EXPECT_EQ(two.pixelSize(), 24) << file->name;
        const float w = one.stringWidth(std::string_view("Tarnwick 1.0"));
        EXPECT_GT(w, 30.f) << file->name;
        // 'Tarnwick 1.0' has 12 characters, each narrower than the 12-pixel size, which gives the
        // upper bound 12 * 12.
        EXPECT_LT(w, 12.f * 12.f) << file->name;
        EXPECT_NEAR(two.stringWidth(std::string_view("Tarnwick 1.0")), w, 0.01f)
            << "same logical width at DPI 2: " << file->name;
        EXPECT_NEAR(two.lineHeight(), one.lineHeight(), 0.5f) << file->name;
        EXPECT_GT(one.lineHeight(), one.capitalHeight()) << file->name;
    }
    // A default font is invalid and measures any string as 0 wide.
    EXPECT_FALSE(Font().isValid());
    EXPECT_EQ(Font().stringWidth(std::string_view("abc")), 0.f);
}

TEST(Font, WidthIsTheSumOfAdvances) {
    // The width of 'ab' is exactly the two advances, with no adjustment between the pair.
    EXPECT_FLOAT_EQ(kFont.stringWidth(std::string_view("ab")), kFont.advance(U'a') + kFont.advance(U'b'));
    EXPECT_FLOAT_EQ(kFont.stringWidth(std::string_view("é")), kFont.advance(U'é')) << "UTF-8 input";
    EXPECT_FLOAT_EQ(kFont.stringWidth(std::string_view("")), 0.f);
}

// lineBreaks returns the index of the character that starts each new line; an empty list means a
// single line.
TEST(Font, LineBreaks) {
    const auto width = [](const char* s) { return kFont.stringWidth(std::string_view(s)); };
    struct Case {
        const char* label;
        const char* text;
        float width;
        std::vector<int> want;
    };
    // 'hello   world' at the width of 'hello  w': the blanks at 5..7 hang on the first line and
    // the 'w' at 8 starts the second.
    const Case cases[] = {
        {"fits", "hello world", width("hello world") + 1, {}},
        {"breaks after the blank", "hello world", width("hello wor"), {6}},
        {"several words", "aa aa aa", width("aa a"), {3, 6}},
        {"long word breaks inside", "abcdefgh", width("abcd") + 0.5f, {4}},
        {"newline always breaks", "ab\ncd", 1000, {3}},
        {"empty line from two newlines", "a\n\nb", 1000, {2, 3}},
        {"trailing blanks hang", "hello    ", width("hello"), {}},
        {"blanks at the break stay on the first line", "hello   world", width("hello  w"), {8}},
        {"tab is a blank", "ab\tcd", width("ab\tc"), {3}},
    };
    for (const auto& c : cases) {
        // 'a\n\nb' breaks after each newline: at 2 the empty line starts and at 3 the 'b'.
        EXPECT_EQ(kFont.lineBreaks(toUtf32(c.text), c.width), c.want) << c.label;
        const Font two(16.f, resources::fonts::Rounded_Regular_otf, 2.f);
        // Widths are logical, so the scale-2 font has to break at the same places.
        EXPECT_EQ(two.lineBreaks(toUtf32(c.text), c.width), c.want) << c.label << " at DPI 2";
    }
}

TEST(Text, LayoutPlacesLinesByJustification) {
    const std::u32string word = U"Hi";
    const float w = kFont.stringWidth(word), lh = kFont.lineHeight(), cap = kFont.capitalHeight();
    const Bounds box{10, 20, 100, 50};
    struct Case {
        const char* label;
        int justification;
        float wantX, wantBaseline;
    };
    // The box spans x 10..110 and y 20..70: centred x is 10 + (100 - w) / 2, right-aligned 110 -
    // w, the bottom baseline 70; vertically centred baselines are floored to whole pixels, the top
    // one is not.
    const Case cases[] = {
        {"centred", Font::kCenter, 10 + (100 - w) / 2, std::floor(20 + (50 + cap) / 2)},
        {"left", Font::kLeft, 10, std::floor(20 + (50 + cap) / 2)},
        {"right", Font::kRight, 110 - w, std::floor(20 + (50 + cap) / 2)},
        {"top", Font::kTop, 10 + (100 - w) / 2, 20 + (cap + lh) / 2},
        {"bottom right", Font::kBottomRight, 110 - w, 70},
    };
    for (const auto& c : cases) {
        const auto lines = layoutText(word, kFont, c.justification, false, box);
        ASSERT_EQ(lines.size(), 1u) << c.label;
        EXPECT_NEAR(lines[0].x, c.wantX, 1e-3) << c.label;
        EXPECT_NEAR(lines[0].baseline, c.wantBaseline, 1e-3) << c.label;
    }
    // The width of 'one tw' cannot hold two of these words, so three lines come out, their
    // baselines one line height apart.
    const auto lines =
        layoutText(U"one two three", kFont, Font::kTopLeft, true, {0, 0, kFont.stringWidth(U"one tw"), 200});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NEAR(lines[2].baseline - lines[0].baseline, 2 * lh, 1e-3);
}

TEST(Text, DrawsInkInsideItsMeasuredWidth) {
    for (const float scale : {1.f, 2.f}) {
        Frame root;
        const Font font(40.f, resources::fonts::Rounded_Semibold_otf);
        const float w = font.stringWidth(std::string_view("HH"));
        root.onDraw = [&](Canvas& c) {
            c.setColor(0xffffffffu);
            c.text("HH", font, Font::kLeft, 0, 0, 200, 60);
        };
        offscreen::TestWindow window(root, 200, 60, scale);
        window.render();
        int inkInside = 0, inkBeyond = 0;
        // Half-pixel steps from 0.25 hit each device pixel at scale 2 and each pixel twice at
        // scale 1; only samples with alpha above 0x80 count as ink.
        for (float x = 0.25f; x < 200; x += 0.5f) {
            for (float y = 0.25f; y < 60; y += 0.5f) {
                if ((window.pixel(x, y) >> 24) > 0x80) ++(x < w ? inkInside : inkBeyond);
            }
        }
        EXPECT_GT(inkInside, 100) << scale;
        // No ink may reach past the measured width w.
        EXPECT_EQ(inkBeyond, 0) << scale;
    }
}

TEST(Text, EllipsizeFitsTheBoxAndCutsOnWholeCharacters) {
    // 255 bytes with two- and three-byte characters, as a user's or a file's name can be.
    std::string longName;
    while (longName.size() < 240) longName += "Wäffle 長い ";
    const std::string marked = "Évolution\xff Wäffle";  // a stray byte reads as U+FFFD
    const Font two(16.f, resources::fonts::Rounded_Regular_otf, 2.f);
    struct Case {
        const char* label;
        std::string text;
        float width;
        bool cut;
    };
    // 'Soft    Keys' at the width of 'Soft  ' plus 12 checks that blanks before the cut are not
    // kept before the ellipsis.
    const Case cases[] = {
        {"fits exactly", "Felt", kFont.stringWidth(std::string_view("Felt")), false},
        {"long name", longName, 120.f, true},
        {"wide characters", "長い名前の音色です長い名前の音色です", 20.f, true},
        {"malformed byte", marked, 50.f, true},
        {"blank before the cut dropped", "Soft    Keys", kFont.stringWidth(std::string_view("Soft  ")) + 12.f, true},
        {"not even the ellipsis fits", "Felt", 1.f, true},
        {"empty", "", 0.f, false},
    };
    for (const Case& c : cases) {
        for (const Font* font : {&kFont, &two}) {
            // Each case runs at both scales, and the result must fit the width within 0.01.
            const std::string shown = ellipsize(c.text, *font, c.width);
            EXPECT_LE(font->stringWidth(std::string_view(shown)), c.width + 0.01f) << c.label;
            if (!c.cut) {
                EXPECT_EQ(shown, c.text) << c.label << ": a text that fits comes back byte for byte";
                continue;
            }
            const std::u32string full = toUtf32(c.text), cut = toUtf32(shown);
            // An empty result is allowed only when the ellipsis alone is wider than the box.
            if (cut.empty()) {
                EXPECT_GT(font->advance(U'\u2026'), c.width) << c.label;
                continue;
            }
            // Otherwise the result is a prefix of whole input characters, with no blank at its
            // end, followed by U+2026.
            ASSERT_EQ(cut.back(), U'\u2026') << c.label;
            const std::u32string kept = cut.substr(0, cut.size() - 1);
            EXPECT_EQ(full.compare(0, kept.size(), kept), 0) << c.label << ": a prefix of whole characters";
            EXPECT_TRUE(kept.empty() || kept.back() != U' ') << c.label;
            // The longest such prefix: one more character would not fit.
            std::size_t next = kept.size();
            while (next < full.size() && full[next] == U' ') ++next;
            // Blanks after the kept prefix are skipped since they are dropped anyway; the next
            // visible character plus the ellipsis must then overflow the width.
            if (next < full.size()) {
                EXPECT_GT(font->stringWidth(full.substr(0, next + 1) + U'\u2026'), c.width) << c.label;
            }
        }
    }
}

TEST(Utf, RoundTripsAndReplacesMalformedInput) {
    // Covers one- to four-byte UTF-8 sequences in both directions.
    EXPECT_EQ(toUtf32("aé€😀"), (std::u32string{U'a', U'é', U'€', U'😀'}));
    EXPECT_EQ(toUtf8(U"aé€😀"), "aé€😀");
    struct Case {
        const char* label;
        std::string in;
        std::u32string want;
    };
    // Each malformed sequence becomes a single U+FFFD, not one per byte, while valid neighbours
    // such as 'a' and 'z' stay.
    const Case cases[] = {
        {"truncated sequence", "a\xe2\x82", U"a\xfffd"},   {"stray continuation", "\x80z", U"\xfffdz"},
        {"overlong slash", "\xc0\xaf", U"\xfffd"},         {"surrogate", "\xed\xa0\x80", U"\xfffd"},
        {"above U+10FFFF", "\xf4\x90\x80\x80", U"\xfffd"},
    };
    for (const auto& c : cases) EXPECT_EQ(toUtf32(c.in), c.want) << c.label;
}

}  // namespace
}  // namespace ui::test
