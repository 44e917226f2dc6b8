// The installer's payload archives: whether refused or unpacked, an archive
// leaves only regular files and folders, all inside the folder and within
// the limits, and nothing beside it.
#include "fuzz/FuzzSupport.h"
#include "platform/ZipArchive.h"

#include <fstream>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::useTemporaryHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path work = fs::path(std::getenv("HOME")) / "zip";
    fs::remove_all(work);
    fs::create_directories(work / "into");
    const fs::path archive = work / "payload.zip";
    std::ofstream(archive, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    platform::ZipLimits limits;
    limits.maxEntries = 64;
    limits.maxEntryBytes = 1 << 20;
    limits.maxTotalBytes = 4 << 20;
    limits.maxDepth = 8;
    std::string error;
    const bool ok = platform::extractZip(archive, work / "into", error, limits);
    FUZZ_CHECK(ok == error.empty());
    std::uintmax_t total = 0;
    std::size_t count = 0;
    const auto inside = fs::weakly_canonical(work / "into");
    for (auto it = fs::recursive_directory_iterator(work / "into"); it != fs::recursive_directory_iterator(); ++it) {
        const auto status = it->symlink_status();
        FUZZ_CHECK(fs::is_regular_file(status) || fs::is_directory(status));
        const auto where = fs::weakly_canonical(it->path());
        FUZZ_CHECK(where.string().rfind(inside.string(), 0) == 0);
        if (fs::is_regular_file(status)) total += it->file_size();
        ++count;
    }
    FUZZ_CHECK(total <= limits.maxTotalBytes);
    // Nothing is written beside the folder either.
    for (const auto& entry : fs::directory_iterator(work))
        FUZZ_CHECK(entry.path() == archive || entry.path() == work / "into");
    fs::remove_all(work);
    return 0;
}
