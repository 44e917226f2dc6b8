/*
 * Implements the canvas drawing calls on a cairo context that is scaled by the DPI, so that every
 * public coordinate is a logical pixel. Each shape builds a cairo path and then goes through
 * fillCurrentPath or strokeCurrentPath. Those turn the current brush into a cairo source over the
 * shape's box, paint it, and set the drawn flag. A stack of brush and blend states is pushed and
 * popped in step with cairo_save and cairo_restore. Shadows, SVG rasters and shader grids are made
 * at device resolution and placed on whole device pixels with an identity matrix. Shadow masks are
 * kept in a small most-recently-used cache.
 */
#include "ui/Canvas.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <numbers>

#include "ui/Utf.h"

namespace ui {

namespace {

constexpr double kPi = std::numbers::pi;

// Clamps the radius to half of each side, so an oversized radius yields a pill or circle. A radius
// of zero or less falls back to a plain rectangle. The four quarter arcs run clockwise from the
// top-right corner, and cairo joins them with straight edges.
void roundedRectPath(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::min({r, w / 2.0, h / 2.0});
    if (r <= 0.0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2.0, 0.0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0.0, kPi / 2.0);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2.0, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3.0 * kPi / 2.0);
    cairo_close_path(cr);
}

// Alpha, and any value not listed, maps to OVER, which is ordinary source-over compositing.
cairo_operator_t toOperator(BlendMode mode) {
    switch (mode) {
    case BlendMode::Add: return CAIRO_OPERATOR_ADD;
    case BlendMode::Multiply: return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::Alpha: break;
    }
    return CAIRO_OPERATOR_OVER;
}

// Hermite ramp: 0 at or below edge0, 1 at or above edge1, and 0.5 at the midpoint.
double smoothstep(double edge0, double edge1, double v) {
    const double t = std::clamp((v - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// Signed distance from a point to a rounded rectangle centred at the origin.
double roundedRectDistance(double px, double py, double halfW, double halfH, double r) {
    // The sign is negative inside, zero on the edge and positive outside. Folding the point into
    // the first quadrant with abs and shrinking the box by r makes the rounded corners equal to
    // distance from a point, minus r.
    const double qx = std::abs(px) - halfW + r;
    const double qy = std::abs(py) - halfH + r;
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - r;
}

// Alpha masks of rounded-rectangle shadows, in device pixels, kept for reuse: a popup
// or tooltip draws the same shadow on every redraw. Main thread only.
struct ShadowKey {
    int width, height, radius, blur;
    bool operator==(const ShadowKey&) const = default;
};

class ShadowCache {
public:
    // Linear search over at most kCapacity entries. A hit is spliced to the front, so the back
    // entry is always the least recently used one and is the one evicted. The returned surface
    // stays owned by the cache.
    cairo_surface_t* get(const ShadowKey& key) {
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it->first == key) {
                entries.splice(entries.begin(), entries, it);
                return it->second;
            }
        }
        cairo_surface_t* mask = build(key);
        entries.emplace_front(key, mask);
        if (entries.size() > kCapacity) {
            cairo_surface_destroy(entries.back().second);
            entries.pop_back();
        }
        return mask;
    }
    ~ShadowCache() {
        for (auto& e : entries) cairo_surface_destroy(e.second);
    }

private:
    static constexpr std::size_t kCapacity = 32;

    // The mask covers the rectangle grown by blur / 2 on each side.
    static cairo_surface_t* build(const ShadowKey& k) {
        // Example: blur 4 gives grow 2, so a 100 x 40 key gives a 104 x 44 mask.
        const int grow = (k.blur + 1) / 2;
        const int w = k.width + 2 * grow, h = k.height + 2 * grow;
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
        // Flushes before writing through the data pointer, and marks the surface dirty afterwards,
        // so cairo sees the direct writes.
        cairo_surface_flush(s);
        unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        const double halfW = k.width / 2.0, halfH = k.height / 2.0;
        const double r = std::min({static_cast<double>(k.radius), halfW, halfH});
        const double half = k.blur / 2.0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Samples at pixel centres, with coordinates shifted so that the rectangle's
                // centre is the origin.
                const double d = roundedRectDistance(x + 0.5 - grow - halfW, y + 0.5 - grow - halfH, halfW, halfH, r);
                // Alpha is 1 where the point is blur / 2 inside the edge, falls to 0.5 on the
                // edge, and reaches 0 at blur / 2 outside it.
                const double a = 1.0 - smoothstep(-half, half, d);
                data[y * stride + x] = static_cast<unsigned char>(std::lround(a * 255.0));
            }
        }
        cairo_surface_mark_dirty(s);
        return s;
    }

    std::list<std::pair<ShadowKey, cairo_surface_t*>> entries;
};

ShadowCache& shadowCache() {
    // A single function-local cache shared by every canvas. Its destructor frees the remaining
    // masks at program exit.
    static ShadowCache cache;
    return cache;
}

}  // namespace

Canvas::Canvas(cairo_surface_t* target, float dpiScale, double timeSeconds)
    : cr(cairo_create(target)), dpi(dpiScale > 0.f ? dpiScale : 1.f), seconds(timeSeconds) {
    // The bottom state is never popped, so current() always has a state to return.
    states.emplace_back();
    // From here on, user space is logical pixels. Every later path call is in logical units and
    // cairo turns it into device pixels.
    cairo_scale(cr, dpi, dpi);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    // Gray antialiasing with hinting and hinted metrics off leaves glyphs at the unsnapped pen
    // positions that text() computes.
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

Canvas::~Canvas() { cairo_destroy(cr); }

void Canvas::setBlendMode(BlendMode mode) {
    current().blend = mode;
    // The operator lives in cairo's state, so save and restore revert it together with the blend
    // recorded in the state stack.
    cairo_set_operator(cr, toOperator(mode));
}

void Canvas::save() {
    // The new top starts as a copy, so settings made after save() are undone by restore().
    states.push_back(states.back());
    cairo_save(cr);
}

void Canvas::restore() {
    // An unmatched restore is ignored, which keeps the bottom state and cairo's save stack paired.
    if (states.size() <= 1) return;
    states.pop_back();
    cairo_restore(cr);
}

void Canvas::setClip(float x, float y, float width, float height) {
    // Negative sizes become an empty rectangle, which clips everything away rather than flipping
    // the box.
    cairo_rectangle(cr, x, y, std::max(width, 0.f), std::max(height, 0.f));
    cairo_clip(cr);
}

void Canvas::translate(float dx, float dy) { cairo_translate(cr, dx, dy); }

void Canvas::setSource(float x, float y, float width, float height) {
    const Brush& b = current().brush;
    if (b.kind == Brush::Kind::Solid) {
        cairo_set_source_rgba(cr, b.from.red, b.from.green, b.from.blue, b.from.alpha);
        return;
    }
    cairo_pattern_t* p = nullptr;
    // A vertical gradient spans the box from top to bottom and a horizontal one from left to
    // right. Any other kind uses the brush's own start and end points in user space and ignores
    // the box.
    if (b.kind == Brush::Kind::Vertical)
        p = cairo_pattern_create_linear(x, y, x, y + height);
    else if (b.kind == Brush::Kind::Horizontal)
        p = cairo_pattern_create_linear(x, y, x + width, y);
    else
        p = cairo_pattern_create_linear(b.start.x, b.start.y, b.end.x, b.end.y);
    cairo_pattern_add_color_stop_rgba(p, 0.0, b.from.red, b.from.green, b.from.blue, b.from.alpha);
    cairo_pattern_add_color_stop_rgba(p, 1.0, b.to.red, b.to.green, b.to.blue, b.to.alpha);
    // cairo_set_source takes its own reference, so the local pattern can be released at once.
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
}

void Canvas::fillCurrentPath(float x, float y, float width, float height) {
    setSource(x, y, width, height);
    cairo_fill(cr);
    // cairo_fill consumes the path, so the next shape starts from an empty path.
    drawn = true;
}

void Canvas::strokeCurrentPath(float thickness, bool roundCaps) {
    cairo_set_line_width(cr, thickness);
    cairo_set_line_cap(cr, roundCaps ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    if (current().brush.kind == Brush::Kind::Solid) {
        // The width and cap are set before cairo_stroke_extents, so the extents include the full
        // stroke width and caps.
        setSource(0.f, 0.f, 0.f, 0.f);  // a solid colour needs no extents, which cost a second stroke
    } else {
        double x1, y1, x2, y2;
        cairo_stroke_extents(cr, &x1, &y1, &x2, &y2);
        setSource(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2 - x1),
                  static_cast<float>(y2 - y1));
    }
    cairo_stroke(cr);
    drawn = true;
}

void Canvas::fill(float x, float y, float width, float height) {
    // Empty or negative boxes draw nothing and leave the drawn flag unchanged.
    if (width <= 0.f || height <= 0.f) return;
    cairo_rectangle(cr, x, y, width, height);
    fillCurrentPath(x, y, width, height);
}

void Canvas::roundedRectangle(float x, float y, float width, float height, float radius) {
    if (width <= 0.f || height <= 0.f) return;
    // The radius is never below one device pixel. At DPI 2 a radius of 0 becomes 0.5 logical
    // pixels.
    roundedRectPath(cr, x, y, width, height, std::max(radius, 1.f / dpi));
    fillCurrentPath(x, y, width, height);
}

void Canvas::rectangleBorder(float x, float y, float width, float height, float thickness) {
    if (width <= 0.f || height <= 0.f || thickness <= 0.f) return;
    // Even-odd leaves the inner rectangle as a hole, so the border lies entirely inside the box.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr, x, y, width, height);
    // Example: a 10-wide box with thickness 8 clamps t to 5. The hole then has zero width and the
    // whole box is filled.
    const float t = std::min({thickness, width / 2.f, height / 2.f});
    cairo_rectangle(cr, x + t, y + t, width - 2.f * t, height - 2.f * t);
    fillCurrentPath(x, y, width, height);
    // Puts back cairo's default fill rule, which the other fills rely on.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

void Canvas::roundedRectangleBorder(float x, float y, float width, float height, float radius, float thickness) {
    if (width <= 0.f || height <= 0.f || thickness <= 0.f) return;
    const float r = std::max(radius, 1.f / dpi);
    const float t = std::min({thickness, width / 2.f, height / 2.f});
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    roundedRectPath(cr, x, y, width, height, r);
    // The inner radius shrinks by the thickness so the border keeps an even width around the
    // corners.
    roundedRectPath(cr, x + t, y + t, width - 2.f * t, height - 2.f * t, std::max(r - t, 0.f));
    fillCurrentPath(x, y, width, height);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

void Canvas::circle(float x, float y, float diameter) {
    if (diameter <= 0.f) return;
    const float r = diameter / 2.f;
    // Starts a new sub-path so the arc is not joined by a line to any current point.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + r, y + r, r, 0.0, 2.0 * kPi);
    fillCurrentPath(x, y, diameter, diameter);
}

void Canvas::circles(const std::vector<Point>& corners, float diameter) {
    if (diameter <= 0.f || corners.empty()) return;
    const float r = diameter / 2.f;
    float left = corners.front().x, top = corners.front().y, right = left, bottom = top;
    for (const Point& p : corners) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, p.x + r, p.y + r, r, 0.0, 2.0 * kPi);
        left = std::min(left, p.x);
        top = std::min(top, p.y);
        right = std::max(right, p.x);
        bottom = std::max(bottom, p.y);
    }
    // The gradient box spans every circle: from the smallest corner to the largest corner plus one
    // diameter.
    fillCurrentPath(left, top, right - left + diameter, bottom - top + diameter);
}

void Canvas::ring(float x, float y, float diameter, float thickness) {
    if (diameter <= 0.f || thickness <= 0.f) return;
    const float r = diameter / 2.f;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + r, y + r, r, 0.0, 2.0 * kPi);
    // Closing the path lets the stroke join at its start and end instead of leaving butt caps
    // there.
    cairo_close_path(cr);
    strokeCurrentPath(thickness, false);
}

void Canvas::fadeCircle(float x, float y, float diameter, float fadeWidth) {
    if (diameter <= 0.f) return;
    const Color c = current().brush.from;
    const double r = diameter / 2.0;
    // The fade is at least one device pixel wide and cannot reach past the centre.
    const double inner = std::max(0.0, r - std::max(static_cast<double>(fadeWidth), 1.0 / dpi));
    cairo_pattern_t* p = cairo_pattern_create_radial(x + r, y + r, inner, x + r, y + r, r);
    cairo_pattern_add_color_stop_rgba(p, 0.0, c.red, c.green, c.blue, c.alpha);
    // The colour stays the same and only alpha falls to zero at the rim, so the edge does not
    // darken toward black.
    cairo_pattern_add_color_stop_rgba(p, 1.0, c.red, c.green, c.blue, 0.0);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + r, y + r, r, 0.0, 2.0 * kPi);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
    cairo_fill(cr);
    drawn = true;
}

void Canvas::arc(float x, float y, float diameter, float thickness, float centerRadians, float halfExtent,
                 bool roundCaps) {
    // The !(halfExtent > 0) test also rejects NaN.
    if (diameter <= 0.f || thickness <= 0.f || !(halfExtent > 0.f)) return;
    const double r = diameter / 2.0;
    // Clamping to pi caps the arc at a full circle.
    const double half = std::min(static_cast<double>(halfExtent), kPi);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + r, y + r, r, centerRadians - half, centerRadians + half);
    strokeCurrentPath(thickness, roundCaps);
}

void Canvas::segment(float x1, float y1, float x2, float y2, float thickness, bool roundCaps) {
    if (thickness <= 0.f) return;
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    strokeCurrentPath(thickness, roundCaps);
}

void Canvas::polyline(const std::vector<Point>& points, float thickness, bool roundCaps) {
    if (points.size() < 2 || thickness <= 0.f) return;
    cairo_move_to(cr, points[0].x, points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].x, points[i].y);
    strokeCurrentPath(thickness, roundCaps);
}

void Canvas::quadratic(float x1, float y1, float cx, float cy, float x2, float y2, float thickness) {
    // A quadratic is the cubic with control points two thirds of the way to the quadratic's.
    cubic(x1, y1, x1 + 2.f / 3.f * (cx - x1), y1 + 2.f / 3.f * (cy - y1), x2 + 2.f / 3.f * (cx - x2),
          y2 + 2.f / 3.f * (cy - y2), x2, y2, thickness);
}

void Canvas::cubic(float x1, float y1, float c1x, float c1y, float c2x, float c2y, float x2, float y2,
                   float thickness) {
    if (thickness <= 0.f) return;
    cairo_move_to(cr, x1, y1);
    cairo_curve_to(cr, c1x, c1y, c2x, c2y, x2, y2);
    strokeCurrentPath(thickness, true);
}

void Canvas::triangle(float x1, float y1, float x2, float y2, float x3, float y3) {
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    cairo_line_to(cr, x3, y3);
    cairo_close_path(cr);
    const float left = std::min({x1, x2, x3}), top = std::min({y1, y2, y3});
    fillCurrentPath(left, top, std::max({x1, x2, x3}) - left, std::max({y1, y2, y3}) - top);
}

namespace {
void appendPath(cairo_t* cr, const Path& path) {
    // The Quadratic case needs the previous end point to convert to a cubic, the same way as
    // quadratic(). Move and Line update it, and so do the curve cases.
    Point last;
    for (const auto& c : path.data()) {
        switch (c.op) {
        case Path::Op::Move:
            cairo_move_to(cr, c.p1.x, c.p1.y);
            last = c.p1;
            break;
        case Path::Op::Line:
            cairo_line_to(cr, c.p1.x, c.p1.y);
            last = c.p1;
            break;
        case Path::Op::Quadratic: {
            const Point a = last + (c.p1 - last) * (2.f / 3.f);
            const Point b = c.p2 + (c.p1 - c.p2) * (2.f / 3.f);
            cairo_curve_to(cr, a.x, a.y, b.x, b.y, c.p2.x, c.p2.y);
            last = c.p2;
            break;
        }
        case Path::Op::Cubic:
            cairo_curve_to(cr, c.p1.x, c.p1.y, c.p2.x, c.p2.y, c.p3.x, c.p3.y);
            last = c.p3;
            break;
        case Path::Op::Close: cairo_close_path(cr); break;
        }
    }
}
}  // namespace

void Canvas::fill(const Path& path) {
    if (path.isEmpty()) return;
    appendPath(cr, path);
    double x1, y1, x2, y2;
    // The path's extents become the gradient box, so a gradient spans exactly the path.
    cairo_path_extents(cr, &x1, &y1, &x2, &y2);
    fillCurrentPath(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2 - x1),
                    static_cast<float>(y2 - y1));
}

void Canvas::stroke(const Path& path, float thickness, bool roundCaps) {
    if (path.isEmpty() || thickness <= 0.f) return;
    appendPath(cr, path);
    strokeCurrentPath(thickness, roundCaps);
}

void Canvas::maskDevice(cairo_surface_t* mask, float x, float y) {
    // Masks are made at device resolution: place them on whole device pixels.
    double dx = x, dy = y;
    cairo_user_to_device(cr, &dx, &dy);
    cairo_save(cr);
    // With the identity matrix each mask pixel covers exactly one device pixel. The source was set
    // earlier and stays locked to the user space that was in effect when it was set.
    cairo_identity_matrix(cr);
    cairo_mask_surface(cr, mask, std::round(dx), std::round(dy));
    cairo_restore(cr);
    drawn = true;
}

void Canvas::roundedRectangleShadow(float x, float y, float width, float height, float radius, float blur) {
    if (width <= 0.f || height <= 0.f) return;
    // Converts logical lengths to whole device pixels; negative lengths count as 0.
    const auto device = [this](float v) { return static_cast<int>(std::lround(std::max(v, 0.f) * dpi)); };
    // The key is in device pixels, so one cached mask serves every logical size that rounds to the
    // same pixels. The blur is at least 1.
    const ShadowKey key{device(width), device(height), device(radius), std::max(device(blur), 1)};
    // These bounds limit the mask's size: at most (8192 + 1024) squared bytes.
    if (key.width <= 0 || key.height <= 0 || key.width > 8192 || key.height > 8192 || key.blur > 1024) return;
    cairo_surface_t* mask = shadowCache().get(key);
    // Example: a device blur of 8 gives a grow of 4 device pixels, which is 2 logical pixels at
    // DPI 2. This matches the mask's margin in build().
    const float grow = static_cast<float>((key.blur + 1) / 2) / dpi;
    setSource(x - grow, y - grow, width + 2.f * grow, height + 2.f * grow);
    maskDevice(mask, x - grow, y - grow);
}

void Canvas::text(const Text& t, float x, float y, float width, float height, TextDirection direction) {
    if (t.text().empty()) return;
    // Layout and glyph advances must be at this canvas's DPI, so a font made for another scale is
    // rebuilt.
    const Font font = t.font().dpiScale() == dpi ? t.font() : t.font().withDpiScale(dpi);
    const detail::SizedFace* face = font.sizedFace();
    if (!face) return;
    cairo_save(cr);
    Bounds box{x, y, width, height};
    if (direction != TextDirection::Up) {
        // Lay the text out in the turned box, then turn the canvas about the box.
        if (direction == TextDirection::ReadUpward) {
            // ReadUpward moves the origin to the box's bottom-left corner and turns a quarter turn
            // anticlockwise. ReadDownward moves it to the top-right corner and turns clockwise.
            cairo_translate(cr, x, y + height);
            cairo_rotate(cr, -kPi / 2.0);
        } else {
            cairo_translate(cr, x + width, y);
            cairo_rotate(cr, kPi / 2.0);
        }
        // In the turned space, width and height swap places.
        box = {0.f, 0.f, height, width};
    }
    const auto lines = layoutText(t.text(), font, t.justification(), t.multiLine(), box);
    std::vector<cairo_glyph_t> glyphs;
    glyphs.reserve(t.text().size());
    for (const auto& line : lines) {
        double pen = line.x;
        for (int i = line.start; i < line.end; ++i) {
            const char32_t c = t.text()[static_cast<std::size_t>(i)];
            const auto g = face->glyph(c);
            // Newlines and spaces produce no glyph but still move the pen. Advances are in device
            // pixels and are divided by the DPI because the context is scaled.
            if (c != U'\n' && c != U' ') glyphs.push_back({g.index, pen, line.baseline});
            pen += g.advance / dpi;
        }
    }
    cairo_set_font_face(cr, face->cairoFace);
    // The face is sized in device pixels, and dividing by the DPI cancels the context's scale.
    cairo_set_font_size(cr, face->pixelSize / dpi);
    setSource(x, y, width, height);
    cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
    cairo_restore(cr);
    drawn = true;
}

void Canvas::text(std::string_view utf8, const Font& font, int justification, float x, float y, float width,
                  float height) {
    text(Text(toUtf32(utf8), font, justification, false), x, y, width, height);
}

void Canvas::drawSvg(const Svg& svg, const Brush* tint, float x, float y, float width, float height) {
    // Rasterise at whole logical pixels, then at the device scale.
    const int w = static_cast<int>(std::lround(std::floor(std::max(width, 0.f)) * dpi));
    const int h = static_cast<int>(std::lround(std::floor(std::max(height, 0.f)) * dpi));
    cairo_surface_t* raster = svg.raster(w, h);
    if (!raster) return;
    if (tint) {
        // Tinting uses the raster's alpha as a mask for the brush. save and restore put the
        // caller's brush back.
        save();
        setBrush(*tint);
        setSource(x, y, width, height);
        maskDevice(raster, x, y);
        restore();
        return;
    }
    double dx = x, dy = y;
    cairo_user_to_device(cr, &dx, &dy);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    // Without a tint the raster is painted one-to-one on device pixels, at a device position
    // rounded to a whole pixel.
    cairo_set_source_surface(cr, raster, std::round(dx), std::round(dy));
    cairo_paint(cr);
    cairo_restore(cr);
    drawn = true;
}

void Canvas::svg(const Svg& s, float x, float y, float width, float height) {
    drawSvg(s, s.tint() ? &*s.tint() : nullptr, x, y, width, height);
}

void Canvas::svgTinted(const Svg& s, float x, float y, float width, float height) {
    // A copy is needed because drawSvg calls save(), which may grow the state vector and
    // invalidate a reference returned by brush().
    const Brush b = brush();
    drawSvg(s, &b, x, y, width, height);
}

void Canvas::stretch(cairo_surface_t* pixels, float x, float y, float width, float height) {
    stretchFiltered(pixels, x, y, width, height, CAIRO_FILTER_GOOD);
}

void Canvas::stretchFiltered(cairo_surface_t* pixels, float x, float y, float width, float height, int filter) {
    if (!pixels || width <= 0.f || height <= 0.f) return;
    const int w = cairo_image_surface_get_width(pixels), h = cairo_image_surface_get_height(pixels);
    if (w <= 0 || h <= 0) return;
    const Color c = current().brush.from;
    cairo_pattern_t* image = cairo_pattern_create_for_surface(pixels);
    cairo_matrix_t m;
    // Maps user space to image pixels. Example: a 100-pixel-wide image at x 10, width 50 samples
    // pixel 0 at x 10 and pixel 100 at x 60.
    cairo_matrix_init_scale(&m, w / static_cast<double>(width), h / static_cast<double>(height));
    cairo_matrix_translate(&m, -x, -y);
    cairo_pattern_set_matrix(image, &m);
    cairo_pattern_set_filter(image, static_cast<cairo_filter_t>(filter));
    // PAD repeats the edge pixels, so filtering at the box's border does not blend with
    // transparent black.
    cairo_pattern_set_extend(image, CAIRO_EXTEND_PAD);
    cairo_save(cr);
    cairo_rectangle(cr, x, y, width, height);
    cairo_clip(cr);
    // A white colour would multiply to no change, so the group is skipped.
    const bool white = c.red >= 1.f && c.green >= 1.f && c.blue >= 1.f;
    if (!white) {
        // Multiply the colours inside a group, then put the image's own alpha back.
        cairo_push_group(cr);
        cairo_set_source(cr, image);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
        cairo_set_source_rgb(cr, c.red, c.green, c.blue);
        cairo_paint(cr);
        // DEST_IN keeps the multiplied colours only where the image has alpha. This undoes the
        // opaque colour that MULTIPLY spread over transparent pixels.
        cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
        cairo_set_source(cr, image);
        cairo_paint(cr);
        cairo_pop_group_to_source(cr);
    } else {
        cairo_set_source(cr, image);
    }
    cairo_set_operator(cr, toOperator(current().blend));
    // The current colour's alpha scales the whole image, and the current blend mode applies to the
    // final paint.
    cairo_paint_with_alpha(cr, c.alpha);
    cairo_restore(cr);
    cairo_pattern_destroy(image);
    drawn = true;
}

void Canvas::image(const Image& img, float x, float y, float width, float height) {
    if (!img.isValid()) return;
    // Stretch to whole device pixels, halves away from zero.
    const float w = std::round(width * dpi) / dpi, h = std::round(height * dpi) / dpi;
    stretch(img.pixels(), x, y, w, h);
}

void Canvas::stretch(const std::uint32_t* argb, int pixelsWide, int pixelsHigh, float x, float y, float width,
                     float height, bool opaque) {
    if (!argb || pixelsWide <= 0 || pixelsHigh <= 0) return;
    // Cairo only reads from the surface while it paints it.
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(argb)),
                                            opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, pixelsWide, pixelsHigh,
                                            pixelsWide * 4);
    stretchFiltered(surface, x, y, width, height, CAIRO_FILTER_BILINEAR);
    cairo_surface_destroy(surface);
}

cairo_surface_t* renderShader(const Shader& shader, int width, int height, float time, const ShaderValues& values) {
    // The surface is at least 1 x 1, but the loops below use the given size, so an empty grid is
    // left untouched.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(width, 1), std::max(height, 1));
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    const Point size{static_cast<float>(width), static_cast<float>(height)};
    const auto channel = [](float v) {
        // Clamps to 0..255 with rounding. Values that are not positive, including NaN, become 0.
        if (!(v > 0.f)) return 0u;  // also NaN
        return v >= 1.f ? 255u : static_cast<unsigned>(v * 255.f + 0.5f);
    };
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < width; ++x) {
            const Color c = shader({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f}, size, time, values);
            const unsigned a = channel(c.alpha);
            // Premultiplies as cairo's ARGB32 expects. Example: alpha 0.5 gives a = 128, and red
            // 1.0 becomes 255 * 128 / 255 = 128.
            const auto pre = [&](float v) { return channel(v) * a / 255u; };
            row[x] = a << 24 | pre(c.red) << 16 | pre(c.green) << 8 | pre(c.blue);
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

void Canvas::shader(const Shader& program, const ShaderValues& values, float x, float y, float width, float height,
                    int divisor) {
    if (!program || width <= 0.f || height <= 0.f) return;
    // A divisor below 1 counts as 1, which means full device resolution.
    divisor = std::max(divisor, 1);
    // Example: width 100 at DPI 2 with divisor 4 gives a 50-pixel-wide grid. It is then stretched
    // back over the box with smooth filtering.
    const int w = static_cast<int>(std::ceil(width * dpi / static_cast<float>(divisor)));
    const int h = static_cast<int>(std::ceil(height * dpi / static_cast<float>(divisor)));
    if (w > 8192 || h > 8192) return;
    // Every shader pixel sees the same time value: the canvas's time in seconds.
    cairo_surface_t* pixels = renderShader(program, w, h, static_cast<float>(seconds), values);
    stretch(pixels, x, y, width, height);
    cairo_surface_destroy(pixels);
}

}  // namespace ui
