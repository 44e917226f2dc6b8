// The move record that every catalogue produces and the breeding driver
// draws from, and `put`, the value write of every move.
#pragma once

#include "genetics/Genome.h"
#include "genetics/Random.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarnwick::genetics::detail {

// One candidate mutation. `apply` owns copies of everything it captured at
// collection time, except a non-owning rig pointer: a move list never
// outlives the breeding call that built it.
struct Move {
    Category category = Category::Operators;
    double weight = 0.0;             // never drawn unless above 0
    bool flag = false;               // counts towards "every child gets one flagged move"
    std::int32_t family = 0;         // 1..8 groups moves rationed along a lineage
    std::vector<std::uint32_t> ids;  // the ids the move may write
    std::string label;               // may be empty
    std::function<void(Genome&, Rng&)> apply;
};

// Families of moves (0 is an ordinary move).
namespace family {
inline constexpr std::int32_t kAlgorithm = 1;     // algorithm-graph moves
inline constexpr std::int32_t kFilterSwitch = 2;  // filter off and on
inline constexpr std::int32_t kEffectSwitch = 3;  // an effect in or out
inline constexpr std::int32_t kEffectType = 4;    // an effect's type or mode
inline constexpr std::int32_t kOutputStage = 5;   // amplifier against low-pass gate
inline constexpr std::int32_t kVoiceMode = 6;
inline constexpr std::int32_t kInharmonic = 7;     // inharmonic ratios, unison beats
inline constexpr std::int32_t kModulatorMode = 8;  // LFO and generator mode switches
}  // namespace family

// Clamps value through the id's descriptor (unchanged for an id the rig
// lacks), stores it and logs a value Change made by a move, even when the
// value did not change.
void put(Genome& genome, const ParameterRig& rig, std::uint32_t id, double value);

}  // namespace tarnwick::genetics::detail
