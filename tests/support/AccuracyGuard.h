#pragma once
// Accuracy guards: a rendering is compared with a reference rendered once by a
// reference build and kept as test data, within bounds a listener cannot hear.
//
// Two kinds of signal path:
// - stable: the whole reference is kept, and the peak difference must stay
//   below peakDb (-120 dB of full scale);
// - feedback (high regeneration, self-oscillating filters), where a tiny
//   difference may grow: only the first prefixSeconds (chosen when the
//   reference is written; the length kept is the length compared) are kept and
//   compared by peak difference; the rest is compared by its energy per
//   third-octave band (within bandDb) per window of bandWindow frames (0: the
//   whole rest at once) and its level per window of levelWindow frames (within
//   levelDb). The windows are chosen when the reference is written.
//
// A chaotic path (operator regeneration, a driven resonant filter) turns any
// difference, even one rounding step of one input, into a different waveform
// within milliseconds: held to levels per 256 frames it is held to one
// arbitrary trajectory. Limits::listening() compares such a path as a listener
// hears it: bands and level averaged over half a second.
// Events (note ends, for example) must come in the same order with the same
// values; each may move by at most eventSlack time units.

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick::accuracy {

struct Signal {
    std::vector<float> left, right;
};

// A timed event: when (in the caller's unit, e.g. sub-blocks) and what.
struct Event {
    std::int32_t time = 0;
    std::int32_t value = 0;
};

enum class Mode : std::uint8_t { kStable = 0, kFeedback = 1 };

struct Limits {
    double peakDb = -120.0;        // peak difference, dB of full scale
    double prefixSeconds = 0.005;  // compared sample by sample in feedback mode
    double bandDb = 0.1;           // per third-octave band
    double levelDb = 0.1;          // per level window
    double bandFloorDb = -60.0;    // bands this far below the loudest band are not compared...
    double levelFloorDb = -80.0;   // ...nor windows this quiet (dB of full scale), unless the rendering rises above
    int eventSlack = 1;
    // Averaging windows after the prefix, in frames (summarise keeps them in
    // the reference): levels per levelWindow, band energies per bandWindow
    // (0: over the whole rest).
    std::uint32_t levelWindow = 256;
    std::uint32_t bandWindow = 0;

    // What a listener hears of a chaotic path: band energies and level
    // averaged over half a second, within 0.5 dB per band and 0.2 dB of level;
    // sample by sample over the first prefixSeconds.
    static Limits listening(double rate, double prefixSeconds = 0.005);
};
inline constexpr int kThirdOctaveBands = 31;  // centres 1 kHz x 2^(k/3), k = -17..13 (20 Hz..20 kHz)

// What the comparison keeps of one rendering.
struct Reference {
    std::string name;
    Mode mode = Mode::kStable;
    double rate = 48000.0;
    std::uint32_t frames = 0;
    std::uint32_t levelWindow = 256;             // feedback: frames per level window
    std::uint32_t bandWindow = 0;                // feedback: frames per band window, 0 for the whole rest
    std::vector<float> exactLeft, exactRight;    // the whole signal (stable) or its prefix (feedback)
    std::vector<float> bandsLeft, bandsRight;    // feedback: dB per band after the prefix, window after window
    std::vector<float> levelsLeft, levelsRight;  // feedback: RMS dB per window after the prefix
    std::vector<Event> events;
};

Reference summarise(const std::string& name, Mode mode, double rate, const Signal& signal,
                    const std::vector<Event>& events, const Limits& limits = {});

struct Verdict {
    bool ok = true;
    std::string why;            // the first failure, empty when ok
    double peakDb = -400.0;     // peak difference of the compared samples, dB of full scale
    double worstBandDb = 0.0;   // largest band difference compared
    double worstLevelDb = 0.0;  // largest level difference compared
};

Verdict compare(const Reference& reference, const Signal& signal, const std::vector<Event>& events,
                const Limits& limits = {});

// Third-octave band energies in dB of frames [from, end) of x (Hann window).
std::vector<float> bandEnergies(const std::vector<float>& x, std::size_t from, double rate);

// Reference files: little-endian binary, a magic word and a version first.
// read refuses files over 16 MiB, a wrong magic or version, and truncated or
// inconsistent entries, with a message in error.
bool write(const std::string& path, const std::vector<Reference>& references);
bool read(const std::string& path, std::vector<Reference>& references, std::string& error);

}  // namespace tarnwick::accuracy
