// The installer's payload archives, unpacked into a folder that already holds
// things: a FIFO, links out of it (to a folder and to a file), a link inside
// it, a regular file and a folder. Whether refused or unpacked, an archive
// leaves only regular files and folders besides what stood there, all inside
// the folder and within the limits; what stood there keeps its kind and
// target; nothing outside changes; and a refused archive leaves the folder
// exactly as it was.
#include "fuzz/FuzzSupport.h"
#include "platform/ZipArchive.h"

#include <fstream>
#include <map>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Every entry under `root`, with its kind and a file's content.
std::map<std::string, std::string> snapshot(const fs::path& root) {
    std::map<std::string, std::string> all;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const auto status = it->symlink_status();
        all[fs::relative(it->path(), root).string()] = fs::is_symlink(status)
                                                           ? "link " + fs::read_symlink(it->path()).string()
                                                       : fs::is_regular_file(status) ? "file " + slurp(it->path())
                                                       : fs::is_directory(status)    ? "folder"
                                                                                     : "other";
    }
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::useTemporaryHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path work = fs::path(std::getenv("HOME")) / "zip";
    fs::remove_all(work);
    const fs::path into = work / "into", outside = work / "outside";
    fs::create_directories(into / "real");
    fs::create_directories(outside);
    std::ofstream(work / "outside.txt") << "theirs";
    std::ofstream(into / "keep.txt") << "mine";
    FUZZ_CHECK(::mkfifo((into / "fifo").c_str(), 0600) == 0);
    fs::create_directory_symlink(outside, into / "away");
    fs::create_symlink(work / "outside.txt", into / "away.txt");
    fs::create_directory_symlink(into / "real", into / "near");
    const auto before = snapshot(into);

    const fs::path archive = work / "payload.zip";
    std::ofstream(archive, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    platform::ZipLimits limits;
    limits.maxEntries = 64;
    limits.maxEntryBytes = 1 << 20;
    limits.maxTotalBytes = 4 << 20;
    limits.maxDepth = 8;
    std::string error;
    const bool ok = platform::extractZip(archive, into, error, limits);
    FUZZ_CHECK(ok == error.empty());

    // Nothing outside changed, and nothing is written beside the folder.
    FUZZ_CHECK(fs::is_empty(outside));
    FUZZ_CHECK(slurp(work / "outside.txt") == "theirs");
    for (const auto& entry : fs::directory_iterator(work))
        FUZZ_CHECK(entry.path() == archive || entry.path() == into || entry.path() == outside ||
                   entry.path() == work / "outside.txt");

    const auto after = snapshot(into);
    if (!ok) FUZZ_CHECK(after == before);
    // What stood there and was no regular file keeps its kind and target.
    for (const auto& [name, kind] : before)
        if (kind.rfind("file ", 0) != 0) FUZZ_CHECK(after.count(name) && after.at(name) == kind);
    std::uintmax_t total = 0;
    for (const auto& [name, kind] : after) {
        if (before.count(name) && before.at(name) == kind) continue;
        FUZZ_CHECK(kind == "folder" || kind.rfind("file ", 0) == 0);
        if (kind.rfind("file ", 0) == 0) total += kind.size() - 5;
    }
    FUZZ_CHECK(total <= limits.maxTotalBytes);
    fs::remove_all(work);
    return 0;
}
