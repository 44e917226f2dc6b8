// Guard rules on effects and modulators: effect switching and settings,
// square LFOs on operators, sequencers and function generators that feed
// rows without moving.
#include "genetics/Guard.h"

namespace tarnwick::genetics::detail {

void Guard::effects() {}
void Guard::squareLfos() {}
void Guard::sequencer() {}
void Guard::functionGenerators() {}

}  // namespace tarnwick::genetics::detail
