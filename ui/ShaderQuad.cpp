/*
 * Fills the frame with a CPU shader through one cached image surface, owned by the quad and
 * destroyed with it: the shader runs again only when the reduced device size changes, the canvas
 * clock goes back or the render interval has passed, and each draw stretches the cached image over
 * the frame with the tint and blend mode.
 */
#include "ui/ShaderQuad.h"

#include <cairo.h>

#include <cmath>

namespace ui {

ShaderQuad::ShaderQuad(Shader shader, std::string name) : Frame(std::move(name)), program(std::move(shader)) {}

ShaderQuad::~ShaderQuad() {
    if (cache) cairo_surface_destroy(cache);
}

void ShaderQuad::draw(Canvas& canvas) {
    // Rounded up: 101 logical pixels at DPI scale 2 with divisor 4 give ceil(50.5) = 51.
    const int w = static_cast<int>(std::ceil(width() * canvas.dpiScale() / static_cast<float>(divisor)));
    const int h = static_cast<int>(std::ceil(height() * canvas.dpiScale() / static_cast<float>(divisor)));
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192 || !program) return;
    const bool stale = !cache || cairo_image_surface_get_width(cache) != w ||
                       cairo_image_surface_get_height(cache) != h || canvas.time() < cacheTime ||
                       (canvas.time() - cacheTime) * 1000.0 >= intervalMs;
    if (stale) {
        if (cache) cairo_surface_destroy(cache);
        cache = renderShader(program, w, h, static_cast<float>(canvas.time()), values);
        cacheTime = canvas.time();
    }
    canvas.save();
    canvas.setBlendMode(blend);
    canvas.setColor(tint);
    canvas.stretch(cache, 0, 0, width(), height());
    canvas.restore();
    redraw();  // animates at the display's frame rate while shown
}

}  // namespace ui
