#pragma once
// Reads the markup of the maker's plain-text XML files (presets, the settings
// store) tag by tag, so that readers find an attribute in its element's own
// attribute list and an element where it truly starts, never inside another
// attribute's value.
//
// It is no XML parser: it does not check nesting, decode entities or read
// text content; it only cuts the text into tags. A tag that is not well
// formed (an unclosed value, a "<" inside a tag) is skipped and reading goes
// on at the next "<". Every byte is looked at a bounded number of times, so
// reading a whole text takes time linear in its size, whatever it holds.

#include <cstddef>
#include <string_view>
#include <vector>

namespace kvclap {

struct XmlAttribute {
    std::string_view name;
    std::size_t valueBegin = 0;  // the value's bytes in the text, quotes excluded
    std::size_t valueEnd = 0;
};

struct XmlTag {
    enum class Kind {
        Start,  // <name ...>
        End,    // </name>
        Empty,  // <name .../>
    };
    Kind kind = Kind::Start;
    std::string_view name;
    std::size_t begin = 0;                 // the "<"
    std::size_t end = 0;                   // just after the ">"
    std::vector<XmlAttribute> attributes;  // in text order; valueless ones are left out

    // The first attribute of that name, or null.
    const XmlAttribute* attribute(std::string_view attributeName) const;
};

class XmlTagReader {
public:
    explicit XmlTagReader(std::string_view text) : text(text) {}

    // The next start, end or empty-element tag; false at the end of the
    // text. Declarations, processing instructions, comments and CDATA
    // sections are passed over.
    bool next(XmlTag& tag);

    // Whether the tag `next` gave last was met right where a tag that is not
    // well formed broke off (its "<" is what ended the reading of that
    // one). Taking such a tag out of the text would join the broken tag to
    // whatever follows, which may then read as a tag of its own.
    bool cutShort() const { return brokeOff; }

    // An attribute's raw (still escaped) value.
    std::string_view value(const XmlAttribute& attribute) const {
        return text.substr(attribute.valueBegin, attribute.valueEnd - attribute.valueBegin);
    }

private:
    // Reads the tag at the "<" at `at`; false (with `pos` where to go on)
    // when it is not well formed.
    bool readTag(std::size_t at, XmlTag& tag);
    bool skipSpecial(std::size_t at);

    std::string_view text;
    std::size_t pos = 0;
    bool brokeOff = false;
};

}  // namespace kvclap
