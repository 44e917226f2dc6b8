#include "platform/FileIO.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

bool fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

// `reason (doing "path")`.
std::string describe(const std::filesystem::path& path, const char* doing, const std::string& reason) {
    return reason + " (" + doing + " \"" + path.string() + "\")";
}

std::string describe(const std::filesystem::path& path, const char* doing, int err) {
    return describe(path, doing, osReason(err));
}

// Reports an OS failure and leaves its errno in place for the caller.
bool failWith(std::string* error, const std::filesystem::path& path, const char* doing, int err) {
    fail(error, describe(path, doing, err));
    errno = err;
    return false;
}

// A temporary file beside the target, created exclusively. Its name is
// short and fixed in form whatever the target is called, so that a target
// whose name is as long as the file system allows can still be written; it
// starts with a dot, so that folder scans skip it. The pid and a counter keep
// instances and threads of one process apart; a name taken anyway (another
// process of the same pid in another namespace, a file left by a crash) is
// passed over.
int createTemporaryBeside(const std::filesystem::path& target, std::filesystem::path& temp) {
    static std::atomic<unsigned> counter{0};
    const auto prefix = ".tmp-" + std::to_string(::getpid()) + "-";
    constexpr int kTries = 100;
    for (int i = 0;; ++i) {
        const unsigned n = counter.fetch_add(1, std::memory_order_relaxed);
        temp = target.parent_path() / (prefix + std::to_string(n));
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST || i + 1 == kTries) return fd;
    }
}

std::atomic<void (*)(detail::AtomicWriteStep)> atomicWriteObserver{nullptr};

void noteStep(detail::AtomicWriteStep step) {
    if (const auto observer = atomicWriteObserver.load(std::memory_order_acquire)) observer(step);
}

int flushToDisk(int fd, detail::AtomicWriteStep step) {
    noteStep(step);
    return ::fsync(fd);
}

bool writeAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string osReason(int err) {
    std::string text = std::strerror(err);
    // Only an initial capital followed by a small letter: "RFS specific error" stays.
    if (text.size() > 1 && text[0] >= 'A' && text[0] <= 'Z' && text[1] >= 'a' && text[1] <= 'z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

bool writeFileAtomic(const std::filesystem::path& target, std::string_view bytes, std::string* error,
                     Existing whenExisting) {
    if (target.empty() || !target.has_filename()) return fail(error, "no file name given");

    // Renaming over a device node, a FIFO or a socket would swap a plain file
    // in for it and report success: only a regular file (or a link to one)
    // is replaced.
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
        return fail(error, describe(target, "writing", "not a regular file"));

    std::filesystem::path temp;
    UniqueFd file{createTemporaryBeside(target, temp)};
    if (!file) return fail(error, describe(temp, "creating", errno));

    auto abandon = [&](const char* doing) {
        const int err = errno;
        if (file) file.close();
        ::unlink(temp.c_str());
        return fail(error, describe(target, doing, err));
    };

    noteStep(detail::AtomicWriteStep::write);
    if (!writeAll(file.get(), bytes)) return abandon("writing");
    if (flushToDisk(file.get(), detail::AtomicWriteStep::flush) != 0) return abandon("flushing");
    if (file.close() != 0) return abandon("closing");
    noteStep(detail::AtomicWriteStep::rename);
    if (whenExisting == Existing::replace) {
        if (::rename(temp.c_str(), target.c_str()) != 0) return abandon("replacing");
    } else if (!renameNoReplace(temp, target)) {
        return abandon("creating");
    }

    // Make the rename itself durable; a failure here no longer risks the data.
    const auto dir = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
    UniqueFd folder{::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (folder.get() >= 0) flushToDisk(folder.get(), detail::AtomicWriteStep::syncFolder);
    return true;
}

bool renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // EINVAL also means "a folder into itself"; the stand-in fails on that
    // too, so trying it costs nothing.
    if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) return detail::renameNoReplaceByClaim(from, to, error);
    return failWith(error, to, "renaming to", errno);
}

namespace detail {

void setAtomicWriteObserver(void (*observer)(AtomicWriteStep)) {
    atomicWriteObserver.store(observer, std::memory_order_release);
}

bool renameNoReplaceByClaim(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error) {
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0) return failWith(error, from, "renaming", errno);
    if (!S_ISDIR(st.st_mode)) {
        // link() never replaces; a link is linked as itself, not followed.
        if (::link(from.c_str(), to.c_str()) != 0) return failWith(error, to, "renaming to", errno);
        if (::unlink(from.c_str()) != 0) {
            const int err = errno;
            ::unlink(to.c_str());
            return failWith(error, from, "renaming", err);
        }
        return true;
    }
    // rename() replaces a folder only when it is empty: whatever another
    // process puts into the claimed folder makes it fail instead.
    if (::mkdir(to.c_str(), 0700) != 0) return failWith(error, to, "renaming to", errno);
    if (::rename(from.c_str(), to.c_str()) != 0) {
        const int err = errno;
        ::rmdir(to.c_str());
        return failWith(error, to, "renaming to", err);
    }
    return true;
}

}  // namespace detail

bool readRegularFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& out, std::string* error) {
    std::size_t budget = static_cast<std::size_t>(-1);
    return readRegularFileHead(path, maxBytes, budget, nullptr, out, error) == HeadRead::done;
}

HeadRead readRegularFileHead(const std::filesystem::path& path, std::size_t maxBytes, std::size_t& budget,
                             const std::function<bool(std::string_view)>& enough, std::string& out,
                             std::string* error) {
    // O_NONBLOCK keeps open() from waiting for a writer on a FIFO; fstat on
    // the open descriptor then decides, free of races with renames.
    UniqueFd file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    const auto refuse = [&](std::string why) {
        fail(error, std::move(why));
        return HeadRead::refused;
    };
    if (file.get() < 0) return refuse(describe(path, "opening", errno));

    struct stat st {};
    if (::fstat(file.get(), &st) != 0) return refuse(describe(path, "inspecting", errno));
    if (!S_ISREG(st.st_mode)) return refuse(describe(path, "reading", "not a regular file"));
    const auto size = static_cast<unsigned long long>(st.st_size);
    if (size > maxBytes)
        return refuse(
            describe(path, "reading",
                     "file too large: " + std::to_string(st.st_size) + " bytes, limit " + std::to_string(maxBytes)));

    // A whole read asks for one byte over the size, to notice a file that
    // grew after fstat (then it goes on, never past one byte over the cap);
    // it stops at end of file should the file have shrunk.
    std::string text;
    std::size_t want = enough ? kFirstHeadRead : static_cast<std::size_t>(size) + 1;
    for (;;) {
        const std::size_t had = text.size();
        const std::size_t end = had + std::min(std::min(want, maxBytes + 1) - had, budget);
        text.resize(end);
        std::size_t got = had;
        bool ended = false;
        while (got < end) {
            const ssize_t n = ::read(file.get(), text.data() + got, end - got);
            if (n < 0) {
                if (errno == EINTR) continue;
                budget -= got - had;
                return refuse(describe(path, "reading", errno));
            }
            if (n == 0) {
                ended = true;
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        budget -= got - had;
        text.resize(got);
        if (got > maxBytes) return refuse(describe(path, "reading", "file too large"));
        // A budget that ends with the file as fstat saw it still read it whole.
        if (ended || (budget == 0 && got == size) || (enough && enough(text))) {
            out = std::move(text);
            return HeadRead::done;
        }
        if (budget == 0) {
            out = std::move(text);
            return HeadRead::limited;
        }
        want = got * 2;
    }
}

}  // namespace platform
