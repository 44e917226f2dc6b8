// Sub oscillator and noise moves.
#include "genetics/ValueMoves.h"

namespace tarnwick::genetics::detail {

void subNoiseMoves(const CatalogueState&, Builder&) {}

}  // namespace tarnwick::genetics::detail
