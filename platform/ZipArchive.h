#pragma once
// Unpacking a zip archive into a folder, in process (libzip), for the
// installer's payload.
//
// An archive is outside data: every entry is checked before anything is
// written, and the archive is refused whole when one entry would leave the
// folder (an absolute name or a ".." component), is a link or a special
// file, or breaks a size or count limit. What the folder already holds is
// checked too: where an entry goes, only a regular file (replaced whole) or,
// on the way to it, a real folder may stand; a link there is neither
// followed nor replaced, and a FIFO, a device or a socket is left alone. Each
// entry is written under its folder's descriptor, opened component by
// component without following links, to a temporary name; only when every
// file is written are they renamed into place, so a refused or damaged
// archive leaves the folder as it was. A file stored with a run bit is
// written executable (0755), every other one 0644, folders 0755.

#include <cstdint>
#include <filesystem>
#include <string>

namespace platform {

struct ZipLimits {
    std::uint64_t maxArchiveBytes = 4ull << 30;
    std::uint64_t maxEntries = 65536;
    std::uint64_t maxEntryBytes = 512ull << 20;
    std::uint64_t maxTotalBytes = 4ull << 30;
    std::size_t maxNameBytes = 4096;
    std::size_t maxDepth = 64;
};

// Unpacks `zip` into `destination`, creating it and its missing parents.
// On failure `error` reads "Could not create " + destination + ": " + reason
// when the folder cannot be made (nothing else is tried), else
// "Could not unpack " + the archive's file name + ": " + reason.
bool extractZip(const std::filesystem::path& zip, const std::filesystem::path& destination, std::string& error,
                const ZipLimits& limits = {});

}  // namespace platform
