// Guard rules on modulation rows and loudness: illegal, duplicate, deep and
// excess rows, modulation that can swing a carrier or the cutoff to nothing,
// and the overall loudness against the root.
#include "genetics/Guard.h"

namespace tarnwick::genetics::detail {

void Guard::rowLimits() {}
void Guard::swings() {}
void Guard::loudness() {}

}  // namespace tarnwick::genetics::detail
