// LFO moves.
#include "genetics/ValueMoves.h"

namespace tarnwick::genetics::detail {

void lfoMoves(const CatalogueState&, Builder&) {}

}  // namespace tarnwick::genetics::detail
