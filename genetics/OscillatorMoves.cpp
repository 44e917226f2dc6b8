// Oscillator moves: cross-modulation, regeneration, fold, detune and range.
#include "genetics/ValueMoves.h"

namespace tarnwick::genetics::detail {

void oscillatorMoves(const CatalogueState&, Builder&) {}

}  // namespace tarnwick::genetics::detail
