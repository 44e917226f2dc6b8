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
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// The reasons these functions give put the system's reason first and the path last, as in
// `permission denied (creating "/home/me/Presets/.tmp-41-0")`, so that a line cut short
// where it is shown still says why. The callers that show them may shorten the paths.

// The system's text for an errno value, to follow a colon: "permission denied".
std::string osReason(int err);

// What writeFileAtomic does when something is already at the target.
enum class Existing {
    replace,  // the new content takes its place in one step
    keep,     // the write fails and leaves it alone (a new file that must not
              // destroy one made a moment earlier under the same name)
};

// Writes `bytes` to a temporary file beside `target` (a short hidden name of
// its own, so that folder scans skip it and a target with the longest name
// the file system takes can be written), flushes it to disk and renames it over `target`. On
// failure the temporary file is removed, an existing `target` is left whole,
// and the reason goes to `error`. A target that exists and is not a regular
// file (or a link to one) is refused.
bool writeFileAtomic(const std::filesystem::path& target, std::string_view bytes, std::string* error = nullptr,
                     Existing whenExisting = Existing::replace);

// Renames a file, link or folder to `to` only while nothing is there, in one
// step, so that an entry created at `to` after any check of the caller's is
// never destroyed. On a file system without that rename, a file takes its new
// name as a hard link before losing the old one, and a folder first claims
// its new name as an empty folder, which only an empty folder can replace.
bool renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error = nullptr);

namespace detail {
// The stand-in of renameNoReplace for file systems that lack the exclusive
// rename; separate so that tests reach it on any file system.
bool renameNoReplaceByClaim(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error);

// The steps of writeFileAtomic whose order keeps a write safe: the data, its
// flush to disk, the rename that puts it in place and the flush of the folder
// that makes the rename durable. An observer, which only tests set, hears of
// each step as its system call is made.
enum class AtomicWriteStep {
    write,
    flush,
    rename,
    syncFolder,
};
void setAtomicWriteObserver(void (*observer)(AtomicWriteStep));
}  // namespace detail

// Reads a whole regular file of at most `maxBytes` bytes into `out`. Refuses,
// without blocking, anything that is not a regular file (FIFO, folder,
// device) and files over the cap. `out` is changed only on success.
bool readRegularFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& out,
                     std::string* error = nullptr);

// How readRegularFileHead ended.
enum class HeadRead {
    done,     // `enough` was satisfied, or the whole file was read
    limited,  // the budget ran out first
    refused,  // as readRegularFile refuses, or a read failed
};
// The first read of readRegularFileHead; each further read takes as much as
// all before it, so that a reader that looks at all it has after each read
// looks at each byte a bounded number of times.
inline constexpr std::size_t kFirstHeadRead = 1024;

// Reads the start of a regular file of at most `maxBytes` bytes into `out`,
// only as far as the caller needs: after each read `enough` sees the whole
// text read so far and stops the reading by answering true. Reads no more
// than `budget` bytes and takes every byte it read from `budget`. What
// readRegularFile refuses is refused the same way, before anything is read
// (`out` is then left alone). With a null `enough`, the whole file is read.
HeadRead readRegularFileHead(const std::filesystem::path& path, std::size_t maxBytes, std::size_t& budget,
                             const std::function<bool(std::string_view)>& enough, std::string& out,
                             std::string* error = nullptr);

}  // namespace platform
