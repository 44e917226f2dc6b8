#pragma once
// The packagings the installer knows, and whether each is installed.
//
// On Linux the table has the CLAP, VST3 and stand-alone packagings and the
// presets; there is no AudioUnit or AAX. Per-user folders are the defaults:
// they need no administrator rights. Every other part of the installer refers
// to a packaging by its index here.

#include <filesystem>
#include <string>
#include <vector>

namespace kvinstaller {

struct Format {
    std::string name;           // shown in the row and the destination settings
    std::string zip;            // archive in the payload folder
    std::string extension;      // appended to the product name; empty for the presets
    std::string settingsKey;    // key in the destinations file; empty for the presets
    std::string defaultFolder;  // used when the destinations file has none
};

struct ProbeResult {
    bool installed = false;
    std::string version;
    bool needsUpdate = false;
};

// VST3, CLAP, Standalone, Presets, in this order. The defaults are
// ~/.vst3, ~/.clap and ~/.local/bin; without an absolute HOME the system-wide
// /usr/lib/vst3, /usr/lib/clap and /opt/Korvane.
std::vector<Format> platformFormats();

// Whether `format` is installed at `path` (the full installed path, or the
// preset folder for the presets), its version and whether it is older than
// `current`. Never throws.
ProbeResult probeFormat(const Format& format, const std::filesystem::path& path, const std::string& current);

// -1, 0 or 1 as a is older than, equal to or newer than b, comparing the
// digits of each dot-separated component as a number (a value too large for
// 64 bits stays at the largest one).
int compareVersions(const std::string& a, const std::string& b);

}  // namespace kvinstaller
