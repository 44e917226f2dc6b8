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
