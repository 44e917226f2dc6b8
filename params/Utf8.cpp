#include "params/Utf8.h"

namespace tarnwick {
namespace {

bool isContinuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

}  // namespace

bool isWellFormedUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t follow = 0;
        if (c < 0x80)
            follow = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            follow = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            follow = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            follow = 3;
        else
            return false;
        if (i + follow >= text.size()) return false;
        for (std::size_t k = 1; k <= follow; ++k)
            if (!isContinuation(static_cast<unsigned char>(text[i + k]))) return false;
        i += follow + 1;
    }
    return true;
}

std::string_view clipUtf8(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    // Cut before the sequence that straddles the limit: look back up to three
    // bytes for its lead byte; a longer run of continuation bytes is
    // malformed, so keep stepping back four at a time.
    auto cont = [&](std::size_t i) { return isContinuation(static_cast<unsigned char>(text[i])); };
    for (std::size_t i = limit; i > 0; i = i >= 4 ? i - 4 : 0) {
        for (std::size_t back = 0; back < 4 && back <= i; ++back)
            if (!cont(i - back)) return text.substr(0, i - back);
    }
    return {};
}

}  // namespace tarnwick
