#include "kvclap/XmlText.h"

#include <array>
#include <utility>

namespace kvclap {
namespace {

struct Entity {
    std::string_view encoded;
    char decoded;
};

// Decoding order matters: "&amp;" last, so that a literal "&lt;" written
// as "&amp;lt;" survives a round trip.
constexpr std::array<Entity, 5> kEntities{{
    {"&quot;", '"'},   // double quote
    {"&apos;", '\''},  // apostrophe (never written, but read)
    {"&lt;", '<'},     // less than
    {"&gt;", '>'},     // greater than
    {"&amp;", '&'},    // ampersand
}};
static_assert(kEntities.size() == 5);

}  // namespace

std::string escapeXml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string unescapeXml(std::string_view text) {
    // One pass per entity, each copying the text once: replacing in place
    // would move the tail for every entity and take quadratic time on a
    // hostile file full of them. Continuing the scan after each match is the
    // same as resuming just after the inserted character.
    std::string out(text);
    std::string next;
    for (const auto& entity : kEntities) {
        auto at = out.find(entity.encoded);
        if (at == std::string::npos) continue;
        next.clear();
        next.reserve(out.size());
        std::size_t from = 0;
        for (; at != std::string::npos; at = out.find(entity.encoded, from)) {
            next.append(out, from, at - from);
            next += entity.decoded;
            from = at + entity.encoded.size();
        }
        next.append(out, from, std::string::npos);
        out.swap(next);
    }
    return out;
}

}  // namespace kvclap
