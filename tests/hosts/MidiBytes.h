#pragma once
// Standard MIDI files built byte by byte in the tests.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace midibytes {

using namespace std::string_literals;

inline std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

inline std::string be16(uint16_t v) { return bytes({v >> 8, v & 0xFF}); }

inline std::string be32(uint32_t v) {
    return bytes({int(v >> 24), int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)});
}

// A variable-length number as a delta time.
inline std::string vlq(uint32_t v) {
    std::string out(1, static_cast<char>(v & 0x7F));
    while (v >>= 7) out.insert(out.begin(), static_cast<char>((v & 0x7F) | 0x80));
    return out;
}

struct TimedBytes {
    uint32_t tick;
    std::string bytes;
};

// A track's events from absolute ticks (in order), ended by an end-of-track event at `endTick`.
inline std::string events(const std::vector<TimedBytes>& timed, uint32_t endTick) {
    std::string out;
    uint32_t last = 0;
    for (const auto& e : timed) {
        out += vlq(e.tick - last) + e.bytes;
        last = e.tick;
    }
    return out + vlq(endTick - last) + bytes({0xFF, 0x2F, 0x00});
}

inline std::string header(uint16_t format, uint16_t tracks, uint16_t division) {
    return "MThd"s + be32(6) + be16(format) + be16(tracks) + be16(division);
}

inline std::string track(const std::string& events) {
    return "MTrk"s + be32(static_cast<uint32_t>(events.size())) + events;
}

inline std::string smf(uint16_t format, uint16_t division, const std::vector<std::string>& tracks) {
    std::string out = header(format, static_cast<uint16_t>(tracks.size()), division);
    for (const auto& t : tracks) out += track(t);
    return out;
}

}  // namespace midibytes
