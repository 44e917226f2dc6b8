/*
 * Gathers the operating system, device and processor names from small system files. Each file goes
 * through readHead, which reads at most 64 KiB from a regular file and yields an empty string on
 * any failure. Each value then goes through clean, which blanks control characters, trims and caps
 * the length. operatingSystemName falls back from the first os-release path to the second, then to
 * uname; systemDescription joins the three results under fixed labels.
 */
#include "platform/SystemInfo.h"

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace platform {
namespace {

// Byte cap on every cleaned value; clean cuts longer text back to a UTF-8 character boundary, so a
// result may be a few bytes shorter than this.
constexpr std::size_t kMaxValue = 200;
// Enough for the first processor's block of /proc/cpuinfo and any
// os-release; the rest of a longer file is not read.
constexpr std::size_t kMaxRead = 64 * 1024;

// Reads at most kMaxRead bytes from the start of a regular file (files in
// /proc and /sys report no true size, so the cap is on what is read).
std::string readHead(const std::filesystem::path& path) {
    // O_NONBLOCK keeps the open of a FIFO at the path from waiting for a writer; fstat then skips
    // anything that is not a regular file, leaving the text empty.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return {};
    std::string text;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        text.resize(kMaxRead);
        std::size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            // An interrupted read is retried; end of file or any other error stops the loop and
            // keeps the bytes read so far.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
    }
    ::close(fd);
    return text;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Drops control characters, trims, and cuts at kMaxValue bytes without
// splitting a UTF-8 character.
std::string clean(std::string_view raw) {
    std::string out;
    for (char c : raw) {
        const auto u = static_cast<unsigned char>(c);
        // Control bytes, tab and line feed included, become blanks rather than vanishing, so a and
        // b with a tab between give "a b"; inner runs of blanks stay.
        out.push_back(u < 0x20 || u == 0x7f ? ' ' : c);
    }
    std::size_t begin = 0;
    while (begin < out.size() && out[begin] == ' ') ++begin;
    std::size_t end = out.size();
    while (end > begin && out[end - 1] == ' ') --end;
    out = out.substr(begin, end - begin);
    if (out.size() > kMaxValue) {
        // UTF-8 continuation bytes have 10 as their top two bits; stepping back while out[cut] is
        // one moves the cut to a character's first byte, so a two-byte character at bytes 199 and
        // 200 is dropped whole, leaving 199 bytes.
        std::size_t cut = kMaxValue;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    return out;
}

// One os-release value: shell-like, optionally quoted in "" or '', with
// backslash escapes inside double quotes.
std::string unquote(std::string_view v) {
    if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'') return std::string(v.substr(1, v.size() - 2));
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') {
        std::string out;
        v = v.substr(1, v.size() - 2);
        for (std::size_t i = 0; i < v.size(); ++i) {
            // A backslash makes the next character literal, so the inner text a\"b gives a"b; a
            // backslash in last place stays as it is.
            if (v[i] == '\\' && i + 1 < v.size()) ++i;
            out.push_back(v[i]);
        }
        return out;
    }
    return std::string(v);
}

std::string prettyName(const std::filesystem::path& path) {
    const std::string text = readHead(path);
    std::string_view rest(text);
    while (!rest.empty()) {
        const std::size_t eol = rest.find('\n');
        std::string_view line = rest.substr(0, eol);
        rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
        while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
        while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
        constexpr std::string_view key = "PRETTY_NAME=";
        // The first PRETTY_NAME line wins; the key must begin the trimmed line exactly, so a blank
        // before '=' hides it.
        if (line.substr(0, key.size()) == key) return clean(unquote(line.substr(key.size())));
    }
    return {};
}

}  // namespace

std::string operatingSystemName(const SystemSources& sources) {
    std::string name = prettyName(sources.osRelease);
    if (name.empty()) name = prettyName(sources.osReleaseFallback);
    if (name.empty()) {
        struct utsname u {};
        if (::uname(&u) == 0) name = clean(std::string(u.sysname) + " " + u.release);
    }
    return name;
}

std::string deviceName(const SystemSources& sources) {
    const std::string vendor = clean(readHead(sources.sysVendor));
    const std::string product = clean(readHead(sources.productName));
    // With one part missing the other stands alone, without a blank; both missing give an empty
    // name.
    if (vendor.empty() || product.empty()) return vendor + product;
    return clean(vendor + " " + product);
}

std::string processorName(const SystemSources& sources) {
    const std::string text = readHead(sources.cpuInfo);
    std::string_view rest(text);
    while (!rest.empty()) {
        const std::size_t eol = rest.find('\n');
        std::string_view line = rest.substr(0, eol);
        rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view key = line.substr(0, colon);
        while (!key.empty() && isBlank(key.back())) key.remove_suffix(1);
        // Trailing blanks are dropped from the key, so a key padded with tabs before the colon
        // still matches; the first match, the first processor's, wins.
        if (key == "model name") return clean(line.substr(colon + 1));
    }
    return {};
}

std::string systemDescription(const SystemSources& sources) {
    return "Operating System: " + operatingSystemName(sources) + "\nDevice: " + deviceName(sources) +
           "\nCPU: " + processorName(sources) + "\n";
}

}  // namespace platform
