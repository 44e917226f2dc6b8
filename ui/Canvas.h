#pragma once
// Drawing into a frame's pixels. Coordinates are the frame's logical pixels; the canvas
// scales them by the DPI. Shapes take the current brush and blend mode; save and
// restore cover brush, blend mode, translation and clip. Circles, rings and arcs are
// given by the square of their circle (top-left corner and diameter); ring and arc
// strokes are centred on that circle. Angles are in radians in screen terms: 0 points
// right and angles grow clockwise on screen (y grows downwards).
#include <cstdint>
#include <string_view>
#include <vector>

#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/Geometry.h"
#include "ui/Path.h"
#include "ui/Shader.h"
#include "ui/Svg.h"
#include "ui/Text.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace ui {

enum class BlendMode { Alpha, Add, Multiply };

// How text sits in its box: upright, or turned a quarter turn to read upward or downward.
enum class TextDirection { Up, ReadUpward, ReadDownward };

// Runs a shader over a width x height grid of pixels into a new ARGB32 surface (the caller destroys it).
cairo_surface_t* renderShader(const Shader& shader, int width, int height, float time, const ShaderValues& values);

class Canvas {
public:
    // Draws into `target` (an ARGB32 image surface) at `dpiScale` device pixels per logical pixel.
    Canvas(cairo_surface_t* target, float dpiScale, double timeSeconds = 0.0);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    float dpiScale() const { return dpi; }
    double time() const { return seconds; }
    // Whether anything was painted: a frame that paints nothing keeps no pixels.
    bool hasDrawn() const { return drawn; }

    void setColor(Color c) { current().brush = Brush::solid(c); }
    void setColor(std::uint32_t argb) { setColor(Color(argb)); }
    void setBrush(const Brush& b) { current().brush = b; }
    const Brush& brush() const { return states.back().brush; }
    void setBlendMode(BlendMode mode);

    void save();
    void restore();
    void setClip(float x, float y, float width, float height);  // intersects with the clip in effect
    void translate(float dx, float dy);

    void fill(float x, float y, float width, float height);
    void rectangle(float x, float y, float width, float height) { fill(x, y, width, height); }
    void roundedRectangle(float x, float y, float width, float height, float radius);
    // Outlines lying inside the rectangle.
    void rectangleBorder(float x, float y, float width, float height, float thickness);
    void roundedRectangleBorder(float x, float y, float width, float height, float radius, float thickness);
    void circle(float x, float y, float diameter);
    // Circles of one diameter given by the top-left corners of their squares, in one fill.
    // For circles at least a device pixel apart, the pixels are those of one circle()
    // each, at a fraction of the cost.
    void circles(const std::vector<Point>& corners, float diameter);
    void ring(float x, float y, float diameter, float thickness);
    // A disc whose alpha ramps to zero over `fadeWidth` running inward from its rim.
    void fadeCircle(float x, float y, float diameter, float fadeWidth);
    // An arc centred at `centerRadians` reaching `halfExtent` to either side.
    void arc(float x, float y, float diameter, float thickness, float centerRadians, float halfExtent,
             bool roundCaps = true);
    void segment(float x1, float y1, float x2, float y2, float thickness, bool roundCaps = true);
    void polyline(const std::vector<Point>& points, float thickness, bool roundCaps = true);
    void quadratic(float x1, float y1, float cx, float cy, float x2, float y2, float thickness);
    void cubic(float x1, float y1, float c1x, float c1y, float c2x, float c2y, float x2, float y2, float thickness);
    void triangle(float x1, float y1, float x2, float y2, float x3, float y3);
    void fill(const Path& path);
    void stroke(const Path& path, float thickness, bool roundCaps = true);
    // The soft shadow of a rounded rectangle: the shape grows by blur / 2 on every side and
    // its alpha falls across the original edge over `blur` (at least one device pixel).
    void roundedRectangleShadow(float x, float y, float width, float height, float radius, float blur);

    void text(const Text& text, float x, float y, float width, float height,
              TextDirection direction = TextDirection::Up);
    void text(std::string_view utf8, const Font& font, int justification, float x, float y, float width, float height);
    // The document with its own colours, or its own tint when it has one.
    void svg(const Svg& svg, float x, float y, float width, float height);
    // The document tinted with the current brush.
    void svgTinted(const Svg& svg, float x, float y, float width, float height);

    // An image stretched to the box rounded to whole device pixels, multiplied by the current colour.
    void image(const Image& image, float x, float y, float width, float height);
    // Pixels (ARGB32) stretched over the box with smooth filtering, multiplied by the current colour.
    void stretch(cairo_surface_t* pixels, float x, float y, float width, float height);
    // Premultiplied ARGB32 rows (width * 4 bytes each) stretched with bilinear filtering;
    // the pixels are only read during the call. `opaque` promises an alpha of 0xff in every
    // pixel, which lets the pixels be copied instead of blended.
    void stretch(const std::uint32_t* argb, int pixelsWide, int pixelsHigh, float x, float y, float width, float height,
                 bool opaque = false);
    // A CPU shader over the box at 1 / `divisor` of the device resolution, multiplied by the current colour.
    void shader(const Shader& shader, const ShaderValues& values, float x, float y, float width, float height,
                int divisor = 4);

    cairo_t* context() { return cr; }

private:
    struct State {
        Brush brush = Brush::solid(Color(0xff000000u));
        BlendMode blend = BlendMode::Alpha;
    };
    State& current() { return states.back(); }
    void setSource(float x, float y, float width, float height);
    void fillCurrentPath(float x, float y, float width, float height);
    void strokeCurrentPath(float thickness, bool roundCaps);
    void drawSvg(const Svg& svg, const Brush* tint, float x, float y, float width, float height);
    void maskDevice(cairo_surface_t* mask, float x, float y);
    void stretchFiltered(cairo_surface_t* pixels, float x, float y, float width, float height, int filter);

    cairo_t* cr = nullptr;
    float dpi = 1.f;
    double seconds = 0.0;
    bool drawn = false;
    std::vector<State> states;
};

}  // namespace ui
