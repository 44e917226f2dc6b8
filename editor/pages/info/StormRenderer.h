#pragma once
// The storm backdrop drawn on the CPU. The cloud is a field of soft particles, one at
// most in each cell of two interleaved unit grids, in a space that swirls about the
// vertical axis. The swirl turns a point by an angle that depends only on its distance
// from the axis, so every particle can be carried back exactly to where the camera sees
// it: the renderer projects each visible particle once and splats its disc into a
// float buffer at a fraction of the frame's resolution, lays the haze under it from a
// coarser grid, tone maps, darkens the corners and packs opaque ARGB pixels, which the
// view stretches over the frame with bilinear filtering.
//
// The field's pieces (the particle of a cell, the disc, the haze, the finish) are shared
// with anything that wants to draw the same cloud another way. No locks, no globals: one
// renderer per thread.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ui/ShaderCycle.h"

namespace tarnwick::storm {

struct Vec3 {
    float x = 0.f, y = 0.f, z = 0.f;
};
struct Rgb {
    float r = 0.f, g = 0.f, b = 0.f;
};

// What one frame of the cloud is drawn with: the twelve values of the storm's motion
// (phase, turbulence, focus, flash | orientation x, y, z, w | level, density, 0, 0)
// and the running time in seconds, which drifts the haze (double: it grows for as long as
// the editor is open).
struct Uniforms {
    float phase = 0.f, turbulence = 0.f, focus = 8.f, flash = 0.f;
    float qx = 0.f, qy = 0.f, qz = 0.f, qw = 1.f;
    float level = 0.f, density = 0.f;
    double time = 0.0;
};
Uniforms uniformsFrom(const std::array<float, 12>& values, double time);

// Camera, volume and look.
constexpr float kCameraDistance = 8.f;
constexpr float kLens = 0.55f;      // ray spread per unit of screen position
constexpr float kBend = 0.09f;      // barrel bend of the screen position
constexpr float kNearDepth = 1.5f;  // the first sample and the nearest particle
constexpr float kSampleStep = 0.3375f;
constexpr int kSamples = 40;
constexpr float kMaxRadius = 7.5f;  // samples beyond leave the volume
constexpr float kMaxHeight = 4.5f;
constexpr float kSink = 0.35f;       // how far the swirl lowers the field per unit of phase
constexpr float kPixelAngle = 1.1f;  // one pixel's angle times the frame height

// The camera's position and a ray's direction for a screen position uv (short side -1
// to 1, y up, before the bend), both turned by the cloud's orientation.
Vec3 cameraPosition(const Uniforms& u);
Vec3 rayDirection(const Uniforms& u, float uvx, float uvy);
// Points and directions into the camera's own frame (z along the unturned view axis).
Vec3 toCamera(const Uniforms& u, Vec3 worldPoint);

// The swirl's turn at horizontal radius r, and the turn about the vertical axis.
float swirlAngle(float r, float phase);
Vec3 turnAboutVertical(Vec3 p, float angle);
// Into the swirled space (turned and lowered) and back.
Vec3 swirl(Vec3 p, float phase);
Vec3 unswirl(Vec3 p, float phase);

// The swirl winds the cloud up as its phase grows, so the cloud is drawn as two copies
// whose own phases stay within half a cycle (see ui/ShaderCycle.h): each lives for one
// cycle with a fresh set of particles, fading in and out. A cycle is short enough that
// the particles stay soft discs instead of turning into streaks.
constexpr double kCyclePhase = 2.5;
constexpr int kCycleSeeds = 16;
// The phase a renderer is given wraps here, after whole cycles of every seed, so that it
// stays small.
constexpr double kPhaseWrap = kCyclePhase * kCycleSeeds / 2;
// Copy 0 or 1 of the cloud for the frame's phase.
ui::ShaderCycle cloudCopy(const Uniforms& u, int copy);
// The frame's values as one copy sees them (its own phase).
Uniforms copyUniforms(const Uniforms& u, const ui::ShaderCycle& copy);

// The particle of cell (cx, cy, cz) of grid 0 (offset 0) or 1 (offset 0.5) of a copy of
// the cloud, in swirled space, or false when none lives there. `u` is the copy's.
struct Particle {
    Vec3 position;
    float weight = 0.f;  // presence (soft edge) times brightness
    bool turnsCyan = false;
    float tag = 0.f;  // 0..1, fixed for the cell: spaces the dots of its streak
};
bool particleIn(int cx, int cy, int cz, int grid, const Uniforms& u, const ui::ShaderCycle& copy, Particle& out);
// A cell's three random numbers (0..1), fixed for its grid and the copy's seed, and the
// particle they make in a frame: particleIn is particleFrom(cellHash(...)).
struct CellHash {
    float hx = 0.f, hy = 0.f, hz = 0.f;
};
CellHash cellHash(int cx, int cy, int cz, int grid, int seed);
bool particleFrom(int cx, int cy, int cz, int grid, const CellHash& h, const Uniforms& u, const ui::ShaderCycle& copy,
                  Particle& out);

// A particle's light on a ray passing `distance` from it at `depth`, for a frame
// `frameHeight` pixels high: the soft disc times the energy term, before fog.
float discRadius(float depth, float focus, float frameHeight);
float discProfile(float distance, float radius);
float discPeak(float depth, float radius, float frameHeight);
float fog(float depth);
Rgb particleColour(const Particle& p, float flash);

// The background haze: two fractal noises drifting with time. Where each octave of each
// noise has drifted to is worked out once per frame, wrapped to small numbers.
struct HazeDrift {
    static constexpr int kOctaves = 4;
    std::array<float, 2 * kOctaves> first{}, second{};
};
HazeDrift hazeDrift(double time);
// The haze at a screen position (unbent uv).
Rgb haze(float uvx, float uvy, const HazeDrift& drift);
// Exposure, tone map and vignette of one pixel's light over its haze.
Rgb finish(Rgb light, Rgb background, float level, float uvx, float uvy);
std::uint32_t packArgb(Rgb c);

// An opaque ARGB32 image, rows packed (stride = width * 4).
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// `low` stretched over width x height pixels with bilinear filtering (pixel centres
// aligned, edges held), into `out`.
void upscale(const Image& low, int width, int height, Image& out);

class Renderer {
public:
    // The buffer is 1 / `divisor` of the frame's resolution; the haze 1 / (2 divisor).
    static constexpr int kDivisor = 4;

    // Draws a frame of frameWidth x frameHeight pixels into `out` at 1 / divisor of that
    // size. Returns false, leaving `out` unfinished, when `cancel` turns true midway.
    bool render(const Uniforms& u, int frameWidth, int frameHeight, int divisor, Image& out,
                const std::atomic<bool>* cancel = nullptr);

private:
    void splat(const Uniforms& u, const Particle& p, float frameWidth, float frameHeight, float divisor);
    void splatDisc(const Uniforms& u, Vec3 world, float energy, Rgb colour, float frameWidth, float frameHeight,
                   float divisor);
    void buildBackground(const Uniforms& u, float frameWidth, float frameHeight, int divisor);

    // The cells' numbers of one copy of the cloud: they stay the same for as long as the
    // copy keeps its seed, and working them out was most of a cell's cost. A cube of cells
    // around the volume for both grids, each worked out when first met (hx < 0 before).
    static constexpr int kCellLow = -9, kCellSpan = 18;
    struct CellCache {
        int seed = -1;
        std::vector<CellHash> cells;
    };
    CellHash cachedHash(CellCache& cache, int cx, int cy, int cz, int grid, int seed);

    int width = 0, height = 0;
    std::size_t plane = 0;     // width x height rounded up to whole lanes
    std::vector<float> light;  // red, green and blue planes of `plane` floats
    std::array<CellCache, 2> cellCaches;
    // What lies under the light, per buffer pixel: the haze (three planes) and the
    // vignette, worked out again only when the haze drifts on or the frame's size changes.
    static constexpr double kHazeStep = 0.125;
    std::array<double, 4> hazeKey{};  // the time, frame size and divisor it was worked out for
    std::array<double, 3> sizeKey{};
    std::vector<float> background, vignette;
    std::vector<Rgb> hazeGrid;
    std::vector<float> hazeRows;  // each grid row at the buffer's columns, three planes
    std::vector<float> scratch;
};

}  // namespace tarnwick::storm
