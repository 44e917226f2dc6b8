#pragma once
// Whole-file reads and writes of user data.
//
// Every user file (presets, favourites, settings, installer settings) is
// written through writeFileAtomic, so that a crash or a full disk never leaves
// a half-written file behind, and read through readRegularFile, so that a
// FIFO, a folder or an oversized file can never block or exhaust a reader.
// Main-thread (or any non-audio thread) only.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform
{

// Writes `bytes` to a temporary file beside `target`, flushes it to disk and
// renames it over `target`. On failure the temporary file is removed, an
// existing `target` is left whole, and the reason goes to `error`. A target
// that exists and is not a regular file (or a link to one) is refused.
bool writeFileAtomic(const std::filesystem::path& target, std::string_view bytes,
                     std::string* error = nullptr);

// Reads a whole regular file of at most `maxBytes` bytes into `out`. Refuses,
// without blocking, anything that is not a regular file (FIFO, folder,
// device) and files over the cap. `out` is changed only on success.
bool readRegularFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& out,
                     std::string* error = nullptr);

} // namespace platform
