// The bounds the factory check holds every preset to, as plain functions of
// the figures it takes from the renderings, so that their edges can be tested
// without playing anything.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace factory {

inline constexpr double kPeakLimitDb = -1.0;      // a higher sample peak clips
inline constexpr double kAudibleDb = -40.0;       // a lower loudest RMS is silent
inline constexpr double kLoudnessWindowDb = 4.0;  // around the library's loudness
inline constexpr double kDcLimitDb = -50.0;       // a higher |mean| carries DC
inline constexpr double kOnsetLimit = 8.0;        // a higher onset figure steps audibly where a note starts

// The phrase the onset figure is taken from.
struct PhraseNote {
    double start, length;  // seconds
    int step;              // semitones from the register
    double velocity;
};
// A short phrase at 120 beats per minute: a rising arpeggio of short notes,
// each struck while the last one still rings out, a held chord, a low note
// and a last one, at several velocities (as the render host plays).
inline constexpr PhraseNote kPhrase[] = {
    {0.0, 0.225, 0, 0.8}, {0.25, 0.225, 4, 0.7}, {0.5, 0.225, 7, 0.75}, {0.75, 0.225, 12, 0.85}, {1.0, 0.75, 0, 0.6},
    {1.0, 0.75, 4, 0.6},  {1.0, 0.75, 7, 0.6},   {2.0, 0.5, -15, 0.9},  {2.5, 0.75, 9, 0.7},
};
inline constexpr double kPhraseSeconds = 3.25;

// What the check measured of one preset: the note at 1x (its loudest 400 ms
// RMS and its loudness), over all four takes (note and chord, at 1x and 8x)
// the sample peaks, the largest DC, the bad samples and whether every
// release ended, and the phrase's onset figure (Analysis.h).
struct Figures {
    double rmsDb = 0.0;
    double loudness = 0.0;           // LUFS
    std::array<double, 4> peakDb{};  // note 1x, chord 1x, note 8x, chord 8x
    double dcDb = -200.0;
    std::size_t subnormal = 0;
    std::size_t nonFinite = 0;
    bool releaseEnds = true;
    double onset = 0.0;
};

// The bounds the figures break, in the check's words and in this order:
// "silent", "loudness", "clips", "DC", "subnormal samples", "non-finite
// samples", "release does not end", "steps at a note-on". None when the
// preset passes.
// libraryLoudness: the loudness (LUFS) every preset of the library aims at.
std::vector<std::string> brokenBounds(const Figures& f, double libraryLoudness);

}  // namespace factory
