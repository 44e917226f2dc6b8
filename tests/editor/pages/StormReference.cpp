/*
 * Draws the storm cloud by marching one ray per pixel, which makes it slow. For each of the two
 * cloud copies with positive weight, it samples fixed depths along the ray and swirls each sample
 * by the copy's phase. At each sample it looks up one cell per grid and adds the glow of that
 * cell's particle, judged by the particle's distance from the swirled ray. Haze, output level and
 * pixel position finish each pixel. statsOf then reduces a frame to its mean red, green and blue,
 * each in 0..1.
 */
#include "tests/editor/pages/StormReference.h"

#include <cmath>

namespace tarnwick::storm {

Image renderReference(const Uniforms& u, int width, int height) {
    Image out{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width * height))};
    const float fw = static_cast<float>(width), fh = static_cast<float>(height);
    const Vec3 origin = cameraPosition(u);
    const HazeDrift drift = hazeDrift(u.time);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Pixel centres map so that the height spans -1..1 and the width scales by the aspect
            // ratio, with y flipped so that up is positive; at 192 x 108, x = 0 gives (1 - 192) /
            // 108 = -1.77 and y = 0 gives 107 / 108 = 0.99.
            const float uvx = (2.f * (static_cast<float>(x) + 0.5f) - fw) / fh;
            const float uvy = (fh - 2.f * (static_cast<float>(y) + 0.5f)) / fh;
            const Vec3 dir = rayDirection(u, uvx, uvy);
            Rgb light;
            for (int c = 0; c < 2; ++c) {
                const ui::ShaderCycle copy = cloudCopy(u, c);
                // A copy with no weight adds no light, so its particles are never looked up.
                if (copy.weight <= 0.f) continue;
                const Uniforms own = copyUniforms(u, copy);
                // Each sample claims at most one cell per grid, so 2 * kSamples entries always
                // suffice; the list restarts for each copy because each copy has its own
                // particles.
                int visited[2 * kSamples][4];
                int seen = 0;
                for (int i = 0; i < kSamples; ++i) {
                    const float t = kNearDepth + (static_cast<float>(i) + 0.5f) * kSampleStep;
                    const Vec3 p{origin.x + dir.x * t, origin.y + dir.y * t, origin.z + dir.z * t};
                    const float r = std::hypot(p.x, p.z);
                    // Samples outside the cloud's cylinder, by radius or by height, can find no
                    // particle.
                    if (r > kMaxRadius || std::fabs(p.y) > kMaxHeight) continue;
                    const float angle = swirlAngle(r, own.phase);
                    Vec3 s = turnAboutVertical(p, angle);
                    s.y -= kSink * own.phase;
                    // The ray's direction is turned by the same angle as the sample, so a
                    // particle's distance is measured in the swirled frame.
                    const Vec3 d = turnAboutVertical(dir, angle);
                    for (int grid = 0; grid < 2; ++grid) {
                        // The second grid is shifted by half a cell.
                        const float offset = 0.5f * static_cast<float>(grid);
                        const int cell[4] = {static_cast<int>(std::floor(s.x - offset)),
                                             static_cast<int>(std::floor(s.y - offset)),
                                             static_cast<int>(std::floor(s.z - offset)), grid};
                        // Neighbouring samples often fall in the same cell; without this check
                        // that cell's particle would be added once per sample rather than once per
                        // ray.
                        bool again = false;
                        for (int k = 0; k < seen && !again; ++k)
                            again = visited[k][0] == cell[0] && visited[k][1] == cell[1] && visited[k][2] == cell[2] &&
                                    visited[k][3] == cell[3];
                        if (again) continue;
                        for (int k = 0; k < 4; ++k) visited[seen][k] = cell[k];
                        ++seen;
                        Particle particle;
                        if (!particleIn(cell[0], cell[1], cell[2], grid, own, copy, particle)) continue;
                        const Vec3 v{particle.position.x - s.x, particle.position.y - s.y, particle.position.z - s.z};
                        const float along = v.x * d.x + v.y * d.y + v.z * d.z;
                        const float depth = t + along;
                        // A particle whose nearest point on the ray lies at or before the near
                        // depth is behind the camera's start and adds nothing.
                        if (depth <= kNearDepth) continue;
                        const Vec3 off{v.x - along * d.x, v.y - along * d.y, v.z - along * d.z};
                        const float distance = std::sqrt(off.x * off.x + off.y * off.y + off.z * off.z);
                        const float radius = discRadius(depth, own.focus, fh);
                        const float glow =
                            discProfile(distance, radius) * discPeak(depth, radius, fh) * particle.weight * fog(depth);
                        if (glow <= 0.f) continue;
                        const Rgb col = particleColour(particle, own.flash);
                        light.r += glow * col.r;
                        light.g += glow * col.g;
                        light.b += glow * col.b;
                    }
                }
            }
            out.pixels[static_cast<std::size_t>(y * width + x)] =
                packArgb(finish(light, haze(uvx, uvy, drift), u.level, uvx, uvy));
        }
    return out;
}

FrameStats statsOf(const Image& image) {
    FrameStats s;
    for (std::uint32_t p : image.pixels) {
        // Alpha is ignored, and each channel adds its 8-bit value scaled to 0..1 before the
        // division by the pixel count.
        s.r += ((p >> 16) & 0xff) / 255.0;
        s.g += ((p >> 8) & 0xff) / 255.0;
        s.b += (p & 0xff) / 255.0;
    }
    const double n = static_cast<double>(image.pixels.size());
    s.r /= n;
    s.g /= n;
    s.b /= n;
    return s;
}

}  // namespace tarnwick::storm
