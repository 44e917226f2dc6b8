#include "platform/ZipArchive.h"
#include "platform/UniqueFd.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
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

// Entries are written through descriptors of their folders, opened one
// component at a time from the destination without following links, so no
// link that already stands in the destination can carry a write outside it.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Temporary files start with this; entries with such names are refused, so
// that placing one entry never lands on another's temporary file.
constexpr std::string_view kTemporaryPrefix = ".tw-unpack-";

std::string folderOf(const std::string& relative) {
    const std::size_t slash = relative.rfind('/');
    return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

std::string leafOf(const std::string& relative) {
    const std::size_t slash = relative.rfind('/');
    return slash == std::string::npos ? relative : relative.substr(slash + 1);
}

// What stands at `relative` (whose folders are known to be real folders),
// without following a link there. False with errno on a failure other than
// "nothing there".
bool lookAt(int root, const std::string& relative, bool& exists, struct stat& st) {
    if (::fstatat(root, relative.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return exists = true;
    exists = false;
    return errno == ENOENT;
}

// The folders made so far, in order, and the temporary files written, so
// that a failure before anything is placed can take them back.
struct Undo {
    int root = -1;
    std::vector<std::string> folders;
    std::vector<std::pair<std::string, std::string>> temporaries;  // folder, name
    bool keep = false;
    ~Undo();
};

// Opens the folder `relative` under `root` one component at a time, never
// through a link, making missing components when `make` is set.
UniqueFd openFolder(int root, const std::string& relative, bool make, Undo* undo) {
    UniqueFd at(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    std::string sofar;
    std::size_t from = 0;
    while (at.get() >= 0 && from < relative.size()) {
        std::size_t slash = relative.find('/', from);
        if (slash == std::string::npos) slash = relative.size();
        const std::string part = relative.substr(from, slash - from);
        from = slash + 1;
        sofar += (sofar.empty() ? "" : "/") + part;
        int next = ::openat(at.get(), part.c_str(), kFolderFlags);
        if (next < 0 && errno == ENOENT && make) {
            if (::mkdirat(at.get(), part.c_str(), 0755) != 0) return UniqueFd();
            if (undo) undo->folders.push_back(sofar);
            next = ::openat(at.get(), part.c_str(), kFolderFlags);
        }
        at = UniqueFd(next);
    }
    return at;
}

Undo::~Undo() {
    if (keep) return;
    for (const auto& [folder, name] : temporaries) {
        const UniqueFd dir = openFolder(root, folder, false, nullptr);
        if (dir.get() >= 0) ::unlinkat(dir.get(), name.c_str(), 0);
    }
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) ::unlinkat(root, it->c_str(), AT_REMOVEDIR);
}

bool writeAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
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
    std::set<std::string> folders;  // in order: a folder before what it holds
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
        if (leafOf(entry.relative).rfind(kTemporaryPrefix, 0) == 0)
            return fail("entry '" + entry.relative + "' has a name kept for unpacking");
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

    // What already stands in the destination is checked as a whole before
    // anything is written: a link, a FIFO or a device where an entry goes
    // would otherwise stop the unpack halfway, or lead it out of the folder.
    const UniqueFd root(::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.get() < 0) return fail("cannot open " + destination.string() + ": " + std::strerror(errno));
    for (const auto& folder : folders) {
        bool exists = false;
        if (!lookAt(root.get(), folder, exists, st))
            return fail("cannot look at '" + folder + "': " + std::strerror(errno));
        if (!exists || S_ISDIR(st.st_mode)) continue;
        if (S_ISLNK(st.st_mode)) return fail("'" + folder + "' in the folder is a link, which is not followed");
        return fail("'" + folder + "' in the folder is not a folder");
    }
    for (const auto& file : files) {
        bool exists = false;
        if (!lookAt(root.get(), file, exists, st))
            return fail("cannot look at '" + file + "': " + std::strerror(errno));
        if (!exists || S_ISREG(st.st_mode)) continue;
        if (S_ISLNK(st.st_mode)) return fail("'" + file + "' in the folder is a link, which is not replaced");
        return fail("'" + file + "' in the folder is not a regular file");
    }

    // Every file goes to a temporary name in its folder first; only when all
    // are written are they renamed into place, so a damaged entry found on
    // the way leaves the folder as it was.
    Undo undo;
    undo.root = root.get();
    static std::atomic<unsigned> counter{0};
    std::vector<char> chunk(std::size_t{1} << 16);
    std::string openName;
    UniqueFd openDir;
    auto folderFd = [&](const std::string& folder, bool make) {
        if (openDir.get() < 0 || folder != openName) {
            openDir = openFolder(root.get(), folder, make, make ? &undo : nullptr);
            openName = folder;
        }
        return openDir.get();
    };
    std::vector<std::pair<const Entry*, std::string>> written;  // entry, its temporary name
    for (const auto& entry : entries) {
        if (entry.folder) {
            if (UniqueFd made = openFolder(root.get(), entry.relative, true, &undo); made.get() < 0)
                return fail("cannot create folder '" + entry.relative + "': " + std::strerror(errno));
            continue;
        }
        const std::string folder = folderOf(entry.relative);
        const int dir = folderFd(folder, true);
        if (dir < 0) return fail("cannot create folder for '" + entry.relative + "': " + std::strerror(errno));
        std::string temporary;
        UniqueFd out;
        for (int attempt = 0; attempt < 100 && out.get() < 0; ++attempt) {
            temporary = std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "-" +
                        std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
            out =
                UniqueFd(::openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
            if (out.get() < 0 && errno != EEXIST) break;
        }
        if (out.get() < 0) return fail("cannot write '" + entry.relative + "': " + std::strerror(errno));
        undo.temporaries.emplace_back(folder, temporary);

        EntryFile file;
        file.handle = zip_fopen_index(archive.handle, entry.index, 0);
        if (!file.handle) return fail("entry '" + entry.relative + "': " + zip_strerror(archive.handle));
        std::uint64_t got = 0;
        for (;;) {
            const zip_int64_t n = zip_fread(file.handle, chunk.data(), chunk.size());
            if (n < 0) return fail("entry '" + entry.relative + "': " + zip_file_strerror(file.handle));
            if (n == 0) break;
            got += static_cast<std::uint64_t>(n);
            if (got > entry.size) return fail("entry '" + entry.relative + "' holds more than its stated size");
            if (!writeAll(out.get(), chunk.data(), static_cast<std::size_t>(n)))
                return fail("cannot write '" + entry.relative + "': " + std::strerror(errno));
        }
        if (got != entry.size) return fail("entry '" + entry.relative + "' is truncated");
        if (entry.executable && ::fchmod(out.get(), 0755) != 0)
            return fail("cannot make '" + entry.relative + "' executable: " + std::strerror(errno));
        if (::fsync(out.get()) != 0) return fail("cannot write '" + entry.relative + "': " + std::strerror(errno));
        if (out.close() != 0) return fail("cannot write '" + entry.relative + "': " + std::strerror(errno));
        written.emplace_back(&entry, temporary);
    }

    std::set<std::string> touched;
    for (const auto& [entry, temporary] : written) {
        const std::string folder = folderOf(entry->relative);
        const int dir = folderFd(folder, false);
        if (dir < 0 || ::renameat(dir, temporary.c_str(), dir, leafOf(entry->relative).c_str()) != 0)
            return fail("cannot place '" + entry->relative + "': " + std::strerror(errno));
        touched.insert(folder);
    }
    undo.keep = true;
    // Make the renames durable; a failure here no longer risks the data.
    for (const auto& folder : touched)
        if (const UniqueFd dir = openFolder(root.get(), folder, false, nullptr); dir.get() >= 0) ::fsync(dir.get());
    return true;
}

}  // namespace platform
