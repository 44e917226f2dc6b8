#pragma once
// The offline render host's work, apart from printing: read the input files,
// load the module, set the instance up from a preset or a state, play the
// built-in phrase or a MIDI file through it, measure and write the result.

#include "hosts/render/Score.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace render {

inline constexpr double kMaxSeconds = 600.0;
inline constexpr double kPhraseSeconds = 4.0;
// A MIDI file plays on for the plug-in's tail, at least kMinReleaseSeconds
// and at most kMaxReleaseSeconds.
inline constexpr double kMinReleaseSeconds = 2.0;
inline constexpr double kMaxReleaseSeconds = 30.0;
inline constexpr std::size_t kMaxPresetFileBytes = std::size_t{4} << 20;
inline constexpr std::size_t kMaxStateFileBytes = std::size_t{4} << 20;

struct Options {
    std::filesystem::path plugin;
    std::filesystem::path out;
    std::optional<double> seconds;  // unset: the phrase's 4 s, or the MIDI file plus its release
    int sampleRate = 48000;
    unsigned blockFrames = 256;
    std::filesystem::path preset;     // a .kvpreset loaded through the plug-in's preset-load
    std::filesystem::path state;      // a state loaded through the plug-in's state extension
    std::filesystem::path saveState;  // where the instance's state goes after rendering
    std::filesystem::path midi;       // a standard MIDI file played in place of the phrase
};

// What the options' files hold, read and checked before any plug-in runs.
struct Inputs {
    std::filesystem::path plugin;  // absolute, a regular file
    Score score;
    std::filesystem::path preset;  // absolute; empty when none
    std::optional<std::string> state;
};

struct Result {
    std::vector<float> interleaved;  // stereo
    double seconds = 0.0;
    double peak = 0.0;
    double rms = 0.0;
    size_t nonFinite = 0;
    std::optional<std::string> savedState;  // when --save-state asked for it
};

// Parses the command line; false with a message in `error` (which is
// "help" when usage was asked for).
bool parseArguments(int argc, const char* const* argv, Options& options, std::string& error);
std::string usage();

bool readInputs(const Options& options, Inputs& inputs, std::string& error);

// Runs the module like a host: main thread for the lifecycle, one audio
// thread for processing. False with a reason when any step fails.
bool render(const Options& options, const Inputs& inputs, Result& result, std::string& error);

bool writeWav(const std::filesystem::path& path, const Result& result, int sampleRate, std::string& error);

// Peak and RMS over every sample, and how many samples are not finite.
void measure(Result& result);

}  // namespace render
