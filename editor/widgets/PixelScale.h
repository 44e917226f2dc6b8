#pragma once
// The one rule both frame bases follow for a change of pixel scale. Each base befriends
// these functions; they are the bases' own implementation, not an interface.
#include <cmath>

#include "ui/Frame.h"

namespace tarnwick::detail {

// Pushes `frame`'s scale to its Scaled children: a child that already has it is not
// descended into (exact comparison, so a NaN is always replaced), a child of another
// kind ends the walk along its branch. Each child updates its descendants first, then
// hears of its own change, then redraws.
template <typename Scaled>
void propagatePixelScale(Scaled& frame) {
    for (ui::Frame* child : frame.children()) {
        auto* scaled = dynamic_cast<Scaled*>(child);
        if (scaled == nullptr || scaled->scale == frame.scale) continue;
        scaled->scale = frame.scale;
        scaled->propagatePixelScale();
        scaled->pixelScaleChanged();
        scaled->redraw();
    }
}

template <typename Scaled>
void setPixelScale(Scaled& frame, float newScale) {
    if (newScale == frame.scale && !std::isnan(frame.scale)) return;
    frame.scale = newScale;
    frame.propagatePixelScale();
    frame.pixelScaleChanged();
    frame.redraw();
}

}  // namespace tarnwick::detail
