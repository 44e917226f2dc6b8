/*
 * Builds the table of packagings with their default folders, probes whether a packaging is
 * installed and whether it is older than the current version, and compares dotted version strings.
 * platformFormats picks folders under HOME when HOME is absolute and system-wide folders
 * otherwise; probeFormat uses compareVersions to set needsUpdate.
 */
#include "installer/Format.h"

#include "installer/InstallerPlatform.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

namespace kvinstaller {

std::vector<Format> platformFormats() {
    const char* home = std::getenv("HOME");
    const std::filesystem::path h = home ? home : "";
    // An unset or relative HOME makes every default folder the system-wide one.
    const bool perUser = h.is_absolute();
    auto folder = [&](const char* inHome, const char* systemWide) {
        return perUser ? (h / inHome).string() : std::string(systemWide);
    };
    return {
        {"VST3", "vst3.zip", ".vst3", "VST3_Path", folder(".vst3", "/usr/lib/vst3")},
        {"CLAP", "clap.zip", ".clap", "CLAP_Path", folder(".clap", "/usr/lib/clap")},
        // An ELF program has no extension of its own; the suffix keeps the
        // stand-alone's name apart from anything else on the PATH.
        {"Standalone", "standalone.zip", "-standalone", "Standalone_Path", folder(".local/bin", "/opt/Korvane")},
        {"Presets", "presets.zip", "", "", ""},
    };
}

ProbeResult probeFormat(const Format& format, const std::filesystem::path& path, const std::string& current) {
    ProbeResult result;
    std::error_code ec;
    // For the presets, installed means that a Factory folder exists under the path; no version is
    // read.
    if (format.extension.empty()) {
        result.installed = std::filesystem::is_directory(std::filesystem::status(path / "Factory", ec));
        return result;
    }
    const auto st = std::filesystem::status(path, ec);
    // Uses the error_code overload, so a failed status gives "not installed" instead of an
    // exception.
    if (ec || !std::filesystem::exists(st)) return result;
    result.installed = true;
    result.version = platform::bundleVersion(path);
    // An empty version never asks for an update.
    result.needsUpdate = !result.version.empty() && compareVersions(result.version, current) < 0;
    return result;
}

namespace {

// Reads the digits up to the next dot or the end and skips other characters, so "1rc2" reads as
// 12. pos is left on the dot.
std::int64_t component(const std::string& text, std::size_t& pos) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (; pos < text.size() && text[pos] != '.'; ++pos) {
        const char c = text[pos];
        if (c < '0' || c > '9') continue;
        const int digit = c - '0';
        // Checked before multiplying, so a too-long component stops at the largest value instead
        // of overflowing.
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return value;
}

}  // namespace

int compareVersions(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() || j < b.size()) {
        const std::int64_t x = component(a, i);
        const std::int64_t y = component(b, j);
        if (x != y) return x < y ? -1 : 1;
        // Steps over the dot. A string that has run out reads 0 for each further component, so
        // "1.2" equals "1.2.0" and is older than "1.2.1".
        if (i < a.size()) ++i;
        if (j < b.size()) ++j;
    }
    return 0;
}

}  // namespace kvinstaller
