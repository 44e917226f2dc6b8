#pragma once
// Constant tables shared by the voice engine and its bridge.

#include <array>

namespace tarnwick::dsp {

// Frequency multiples of the operators' "Freq Ratio" choices: 0.5, then 1..18.
inline constexpr std::array<double, 19> kHarmonicRatios = {
    0.5,                                 // an octave down
    1,   2,  3,  4,  5,  6,  7,  8,  9,  // harmonics 1..9
    10,  11, 12, 13, 14, 15, 16, 17, 18  // harmonics 10..18
};
static_assert(kHarmonicRatios.size() == 19);

}  // namespace tarnwick::dsp
