#pragma once
// The offline render host's work, apart from argument parsing: load the
// module, play the phrase through one instance, measure and write the result.

#include <filesystem>
#include <string>
#include <vector>

namespace render
{

struct Options
{
    std::filesystem::path plugin;
    std::filesystem::path out;
    double seconds = 4.0;
    int sampleRate = 48000;
    unsigned blockFrames = 256;
};

struct Result
{
    std::vector<float> interleaved; // stereo
    double peak = 0.0;
    double rms = 0.0;
    size_t nonFinite = 0;
};

// Parses the command line; false with a message in `error` (which is
// "help" when usage was asked for).
bool parseArguments(int argc, const char* const* argv, Options& options, std::string& error);
std::string usage();

// Runs the module like a host: main thread for the lifecycle, one audio
// thread for processing. False with a reason when any step fails.
bool renderPhrase(const Options& options, Result& result, std::string& error);

bool writeWav(const std::filesystem::path& path, const Result& result, int sampleRate, std::string& error);

// Peak and RMS over every sample, and how many samples are not finite.
void measure(Result& result);

} // namespace render
