#pragma once
// The twin base of the preset browser's frames: a frame with the design-grid pixel scale
// but no tooltip. It is unrelated to tarnwick::ScaledFrame, so neither propagation
// reaches frames of the other kind. Main thread only.
#include <string>

#include "editor/widgets/PixelScale.h"
#include "ui/Frame.h"

namespace kvclap {

class ScaledFrame : public ui::Frame {
public:
    explicit ScaledFrame(std::string name = {}) : ui::Frame(std::move(name)) {}

    float pixelScale() const { return scale; }
    // Stores a differing scale, pushes it down, then tells this frame and redraws it.
    void setPixelScale(float newScale);
    void propagatePixelScale();
    virtual void pixelScaleChanged() {}

    float px(float designUnits) const { return designUnits * scale; }

private:
    template <typename Scaled>
    friend void tarnwick::detail::propagatePixelScale(Scaled&);
    template <typename Scaled>
    friend void tarnwick::detail::setPixelScale(Scaled&, float);

    float scale = 1.f;
};

}  // namespace kvclap
