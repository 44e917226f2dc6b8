#include "kvclap/XmlTags.h"

namespace kvclap {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Bytes that end a name: blanks and markup.
bool endsName(char c) { return isBlank(c) || c == '<' || c == '>' || c == '/' || c == '=' || c == '"' || c == '\''; }

}  // namespace

const XmlAttribute* XmlTag::attribute(std::string_view attributeName) const {
    for (const auto& a : attributes)
        if (a.name == attributeName) return &a;
    return nullptr;
}

bool XmlTagReader::next(XmlTag& tag) {
    // A broken tag goes on up to the next "<" (never past one), so the tag
    // met there broke it off unless a comment or the like stood between.
    brokeOff = false;
    while (pos < text.size()) {
        const auto at = text.find('<', pos);
        if (at == std::string_view::npos) {
            pos = text.size();
            return false;
        }
        if (skipSpecial(at)) {
            brokeOff = false;
            continue;
        }
        if (readTag(at, tag)) return true;
        brokeOff = true;
    }
    return false;
}

bool XmlTagReader::skipSpecial(std::size_t at) {
    // Each construct runs to its terminator, or to the end of the text when
    // it has none: what was searched is never searched again.
    auto skipTo = [&](std::string_view close) {
        const auto end = text.find(close, at + 2);
        pos = end == std::string_view::npos ? text.size() : end + close.size();
        return true;
    };
    const auto rest = text.substr(at);
    if (rest.starts_with("<?")) return skipTo("?>");
    if (rest.starts_with("<!--")) return skipTo("-->");
    if (rest.starts_with("<![CDATA[")) return skipTo("]]>");
    if (rest.starts_with("<!")) return skipTo(">");
    return false;
}

bool XmlTagReader::readTag(std::size_t at, XmlTag& tag) {
    const std::size_t size = text.size();
    std::size_t i = at + 1;
    // Gives up on a malformed tag: reading goes on at the next "<" at or
    // after `from` (never before it, so no byte is read twice).
    auto fail = [&](std::size_t from) {
        const auto next = text.find('<', from);
        pos = next == std::string_view::npos ? size : next;
        return false;
    };

    const bool closing = i < size && text[i] == '/';
    if (closing) ++i;
    const std::size_t nameBegin = i;
    while (i < size && !endsName(text[i])) ++i;
    if (i == nameBegin) return fail(i);
    tag.name = text.substr(nameBegin, i - nameBegin);
    tag.begin = at;
    tag.attributes.clear();

    if (closing) {
        while (i < size && isBlank(text[i])) ++i;
        if (i >= size || text[i] != '>') return fail(i);
        tag.kind = XmlTag::Kind::End;
        tag.end = pos = i + 1;
        return true;
    }

    for (;;) {
        while (i < size && isBlank(text[i])) ++i;
        if (i >= size) return fail(i);
        if (text[i] == '>') {
            tag.kind = XmlTag::Kind::Start;
            tag.end = pos = i + 1;
            return true;
        }
        if (text[i] == '/') {
            if (i + 1 < size && text[i + 1] == '>') {
                tag.kind = XmlTag::Kind::Empty;
                tag.end = pos = i + 2;
                return true;
            }
            return fail(i + 1);
        }
        const std::size_t attrBegin = i;
        while (i < size && !endsName(text[i])) ++i;
        if (i == attrBegin) return fail(i + (text[i] == '<' ? 0 : 1));
        const auto attrName = text.substr(attrBegin, i - attrBegin);
        std::size_t j = i;
        while (j < size && isBlank(text[j])) ++j;
        if (j >= size || text[j] != '=') continue;  // a name without a value: passed over
        i = j + 1;
        while (i < size && isBlank(text[i])) ++i;
        if (i >= size || (text[i] != '"' && text[i] != '\'')) return fail(i);
        const char quote = text[i++];
        const std::size_t valueBegin = i;
        // A value never holds "<" (the writers escape it): one that does is
        // unclosed, and reading goes on at that "<".
        while (i < size && text[i] != quote && text[i] != '<') ++i;
        if (i >= size || text[i] != quote) return fail(i);
        tag.attributes.push_back({attrName, valueBegin, i});
        ++i;
    }
}

}  // namespace kvclap
