// The rig's modulation rows: routing rules, editing and publication.
#include "params/ParameterRig.h"

#include "params/ModDestLookup.h"
#include "params/ParamIds.h"

#include <algorithm>
#include <cmath>

namespace tarnwick {
namespace {

// Source 0 and anything above dsp::source::kLast are out of range. Both routingAllowed and
// publishModMatrix check this.
bool sourceInRange(dsp::ModSource source) { return source >= 1 && source <= dsp::source::kLast; }

// Each modulator's own block of parameter ids, which it may not modulate.
struct OwnBlock {
    dsp::ModSource source;
    param_id::IdRange ids;
};
// A route is refused only when its source matches an entry here and the id falls in that entry's
// range. Every other source passes.
constexpr std::array<OwnBlock, 4> kOwnBlocks{{
    {dsp::source::kEnv1, param_id::envBlock(0)},  // envelope 1
    {dsp::source::kEnv2, param_id::envBlock(1)},  // envelope 2
    {dsp::source::kLfo1, param_id::lfoBlock(0)},  // LFO 1
    {dsp::source::kLfo2, param_id::lfoBlock(1)},  // LFO 2
}};

// Returns rows.end() when no row has this source and target. addModAssignment relies on that to
// keep each pair to at most one row.
auto findRow(std::vector<ModAssignment>& rows, dsp::ModSource source, std::uint32_t id) {
    return std::find_if(rows.begin(), rows.end(),
                        [&](const ModAssignment& r) { return r.source == source && r.target == id; });
}

}  // namespace

bool routingIsSupported(dsp::ModSource source, std::uint32_t paramId) {
    for (const OwnBlock& b : kOwnBlocks)
        if (source == b.source && b.ids.contains(paramId)) return false;
    return true;
}

// A negative index gives 0, which adds no bit to sourceMask. For example, index 3 gives 0x8.
std::uint32_t voiceSourceBit(dsp::ModSource source) {
    const int index = dsp::voiceSourceIndex(source);
    return index >= 0 ? 1u << index : 0u;
}

bool ParameterRig::routingAllowed(dsp::ModSource source, std::uint32_t id) const {
    const Parameter* p = byId(id);
    // The null check comes first, so descriptor is never read for an unknown id.
    return p != nullptr && sourceInRange(source) && p->descriptor->modulatable && routingIsSupported(source, id);
}

bool ParameterRig::addModAssignment(dsp::ModSource source, std::uint32_t id) {
    if (!routingAllowed(source, id) || findRow(rows, source, id) != rows.end()) return false;
    // A new row starts at full depth 1.0 and is published at once.
    rows.push_back({source, id, 1.0});
    publishModMatrix();
    return true;
}

void ParameterRig::setModDepth(dsp::ModSource source, std::uint32_t id, double depth) {
    const auto row = findRow(rows, source, id);
    if (row == rows.end()) return;
    // NaN becomes 0, and other values are clamped. For example, 1.7 becomes 1.0 and -3 becomes
    // -1.0.
    row->depth = std::isnan(depth) ? 0.0 : std::clamp(depth, -1.0, 1.0);
    publishModMatrix();
}

// Edits the depth like setModDepth but does not publish. It only raises modDepthStaged, so a run
// of edits goes out in one later publishStagedModMatrix call.
void ParameterRig::stageModDepth(dsp::ModSource source, std::uint32_t id, double depth) {
    const auto row = findRow(rows, source, id);
    if (row == rows.end()) return;
    row->depth = std::isnan(depth) ? 0.0 : std::clamp(depth, -1.0, 1.0);
    modDepthStaged = true;
}

// Returns false when nothing was staged. publishModMatrix clears the flag, and so does any direct
// publish.
bool ParameterRig::publishStagedModMatrix() {
    if (!modDepthStaged) return false;
    publishModMatrix();
    return true;
}

void ParameterRig::removeModAssignment(dsp::ModSource source, std::uint32_t id) {
    const auto row = findRow(rows, source, id);
    if (row == rows.end()) return;
    rows.erase(row);
    publishModMatrix();
}

// Both tables are rebuilt from scratch in the write slot: every route and counter is zeroed first,
// so a removed row leaves nothing behind. The generation rises by one on each publish.
void ParameterRig::publishModMatrix() {
    modDepthStaged = false;
    PublishedModulation& out = modulation.writeSlot();
    dsp::ModMatrix& m = out.matrix;
    ParamRouteTable& params = out.paramRoutes;
    m.routes.fill(dsp::ModRoute{});
    m.count = 0;
    m.fnInputs = 0;
    m.seqClock = 0;
    m.sourceMask = 0;
    params.routes.fill(ParamRoute{});
    params.count = 0;
    m.generation = ++modPublishCount;

    for (const ModAssignment& row : rows) {
        const dsp::ModDest d = destinationForParam(row.target);
        // An engine destination gets its depth in engine units, along with the same conversion of
        // depth 0. Rows beyond kMaxRoutes are dropped without notice. kFunc1Input sets fnInputs
        // bit 1, and kFunc2Input sets bit 2.
        if (d < dsp::dest::kNone) {
            if (m.count < dsp::ModMatrix::kMaxRoutes && sourceInRange(row.source)) {
                m.routes[static_cast<std::size_t>(m.count++)] = {row.source, d, depthToEngineUnits(d, row.depth),
                                                                 depthToEngineUnits(d, 0.0)};
                if (d == dsp::dest::kSeqClock)
                    m.seqClock = 1;
                else if (d == dsp::dest::kFunc2Input)
                    m.fnInputs |= 2;
                else if (d == dsp::dest::kFunc1Input)
                    m.fnInputs |= 1;
            }
            // The continue keeps a row with an engine destination out of the parameter table.
            continue;
        }
        // The remaining rows point straight at a Parameter and store the depth as a float. Each
        // one adds its source's bit to sourceMask.
        Parameter* target = byId(row.target);
        if (target != nullptr && params.count < ParamRouteTable::kMaxRoutes) {
            params.routes[static_cast<std::size_t>(params.count++)] = {row.source, target,
                                                                       static_cast<float>(row.depth), 0.f};
            m.sourceMask |= voiceSourceBit(row.source);
        }
    }
    // The slot is published only after both tables are filled.
    modulation.publish();
}

const PublishedModulation& ParameterRig::latestModulation() {
    modulation.take();
    return modulation.readSlot();
}

}  // namespace tarnwick
