// Guard rules on the voice: frozen parameters, glide, the low-pass gate's
// release, pitch, FM depth, regen, fold, detune, the filter and envelope 1.
#include "genetics/Guard.h"

namespace tarnwick::genetics::detail {

void Guard::frozenParams() {}
void Guard::portamento() {}
void Guard::gateRelease() {}
void Guard::pitch() {}
void Guard::fmIndex() {}
void Guard::regenFoldDetune() {}
void Guard::filter() {}
void Guard::envelope() {}

}  // namespace tarnwick::genetics::detail
