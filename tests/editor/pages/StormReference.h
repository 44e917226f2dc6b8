#pragma once
// The storm cloud drawn the direct way, one ray per pixel: for each of the cloud's two
// copies, forty samples along the ray, each swirled by the copy's phase, visiting the
// cell it falls in on each of the two grids once per ray and adding the light of that
// cell's particle by its distance from the swirled ray. Slow;
// the renderer's tests compare against it at a very low resolution.
#include "editor/pages/info/StormRenderer.h"

namespace tarnwick::storm {

// Linear-light colour sums of a frame, after tone map and vignette.
struct FrameStats {
    double r = 0.0, g = 0.0, b = 0.0;
    double brightness() const { return (r + g + b) / 3.0; }
    // How far the light leans to cyan: blue over red.
    double cyanBalance() const { return b / r; }
};

// Renders width x height pixels; the frame is that size too.
Image renderReference(const Uniforms& u, int width, int height);
FrameStats statsOf(const Image& image);

}  // namespace tarnwick::storm
