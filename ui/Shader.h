#pragma once
// A fragment program run on the CPU: given a pixel's position in the frame and the
// frame's size (both in the pixels being rendered), the canvas time in seconds and
// twelve values, it returns a colour. The canvas renders it at a reduced resolution
// and stretches the result, multiplied by the current colour.
#include <array>
#include <functional>

#include "ui/Geometry.h"

namespace ui {

using ShaderValues = std::array<float, 12>;
using Shader = std::function<Color(Point position, Point size, float time, const ShaderValues& values)>;

}  // namespace ui
