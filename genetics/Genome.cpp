#include "genetics/Genome.h"

#include <algorithm>
#include <cmath>

namespace tarnwick::genetics {

namespace {

// Sorted, so that frozen() is a binary search.
constexpr std::array<std::uint32_t, 18> kFrozenIds = {
    1000,   // master level
    2130,   // tune
    3007,   // pre-effects level
    4004,   // envelope 1 level
    5002,   // multiband compressor input
    5010,   // multiband compressor output
    5036,   // delay sync
    5048,   // delay loop
    5134,   // distortion input
    5135,   // distortion output
    9008,   // function generator 1 parameters 8 to 10
    9009,   //
    9010,   //
    9024,   // function generator 2 parameters 8 to 10
    9025,   //
    9026,   //
    10014,  // sequencer clock input
    10015,  // sequencer reset input
};
static_assert(kFrozenIds.size() == 18);

bool in(std::uint32_t id, std::uint32_t lo, std::uint32_t hi) { return id >= lo && id <= hi; }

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
    return static_cast<std::int32_t>(
        std::count_if(rows.begin(), rows.end(), [destination](const ModAssignment& r) { return r.target == destination; }));
}

std::int32_t Genome::rowsFrom(dsp::ModSource source) const {
    return static_cast<std::int32_t>(
        std::count_if(rows.begin(), rows.end(), [source](const ModAssignment& r) { return r.source == source; }));
}

std::int32_t categoryOf(std::uint32_t id) {
    if (detail::frozen(id) && id != 10014 && id != 10015) return -1;
    if (id == 1002 || id == 1003) return 7;
    if (id == 10014 || id == 10015) return -1;
    if (in(id, 1000, 1999)) return -1;
    if (in(id, 2000, 2127)) return 0;
    if (in(id, 2145, 2151)) return 2;
    if (in(id, 2128, 2999)) return 1;
    if (id == 3000 || id == 3005 || id == 3006) return 7;
    if (in(id, 3000, 3999)) return 3;
    if (in(id, 4000, 4999)) return 4;
    if (in(id, 5000, 5999)) return 6;
    if (in(id, 6000, 6999) || in(id, 8000, 8999)) return -1;
    if (id < 7000) return -1;
    return 5;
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
