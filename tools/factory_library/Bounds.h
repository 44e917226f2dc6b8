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

// What the check measured of one preset: the note at 1x (its loudest 400 ms
// RMS and its loudness), and over all four takes (note and chord, at 1x and
// 8x) the sample peaks, the largest DC, the bad samples and whether every
// release ended.
struct Figures {
    double rmsDb = 0.0;
    double loudness = 0.0;           // LUFS
    std::array<double, 4> peakDb{};  // note 1x, chord 1x, note 8x, chord 8x
    double dcDb = -200.0;
    std::size_t subnormal = 0;
    std::size_t nonFinite = 0;
    bool releaseEnds = true;
};

// The bounds the figures break, in the check's words and in this order:
// "silent", "loudness", "clips", "DC", "subnormal samples", "non-finite
// samples", "release does not end". None when the preset passes.
// libraryLoudness: the loudness (LUFS) every preset of the library aims at.
std::vector<std::string> brokenBounds(const Figures& f, double libraryLoudness);

}  // namespace factory
