/*
 * Checks the XML text helpers. escapeXml rewrites only the double quote, &, < and >, leaving
 * apostrophes and newlines as they are. unescapeXml decodes the five named entities in one
 * left-to-right pass and leaves numeric, unknown or unterminated ones as written.
 */
#include "kvclap/XmlText.h"

#include <gtest/gtest.h>

namespace {

TEST(XmlTextTest, EscapesExactlyFourCharacters) {
    EXPECT_EQ(kvclap::escapeXml("a\"b&c<d>e'f\n"), "a&quot;b&amp;c&lt;d&gt;e'f\n");
    EXPECT_EQ(kvclap::escapeXml(""), "");
}

TEST(XmlTextTest, UnescapesOneEntityKindAtATime) {
    struct Case {
        const char* in;
        const char* want;
    };
    const Case cases[] = {
        {"&quot;&apos;&lt;&gt;&amp;", "\"'<>&"},
        {"&amp;lt;", "&lt;"},    // an escaped entity stays an entity
        {"&amp;amp;", "&amp;"},  // decoded once, not repeatedly
        {"&#65;&unknown;", "&#65;&unknown;"},
        {"&lt", "&lt"},  // unterminated
        {"&&lt;;", "&<;"},
    };
    for (const auto& c : cases) EXPECT_EQ(kvclap::unescapeXml(c.in), c.want) << c.in;
}

TEST(XmlTextTest, RoundTripsEveryByte) {
    std::string all;
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    EXPECT_EQ(kvclap::unescapeXml(kvclap::escapeXml(all)), all);
    // Text that already spells entities survives the round trip because escaping turns each & into
    // &amp; first.
    EXPECT_EQ(kvclap::unescapeXml(kvclap::escapeXml("&amp;lt;&quot;")), "&amp;lt;&quot;");
}

}  // namespace
