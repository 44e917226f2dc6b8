// Effect type, mode and switch-in moves.
#include "genetics/ValueMoves.h"

namespace tarnwick::genetics::detail {

void effectSwitchMoves(const CatalogueState&, Builder&) {}

}  // namespace tarnwick::genetics::detail
