#pragma once
#include <cstdint>

#include "ui/Canvas.h"
#include "ui/Frame.h"
#include "ui/Shader.h"

typedef struct _cairo_surface cairo_surface_t;

namespace ui {

// A frame filled with a CPU shader that animates while it is shown: it redraws itself
// every display frame, re-running the shader at most every `renderIntervalMs` and at
// 1 / `divisor` of the device resolution, and stretches the result in between.
class ShaderQuad : public Frame {
public:
    explicit ShaderQuad(Shader shader, std::string name = "shader_quad");
    ~ShaderQuad() override;

    void setShaderValues(const ShaderValues& v) { values = v; }
    void setColor(Color c) { tint = c; }
    void setBlendMode(BlendMode mode) { blend = mode; }
    void setResolutionDivisor(int d) { divisor = d < 1 ? 1 : d; }
    void setRenderIntervalMs(int ms) { intervalMs = ms; }

    void draw(Canvas& canvas) override;

private:
    Shader program;
    ShaderValues values{};
    Color tint = Color(0xffffffffu);
    BlendMode blend = BlendMode::Alpha;
    int divisor = 4;
    int intervalMs = 33;
    cairo_surface_t* cache = nullptr;
    double cacheTime = -1.0;
};

}  // namespace ui
