#pragma once
// The short built-in phrase the render host plays: a rising arpeggio, a
// held chord and a low note, at 120 beats per minute.

#include <array>
#include <cstdint>

namespace render {

struct PhraseNote {
    double startBeat;
    double lengthBeats;
    int16_t key;
    double velocity;
};

inline constexpr double kPhraseTempo = 120.0;

inline constexpr std::array<PhraseNote, 9> kPhrase{{
    {0.0, 0.45, 60, 0.80},  // C4, arpeggio
    {0.5, 0.45, 64, 0.70},  // E4
    {1.0, 0.45, 67, 0.75},  // G4
    {1.5, 0.45, 72, 0.85},  // C5
    {2.0, 1.50, 60, 0.60},  // C major chord, held
    {2.0, 1.50, 64, 0.60},
    {2.0, 1.50, 67, 0.60},
    {4.0, 1.00, 45, 0.90},  // A2, low note
    {5.0, 1.50, 69, 0.70},  // A4, last note, left to ring out
}};
static_assert(kPhrase.size() == 9);

}  // namespace render
