#pragma once
// Per-voice modulation destinations: an 8-bit index 0..39 into each voice's
// compiled route table; kNone (40) means "not a per-voice destination".
// Units are engine units: levels, warps and most timbre values are fractions,
// operator pitches are semitones, the sequencer rate is octaves.

#include <cstdint>

namespace tarnwick::dsp {

using ModDest = std::uint8_t;

namespace dest {
inline constexpr ModDest kOpLevel = 0;  // + operator index 0..3
inline constexpr ModDest kOpWarp = 4;   // + operator index 0..3
inline constexpr ModDest kOpPitch = 8;  // + operator index 0..3, semitones
inline constexpr ModDest kCrossMod = 12;
inline constexpr ModDest kDetune = 13;
inline constexpr ModDest kFoldAmount = 14;
inline constexpr ModDest kSubLevel = 15;
inline constexpr ModDest kSubWarp = 16;
inline constexpr ModDest kNoiseLevel = 17;
inline constexpr ModDest kNoiseColor = 18;
inline constexpr ModDest kNoiseWidth = 19;
inline constexpr ModDest kFilterFreq = 20;
inline constexpr ModDest kFilterQ = 21;
inline constexpr ModDest kFilterDrive = 22;
// Function generator inputs: kFuncBase + kFuncStride * generator + kFunc...
inline constexpr ModDest kFuncBase = 23;
inline constexpr ModDest kFuncStride = 6;
inline constexpr ModDest kFuncInput = 0;
inline constexpr ModDest kFuncRise = 1;
inline constexpr ModDest kFuncFall = 2;
inline constexpr ModDest kFuncBoth = 3;  // time of both segments, octaves
inline constexpr ModDest kFuncTrigger = 4;
inline constexpr ModDest kFuncCycle = 5;
inline constexpr ModDest kFunc1Input = 23;
inline constexpr ModDest kFunc2Input = 29;
inline constexpr ModDest kSeqClock = 35;
inline constexpr ModDest kSeqReset = 36;
inline constexpr ModDest kSeqRate = 37;  // octaves
inline constexpr ModDest kRegen = 38;
inline constexpr ModDest kSpread = 39;

inline constexpr int kCount = 40;
inline constexpr ModDest kNone = 40;

constexpr ModDest funcInput(int generator, ModDest which) {
    return static_cast<ModDest>(kFuncBase + kFuncStride * generator + which);
}
}  // namespace dest

}  // namespace tarnwick::dsp
