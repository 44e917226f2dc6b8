#include "genetics/Genome.h"

#include "params/ParamIds.h"

#include <algorithm>
#include <cmath>

namespace tarnwick::genetics {

namespace {

// Sorted, so that frozen() is a binary search.
constexpr std::array<std::uint32_t, 18> kFrozenIds = {
    param_id::kMasterLevel,  // master level
    param_id::kTune,         // tune
    param_id::kPreFxLevel,   // pre-effects level
    param_id::envLevel(0),   // envelope 1 level
    param_id::kBrannockIn,   // multiband compressor input
    param_id::kBrannockOut,  // multiband compressor output
    param_id::kEchSync,      // delay sync
    param_id::kEchLoop,      // delay loop
    param_id::kKesIn,        // distortion input
    param_id::kKesOut,       // distortion output
    param_id::funcIn(0),     // function generator 1 parameters 8 to 10
    param_id::funcBoth(0),   //
    param_id::funcTrig(0),   //
    param_id::funcIn(1),     // function generator 2 parameters 8 to 10
    param_id::funcBoth(1),   //
    param_id::funcTrig(1),   //
    param_id::kSeqClock,     // sequencer clock input
    param_id::kSeqReset,     // sequencer reset input
};
static_assert(kFrozenIds.size() == 18);

// The category of each id block, first match wins: single ids that belong
// elsewhere come before the block that holds them.
struct CategoryRange {
    param_id::IdRange ids;
    Category category;
};
constexpr std::array<CategoryRange, 13> kCategoryRanges = {{
    {{param_id::kVoiceMode, param_id::kPortamento}, Category::Voice},           // voice mode and glide
    {param_id::kGlobalIds, Category::None},                                     // global and device settings
    {param_id::kOperatorIds, Category::Operators},                              // the four operators
    {param_id::kSubNoiseIds, Category::SubNoise},                               // sub and noise
    {param_id::kOscillatorIds, Category::Oscillator},                           // the rest of the oscillator
    {{param_id::kOutputStage, param_id::kOutputStage}, Category::Voice},        // output stage
    {{param_id::kOutputVelocity, param_id::kOutputResponse}, Category::Voice},  // velocity and LPG response
    {param_id::kOutputIds, Category::Filter},                                   // the filter
    {param_id::kEnvelopeIds, Category::Envelopes},                              // both envelopes
    {param_id::kEffectIds, Category::Effects},                                  // the effect blocks
    {param_id::kMacroIds, Category::None},                                      // macros are the player's
    {param_id::kControllerIds, Category::None},                                 // CC numbers are device settings
    {{param_id::kLfoIds.first, 0xFFFFFFFFu}, Category::Modulation},             // LFOs, generators, sequencer
}};
static_assert(kCategoryRanges.size() == 13);

bool sameRow(const ModAssignment& row, dsp::ModSource source, std::uint32_t destination) {
    return row.source == source && row.target == destination;
}

}  // namespace

double Genome::value(std::uint32_t id, double fallback) const {
    const auto it = values.find(id);
    return it == values.end() ? fallback : it->second;
}

bool Genome::sourceHasRows(dsp::ModSource source) const {
    return std::any_of(rows.begin(), rows.end(), [source](const ModAssignment& r) { return r.source == source; });
}

const ModAssignment* Genome::row(dsp::ModSource source, std::uint32_t destination) const {
    for (const auto& r : rows)
        if (sameRow(r, source, destination)) return &r;
    return nullptr;
}

ModAssignment* Genome::row(dsp::ModSource source, std::uint32_t destination) {
    for (auto& r : rows)
        if (sameRow(r, source, destination)) return &r;
    return nullptr;
}

std::int32_t Genome::rowsTo(std::uint32_t destination) const {
    return static_cast<std::int32_t>(std::count_if(rows.begin(), rows.end(), [destination](const ModAssignment& r) {
        return r.target == destination;
    }));
}

std::int32_t Genome::rowsFrom(dsp::ModSource source) const {
    return static_cast<std::int32_t>(
        std::count_if(rows.begin(), rows.end(), [source](const ModAssignment& r) { return r.source == source; }));
}

Category categoryOf(std::uint32_t id) {
    if (detail::frozen(id)) return Category::None;
    for (const CategoryRange& row : kCategoryRanges)
        if (row.ids.contains(id)) return row.category;
    return Category::None;
}

namespace detail {

bool frozen(std::uint32_t id) { return std::binary_search(kFrozenIds.begin(), kFrozenIds.end(), id); }

void addRow(Genome& genome, dsp::ModSource source, std::uint32_t destination, double depth) {
    // A NaN depth becomes 0, as the rig's own depth setter does.
    const double d = std::isnan(depth) ? 0.0 : std::clamp(depth, -1.0, 1.0);
    if (ModAssignment* r = genome.row(source, destination)) {
        r->depth = d;
        return;
    }
    genome.rows.push_back(ModAssignment{source, destination, d});
}

void removeRow(Genome& genome, dsp::ModSource source, std::uint32_t destination) {
    std::erase_if(genome.rows, [&](const ModAssignment& r) { return sameRow(r, source, destination); });
}

}  // namespace detail
}  // namespace tarnwick::genetics
