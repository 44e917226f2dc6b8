// Tuning files (".tun"): read into 128 key offsets and a display name, or
// into a message the editor shows as "Could not load <file>: <error>".
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarnwick {

struct TuningFileResult {
    TuningFileResult();

    bool ok = false;
    std::string error;  // set when !ok
    std::string name;   // cleaned display name when ok
    // Offset of MIDI key k from A4 (440 Hz) in semitones, in [-128, 128].
    std::array<double, 128> semitones{};
    // 1 when key k plays.
    std::array<std::uint8_t, 128> plays{};
};

// Files and texts longer than this are refused.
inline constexpr std::size_t kMaxTuningFileBytes = 1048576;

// Reads the file; its stem names a scale that has no name of its own.
TuningFileResult loadTuningFile(const std::filesystem::path& path);
// The whole parse, no file access.
TuningFileResult parseTuningText(std::string_view text, std::string_view fallbackName);

// Paths are UTF-8 bytes on this platform; both directions keep them as they are.
std::string pathToUtf8(const std::filesystem::path& path);
std::filesystem::path pathFromUtf8(std::string_view text);

}  // namespace tarnwick
