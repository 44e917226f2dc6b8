#include "genetics/RoutingMoves.h"

namespace tarnwick::genetics::detail {

void collectRoutingMoves(const Genome&, const Roles&, const Context&, const Scales&, const Genome&,
                         std::vector<Move>&) {}

}  // namespace tarnwick::genetics::detail
