// Small constant tables beside the parameter table: tempo divisions, the
// operators' harmonic ratios and their labels, effect display names and the
// title casing of labels. All are read-only after first use and safe on any
// thread; lfoDivisionBeats is used on the audio thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {

struct TempoDivision {
    const char* name;
    double beats;  // length in quarter notes
};

// Longest to shortest; dotted values come before the plain value they
// follow, triplets after it.
inline constexpr std::array<TempoDivision, 19> kDivisions{{
    {"8 bars", 32.0},       // 0
    {"4 bars", 16.0},       // 1
    {"2 bars", 8.0},        // 2
    {"1 bar", 4.0},         // 3
    {"1/2.", 3.0},          // 4: 2 * 1.5
    {"1/2", 2.0},           // 5
    {"1/4.", 1.5},          // 6
    {"1/2T", 4.0 / 3.0},    // 7: 2 * 2/3
    {"1/4", 1.0},           // 8: LFO and delay default
    {"1/8.", 0.75},         // 9
    {"1/4T", 2.0 / 3.0},    // 10
    {"1/8", 0.5},           // 11: sequencer default
    {"1/16.", 0.375},       // 12
    {"1/8T", 1.0 / 3.0},    // 13
    {"1/16", 0.25},         // 14
    {"1/32.", 0.1875},      // 15
    {"1/16T", 1.0 / 6.0},   // 16
    {"1/32", 0.125},        // 17
    {"1/32T", 1.0 / 12.0},  // 18
}};

// Display names of the six effects, by effect id (also their group texts).
inline constexpr std::array<const char*, 6> kFxNames{
    "Evil Brannock",  // 0: multiband compressor
    "Echomire",       // 1: tempo delay
    "Halcyra",        // 2: reverb
    "Lunesse",        // 3: modulation effect
    "Kessan",         // 4: distortion
    "Vellith",        // 5: phaser
};

// The 19 division names, in index order.
const std::vector<std::string>& lfoDivisionNames();
// Beats of division i; 1.0 for an index outside 0..18.
double lfoDivisionBeats(std::int32_t index);
constexpr std::int32_t defaultLfoDivision() { return 8; }   // "1/4"
constexpr std::int32_t defaultSeqDivision() { return 11; }  // "1/8"

// Operator frequency ratios: 0.5, then 1, 2 ... 18.
const std::vector<double>& harmonicRatios();
// Their labels: "0.5", "1", "2" ... "18".
std::vector<std::string> harmonicChoices();

// Display name of effect id 0..5; "" for any other id.
const char* fxName(std::int32_t effectId);

// Upper-cases the first letter of every space-separated word and lower-cases
// the rest ("TUBE CLIP" -> "Tube Clip", "X-NOISE" -> "X-noise"). ASCII only,
// so the result does not depend on the process locale.
std::string titleCase(std::string text);

}  // namespace tarnwick
