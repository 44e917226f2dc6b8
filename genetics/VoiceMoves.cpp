// Voice moves: velocity response, glide, output stage and voice mode.
#include "genetics/ValueMoves.h"

namespace tarnwick::genetics::detail {

void voiceMoves(const CatalogueState&, Builder&) {}

}  // namespace tarnwick::genetics::detail
