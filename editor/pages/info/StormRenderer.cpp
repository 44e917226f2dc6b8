#include "editor/pages/info/StormRenderer.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "engine/Lanes.h"

namespace tarnwick::storm {
namespace {

namespace lanes = tarnwick::dsp::lanes;

constexpr float kTwoPi = 6.28318530718f;
constexpr float kPi = 3.14159265359f;
constexpr float kFadeStart = 4.5f, kFadeEnd = 6.5f;  // the cloud thins out between these radii
constexpr float kFogStart = 8.f, kFogEnd = 15.f;
constexpr float kPresenceEdge = 0.06f;  // the soft edge of a cell's chance to hold a particle
constexpr float kStreakReach = 2.f;     // how far off its radius a particle is still met, in disc radii
constexpr float kStreakFill = 0.15f;    // the share of its arc a streak lights
constexpr float kStreakGain = 1.45f;    // at most this much more light than the disc alone
constexpr int kMaxStreakDiscs = 64;
constexpr float kDash = 0.35f;
constexpr float kExactSumBelow = 3.f;  // disc radius in buffer pixels
constexpr Rgb kWarm{1.f, 0.9f, 0.74f};
constexpr Rgb kCyan{0.5f, 0.92f, 0.95f};
constexpr Rgb kHazeBase{0.105f, 0.105f, 0.058f};

float smoothstep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.f, 1.f);
    return t * t * (3.f - 2.f * t);
}

float fract(double v) { return static_cast<float>(v - std::floor(v)); }

Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// v turned by the unit quaternion (x, y, z, w).
Vec3 rotate(float qx, float qy, float qz, float qw, Vec3 v) {
    const Vec3 u{qx, qy, qz};
    const Vec3 t = cross(u, v);
    const Vec3 t2{2.f * t.x, 2.f * t.y, 2.f * t.z};
    const Vec3 c = cross(u, t2);
    return {v.x + qw * t2.x + c.x, v.y + qw * t2.y + c.y, v.z + qw * t2.z + c.z};
}

// 0..1 from a lattice point: an integer mix, far cheaper than a sine hash. The lattice
// repeats every kHazeLattice points, so that the drifting haze can be wrapped by whole
// repeats and its coordinates stay small however long it has drifted. For one point
// (int, float) or eight at a time (v8i, v8f), with the same operations.
constexpr int kHazeLattice = 256;
using lanes::v8f;
using lanes::v8i;
using lanes::v8u;

inline float floorOf(float x) { return std::floor(x); }
[[gnu::always_inline]] inline v8f floorOf(v8f x) { return lanes::floorOf(x); }
inline int toInt(float x) { return static_cast<int>(x); }
[[gnu::always_inline]] inline v8i toInt(v8f x) { return __builtin_convertvector(x, v8i); }
inline float toFloat(std::uint32_t x) { return static_cast<float>(x); }
[[gnu::always_inline]] inline v8f toFloat(v8u x) { return __builtin_convertvector((v8i)x, v8f); }

template <class I>
[[gnu::always_inline]] inline auto valueHash(I x, I y) {
    using U = std::conditional_t<std::is_same_v<I, int>, std::uint32_t, v8u>;
    // Into -128 .. 127, where the points near the origin keep their own numbers.
    const auto wrap = [](I v) { return ((v + kHazeLattice / 2) & (kHazeLattice - 1)) - kHazeLattice / 2; };
    U h = (U)wrap(x) * 0x8da6b343u ^ (U)wrap(y) * 0xd8163841u;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return toFloat(h >> 8) * (1.f / 16777216.f);
}

template <class F>
[[gnu::always_inline]] inline F valueNoise(F x, F y) {
    const F fx = floorOf(x), fy = floorOf(y);
    const auto ix = toInt(fx), iy = toInt(fy);
    F tx = x - fx, ty = y - fy;
    tx = tx * tx * (3.f - 2.f * tx);
    ty = ty * ty * (3.f - 2.f * ty);
    const F a = valueHash(ix, iy), b = valueHash(ix + 1, iy);
    const F c = valueHash(ix, iy + 1), d = valueHash(ix + 1, iy + 1);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Four octaves, 0..1, each doubled and turned from the one before, at (x, y) moved by
// each octave's own offset.
template <class F>
[[gnu::always_inline]] inline F fractalNoise(F x, F y, const std::array<float, 2 * HazeDrift::kOctaves>& offsets) {
    F sum{};
    float amplitude = 0.5f, norm = 0.f;
    for (int o = 0; o < HazeDrift::kOctaves; ++o) {
        sum += amplitude * valueNoise(x + offsets[static_cast<std::size_t>(2 * o)],
                                      y + offsets[static_cast<std::size_t>(2 * o + 1)]);
        norm += amplitude;
        const F nx = 1.6f * x + 1.2f * y, ny = -1.2f * x + 1.6f * y;
        x = nx;
        y = ny;
        amplitude *= 0.5f;
    }
    return sum / norm;
}

// The offsets of the octaves of a noise whose first octave is moved by (dx, dy): each
// octave turns and doubles the one before and adds (3.1, 1.7). Worked out in double and
// wrapped by whole lattice repeats.
void octaveOffsets(double dx, double dy, float* out) {
    for (int o = 0; o < HazeDrift::kOctaves; ++o) {
        out[2 * o] = static_cast<float>(dx - kHazeLattice * std::floor(dx / kHazeLattice));
        out[2 * o + 1] = static_cast<float>(dy - kHazeLattice * std::floor(dy / kHazeLattice));
        const double nx = 1.6 * dx + 1.2 * dy + 3.1, ny = -1.2 * dx + 1.6 * dy + 1.7;
        dx = nx;
        dy = ny;
    }
}

// The haze and the finish of whole rows, eight pixels at a time: the same operations in
// the same order as haze(), finish() and packArgb(), so every pixel comes out the same.

[[gnu::always_inline]] inline v8f load8(const float* p) {
    v8f v;
    __builtin_memcpy(&v, p, sizeof(v));
    return v;
}

// top + (bottom - top) * t over count values.
TARNWICK_LANE_CLONES
void blendRows(const float* top, const float* bottom, float t, std::size_t count, float* out) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const v8f a = load8(top + i), b = load8(bottom + i);
        const v8f mixed = a + (b - a) * t;
        __builtin_memcpy(out + i, &mixed, sizeof(mixed));
    }
    for (; i < count; ++i) out[i] = top[i] + (bottom[i] - top[i]) * t;
}

// The haze's tint at count (a whole number of lanes) points of one row.
TARNWICK_LANE_CLONES
void hazeTints(const float* uvx, float uvy, std::size_t count, const HazeDrift& drift, float* tint) {
    const v8f y = v8f{} + uvy * 1.6f;
    for (std::size_t i = 0; i < count; i += 8) {
        const v8f x = load8(uvx + i) * 1.6f;
        const v8f a = fractalNoise(x, y, drift.first);
        const v8f b = fractalNoise(1.37f * x, 1.37f * y, drift.second);
        const v8f t = 0.45f + 1.1f * a * b + 0.25f * (a + b);
        __builtin_memcpy(tint + i, &t, sizeof(t));
    }
}

[[gnu::always_inline]] inline v8i channelLanes(v8f v) {
    const v8i inside = (v > 0.f) & (v < 1.f);  // false for NaN too
    const v8i rounded = __builtin_convertvector((inside ? v : v8f{}) * 255.f + 0.5f, v8i);
    return v >= 1.f ? v8i{} + 255 : (inside ? rounded : v8i{});
}

// Tone maps count (a whole number of lanes) pixels of light over their background, in
// planes `plane` floats apart, and packs them.
TARNWICK_LANE_CLONES
void finishPixels(const float* light, const float* background, const float* vignette, std::size_t plane,
                  std::size_t count, float level, std::uint32_t* out) {
    const float exposure = 2.95f + 1.55f * level;
    for (std::size_t i = 0; i < count; i += 8) {
        const v8f shade = load8(vignette + i);
        v8i packed = v8i{} + static_cast<std::int32_t>(0xff000000u);
        for (std::size_t c = 0; c < 3; ++c) {
            const v8f base = load8(background + c * plane + i), l = load8(light + c * plane + i);
            const v8f tone = base + l * exposure;
            packed |= channelLanes(tone / (1.f + 0.225f * tone) * shade) << static_cast<int>(16 - 8 * c);
        }
        __builtin_memcpy(out + i, &packed, sizeof(packed));
    }
}

}  // namespace

Uniforms uniformsFrom(const std::array<float, 12>& v, double time) {
    return {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], time};
}

Vec3 cameraPosition(const Uniforms& u) { return rotate(u.qx, u.qy, u.qz, u.qw, {0.f, 0.f, -kCameraDistance}); }

Vec3 rayDirection(const Uniforms& u, float uvx, float uvy) {
    const float bend = 1.f - kBend * (uvx * uvx + uvy * uvy);
    Vec3 d{kLens * uvx * bend, kLens * uvy * bend, 1.f};
    const float n = std::sqrt(d.x * d.x + d.y * d.y + 1.f);
    d = {d.x / n, d.y / n, d.z / n};
    return rotate(u.qx, u.qy, u.qz, u.qw, d);
}

Vec3 toCamera(const Uniforms& u, Vec3 p) {
    const Vec3 c = rotate(-u.qx, -u.qy, -u.qz, u.qw, p);
    return {c.x, c.y, c.z + kCameraDistance};
}

float swirlAngle(float r, float phase) { return -phase * (0.25f + 1.1f / (0.7f + r)); }

Vec3 turnAboutVertical(Vec3 p, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {p.x * c - p.z * s, p.y, p.x * s + p.z * c};
}

Vec3 swirl(Vec3 p, float phase) {
    Vec3 q = turnAboutVertical(p, swirlAngle(std::hypot(p.x, p.z), phase));
    q.y -= kSink * phase;
    return q;
}

Vec3 unswirl(Vec3 p, float phase) {
    // The turn keeps the radius, so the swirled point's radius names its turn.
    Vec3 q = turnAboutVertical(p, -swirlAngle(std::hypot(p.x, p.z), phase));
    q.y += kSink * phase;
    return q;
}

ui::ShaderCycle cloudCopy(const Uniforms& u, int copy) {
    return ui::shaderCycle(u.phase, kCyclePhase, copy, kCycleSeeds);
}

Uniforms copyUniforms(const Uniforms& u, const ui::ShaderCycle& copy) {
    Uniforms own = u;
    own.phase = copy.phase;
    return own;
}

CellHash cellHash(int cx, int cy, int cz, int grid, int seed) {
    // Each seed looks at another part of the endless field, far beyond the visible volume.
    const double k = 37.0 * grid + 53.0 * seed;
    const double x = cx + k, y = cy + k, z = cz + k;
    return {fract(std::sin(x * 127.1 + y * 311.7 + z * 74.7) * 43758.5453),
            fract(std::sin(x * 269.5 + y * 183.3 + z * 246.1) * 43758.5453),
            fract(std::sin(x * 113.5 + y * 271.9 + z * 124.6) * 43758.5453)};
}

bool particleFrom(int cx, int cy, int cz, int grid, const CellHash& h, const Uniforms& u, const ui::ShaderCycle& copy,
                  Particle& out) {
    const float hx = h.hx, hy = h.hy, hz = h.hz;
    const float offset = 0.5f * static_cast<float>(grid);
    const float wobble = u.turbulence * 0.14f;
    Vec3 p{static_cast<float>(cx) + offset + 0.22f + 0.56f * hz + wobble * std::sin(u.phase * 4.1f + kTwoPi * hx),
           static_cast<float>(cy) + offset + 0.22f + 0.56f * hx + wobble * std::sin(u.phase * 3.3f + kTwoPi * hy),
           static_cast<float>(cz) + offset + 0.22f + 0.56f * hy + wobble * std::sin(u.phase * 3.7f + kTwoPi * hz)};
    const float alive = u.density * (1.f - smoothstep(kFadeStart, kFadeEnd, std::hypot(p.x, p.z)));
    const float threshold = ui::presenceThreshold(alive, copy.weight, kPresenceEdge);
    const float presence = 1.f - smoothstep(threshold - kPresenceEdge, threshold, hx);
    if (presence <= 0.f) return false;
    out.position = p;
    out.weight = presence * (0.55f + 0.35f * hz);
    out.turnsCyan = hy >= 0.6f;
    out.tag = fract(static_cast<double>(hx) * 7.31 + static_cast<double>(hz) * 3.17);
    return true;
}

bool particleIn(int cx, int cy, int cz, int grid, const Uniforms& u, const ui::ShaderCycle& copy, Particle& out) {
    return particleFrom(cx, cy, cz, grid, cellHash(cx, cy, cz, grid, copy.seed), u, copy, out);
}

float discRadius(float depth, float focus, float frameHeight) {
    const float blur = 0.32f * std::clamp(std::fabs(depth - focus) / 5.f, 0.f, 1.f);
    return std::max(blur, 1.5f * kPixelAngle / frameHeight * depth);
}

float discProfile(float distance, float radius) {
    const float t = distance / radius;
    if (t >= 1.f) return 0.f;
    const float a = 1.f - t * t;
    return a * a;
}

float discPeak(float depth, float radius, float frameHeight) {
    const float energy = 1.5f * kPixelAngle / frameHeight * depth / radius;
    return 0.06f + 0.94f * std::pow(std::min(energy, 1.f), 1.4f);
}

float fog(float depth) { return 1.f - smoothstep(kFogStart, kFogEnd, depth); }

Rgb particleColour(const Particle& p, float flash) {
    if (!p.turnsCyan) return kWarm;
    const float f = std::clamp(flash, 0.f, 1.f);
    return {kWarm.r + (kCyan.r - kWarm.r) * f, kWarm.g + (kCyan.g - kWarm.g) * f, kWarm.b + (kCyan.b - kWarm.b) * f};
}

HazeDrift hazeDrift(double time) {
    HazeDrift d;
    const double drift = 0.035 * time;
    octaveOffsets(drift, 0.35 * drift, d.first.data());
    octaveOffsets(5.2 - 0.6 * drift, 1.3 + 0.8 * drift, d.second.data());
    return d;
}

Rgb haze(float uvx, float uvy, const HazeDrift& drift) {
    const float x = uvx * 1.6f, y = uvy * 1.6f;
    const float a = fractalNoise(x, y, drift.first);
    const float b = fractalNoise(1.37f * x, 1.37f * y, drift.second);
    const float tint = 0.45f + 1.1f * a * b + 0.25f * (a + b);
    return {kHazeBase.r * tint, kHazeBase.g * tint, kHazeBase.b * tint};
}

Rgb finish(Rgb light, Rgb bg, float level, float uvx, float uvy) {
    const float exposure = 2.95f + 1.55f * level;
    const float vignette = 1.f - 0.375f * smoothstep(0.3f, 1.45f, uvx * uvx + uvy * uvy);
    const auto tone = [&](float base, float l) {
        const float c = base + l * exposure;
        return c / (1.f + 0.225f * c) * vignette;
    };
    return {tone(bg.r, light.r), tone(bg.g, light.g), tone(bg.b, light.b)};
}

std::uint32_t packArgb(Rgb c) {
    const auto channel = [](float v) {
        if (!(v > 0.f)) return 0u;  // also NaN
        return v >= 1.f ? 255u : static_cast<std::uint32_t>(v * 255.f + 0.5f);
    };
    return 0xff000000u | channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

void upscale(const Image& low, int width, int height, Image& out) {
    out.width = std::max(width, 1);
    out.height = std::max(height, 1);
    out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    if (low.width <= 0 || low.height <= 0) {
        std::fill(out.pixels.begin(), out.pixels.end(), 0xff000000u);
        return;
    }
    // Where each output column and row falls between two source ones, weights in 1/256.
    struct Tap {
        int a, b;
        std::uint32_t weight;  // of b
    };
    const auto taps = [](std::vector<Tap>& t, int from, int to) {
        t.resize(static_cast<std::size_t>(to));
        const float step = static_cast<float>(from) / static_cast<float>(to);
        for (int i = 0; i < to; ++i) {
            const float at =
                std::clamp((static_cast<float>(i) + 0.5f) * step - 0.5f, 0.f, static_cast<float>(from - 1));
            const int a = std::min(static_cast<int>(at), from - 1);
            t[static_cast<std::size_t>(i)] = {a, std::min(a + 1, from - 1),
                                              static_cast<std::uint32_t>((at - static_cast<float>(a)) * 256.f + 0.5f)};
        }
    };
    // Kept between frames: the worker stretches a frame of the same size again and again.
    thread_local std::vector<Tap> columns, rows;
    thread_local std::vector<std::uint32_t> wide;
    taps(columns, low.width, out.width);
    taps(rows, low.height, out.height);
    // Two channels at a time: red and blue in one word, alpha and green in the other.
    const auto mix = [](std::uint32_t p, std::uint32_t q, std::uint32_t w) {
        const std::uint32_t rb = ((p & 0x00ff00ffu) * (256u - w) + (q & 0x00ff00ffu) * w) >> 8 & 0x00ff00ffu;
        const std::uint32_t ag = (((p >> 8) & 0x00ff00ffu) * (256u - w) + ((q >> 8) & 0x00ff00ffu) * w) & 0xff00ff00u;
        return rb | ag;
    };
    // Each source row stretched across once, then output rows blend two of them.
    wide.resize(static_cast<std::size_t>(low.height) * static_cast<std::size_t>(out.width));
    for (int y = 0; y < low.height; ++y) {
        const std::uint32_t* src =
            low.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(low.width);
        std::uint32_t* dst = wide.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width);
        for (int x = 0; x < out.width; ++x) {
            const Tap& t = columns[static_cast<std::size_t>(x)];
            dst[x] = mix(src[t.a], src[t.b], t.weight);
        }
    }
    for (int y = 0; y < out.height; ++y) {
        const Tap& t = rows[static_cast<std::size_t>(y)];
        const std::uint32_t* a = wide.data() + static_cast<std::size_t>(t.a) * static_cast<std::size_t>(out.width);
        const std::uint32_t* b = wide.data() + static_cast<std::size_t>(t.b) * static_cast<std::size_t>(out.width);
        std::uint32_t* dst = out.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width);
        for (int x = 0; x < out.width; ++x) dst[x] = mix(a[x], b[x], t.weight);
    }
}

void Renderer::buildBackground(const Uniforms& u, float fw, float fh, int divisor) {
    const float div = static_cast<float>(divisor);
    // The vignette depends on nothing but the frame's size.
    const std::array<double, 3> size{fw, fh, div};
    if (size != sizeKey || vignette.size() != plane) {
        sizeKey = size;
        vignette.assign(plane, 0.f);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const float fx = (static_cast<float>(x) + 0.5f) * div, fy = (static_cast<float>(y) + 0.5f) * div;
                const float uvx = (2.f * fx - fw) / fh, uvy = (fh - 2.f * fy) / fh;
                vignette[static_cast<std::size_t>(y * width + x)] =
                    1.f - 0.375f * smoothstep(0.3f, 1.45f, uvx * uvx + uvy * uvy);
            }
    }
    // The haze is worked out on a grid of twice the buffer's pixel size and laid under the
    // pixels with bilinear weights. It drifts by a few thousandths of its finest detail per
    // frame: it is worked out again at steps of kHazeStep seconds, and a frame between
    // shows the last one.
    const float step = 2.f * div;
    const double time = std::floor(u.time / kHazeStep) * kHazeStep;
    const std::array<double, 4> key{time, fw, fh, step};
    if (key == hazeKey && background.size() == 3 * plane) return;
    hazeKey = key;
    const int gridWidth = static_cast<int>(std::ceil(fw / step)) + 2;
    const int gridHeight = static_cast<int>(std::ceil(fh / step)) + 2;
    const std::size_t lanesWide = (static_cast<std::size_t>(gridWidth) + 7) & ~std::size_t{7};
    hazeGrid.resize(static_cast<std::size_t>(gridWidth) * static_cast<std::size_t>(gridHeight));
    scratch.assign(2 * lanesWide, 0.f);
    float* uvx = scratch.data();
    float* tint = scratch.data() + lanesWide;
    for (std::size_t i = 0; i < lanesWide; ++i) uvx[i] = (2.f * (static_cast<float>(i) * step) - fw) / fh;
    const HazeDrift drift = hazeDrift(time);
    for (int j = 0; j < gridHeight; ++j) {
        hazeTints(uvx, (fh - 2.f * (static_cast<float>(j) * step)) / fh, lanesWide, drift, tint);
        for (int i = 0; i < gridWidth; ++i) {
            const float t = tint[i];
            hazeGrid[static_cast<std::size_t>(j * gridWidth + i)] = {kHazeBase.r * t, kHazeBase.g * t, kHazeBase.b * t};
        }
    }
    // Each grid row stretched across the buffer's columns once, then each pixel row blends
    // the two grid rows about it.
    const std::size_t across = static_cast<std::size_t>(width);
    const std::size_t rowsPlane = static_cast<std::size_t>(gridHeight) * across;
    hazeRows.resize(3 * rowsPlane);
    for (int i = 0; i < width; ++i) {
        const float hx = (static_cast<float>(i) + 0.5f) * div / step;
        const int g = std::min(static_cast<int>(hx), gridWidth - 2);
        const float tx = hx - static_cast<float>(g);
        for (int j = 0; j < gridHeight; ++j) {
            const Rgb& a = hazeGrid[static_cast<std::size_t>(j * gridWidth + g)];
            const Rgb& b = hazeGrid[static_cast<std::size_t>(j * gridWidth + g + 1)];
            const std::size_t at = static_cast<std::size_t>(j) * across + static_cast<std::size_t>(i);
            hazeRows[at] = a.r + (b.r - a.r) * tx;
            hazeRows[rowsPlane + at] = a.g + (b.g - a.g) * tx;
            hazeRows[2 * rowsPlane + at] = a.b + (b.b - a.b) * tx;
        }
    }
    background.assign(3 * plane, 0.f);
    for (int y = 0; y < height; ++y) {
        const float hy = (static_cast<float>(y) + 0.5f) * div / step;
        const int j = std::min(static_cast<int>(hy), gridHeight - 2);
        const float ty = hy - static_cast<float>(j);
        for (std::size_t c = 0; c < 3; ++c) {
            const float* top = hazeRows.data() + c * rowsPlane + static_cast<std::size_t>(j) * across;
            blendRows(top, top + across, ty, across,
                      background.data() + c * plane + static_cast<std::size_t>(y) * across);
        }
    }
}

CellHash Renderer::cachedHash(CellCache& cache, int cx, int cy, int cz, int grid, int seed) {
    const auto index = [](int v) { return static_cast<unsigned>(v - kCellLow); };
    const unsigned ix = index(cx), iy = index(cy), iz = index(cz);
    constexpr unsigned span = kCellSpan;
    if (ix >= span || iy >= span || iz >= span) return cellHash(cx, cy, cz, grid, seed);
    if (cache.seed != seed || cache.cells.empty()) {
        cache.seed = seed;
        cache.cells.assign(2u * span * span * span, CellHash{-1.f, 0.f, 0.f});
    }
    CellHash& h = cache.cells[((static_cast<unsigned>(grid) * span + ix) * span + iy) * span + iz];
    if (h.hx < 0.f) h = cellHash(cx, cy, cz, grid, seed);
    return h;
}

// A particle's streak. Each sample of a ray carries the particle back by the swirl of the
// sample's own radius, and samples near a particle lie at radii a little off its own; where
// the swirl shears hard (high phase, near the axis) the particle is therefore seen turned
// by different amounts along its circle about the axis, as a dotted arc. The streak lays
// discs along that arc, as bright on average as the ray-march finds it.
void Renderer::splat(const Uniforms& u, const Particle& p, float fw, float fh, float divisor) {
    const float r = std::hypot(p.position.x, p.position.z);
    const Vec3 home = unswirl(p.position, u.phase);
    const Vec3 cam = toCamera(u, home);
    const float depth = std::sqrt(cam.x * cam.x + cam.y * cam.y + cam.z * cam.z);
    const float radius = discRadius(std::max(depth, kNearDepth), u.focus, fh);
    // How fast the turn changes with radius, and how far off the particle's radius the
    // samples that meet it lie: the disc's reach and half a sample step along the ray.
    const float shear = std::fabs(u.phase) * 1.1f / ((0.7f + r) * (0.7f + r));
    const Vec3 ray =
        depth > 0.f ? Vec3{home.x - cameraPosition(u).x, home.y - cameraPosition(u).y, home.z - cameraPosition(u).z}
                    : Vec3{0.f, 0.f, 1.f};
    const float radial = r > 0.f && depth > 0.f ? std::fabs(ray.x * home.x + ray.z * home.z) / (r * depth) : 0.f;
    const float reach = kStreakReach * radius + 0.5f * kSampleStep * radial;
    const float sweep = std::min(2.f * shear * reach, kTwoPi);  // radians of arc
    const float arc = sweep * r;
    const Rgb colour = particleColour(p, u.flash);
    if (arc <= radius) {
        splatDisc(u, home, p.weight, colour, fw, fh, divisor);
        return;
    }
    const int count = std::min(kMaxStreakDiscs, static_cast<int>(std::ceil(arc / (0.5f * radius))) + 1);
    // The longer the arc, the sparser its dots: the light a streak gains levels off.
    const float extra = std::max(0.f, kStreakFill * arc / radius - 1.f);
    const float gain = 1.f + kStreakGain * (1.f - std::exp(-extra / kStreakGain));
    // Dashes, not a line: about a third of the discs carry the streak's light.
    const auto lit = [&p](int k) { return k == 0 || fract(static_cast<double>(k) * 0.618034 + p.tag) < kDash; };
    int shown = 0;
    for (int k = 0; k < count; ++k) shown += lit(k) ? 1 : 0;
    const float energy = p.weight * gain / static_cast<float>(shown);
    const float centre = std::atan2(home.z, home.x);
    for (int k = 0; k < count; ++k) {
        if (!lit(k)) continue;
        const float a = centre + sweep * (static_cast<float>(k) / static_cast<float>(count - 1) - 0.5f);
        splatDisc(u, {r * std::cos(a), home.y, r * std::sin(a)}, energy, colour, fw, fh, divisor);
    }
}

void Renderer::splatDisc(const Uniforms& u, Vec3 world, float weight, Rgb colour, float fw, float fh, float divisor) {
    if (std::fabs(world.y) > kMaxHeight) return;
    const Vec3 c = toCamera(u, world);
    if (c.z <= 0.f) return;
    const float depth = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
    if (depth <= kNearDepth || depth >= kFogEnd) return;
    // Back through the lens: the bent screen position, then the bend undone.
    const float bx = c.x / c.z / kLens, by = c.y / c.z / kLens;
    const float bent = std::hypot(bx, by);
    constexpr float kFold = 1.28f;  // beyond this the bend folds over; no screen pixel looks there
    if (bent > kFold) return;
    float rho = bent;
    for (int i = 0; i < 4; ++i) rho -= (rho * (1.f - kBend * rho * rho) - bent) / (1.f - 3.f * kBend * rho * rho);
    const float unbend = bent > 0.f ? rho / bent : 1.f;
    const float sx = (bx * unbend * fh + fw) * 0.5f, sy = (fh - by * unbend * fh) * 0.5f;

    const float radius = discRadius(depth, u.focus, fh);
    // World length of one frame pixel at the particle (the lens and the bend squeeze it
    // towards the edges).
    const float squeeze = std::sqrt((1.f - 3.f * kBend * rho * rho) * (1.f - kBend * rho * rho)) /
                          std::pow(1.f + kLens * kLens * bent * bent, 0.75f);
    const float perPixel = depth * kPixelAngle / fh * squeeze;
    const float r = radius / perPixel / divisor;  // disc radius in buffer pixels
    const float strength = discPeak(depth, radius, fh) * weight * fog(depth) * kPi * r * r / 3.f;
    if (strength <= 0.f) return;

    // The disc's light, kept whole when it is smaller than a buffer pixel.
    const float kernel = std::max(r, 1.f);
    const float inverse = 1.f / (kernel * kernel);
    const float cx = sx / divisor - 0.5f, cy = sy / divisor - 0.5f;
    const int x0 = static_cast<int>(std::ceil(cx - kernel)), x1 = static_cast<int>(std::floor(cx + kernel));
    const int y0 = static_cast<int>(std::ceil(cy - kernel)), y1 = static_cast<int>(std::floor(cy + kernel));
    if (x1 < 0 || y1 < 0 || x0 >= width || y0 >= height) return;
    const auto profile = [inverse](float dx, float dy) {
        const float a = 1.f - (dx * dx + dy * dy) * inverse;
        return a > 0.f ? a * a : 0.f;
    };
    // The profile's sum over the covered pixels; a wide disc sums to its integral.
    float sum = kPi * kernel * kernel / 3.f;
    if (kernel < kExactSumBelow) {
        sum = 0.f;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) sum += profile(static_cast<float>(x) - cx, static_cast<float>(y) - cy);
    }
    if (sum <= 0.f) return;
    const float scale = strength / sum;
    const Rgb tinted{scale * colour.r, scale * colour.g, scale * colour.b};
    for (int y = std::max(y0, 0); y <= std::min(y1, height - 1); ++y) {
        float* red = light.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        float* green = red + plane;
        float* blue = green + plane;
        const float dy = static_cast<float>(y) - cy;
        for (int x = std::max(x0, 0); x <= std::min(x1, width - 1); ++x) {
            const float w = profile(static_cast<float>(x) - cx, dy);
            red[x] += w * tinted.r;
            green[x] += w * tinted.g;
            blue[x] += w * tinted.b;
        }
    }
}

bool Renderer::render(const Uniforms& u, int frameWidth, int frameHeight, int divisor, Image& out,
                      const std::atomic<bool>* cancel) {
    divisor = std::max(divisor, 1);
    frameWidth = std::max(frameWidth, 1);
    frameHeight = std::max(frameHeight, 1);
    const float fw = static_cast<float>(frameWidth), fh = static_cast<float>(frameHeight);
    const float div = static_cast<float>(divisor);
    width = (frameWidth + divisor - 1) / divisor;
    height = (frameHeight + divisor - 1) / divisor;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    plane = (pixels + 7) & ~std::size_t{7};
    light.assign(3 * plane, 0.f);
    const auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };

    // Every cell whose particle can lie inside the visible volume, in swirled space: the
    // cloud has thinned to nothing at kFadeEnd, and the swirl has lowered the volume.
    const float reach = kFadeEnd + 0.2f;
    Particle p;
    for (int c = 0; c < 2; ++c) {
        const ui::ShaderCycle copy = cloudCopy(u, c);
        if (copy.weight <= 0.f) continue;
        const Uniforms own = copyUniforms(u, copy);
        // A cell holds a particle only where its hx lies below the presence threshold,
        // which never exceeds the density or the threshold's soft edge (plus rounding):
        // most cells are passed over on their cached number alone.
        const float presentBelow = std::max(own.density, kPresenceEdge) + 0.01f;
        CellCache& cache = cellCaches[static_cast<std::size_t>(c)];
        const float low = -kMaxHeight - kSink * own.phase, high = kMaxHeight - kSink * own.phase;
        for (int grid = 0; grid < 2; ++grid) {
            const float offset = 0.5f * static_cast<float>(grid);
            const int c0 = static_cast<int>(std::floor(-reach - offset)),
                      c1 = static_cast<int>(std::floor(reach - offset));
            const int y0 = static_cast<int>(std::floor(low - offset)) - 1,
                      y1 = static_cast<int>(std::floor(high - offset));
            for (int cx = c0; cx <= c1; ++cx) {
                if (cancelled()) return false;
                for (int cz = c0; cz <= c1; ++cz) {
                    const float mx = static_cast<float>(cx) + offset + 0.5f,
                                mz = static_cast<float>(cz) + offset + 0.5f;
                    if (std::hypot(mx, mz) > reach + 0.8f) continue;
                    for (int cy = y0; cy <= y1; ++cy) {
                        const CellHash h = cachedHash(cache, cx, cy, cz, grid, copy.seed);
                        if (h.hx >= presentBelow) continue;
                        if (particleFrom(cx, cy, cz, grid, h, own, copy, p)) splat(own, p, fw, fh, div);
                    }
                }
            }
        }
    }

    buildBackground(u, fw, fh, divisor);
    out.width = width;
    out.height = height;
    // Written in whole lanes, then cut back to the image's size (the capacity stays).
    out.pixels.resize(plane);
    constexpr std::size_t kChunk = 4096;  // pixels between looks at `cancel`
    for (std::size_t at = 0; at < plane; at += kChunk) {
        if (cancelled()) return false;
        finishPixels(light.data() + at, background.data() + at, vignette.data() + at, plane,
                     std::min(kChunk, plane - at), u.level, out.pixels.data() + at);
    }
    out.pixels.resize(pixels);
    return true;
}

}  // namespace tarnwick::storm
