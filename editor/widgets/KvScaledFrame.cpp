#include "editor/widgets/KvScaledFrame.h"

#include <cmath>

namespace kvclap {

void ScaledFrame::setPixelScale(float newScale)
{
    if (newScale == scale && !std::isnan(scale))
        return;
    scale = newScale;
    propagatePixelScale();
    pixelScaleChanged();
    redraw();
}

void ScaledFrame::propagatePixelScale()
{
    for (ui::Frame* child : children()) {
        auto* scaled = dynamic_cast<ScaledFrame*>(child);
        if (scaled == nullptr || scaled->scale == scale)
            continue;
        scaled->scale = scale;
        scaled->propagatePixelScale();
        scaled->pixelScaleChanged();
        scaled->redraw();
    }
}

}  // namespace kvclap
