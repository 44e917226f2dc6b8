// Moves on the settings of the active effects.
#include "genetics/ValueMoves.h"

namespace tarnwick::genetics::detail {

void effectMoves(const CatalogueState&, Builder&) {}

}  // namespace tarnwick::genetics::detail
