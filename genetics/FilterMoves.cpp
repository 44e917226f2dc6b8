// Filter moves.
#include "genetics/ValueMoves.h"

namespace tarnwick::genetics::detail {

void filterMoves(const CatalogueState&, Builder&) {}

}  // namespace tarnwick::genetics::detail
