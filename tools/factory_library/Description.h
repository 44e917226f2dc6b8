// The factory library as data: one small text file per preset, kept in the
// repository under presets/<Instrument folder>/<Preset name>.txt, and the
// library-wide settings in library.txt. The writer turns each description
// into a preset through the plug-in's own rig and preset writer; the check
// reads the same descriptions to know where a preset is played.
//
// A description is a list of lines; "#" starts a comment, blank lines are
// skipped, names and values are trimmed:
//   tags: Bass, Round         metadata: name, author, tags, note, register
//   register: 36              the key the preset is meant to be played at
//   effects: 4 0 1 2 3 5      the effect order, slot 0 first
//   EG Attack 1 = 4           a parameter by its catalogue name, with a value
//   Filter Type = Ladder LP   as the parameter reads typed text: a number or
//   Algorithm = 3             a choice as the editor names it (from 1 here)
//   macro 1 = Bite            a macro's name (macros 1 to 4)
//   EG 2 > Level 1 = 0.45     a modulation row: source > target = depth
// library.txt holds "author:" (every preset's author unless the preset
// names one) and "loudness:" (the level in LUFS the check holds every
// preset's single note to, within 4 dB).
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace factory {

inline constexpr int kNumMacros = 4;

struct ParamSetting {
    std::string name;   // catalogue name ("Level 2", "EG 1 Attack")
    std::string value;  // text the parameter reads ("80", "Ladder LP", "2.5k")
    int line = 0;
};

struct ModRow {
    std::string source;  // source name ("EG 2", "Macro 1", "Velocity")
    std::string target;  // parameter catalogue name
    double depth = 0.0;  // -1..1
    int line = 0;
};

struct PresetDescription {
    std::filesystem::path file;  // where it was read from
    std::string folder;          // the instrument folder: the file's parent folder
    std::string name;            // the file's stem unless a name line says otherwise
    std::string author;
    std::string note;  // one line: how to play it
    std::vector<std::string> tags;
    int registerKey = 60;  // MIDI key
    std::array<std::string, kNumMacros> macroNames{};
    std::vector<ParamSetting> params;
    std::vector<ModRow> mods;
    std::vector<int> effectOrder;  // empty: the default order
};

struct LibrarySettings {
    std::string author;
    double loudness = -18.0;  // dB, the check's common level
};

// Parses one description's text into `out` (whose folder, name and author
// the caller may have set). False with "line N: reason" in `error`.
bool parseDescription(std::string_view text, PresetDescription& out, std::string& error);

// Reads root/library.txt and every root/<folder>/<name>.txt, sorted by
// folder, then name. False with "file: line N: reason" in `error`.
bool readLibrary(const std::filesystem::path& root, LibrarySettings& settings, std::vector<PresetDescription>& out,
                 std::string& error);

// Where a description's preset lies under the library's output folder.
std::filesystem::path presetPath(const std::filesystem::path& outRoot, const PresetDescription& d);

// The modulation source a name stands for (1..29), or 0 for none.
int sourceNumber(std::string_view name);

}  // namespace factory
