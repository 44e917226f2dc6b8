#pragma once
// Lookup tables shared by the voice engine, from a provider that fills them
// when it is built: nothing depends on the order in which globals start up.

#include <array>
#include <cstdint>

namespace tarnwick::dsp {

inline constexpr int kSineTableSize = 4096;
inline constexpr int kSineQuarterSize = kSineTableSize / 4;

// One entry of the first quarter with its difference to the next beside it,
// so that interpolating costs one load and one multiply-add: value + frac x
// delta equals the interpolation of the full table bit for bit.
struct SinePair {
    float value;
    float delta;  // table[i + 1] - table[i]
};

// The sine table: entry i = sin(2 pi i / 4096), computed in double and stored
// as float, for i = 0..4097 (4096 and 4097 are guard points, so interpolating
// at any position in [0, 4096] never reads past the end), and its first
// quarter (entries 0..1024) as value/delta pairs. Constant once built.
struct SineTableProvider {
    std::array<float, kSineTableSize + 2> table{};
    std::array<SinePair, kSineQuarterSize + 1> quarterPairs{};

    SineTableProvider();

    // Linear interpolation of the table at a table position, clamped to
    // [0, 4096].
    float at(float position) const {
        position = position > 0.f ? position : 0.f;  // also maps NaN to 0
        position = position < float(kSineTableSize) ? position : float(kSineTableSize);
        const int i = static_cast<int>(position);
        const float frac = position - static_cast<float>(i);
        const float a = table[static_cast<unsigned>(i)];
        const float b = table[static_cast<unsigned>(i) + 1];
        return a + frac * (b - a);
    }
};

// The process's one provider, built on first use. The engine asks for it when
// it is constructed, so the audio thread never pays for (or waits on) the build.
inline const SineTableProvider& sineTables() {
    static const SineTableProvider provider;
    return provider;
}

// Frequency multiples of the operators' "Freq Ratio" choices: 0.5, then 1..18.
inline constexpr std::array<double, 19> kHarmonicRatios = {
    0.5,                                 // an octave down
    1,   2,  3,  4,  5,  6,  7,  8,  9,  // harmonics 1..9
    10,  11, 12, 13, 14, 15, 16, 17, 18  // harmonics 10..18
};
static_assert(kHarmonicRatios.size() == 19);

}  // namespace tarnwick::dsp
