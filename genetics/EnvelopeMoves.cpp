// Envelope moves.
#include "genetics/ValueMoves.h"

namespace tarnwick::genetics::detail {

void envelopeMoves(const CatalogueState&, Builder&) {}

}  // namespace tarnwick::genetics::detail
