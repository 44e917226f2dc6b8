#pragma once
// Lookup tables shared by the voice engine. Constant after start-up.

#include <array>
#include <cstdint>

namespace tarnwick::dsp {

inline constexpr int kSineTableSize = 4096;

// Entry i = sin(2 pi i / 4096), computed in double and stored as float, for
// i = 0..4097: entries 4096 and 4097 are guard points, so interpolating at any
// position in [0, 4096] never reads past the end. Filled before main() runs.
extern const std::array<float, kSineTableSize + 2> kSineTable;

// The first quarter of kSineTable (entries 0..1024) with each entry's
// difference to the next beside it, so that interpolating costs one load and
// one multiply-add: value + frac x delta equals the interpolation of
// kSineTable bit for bit.
struct SinePair {
    float value;
    float delta;  // kSineTable[i + 1] - kSineTable[i]
};
inline constexpr int kSineQuarterSize = kSineTableSize / 4;
extern const std::array<SinePair, kSineQuarterSize + 1> kSineQuarterPairs;

// Linear interpolation of kSineTable at a table position, clamped to
// [0, 4096]. Used over the first quarter (0..1024) by the operators.
inline float sineTableAt(float position) {
    position = position > 0.f ? position : 0.f;  // also maps NaN to 0
    position = position < float(kSineTableSize) ? position : float(kSineTableSize);
    const int i = static_cast<int>(position);
    const float frac = position - static_cast<float>(i);
    const float a = kSineTable[static_cast<unsigned>(i)];
    const float b = kSineTable[static_cast<unsigned>(i) + 1];
    return a + frac * (b - a);
}

// Frequency multiples of the operators' "Freq Ratio" choices: 0.5, then 1..18.
inline constexpr std::array<double, 19> kHarmonicRatios = {
    0.5,                                // an octave down
    1, 2, 3, 4, 5, 6, 7, 8, 9,          // harmonics 1..9
    10, 11, 12, 13, 14, 15, 16, 17, 18  // harmonics 10..18
};
static_assert(kHarmonicRatios.size() == 19);

}  // namespace tarnwick::dsp
