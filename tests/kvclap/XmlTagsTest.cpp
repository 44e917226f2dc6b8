#include "kvclap/XmlTags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each tag as "kind name a=value ...": S start, E end, M empty; after a "!"
// when it broke off a tag that was not well formed.
std::vector<std::string> tags(std::string_view text) {
    std::vector<std::string> out;
    kvclap::XmlTagReader reader(text);
    kvclap::XmlTag tag;
    while (reader.next(tag)) {
        std::string line = reader.cutShort() ? "!" : "";
        line += tag.kind == kvclap::XmlTag::Kind::Start ? "S " : tag.kind == kvclap::XmlTag::Kind::End ? "E " : "M ";
        line += tag.name;
        for (const auto& a : tag.attributes) line += " " + std::string(a.name) + "=" + std::string(reader.value(a));
        EXPECT_EQ(text[tag.begin], '<');
        EXPECT_EQ(text[tag.end - 1], '>');
        out.push_back(line);
    }
    return out;
}

using Tags = std::vector<std::string>;

TEST(XmlTags, ReadsTagsAndSkipsWhatIsNotWellFormed) {
    struct Case {
        const char* label;
        std::string text;
        Tags want;
    };
    const Case cases[] = {
        {"a preset's head",
         "<?xml version=\"1.0\"?>\n\n<U P=\"Guest Author=\" Author=\"x\">\n  <Notes>n</Notes>",
         {"S U P=Guest Author= Author=x", "S Notes", "E Notes"}},
        {"quotes, blanks and lines", "<a\n b = 'it\"s'\tc=\"\"/>< /x></ y ></z >", {"M a b=it\"s c=", "!E z"}},
        {"valueless names are passed over", "<Tags junk>", {"S Tags"}},
        {"comments, CDATA and declarations", "<!-- <a/> --><![CDATA[<b/>]]><!DOCTYPE c><d/>", {"M d"}},
        {"an open value ends at the next <", "<a v=\"x<b w=\"1\"/><c/>", {"!M b w=1", "M c"}},
        {"a tag without its >", "<a v=\"1\" <b/>", {"!M b"}},
        {"a lone slash", "<a / b=\"1\"><c/>", {"!M c"}},
        {"a comment after a broken tag", "<a v=\"<!-- --><b/>", {"M b"}},
        {"an end tag breaks off too", "<a v=\"</b>", {"!E b"}},
        {"unclosed comment hides the rest", "<a/><!-- <b/>", {"M a"}},
        {"text only", "plain > text", {}},
        {"cut inside the name", "<a", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(tags(c.text), c.want) << c.label;
}

TEST(XmlTags, HostileTextsOfAMebibyteFinish) {
    // Patterns that make a searching reader go back over the text again and
    // again; this one reads each byte a bounded number of times.
    for (const std::string unit : {"<a /", "<a b=\"", "<a b", "<", "<!", "<a b=\"\"", "</", "<?"}) {
        std::string text;
        while (text.size() < (std::size_t{1} << 20)) text += unit;
        text += "/>";
        EXPECT_LE(tags(text).size(), 1u) << unit;
    }
}

}  // namespace
