// The Genome: a patch as breeding material (parameter values by id,
// modulation rows, the algorithm graph, the effect order) together with the
// record of how it was bred. A plain value type that holds no pointer into
// the rig: the genetics page keeps its whole tree of Genomes by value.
// Main thread only.
#pragma once

#include "engine/AlgoGraph.h"
#include "engine/ModSource.h"
#include "genetics/RigTypes.h"
#include "params/ParamIds.h"

#include <array>
#include <cassert>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tarnwick::genetics {

// The themes every breedable parameter belongs to; the genetics page shows
// one switch per category.
enum class Category : std::int32_t {
    None = -1,  // breeding never touches the parameter
    Operators = 0,
    Oscillator = 1,
    SubNoise = 2,
    Filter = 3,
    Envelopes = 4,
    Modulation = 5,
    Effects = 6,
    Voice = 7,
};
inline constexpr int kNumCategories = 8;
inline constexpr std::size_t categoryIndex(Category c) {
    assert(c != Category::None);
    return static_cast<std::size_t>(c);
}

// Switch titles on the genetics page, by category.
inline constexpr std::array<const char*, kNumCategories> kCategoryTitles = {
    "Operators",    // 0
    "Oscillator",   // 1
    "Sub & Noise",  // 2
    "Filter",       // 3
    "Envelopes",    // 4
    "Modulation",   // 5
    "Effects",      // 6
    "Voice",        // 7
};
static_assert(kCategoryTitles.size() == kNumCategories);

// What one change-log entry records.
namespace change_kind {
inline constexpr std::uint32_t kValue = 0;         // a parameter value was set
inline constexpr std::uint32_t kRowAdded = 1;      // before 0, after the new depth
inline constexpr std::uint32_t kDepthChanged = 2;  // old depth, new depth
inline constexpr std::uint32_t kRowRemoved = 3;    // old depth, 0
inline constexpr std::uint32_t kGraph = 4;         // graphs as edges * 256 + carriers
inline constexpr std::uint32_t kRepair = 5;        // a guard rule repaired a value
}  // namespace change_kind

struct Change {
    std::uint32_t kind = change_kind::kValue;
    std::uint32_t id = 0;     // parameter id; a row's destination; param_id::kAlgorithm for the graph
    std::uint8_t source = 0;  // a row's modulation source, else 0
    double before = 0.0;
    double after = 0.0;
    bool byMove = false;  // made by a move's own apply function
    std::string label;    // left empty by every writer of breeding

    friend bool operator==(const Change&, const Change&) = default;
};

// One breeding run's view of the instance: the rig is only read (descriptors,
// names, routing rules); `enabled` holds the page's category switches.
struct Context {
    const ParameterRig* rig = nullptr;
    std::array<bool, kNumCategories> enabled = {true, true, true, true, true, true, true, true};

    bool isEnabled(Category c) const { return enabled[categoryIndex(c)]; }
};

struct Genome {
    std::map<std::uint32_t, double> values;             // breedable plain values, ascending id
    std::vector<ModAssignment> rows;                    // modulation rows in the rig's order
    dsp::AlgoGraph graph;                               // edge bits and carrier mask
    std::array<std::int32_t, 6> fxOrder = {};           // effect id of each slot
    std::string name;                                   // set by the genetics page
    std::string label;                                  // the moves that made this Genome
    std::vector<Change> changes;                        // log of the breeding step that made it
    std::set<std::uint32_t> touched;                    // ids named by that step's moves
    std::map<std::int32_t, std::int32_t> familyCounts;  // along the lineage
    std::int32_t generation = 0;
    std::uint64_t seed = 0;

    double value(std::uint32_t id, double fallback) const;
    bool sourceHasRows(dsp::ModSource source) const;
    // First row with this source and destination, or null.
    const ModAssignment* row(dsp::ModSource source, std::uint32_t destination) const;
    ModAssignment* row(dsp::ModSource source, std::uint32_t destination);
    std::int32_t rowsTo(std::uint32_t destination) const;
    std::int32_t rowsFrom(dsp::ModSource source) const;
};

// Category of a parameter id, None when breeding never touches it.
Category categoryOf(std::uint32_t id);

// Makes a Genome of the rig's current patch (generation 0, seed 0, empty
// log): every parameter with a category that is neither hidden nor kept out
// of presets, the modulation rows, the active graph and the effect order.
Genome capture(const ParameterRig& rig);

// Writes a Genome into the live patch through the same calls as an edit in
// the editor: a gesture per changed value, the row calls of the modulation
// matrix, a change-counter bump per written parameter. Unchanged values get
// no event; ids the rig lacks and rows it refuses are skipped.
void applyGenome(ParameterRig& rig, const Genome& genome);

namespace detail {

// The ids breeding never changes (the master level, the tuning, gain
// staging of the effects, clock inputs): 18 of them.
bool frozen(std::uint32_t id);

// Depth limited to [-1, 1]; sets the first matching row or appends one.
void addRow(Genome& genome, dsp::ModSource source, std::uint32_t destination, double depth);
// Removes every row with this source and destination, keeping the order.
void removeRow(Genome& genome, dsp::ModSource source, std::uint32_t destination);

}  // namespace detail
}  // namespace tarnwick::genetics
