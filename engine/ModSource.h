#pragma once
// Modulation source numbers (8-bit; 0 = no source, valid rows use 1..29) and
// the table of sources that each voice evaluates for itself.

#include <array>
#include <cstdint>

namespace tarnwick::dsp {

using ModSource = std::uint8_t;

namespace source {
inline constexpr ModSource kNone = 0;
inline constexpr ModSource kEnv1 = 1;
inline constexpr ModSource kEnv2 = 2;
inline constexpr ModSource kLfo1 = 3;
inline constexpr ModSource kLfo2 = 4;
inline constexpr ModSource kVelocity = 5;
inline constexpr ModSource kNote = 6;
inline constexpr ModSource kModWheel = 7;
inline constexpr ModSource kMacro1 = 8;  // macros 1..8 are 8..15; only 8..11 have parameters
inline constexpr ModSource kMacroLast = 15;
inline constexpr ModSource kPressure = 16;
inline constexpr ModSource kPitchBend = 17;
inline constexpr ModSource kController1 = 18;  // assignable controllers 1..5 are 18..22
inline constexpr ModSource kControllerLast = 22;
inline constexpr ModSource kFunc1 = 23;
inline constexpr ModSource kFunc2 = 24;
inline constexpr ModSource kFunc1EndOfRise = 25;
inline constexpr ModSource kFunc2EndOfRise = 26;
inline constexpr ModSource kSeq = 27;
inline constexpr ModSource kSeqGate = 28;
inline constexpr ModSource kSlide = 29;
inline constexpr ModSource kLast = 29;

constexpr bool isMacro(ModSource s) { return s >= kMacro1 && s <= kMacroLast; }
}  // namespace source

// Per-voice source values are kept in an array of kNumVoiceSources floats;
// kVoiceSources[i] names the source number that feeds index i.
inline constexpr int kNumVoiceSources = 19;
inline constexpr std::array<ModSource, kNumVoiceSources> kVoiceSources = {
    source::kEnv1,             // 0: envelope 1 x its level
    source::kEnv2,             // 1: envelope 2 x its level
    source::kLfo1,             // 2
    source::kLfo2,             // 3
    source::kFunc1,            // 4: function generator 1 x its level
    source::kFunc2,            // 5
    source::kFunc1EndOfRise,   // 6: 1 or 0
    source::kFunc2EndOfRise,   // 7
    source::kSeq,              // 8: sequencer x its level
    source::kSeqGate,          // 9: 1 or 0
    source::kPitchBend,        // 10
    source::kPressure,         // 11
    source::kSlide,            // 12: timbre
    source::kModWheel,         // 13
    source::kController1,      // 14..18: assignable controllers 1..5
    source::kController1 + 1,  //
    source::kController1 + 2,  //
    source::kController1 + 3,  //
    source::kController1 + 4,  //
};
static_assert(kVoiceSources.size() == kNumVoiceSources);

// Index of a source in the per-voice source array, or -1 when the source is
// not evaluated per voice (velocity and note fold into constants; macros are
// global).
constexpr int voiceSourceIndex(ModSource s) {
    for (int i = 0; i < kNumVoiceSources; ++i)
        if (kVoiceSources[static_cast<unsigned>(i)] == s) return i;
    return -1;
}

namespace voice_source {
inline constexpr int kEnv1 = 0;
inline constexpr int kEnv2 = 1;
inline constexpr int kLfo1 = 2;
inline constexpr int kFunc1 = 4;
inline constexpr int kFunc1EndOfRise = 6;
inline constexpr int kSeq = 8;
inline constexpr int kSeqGate = 9;
inline constexpr int kPitchBend = 10;
inline constexpr int kPressure = 11;
inline constexpr int kSlide = 12;
inline constexpr int kModWheel = 13;
inline constexpr int kController1 = 14;
}  // namespace voice_source

}  // namespace tarnwick::dsp
