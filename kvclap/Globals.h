#pragma once
// The per-machine settings store: text keys to text values, kept in one
// small XML file in the product folder (<product>_globals.txt) and written
// whenever a value changes.
//
// Each plug-in instance owns one store, opened at construction. Several
// instances (in one host or several) share the file, so a write re-reads it
// and lays only this store's unsaved keys over what is there: one instance's
// write never undoes another's. The in-memory map is not refreshed from the
// file; an instance sees only its own changes while it runs.
// Main thread only.

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace kvclap {

class Globals {
public:
    // Largest settings file read; anything bigger is taken as foreign.
    static constexpr std::size_t kMaxFileBytes = 1 << 20;

    // Forgets all values, then reads <productRoot>/<product>_globals.txt.
    // Without a product folder (no HOME) the store stays memory-only.
    void open(const std::string& productName);

    int getInt(const std::string& key, int defaultValue) const;
    std::string getString(const std::string& key, const std::string& defaultValue) const;

    // The setters store the value and write the file when something changed.
    // They answer false when the file could not be written (lastError says
    // why); the new value is kept in memory either way.
    bool setString(const std::string& key, const std::string& value);
    bool setInt(const std::string& key, int value);
    // Stores "uiWidth" and "uiHeight" and writes once, only when both are
    // above 0 and at least one differs from what is stored.
    bool setUiSize(int width, int height);

    // Writes the store to its file (nothing to do, and true, when memory-only).
    bool write();

    const std::filesystem::path& filePath() const { return file; }
    const std::string& lastError() const { return error; }

    // The file's text for a product and a map, and the scan that reads it.
    static std::string format(const std::string& productName, const std::map<std::string, std::string>& values);
    static std::map<std::string, std::string> parse(std::string_view text);
    // A decimal int after optional white space and sign; what follows is
    // ignored. Empty when there are no digits or the number overflows.
    static std::optional<int> parseInt(std::string_view text);

private:
    std::string product;
    std::filesystem::path file;
    std::map<std::string, std::string> values;
    std::set<std::string> unsaved;  // keys changed since the last successful write
    std::string error;
};

}  // namespace kvclap
