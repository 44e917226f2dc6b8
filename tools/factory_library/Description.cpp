/*
 * Reads preset descriptions. parseDescription cuts the text into lines, strips "#" comments and
 * blanks, and hands each line to parseLine, which tests it as metadata, then as a macro name, a
 * modulation row or a parameter setting. Changes go to a staged copy, so the caller's description
 * and settings stay as they were when any line fails. readLibrary reads library.txt, then every
 * .txt one folder deep, seeding each preset's folder, stem name and author before parsing. At the
 * end it sorts the presets and refuses a duplicate folder/name pair.
 */
#include "tools/factory_library/Description.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace factory {
namespace {

// A description is a few dozen lines; anything far bigger is a mistake.
constexpr std::size_t kMaxDescriptionBytes = 64 * 1024;

// The numbers have gaps (12 to 15 and 18 to 22 have no name), and a name must match exactly, case
// included.
struct SourceName {
    const char* name;
    int number;
};
constexpr SourceName kSources[] = {
    {"EG 1", 1},       {"EG 2", 2},       {"LFO 1", 3},       {"LFO 2", 4},    {"Velocity", 5},
    {"Note", 6},       {"Mod Wheel", 7},  {"Macro 1", 8},     {"Macro 2", 9},  {"Macro 3", 10},
    {"Macro 4", 11},   {"Pressure", 16},  {"Pitch Bend", 17}, {"FN 1", 23},    {"FN 2", 24},
    {"FN 1 Gate", 25}, {"FN 2 Gate", 26}, {"SQ", 27},         {"SQ Gate", 28}, {"Slide", 29},
};

// Only a trailing carriage return is stripped, so files with CRLF endings parse like LF ones.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// strtod needs a terminated string, hence the copy. Leftover text ("1.5x"), a range error in
// errno, or NaN (the only value not equal to itself) returns false and leaves out unchanged.
bool parseDouble(std::string_view text, double& out) {
    const std::string s(trim(text));
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || errno != 0 || !(v == v)) return false;
    out = v;
    return true;
}

// The whole trimmed text must be an integer in low..high inclusive; from_chars takes no leading
// '+', so "+3" fails, and on failure out keeps its old value.
bool parseInt(std::string_view text, int low, int high, int& out) {
    text = trim(text);
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < low || v > high) return false;
    out = v;
    return true;
}

// Empty items are dropped: "Bass, ,Round" gives two items, and an empty text gives none.
std::vector<std::string> splitList(std::string_view text, char separator) {
    std::vector<std::string> items;
    while (true) {
        const std::size_t at = text.find(separator);
        const std::string_view item = trim(text.substr(0, at));
        if (!item.empty()) items.emplace_back(item);
        if (at == std::string_view::npos) break;
        text.remove_prefix(at + 1);
    }
    return items;
}

// "key: value" for the metadata keys; false when the line is something else.
bool metadataLine(std::string_view line, std::string_view& key, std::string_view& value) {
    const std::size_t colon = line.find(':');
    // A colon counts only when no '=' or '>' comes before it; find returns npos, larger than any
    // position, when they are absent. So "EG 2 > Level 1 = 0.45" and "Name = a:b" are not
    // metadata.
    if (colon == std::string_view::npos || line.find('=') < colon || line.find('>') < colon) return false;
    key = trim(line.substr(0, colon));
    value = trim(line.substr(colon + 1));
    return true;
}

bool applyMetadata(std::string_view key, std::string_view value, PresetDescription& d, std::string& why) {
    if (key == "name") {
        // The name becomes a file name in presetPath, hence no slash and no leading dot.
        if (value.empty() || value.find_first_of("/\\") != std::string_view::npos || value.front() == '.') {
            why = "a preset name must not be empty, begin with a dot or hold a slash";
            return false;
        }
        d.name = value;
    } else if (key == "author")
        d.author = value;
    else if (key == "note")
        d.note = value;
    else if (key == "tags")
        d.tags = splitList(value, ',');
    else if (key == "register") {
        if (!parseInt(value, 0, 127, d.registerKey)) {
            why = "the register is a MIDI key from 0 to 127";
            return false;
        }
    } else if (key == "effects") {
        std::vector<int> order;
        for (const std::string& item : splitList(value, ' ')) {
            int id = 0;
            // Duplicates are refused as they are read, and the count check below then leaves only
            // orders of all six: "4 0 1 2 3 5" passes, while "0 1 2" and an empty value fail.
            if (!parseInt(item, 0, 5, id) || std::find(order.begin(), order.end(), id) != order.end()) {
                why = "the effect order names each effect 0 to 5 once";
                return false;
            }
            order.push_back(id);
        }
        if (order.size() != 6) {
            why = "the effect order names each effect 0 to 5 once";
            return false;
        }
        d.effectOrder = order;
    } else {
        why = "unknown key \"" + std::string(key) + "\"";
        return false;
    }
    return true;
}

bool parseLine(std::string_view line, PresetDescription& d, int number, std::string& why) {
    std::string_view key, value;
    if (metadataLine(line, key, value)) return applyMetadata(key, value, d, why);

    // The line is split at the first '=', so a value may hold '=' but a name may not.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        why = "expected \"key: value\", \"name = value\" or \"source > target = depth\"";
        return false;
    }
    const std::string_view left = trim(line.substr(0, equals));
    const std::string_view right = trim(line.substr(equals + 1));
    if (left.empty() || right.empty()) {
        why = "a name and a value on both sides of \"=\"";
        return false;
    }
    // The starts-with test is case-sensitive; "macro 2 = Bite" is stored at index 1.
    if (left.rfind("macro ", 0) == 0) {
        int macro = 0;
        if (!parseInt(left.substr(6), 1, kNumMacros, macro)) {
            why = "macros are numbered 1 to 4";
            return false;
        }
        d.macroNames[static_cast<std::size_t>(macro - 1)] = right;
        return true;
    }
    if (const std::size_t arrow = left.find('>'); arrow != std::string_view::npos) {
        ModRow row;
        row.source = trim(left.substr(0, arrow));
        row.target = trim(left.substr(arrow + 1));
        // The line number is kept so the writer can name it if the target or the routing is
        // refused later.
        row.line = number;
        if (sourceNumber(row.source) == 0) {
            why = "unknown modulation source \"" + row.source + "\"";
            return false;
        }
        if (row.target.empty() || !parseDouble(right, row.depth) || row.depth < -1.0 || row.depth > 1.0) {
            why = "a modulation row is \"source > target = depth\" with a depth from -1 to 1";
            return false;
        }
        d.mods.push_back(std::move(row));
        return true;
    }
    d.params.push_back({std::string(left), std::string(right), number});
    return true;
}

bool readText(const std::filesystem::path& path, std::string& text, std::string& error) {
    std::error_code ec;
    // If file_size fails with an error code it returns the largest uintmax_t, which also fails the
    // size test.
    if (!std::filesystem::is_regular_file(path, ec) || std::filesystem::file_size(path, ec) > kMaxDescriptionBytes) {
        error = path.string() + ": not a regular file of at most 64 KiB";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (!in.good() && !in.eof()) {
        error = path.string() + ": cannot be read";
        return false;
    }
    text = buffer.str();
    return true;
}

}  // namespace

int sourceNumber(std::string_view name) {
    for (const SourceName& s : kSources)
        if (name == s.name) return s.number;
    return 0;
}

bool parseDescription(std::string_view text, PresetDescription& out, std::string& error) {
    if (text.size() > kMaxDescriptionBytes) {
        error = "line 1: a description is at most 64 KiB";
        return false;
    }
    PresetDescription staged = out;
    int number = 0;
    while (!text.empty()) {
        // Every line is counted, blank and comment lines too, so the numbers match an editor's. A
        // last line without a newline is still read, and a final newline adds no empty line.
        ++number;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // A '#' anywhere ends the line, so no value can hold one.
        line = trim(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        std::string why;
        if (!parseLine(line, staged, number, why)) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
    }
    out = std::move(staged);
    return true;
}

bool readLibrary(const std::filesystem::path& root, LibrarySettings& settings, std::vector<PresetDescription>& out,
                 std::string& error) {
    std::string text;
    const std::filesystem::path settingsFile = root / "library.txt";
    if (!readText(settingsFile, text, error)) return false;
    LibrarySettings staged;
    {
        // library.txt: author and loudness only.
        std::istringstream lines(text);
        std::string line;
        int number = 0;
        while (std::getline(lines, line)) {
            ++number;
            std::string_view key, value;
            const std::string_view body = trim(std::string_view(line).substr(0, line.find('#')));
            if (body.empty()) continue;
            // A loudness value that does not parse falls through to the error below; a repeated
            // key keeps the last value.
            if (metadataLine(body, key, value) && key == "loudness" && parseDouble(value, staged.loudness)) continue;
            if (metadataLine(body, key, value) && key == "author") {
                staged.author = value;
                continue;
            }
            error =
                settingsFile.string() + ": line " + std::to_string(number) + ": expected \"author:\" or \"loudness:\"";
            return false;
        }
    }

    std::vector<PresetDescription> presets;
    std::error_code ec;
    // Only one folder level is walked: files directly in root, library.txt among them, and deeper
    // folders are passed over.
    for (const auto& folder : std::filesystem::directory_iterator(root, ec)) {
        if (!folder.is_directory()) continue;
        for (const auto& file : std::filesystem::directory_iterator(folder.path(), ec)) {
            if (!file.is_regular_file() || file.path().extension() != ".txt") continue;
            PresetDescription d;
            d.file = file.path();
            d.folder = folder.path().filename().string();
            d.name = file.path().stem().string();
            d.author = staged.author;
            if (!readText(file.path(), text, error)) return false;
            if (!parseDescription(text, d, error)) {
                error = file.path().string() + ": " + error;
                return false;
            }
            presets.push_back(std::move(d));
        }
    }
    if (ec) {
        error = root.string() + ": " + ec.message();
        return false;
    }
    // Sorting gives an order independent of the directory listing and puts equal folder/name pairs
    // side by side for the scan below.
    std::sort(presets.begin(), presets.end(), [](const PresetDescription& a, const PresetDescription& b) {
        return a.folder != b.folder ? a.folder < b.folder : a.name < b.name;
    });
    // Two files clash when a "name:" line repeats another file's name or stem in the same folder;
    // the comparison is case-sensitive.
    for (std::size_t i = 1; i < presets.size(); ++i)
        if (presets[i].folder == presets[i - 1].folder && presets[i].name == presets[i - 1].name) {
            error = presets[i].file.string() + ": a second preset named \"" + presets[i].name + "\" in " +
                    presets[i].folder;
            return false;
        }
    settings = staged;
    out = std::move(presets);
    return true;
}

std::filesystem::path presetPath(const std::filesystem::path& outRoot, const PresetDescription& d) {
    return outRoot / d.folder / (d.name + ".kvpreset");
}

}  // namespace factory
