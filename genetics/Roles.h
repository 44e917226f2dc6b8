// How breeding looks at a Genome: the roles of the four operators in the
// current algorithm (Roles), the limits that grow with the generation
// (Scales), the FM-index conversions, small predicates on ids and sources,
// and whether a parameter can be heard at all (isInert). All pure functions
// of their arguments; main thread, during breeding.
//
// Operator k (0..3, named Op1..Op4) owns ids 2000 + 16k + j: j = 0 ratio
// index, 1 level (0..100), 2 warp, 3 pitch mode (0 Ratio, 1 Free, 2 Fixed),
// 4 free ratio, 5 fixed frequency, 7 semitone offset.
#pragma once

#include "engine/ModSource.h"
#include "genetics/Genome.h"

#include <array>
#include <cstdint>
#include <string>

namespace tarnwick::genetics {

struct Roles {
    std::uint8_t edges = 0;     // the graph's modulation-edge bits
    std::uint8_t carriers = 0;  // the graph's carrier mask
    std::array<bool, 4> isCarrier = {};
    std::array<bool, 4> isModulator = {};  // has an outgoing edge
    std::array<bool, 4> isIdle = {};       // neither carrier nor modulator
    // 0 when every operator it modulates is a carrier (or it modulates
    // none), else 1 + the deepest non-carrier it modulates.
    std::array<std::int32_t, 4> chainDepth = {};
    std::array<double, 4> level = {};       // level / 100 in [0, 1]
    std::array<double, 4> loudness = {};    // level^1.4 for a carrier
    std::array<double, 4> fmIndex = {};     // 2 pi crossMod level^1.4 for a modulator
    std::array<double, 4> incomingFm = {};  // sum over modulators, plus Op4's feedback
    std::array<double, 4> ratio = {};       // pitch ratio with offset; NaN when Fixed
    std::array<bool, 4> ratioMode = {};     // pitch mode is not Fixed
    double crossMod = 0.0;                  // kCrossMod / 100
    double regen = 0.0;                     // kRegen / 100
    double totalLoudness = 0.0;
    std::int32_t rootCarrier = -1;  // loudest carrier; lower ratio, then lower index on ties
    std::int32_t pitchAnchor = -1;  // lowest finite ratio among the loud ratio-mode operators
};

Roles rolesOf(const Genome& genome);

// FM index of a modulator: 2 pi crossMod min(level, 1)^1.4; 0 below level 0.
double betaFor(double crossMod, double level);
// The level whose FM index is beta, limited to [0, 1]; 0 when beta or
// crossMod is not above 0.
double levelForBeta(double beta, double crossMod);

namespace detail {

// Limits and counts of one generation; a = max(g, 1), b = a - 1.
struct Scales {
    std::int32_t generation = 1;       // a: the family cap
    double stepExponent = 1.5;         // E = 1.5 + 0.5 b
    std::int32_t minMoves = 9;         // 4a + 5
    std::int32_t maxMoves = 11;        // 5a + 6
    std::int32_t minDrifts = 4;        // 2a + 2
    std::int32_t maxDrifts = 6;        // 3a + 3
    double familyBoost = 1.8;          // 1.8 + 0.7 b
    double boldness = 1.0;             // B = 1 + 0.5 b
    std::int32_t maxRowsAdded = 3;     // 2a + 1
    std::int32_t maxDepthChanges = 3;  // a + 2
    std::int32_t maxRowsRemoved = 2;   // a + 1
    bool structural = true;
    double fmIndexScale = 1.35;     // 1.35 + 0.3 b
    double regenCap = 50.0;         // min(50 + 10 b, 70)
    double foldCap = 75.0;          // min(75 + 10 b, 95)
    double foldCapMode2 = 90.0;     // min(90 + 10 b, 100)
    double resonanceCap = 90.0;     // min(90 + 5 b, 100)
    double detuneCapWide = 25.0;    // min(25 + 10 b, 50)
    double detuneCapNarrow = 15.0;  // min(15 + 5 b, 30)
    double pitchDepthCap = 0.02;    // 0.02 + 0.015 b
    double generationReal = 1.0;    // a

    friend bool operator==(const Scales&, const Scales&) = default;
};

Scales scalesFor(std::int32_t generation);

// True when rounding x to the nearest integer (halves away from zero) gives
// n. A value that is not finite rounds to nothing.
bool roundsTo(double x, double n);
// x rounded to the nearest integer (halves away from zero), or `fallback`
// when x is not finite or lies outside the 32-bit range.
std::int32_t roundedInt(double x, std::int32_t fallback);

// "Op1" .. "Op4" for k = 0..3.
std::string opName(std::int32_t k);
// Operator of an id 2000..2063, else -1.
std::int32_t opOf(std::uint32_t id);
bool isOpLevel(std::uint32_t id);  // 2001 + 16k
bool isOpWarp(std::uint32_t id);   // 2002 + 16k
bool isOpPitch(std::uint32_t id);  // 2007 + 16k: the semitone offset
// First index of the harmonic ratio list within 1e-6 of ratio, else -1.
std::int32_t ratioIndexOf(double ratio);
// The list entry at index, or 1 outside the list.
double ratioOfIndex(std::int32_t index);
// Sources the player moves: velocity, note, wheel, macros, pressure, bend,
// controllers, slide.
bool sourceIsPerformable(dsp::ModSource source);
// The performable sources that rest until touched: those without velocity
// and note.
bool sourceIsLatent(dsp::ModSource source);

// True when the parameter cannot be heard in this patch (idle operator,
// filter off, bypassed effect, modulator that feeds no row ...), so that
// breeding spends neither moves nor drift on it.
bool isInert(const Genome& genome, const Roles& roles, std::uint32_t id);

}  // namespace detail
}  // namespace tarnwick::genetics
