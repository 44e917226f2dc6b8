// Function generator moves.
#include "genetics/ValueMoves.h"

namespace tarnwick::genetics::detail {

void functionGeneratorMoves(const CatalogueState&, Builder&) {}

}  // namespace tarnwick::genetics::detail
