/*
 * Forwards the preset browser's frame base to the shared pixel-scale rules, instantiated for
 * kvclap::ScaledFrame.
 */
#include "editor/widgets/KvScaledFrame.h"

#include "editor/widgets/PixelScale.h"

namespace kvclap {

void ScaledFrame::setPixelScale(float newScale) { tarnwick::detail::setPixelScale(*this, newScale); }

void ScaledFrame::propagatePixelScale() { tarnwick::detail::propagatePixelScale(*this); }

}  // namespace kvclap
