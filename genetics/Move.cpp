/*
 * Clamps a move's value write through the rig, stores it and logs it as a value Change holding the
 * old value (0 when absent) and the new one.
 */
#include "genetics/Move.h"

#include "genetics/RigValues.h"

namespace tarnwick::genetics::detail {

void put(Genome& genome, const ParameterRig& rig, std::uint32_t id, double value) {
    const double before = genome.value(id, 0.0);
    const double after = clampTo(rig, id, value);
    genome.values[id] = after;
    genome.changes.push_back(Change{change_kind::kValue, id, 0, before, after, true, {}});
}

}  // namespace tarnwick::genetics::detail
