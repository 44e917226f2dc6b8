// The moves that change what kind of effect an effect is. The effect
// section appends each at its effect's place in the catalogue; "Effect in",
// which follows all six effects, is effectSwitchMoves (ValueMoves.h).
// All are offered only while the structural switch is set.
#pragma once

#include "genetics/ValueMoves.h"

namespace tarnwick::genetics::detail {

// The distortion's algorithm, with knob settings drawn for the new one.
void kessanTypeMove(const CatalogueState& state, Builder& builder);
// The reverb's algorithm.
void reverbTypeMove(const CatalogueState& state, Builder& builder);
// The modulation effect's mode, seeding the new mode's settings when the
// patch has never moved them from their defaults.
void lunesseModeMove(const CatalogueState& state, Builder& builder);

}  // namespace tarnwick::genetics::detail
