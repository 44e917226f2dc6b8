#pragma once
// Standard MIDI files built byte by byte in the tests.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace midibytes
{

using namespace std::string_literals;

inline std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

inline std::string be16(uint16_t v)
{
    return bytes({v >> 8, v & 0xFF});
}

inline std::string be32(uint32_t v)
{
    return bytes({int(v >> 24), int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)});
}

inline std::string header(uint16_t format, uint16_t tracks, uint16_t division)
{
    return "MThd"s + be32(6) + be16(format) + be16(tracks) + be16(division);
}

inline std::string track(const std::string& events)
{
    return "MTrk"s + be32(static_cast<uint32_t>(events.size())) + events;
}

inline std::string smf(uint16_t format, uint16_t division, const std::vector<std::string>& tracks)
{
    std::string out = header(format, static_cast<uint16_t>(tracks.size()), division);
    for (const auto& t : tracks)
        out += track(t);
    return out;
}

} // namespace midibytes
