#pragma once
// Small value types of the GUI library: points, rectangles, colours, brushes.
// All lengths are logical pixels (device pixels = logical x DPI scale).
#include <algorithm>
#include <cstdint>

namespace ui {

template <typename T>
struct BasePoint {
    T x = 0;
    T y = 0;

    constexpr BasePoint() = default;
    constexpr BasePoint(T px, T py) : x(px), y(py) {}

    constexpr BasePoint operator+(BasePoint o) const { return {x + o.x, y + o.y}; }
    constexpr BasePoint operator-(BasePoint o) const { return {x - o.x, y - o.y}; }
    constexpr BasePoint operator*(T s) const { return {x * s, y * s}; }
    constexpr BasePoint& operator+=(BasePoint o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr BasePoint& operator-=(BasePoint o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr bool operator==(const BasePoint&) const = default;
};

using Point = BasePoint<float>;

// A rectangle; contains() is half-open: left and top edges inside, right and bottom outside.
struct Bounds {
    float x = 0.f;
    float y = 0.f;
    float width = 0.f;
    float height = 0.f;

    constexpr Bounds() = default;
    constexpr Bounds(float px, float py, float w, float h) : x(px), y(py), width(w), height(h) {}

    constexpr float right() const { return x + width; }
    constexpr float bottom() const { return y + height; }
    constexpr Point topLeft() const { return {x, y}; }
    constexpr bool isEmpty() const { return width <= 0.f || height <= 0.f; }
    constexpr bool contains(Point p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    constexpr Bounds intersection(const Bounds& o) const {
        const float l = std::max(x, o.x), t = std::max(y, o.y);
        const float r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
        return r > l && b > t ? Bounds{l, t, r - l, b - t} : Bounds{l, t, 0.f, 0.f};
    }
    constexpr Bounds translated(Point d) const { return {x + d.x, y + d.y, width, height}; }
    constexpr bool operator==(const Bounds&) const = default;
};

// A colour with straight (not premultiplied) channels in 0..1, built from 0xAARRGGBB.
// `hdr` is an extra brightness factor that owners may animate; painting ignores it.
struct Color {
    float alpha = 0.f;
    float red = 0.f;
    float green = 0.f;
    float blue = 0.f;
    float hdr = 1.f;

    constexpr Color() = default;
    constexpr Color(std::uint32_t argb)  // NOLINT: implicit from 0xAARRGGBB is the common spelling
        : alpha(static_cast<float>((argb >> 24) & 0xffu) / 255.f),
          red(static_cast<float>((argb >> 16) & 0xffu) / 255.f), green(static_cast<float>((argb >> 8) & 0xffu) / 255.f),
          blue(static_cast<float>(argb & 0xffu) / 255.f) {}
    constexpr Color(float a, float r, float g, float b, float h = 1.f) : alpha(a), red(r), green(g), blue(b), hdr(h) {}

    constexpr Color withAlpha(float a) const { return {a, red, green, blue, hdr}; }
    std::uint32_t toArgb() const;
    bool operator==(const Color&) const = default;
};

// What a shape is filled with. Vertical and horizontal gradients spread over the
// bounding box of each shape they are drawn with; a linear gradient runs between
// two points given in the frame's coordinates.
struct Brush {
    enum class Kind { Solid, Vertical, Horizontal, Linear };

    Kind kind = Kind::Solid;
    Color from = Color(0xff000000u);
    Color to = Color(0xff000000u);
    Point start;
    Point end;

    static Brush solid(Color c) { return {Kind::Solid, c, c, {}, {}}; }
    static Brush vertical(Color top, Color bottom) { return {Kind::Vertical, top, bottom, {}, {}}; }
    static Brush horizontal(Color left, Color right) { return {Kind::Horizontal, left, right, {}, {}}; }
    static Brush linear(Point a, Point b, Color ca, Color cb) { return {Kind::Linear, ca, cb, a, b}; }
    bool operator==(const Brush&) const = default;
};

}  // namespace ui
