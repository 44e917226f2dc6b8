#include "kvclap/XmlText.h"

#include <array>
#include <utility>

namespace kvclap
{
namespace
{

struct Entity
{
    std::string_view encoded;
    char decoded;
};

// Decoding order matters: "&amp;" last, so that a literal "&lt;" written
// as "&amp;lt;" survives a round trip.
constexpr std::array<Entity, 5> kEntities{{
    {"&quot;", '"'},  // double quote
    {"&apos;", '\''}, // apostrophe (never written, but read)
    {"&lt;", '<'},    // less than
    {"&gt;", '>'},    // greater than
    {"&amp;", '&'},   // ampersand
}};
static_assert(kEntities.size() == 5);

} // namespace

std::string escapeXml(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        switch (c)
        {
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string unescapeXml(std::string_view text)
{
    std::string out(text);
    for (const auto& entity : kEntities)
    {
        for (auto at = out.find(entity.encoded); at != std::string::npos; at = out.find(entity.encoded, at + 1))
            out.replace(at, entity.encoded.size(), 1, entity.decoded);
    }
    return out;
}

} // namespace kvclap
