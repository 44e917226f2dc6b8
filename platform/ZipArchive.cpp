#include "platform/ZipArchive.h"

#include "platform/FileIO.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>
#include <zip.h>

namespace platform {
namespace {

struct Entry {
    zip_uint64_t index = 0;
    std::string relative;  // cleaned: components joined by '/'
    bool folder = false;
    bool executable = false;
    zip_uint64_t size = 0;
};

struct Archive {
    zip_t* handle = nullptr;
    ~Archive() {
        if (handle) zip_discard(handle);
    }
};

struct EntryFile {
    zip_file_t* handle = nullptr;
    ~EntryFile() {
        if (handle) zip_fclose(handle);
    }
};

std::string libzipError(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    std::string text = zip_error_strerror(&e);
    zip_error_fini(&e);
    return text;
}

// Splits an entry name into its components; empty when the name must be
// refused (the reason goes to `why`). A name of only "." components gives an
// empty `relative` and no refusal.
bool cleanName(std::string_view name, const ZipLimits& limits, std::string& relative, std::string& why) {
    if (name.empty()) return (why = "an entry has no name", false);
    if (name.size() > limits.maxNameBytes) return (why = "an entry's name is too long", false);
    if (name.front() == '/') return (why = "entry '" + std::string(name) + "' has an absolute name", false);
    std::size_t depth = 0;
    relative.clear();
    while (!name.empty()) {
        const std::size_t slash = name.find('/');
        const std::string_view part = name.substr(0, slash);
        name = slash == std::string_view::npos ? std::string_view() : name.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") return (why = "an entry's name leaves the folder ('..')", false);
        if (part.size() > 255) return (why = "an entry's name has a component over 255 bytes", false);
        if (++depth > limits.maxDepth) return (why = "an entry lies too deep", false);
        if (!relative.empty()) relative.push_back('/');
        relative.append(part);
    }
    return true;
}

}  // namespace

bool extractZip(const std::filesystem::path& zip, const std::filesystem::path& destination, std::string& error,
                const ZipLimits& limits) {
    std::error_code ec;
    std::filesystem::create_directories(destination, ec);
    if (ec) {
        error = "Could not create " + destination.string() + ": " + ec.message();
        return false;
    }
    auto fail = [&](const std::string& why) {
        error = "Could not unpack " + zip.filename().string();
        if (!why.empty()) error += ": " + why;
        return false;
    };

    const int fd = ::open(zip.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return fail(std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail("not a regular file");
    }
    if (static_cast<std::uint64_t>(st.st_size) > limits.maxArchiveBytes) {
        ::close(fd);
        return fail("the archive is too large");
    }
    int code = 0;
    Archive archive;
    archive.handle = zip_fdopen(fd, ZIP_CHECKCONS, &code);
    if (!archive.handle) {
        ::close(fd);
        return fail(libzipError(code));
    }

    const zip_int64_t count = zip_get_num_entries(archive.handle, 0);
    if (count < 0) return fail(zip_strerror(archive.handle));
    if (static_cast<std::uint64_t>(count) > limits.maxEntries) return fail("the archive has too many entries");

    // Every entry is checked before the first byte is written.
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(count));
    std::unordered_set<std::string> files;
    std::unordered_set<std::string> folders;
    std::uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t info;
        zip_stat_init(&info);
        if (zip_stat_index(archive.handle, index, 0, &info) != 0 || !(info.valid & ZIP_STAT_NAME) ||
            !(info.valid & ZIP_STAT_SIZE))
            return fail(zip_strerror(archive.handle));
        const std::string_view name(info.name);
        Entry entry;
        entry.index = index;
        entry.size = info.size;
        std::string why;
        if (!cleanName(name, limits, entry.relative, why)) return fail(why);
        entry.folder = name.back() == '/';

        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive.handle, index, 0, &system, &attributes) != 0)
            return fail(zip_strerror(archive.handle));
        const mode_t mode = system == ZIP_OPSYS_UNIX ? static_cast<mode_t>(attributes >> 16) : 0;
        const mode_t type = mode & S_IFMT;
        if (type == S_IFLNK) return fail("entry '" + entry.relative + "' is a link");
        if (type == S_IFDIR)
            entry.folder = true;
        else if (type != 0 && type != S_IFREG)
            return fail("entry '" + entry.relative + "' is not a regular file");
        entry.executable = !entry.folder && (mode & 0111) != 0;

        if (entry.relative.empty()) {
            if (!entry.folder) return fail("an entry has no file name");
            continue;  // the destination itself
        }
        if (!entry.folder) {
            if (info.size > limits.maxEntryBytes) return fail("entry '" + entry.relative + "' is too large");
            total += info.size;
            if (total > limits.maxTotalBytes) return fail("the archive unpacks to too much data");
            files.insert(entry.relative);
        } else {
            folders.insert(entry.relative);
        }
        // Every folder on the way; a file may not stand where one is needed.
        for (std::size_t slash = entry.relative.find('/'); slash != std::string::npos;
             slash = entry.relative.find('/', slash + 1))
            folders.insert(entry.relative.substr(0, slash));
        entries.push_back(std::move(entry));
    }
    for (const auto& f : files)
        if (folders.count(f)) return fail("entry '" + f + "' is both a file and a folder");

    std::string data;
    for (const auto& entry : entries) {
        const auto target = destination / entry.relative;
        if (entry.folder) {
            std::filesystem::create_directories(target, ec);
            if (ec) return fail("cannot create folder '" + entry.relative + "': " + ec.message());
            continue;
        }
        std::filesystem::create_directories(target.parent_path(), ec);
        if (ec) return fail("cannot create folder for '" + entry.relative + "': " + ec.message());

        EntryFile file;
        file.handle = zip_fopen_index(archive.handle, entry.index, 0);
        if (!file.handle) return fail("entry '" + entry.relative + "': " + zip_strerror(archive.handle));
        data.clear();
        data.resize(static_cast<std::size_t>(entry.size));
        std::uint64_t got = 0;
        for (;;) {
            // One byte of room past the stated size shows an entry that
            // holds more than it says.
            char probe;
            const bool full = got == entry.size;
            const zip_int64_t n =
                full ? zip_fread(file.handle, &probe, 1) : zip_fread(file.handle, data.data() + got, entry.size - got);
            if (n < 0) return fail("entry '" + entry.relative + "': " + zip_file_strerror(file.handle));
            if (n == 0) break;
            if (full) return fail("entry '" + entry.relative + "' holds more than its stated size");
            got += static_cast<std::uint64_t>(n);
        }
        if (got != entry.size) return fail("entry '" + entry.relative + "' is truncated");
        std::string why;
        if (!writeFileAtomic(target, data, &why)) return fail(why);
        if (entry.executable && ::chmod(target.c_str(), 0755) != 0)
            return fail("cannot make '" + entry.relative + "' executable: " + std::strerror(errno));
    }
    return true;
}

}  // namespace platform
