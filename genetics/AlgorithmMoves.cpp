// Algorithm-graph moves.
#include "genetics/ValueMoves.h"

namespace tarnwick::genetics::detail {

void algorithmMoves(const CatalogueState&, Builder&) {}

}  // namespace tarnwick::genetics::detail
