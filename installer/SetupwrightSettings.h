#pragma once
// The destinations file shared by all of the maker's installers
// ($HOME/Music/Korvane/SetupwrightSettings.txt): one empty XML element whose
// attributes are the settings, read leniently and written byte for byte in
// its own layout. Keys the installer does not know stay in their place.
// Main thread.

#include "installer/Format.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kvinstaller {

class SetupwrightSettings {
public:
    // Largest file read; a larger one fails to load.
    static constexpr std::size_t kMaxFileBytes = 1 << 20;

    // productRoot("Setupwright")'s parent joined with the file name; empty
    // when the home folder is unknown.
    static std::filesystem::path defaultFile();

    // Remembers `path`, forgets every entry and reads the file: true when it
    // could be read and holds an element ("<" after the declaration).
    bool load(const std::filesystem::path& path);
    // The reading of load() on a text in memory: replaces the entries (and
    // the root name, when the text names one) and answers whether the text
    // holds an element; on false nothing changes.
    bool parse(std::string_view text);
    // Replaces the value of `key`, keeping its place, or appends it.
    void set(const std::string& key, const std::string& value);
    bool has(const std::string& key) const;
    // The value, empty for a missing key.
    std::string get(const std::string& key) const;
    // Writes every entry to `file` (atomically, creating its folder); false
    // when the path is empty or the write failed (the old file then stays).
    bool save() const;

    // The file's text as save() writes it.
    std::string text() const;

    std::filesystem::path file;
    std::string rootName = "Setupwright_Settings";
    std::vector<std::pair<std::string, std::string>> entries;
};

// The note written into a file that could not be loaded, under "Important_Note:".
extern const char kSettingsNote[];

// The destination folders of the formats, as the window keeps them.
struct Destinations {
    // One per format: the folder of a packaging, the preset folder for the presets.
    std::vector<std::filesystem::path> folders;
    // The indices of the formats that have a destination setting, in table order.
    std::vector<int> folderFormats;
};

// Loads the destinations at start: a file that cannot be loaded gets the
// note; missing or empty keys get the format's default folder; the file is
// saved when anything was added. The presets go to presetRoot(product).
Destinations loadDestinations(SetupwrightSettings& settings, const std::vector<Format>& formats,
                              const std::string& product);

}  // namespace kvinstaller
