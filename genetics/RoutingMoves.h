// The routing-move catalogue: moves that add modulation rows, change their
// depths or remove them.
#pragma once

#include "genetics/Move.h"
#include "genetics/Roles.h"

#include <vector>

namespace tarnwick::genetics::detail {

// Appends the routing moves of `genome` to `out`; never clears or reorders
// what `out` already holds.
void collectRoutingMoves(const Genome& genome, const Roles& roles, const Context& context, const Scales& scales,
                         const Genome& parent, std::vector<Move>& out);

}  // namespace tarnwick::genetics::detail
