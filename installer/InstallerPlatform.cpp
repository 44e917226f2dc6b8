/*
 * Gives the installer its Linux services: payload location, a private staging folder, unzipping,
 * running the install script, reading version markers, links, a folder chooser and a system
 * description. Most calls pass straight to the shared platform layer. Version reading happens
 * here: a file is scanned in bounded chunks for the marker, and the short run of characters after
 * it is taken. chooseFolder and pollChooser share one chooser object.
 */
#include "installer/InstallerPlatform.h"

#include "kvclap/VersionMarker.h"
#include "platform/FolderChooser.h"
#include "platform/Links.h"
#include "platform/SystemInfo.h"
#include "platform/ZipArchive.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvinstaller::platform {

const char* name() { return "Linux"; }

void initApplication() {}

std::filesystem::path payloadDirectory(const std::vector<std::string>& args) {
    constexpr std::string_view option = "--payload";
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A trailing "--payload" with nothing after it is skipped; "--payload=" needs at least one
        // character after '='.
        if (args[i] == option && i + 1 < args.size()) return args[i + 1];
        if (args[i].size() > option.size() + 1 && args[i].compare(0, option.size() + 1, "--payload=") == 0)
            return args[i].substr(option.size() + 1);
    }
    if (const char* env = std::getenv("TARNWICK_INSTALLER_PAYLOAD"); env && *env) return env;
    std::error_code ec;
    // If the running program's link cannot be read, the result is empty rather than a relative
    // "payload".
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || self.empty()) return {};
    return self.parent_path() / "payload";
}

std::string makeStagingDirectory(std::string& error) {
    std::error_code ec;
    const auto temp = std::filesystem::temp_directory_path(ec);
    if (ec) {
        error = ec.message();
        return {};
    }
    std::string pattern = (temp / "kv_installer2.XXXXXX").string();
    // mkdtemp replaces the six X characters in the buffer itself, so the edited pattern is the
    // folder's name.
    if (!::mkdtemp(pattern.data())) {
        error = std::strerror(errno);
        return {};
    }
    return pattern;
}

bool extractZip(const std::filesystem::path& zip, const std::filesystem::path& destination, std::string& error) {
    return ::platform::extractZip(zip, destination, error);
}

::platform::ScriptOutcome runElevatedScript(const std::string& script, bool elevated, const std::string& startLine,
                                            const std::function<void()>& onAuthorised) {
    ::platform::ScriptRequest request;
    request.script = script;
    request.elevated = elevated;
    request.startLine = startLine;
    return ::platform::runShellScript(request, onAuthorised);
}

std::string versionAfterMarker(std::string_view bytes) {
    constexpr std::string_view marker = kvclap::kVersionMarkerPrefix;
    constexpr std::size_t kMaxRun = 64;
    const std::size_t at = bytes.find(marker);
    if (at == std::string_view::npos) return {};
    const std::string_view rest = bytes.substr(at + marker.size());
    // Indices 0 to 64 are checked. A zero at index 64 still yields 64 characters, while a 65th
    // allowed character ends the loop with nothing. Example: "1.4.2" then a zero byte gives
    // "1.4.2"; "1.4 beta" stops at the space and gives empty.
    for (std::size_t n = 0; n < rest.size() && n <= kMaxRun; ++n) {
        const char c = rest[n];
        if (c == '\0') return std::string(rest.substr(0, n));
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                             c == '.' || c == '+';
        if (!allowed) return {};
    }
    return {};
}

std::string fileVersion(const std::filesystem::path& file) {
    constexpr std::string_view marker = kvclap::kVersionMarkerPrefix;
    constexpr std::size_t kChunk = 1 << 16;
    constexpr std::size_t kDecide = marker.size() + 65;  // marker, 64 bytes and the terminator
    constexpr unsigned long long kMaxFile = 1ull << 30;

    // O_NONBLOCK keeps the open from waiting on a FIFO or device, which fstat then rejects.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return {};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<unsigned long long>(st.st_size) > kMaxFile) {
        ::close(fd);
        return {};
    }
    // A window over the file: whatever cannot hold the start of a marker is
    // dropped, so memory stays bounded and every byte is looked at once.
    std::string window;
    std::string version;
    bool atEnd = false;
    unsigned long long total = 0;
    while (true) {
        const std::size_t at = window.find(marker);
        // A marker is judged only once its 64 bytes and terminator have arrived, or the file has
        // ended, so a version split across reads is never cut short.
        if (at != std::string::npos && (atEnd || window.size() - at >= kDecide)) {
            version = versionAfterMarker(std::string_view(window).substr(at));
            break;
        }
        if (atEnd) break;
        // With no marker, the last marker.size() - 1 bytes stay, since they may begin a marker the
        // next read completes. With a marker, everything before it goes.
        if (at == std::string::npos && window.size() >= marker.size())
            window.erase(0, window.size() - (marker.size() - 1));
        else if (at != std::string::npos)
            window.erase(0, at);
        const std::size_t old = window.size();
        window.resize(old + kChunk);
        ssize_t n;
        // A read interrupted by a signal is retried; any other failure counts as the end, like a
        // zero-byte read.
        do n = ::read(fd, window.data() + old, kChunk);
        while (n < 0 && errno == EINTR);
        window.resize(old + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        total += static_cast<unsigned long long>(std::max<ssize_t>(n, 0));
        // The running total also stops a file that grew past 1 GiB after fstat.
        atEnd = n <= 0 || total > kMaxFile;
    }
    ::close(fd);
    return version;
}

std::string bundleVersion(const std::filesystem::path& bundle) {
    std::error_code ec;
    const auto st = std::filesystem::status(bundle, ec);
    if (ec) return {};
    if (std::filesystem::is_regular_file(st)) return fileVersion(bundle);
    if (!std::filesystem::is_directory(st)) return {};
    // A VST3 bundle keeps its module in Contents/x86_64-linux (or another
    // architecture's folder); look at those in name order.
    std::vector<std::filesystem::path> archFolders;
    for (std::filesystem::directory_iterator it(bundle / "Contents", ec), end; !ec && it != end; it.increment(ec)) {
        const auto folderName = it->path().filename().string();
        // Only names ending in "-linux" with something before the suffix count, at most 16
        // folders.
        if (folderName.size() > 6 && folderName.compare(folderName.size() - 6, 6, "-linux") == 0 &&
            it->is_directory(ec) && archFolders.size() < 16)
            archFolders.push_back(it->path());
    }
    // Sorting makes the answer independent of directory listing order; the first file with a
    // version wins.
    std::sort(archFolders.begin(), archFolders.end());
    for (const auto& folder : archFolders) {
        std::vector<std::filesystem::path> files;
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end && files.size() < 64;
             it.increment(ec))
            files.push_back(it->path());
        std::sort(files.begin(), files.end());
        for (const auto& f : files)
            if (auto v = fileVersion(f); !v.empty()) return v;
    }
    return {};
}

void openUrl(const std::string& url) { ::platform::openUrl(url); }

namespace {

::platform::FolderChooser& chooser() {
    // Made on first use and kept for the process, so pollChooser asks the same chooser that
    // chooseFolder opened.
    static ::platform::FolderChooser instance;
    return instance;
}

}  // namespace

void chooseFolder(const std::string& message, const std::filesystem::path& start,
                  std::function<void(std::filesystem::path)> onChosen) {
    chooser().open(message, start, std::move(onChosen));
}

bool pollChooser() { return chooser().poll(); }

std::string systemDescription() { return ::platform::systemDescription(); }

}  // namespace kvinstaller::platform
