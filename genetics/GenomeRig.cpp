// The two crossings between a Genome and the live patch.
#include "genetics/Genome.h"

#include "params/ParamIds.h"
#include "params/ParameterRig.h"

#include <cmath>

namespace tarnwick::genetics {

namespace {

bool sameRows(const std::vector<ModAssignment>& a, const std::vector<ModAssignment>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].source != b[i].source || a[i].target != b[i].target) return false;
    return true;
}

// One edit as the editor makes it: a gesture around the value, and a
// change-count bump so that views of the parameter refresh. Nothing when the
// clamped value is what the parameter already holds.
void writeValue(ParameterRig& rig, std::uint32_t id, double value) {
    Parameter* p = rig.byId(id);
    if (!p) return;
    const double clamped = p->descriptor->clamp(value);
    const double current = p->plain();
    if (clamped == current) return;  // NaN on either side counts as a change
    rig.beginGesture(id);
    rig.setFromUi(id, clamped);
    rig.endGesture(id);
    p->bumpChangeCount();
}

void addWithDepth(ParameterRig& rig, const ModAssignment& row) {
    if (rig.addModAssignment(row.source, row.target)) rig.setModDepth(row.source, row.target, row.depth);
}

}  // namespace

Genome capture(const ParameterRig& rig) {
    Genome g;
    for (std::size_t i = 0; const Parameter* p = rig.byIndex(i); ++i) {
        const ParamDesc& d = *p->descriptor;
        if (d.hidden || d.deviceSetting || categoryOf(d.id) == Category::None) continue;
        g.values[d.id] = p->plain();
    }
    g.rows = rig.modAssignments();
    g.graph = rig.activeGraph();
    g.fxOrder = rig.fxOrder();
    return g;
}

void applyGenome(ParameterRig& rig, const Genome& genome) {
    // The custom graph first, so that the algorithm parameter never selects
    // the custom slot while it still holds the old graph.
    const double algorithm = genome.value(param_id::kAlgorithm, 0.0);
    if (std::round(algorithm) == 10.0 && rig.customGraph.load() != genome.graph) rig.customGraph.store(genome.graph);
    const auto algorithmValue = genome.values.find(param_id::kAlgorithm);
    if (algorithmValue != genome.values.end()) writeValue(rig, param_id::kAlgorithm, algorithmValue->second);
    for (const auto& [id, value] : genome.values)
        if (id != param_id::kAlgorithm) writeValue(rig, id, value);

    const std::vector<ModAssignment> old = rig.modAssignments();
    for (const ModAssignment& r : old)
        if (!genome.row(r.source, r.target)) rig.removeModAssignment(r.source, r.target);
    for (const ModAssignment& r : genome.rows) {
        const ModAssignment* previous = nullptr;
        for (const ModAssignment& o : old)
            if (o.source == r.source && o.target == r.target) previous = &o;
        if (previous) {
            if (previous->depth != r.depth) rig.setModDepth(r.source, r.target, r.depth);
        } else if (rig.routingAllowed(r.source, r.target)) {
            addWithDepth(rig, r);
        }
    }
    if (sameRows(rig.modAssignments(), genome.rows)) return;

    // A different order (or rows the rig refused): rebuild in the Genome's
    // order. Each removal takes the first row, so the loop ends.
    for (std::size_t n = rig.modAssignments().size(); n > 0; --n) {
        const ModAssignment first = rig.modAssignments().front();
        rig.removeModAssignment(first.source, first.target);
    }
    for (const ModAssignment& r : genome.rows) addWithDepth(rig, r);
}

}  // namespace tarnwick::genetics
