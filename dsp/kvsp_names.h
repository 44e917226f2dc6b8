// Names the effect processors give their modes and algorithms, in the
// processors' own spelling. The processors answer them from their name
// functions, and the parameter table turns them into choice names (title
// cased where a processor spells them in capitals), so each is written once.
#pragma once

#include <array>

namespace kvsp_names {

// Reverb algorithms, 0..2.
inline constexpr std::array<const char*, 3> kHalcyraAlgorithms{
    "Plate",     // 0: figure-of-eight tank
    "Ambience",  // 1: short feedback delay network
    "Hall",      // 2: long feedback delay network
};

// Modulation-effect modes, 0..3.
inline constexpr std::array<const char*, 4> kLunesseModes{
    "Flanger",     // 0
    "Chorus",      // 1
    "Diffusor",    // 2: modulated allpass diffusers ("vapor" in the code)
    "Freq Shift",  // 3
};

// Distortion algorithms, 0..13, in capitals as the distortion shows them.
inline constexpr std::array<const char*, 14> kKessanAlgorithms{
    "THRU",    "FUZZ",    "SATURATE", "DISTORT", "CLIP",    "WARP",      "DEGRADE",
    "RINGMOD", "X NOISE", "OCTAVER",  "WAVY",    "RECTIFY", "TUBE CLIP", "NERD RAGE",
};

// Labels of the distortion's three knobs per algorithm; "-" marks a knob the
// algorithm does not read.
inline constexpr std::array<std::array<const char*, 3>, 14> kKessanKnobs{{
    {"-", "-", "-"},              // THRU
    {"AMOUNT", "-", "-"},         // FUZZ
    {"AMOUNT", "-", "-"},         // SATURATE
    {"AMOUNT", "GAIN", "-"},      // DISTORT
    {"GAIN", "LOW", "HIGH"},      // CLIP
    {"FREQ", "-", "-"},           // WARP
    {"RATE", "BITS", "ERROR"},    // DEGRADE
    {"AMOUNT", "FREQ", "SHAPE"},  // RINGMOD
    {"AMOUNT", "FREQ", "Q"},      // X NOISE
    {"DRY", "1/2", "2/1"},        // OCTAVER
    {"AMOUNT", "FREQ", "-"},      // WAVY
    {"SLOPE", "ROUND", "-"},      // RECTIFY
    {"DRIVE", "BITE", "MIX"},     // TUBE CLIP
    {"THRESH", "DECAY", "GAIN"},  // NERD RAGE
}};

}  // namespace kvsp_names
