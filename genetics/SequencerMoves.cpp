// Step sequencer moves.
#include "genetics/ValueMoves.h"

namespace tarnwick::genetics::detail {

void sequencerMoves(const CatalogueState&, Builder&) {}

}  // namespace tarnwick::genetics::detail
