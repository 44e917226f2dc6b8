// Operator level, warp and pitch moves, then the moves over carrier pairs.
#include "genetics/ValueMoves.h"

namespace tarnwick::genetics::detail {

void operatorMoves(const CatalogueState&, Builder&) {}

}  // namespace tarnwick::genetics::detail
