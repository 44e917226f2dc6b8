/*
 * Draws the install page: a cloud of points that turn in 3D, are projected with perspective and
 * painted far to near with additive glow. The constructor fixes each point's position, axis and
 * motion once from a fixed seed, so every run looks the same. draw builds each frame from two
 * clocks, seconds since begin() and since succeed() or fail(), through values(). Those three calls
 * only set the state, texts and times, and draw keeps asking for frames until values() reports the
 * ending is over.
 */
#include "installer/InstallPage.h"

#include "installer/Widgets.h"
#include "ui/Canvas.h"
#include "ui/Clock.h"
#include "ui/Utf.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kvinstaller {

namespace {

constexpr float kTwoPi = 2.f * std::numbers::pi_v<float>;

float clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

// The page's own reproducible random numbers.
class XorShift {
public:
    // The top 24 bits of the state, times 2^-24, give a value in [0, 1) that never reaches 1.
    float uniform() { return static_cast<float>(next() >> 8) * (1.f / 16777216.f); }

private:
    std::uint32_t next() {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    }
    // A zero state would stay zero, so the seed must be nonzero; because it is fixed, the point
    // cloud is the same on every run.
    std::uint32_t x = 0x2545F491u;
};

}  // namespace

InstallPage::InstallPage() : ui::Frame("install_page") {
    statusText.setMultiLine(true);
    statusText.setJustification(ui::Font::kTop);
    successText.setMultiLine(true);
    successText.setJustification(ui::Font::kTop);
    particles.reserve(kParticles);
    XorShift random;
    for (int i = 0; i < kParticles; ++i) {
        Particle p{};
        if (i < kSphereParticles) {
            // Shell points: y steps evenly from just under 1 to just above -1 (i = 0 gives 1 -
            // 1/900), each point turned by a fixed angle from the one before; r puts it on the
            // unit circle at that height.
            const float y = 1.f - 2.f * (static_cast<float>(i) + 0.5f) / kSphereParticles;
            const float r = std::sqrt(1.f - y * y);
            const float a = static_cast<float>(i) * 2.3999631f;
            p.position[0] = r * std::cos(a);
            p.position[1] = y;
            p.position[2] = r * std::sin(a);
        } else {
            // Outer points get a uniform height z and a uniform angle, which spreads them evenly
            // over the sphere's surface.
            const float z = 2.f * random.uniform() - 1.f;
            const float r = std::sqrt(1.f - z * z);
            const float a = random.uniform() * kTwoPi;
            p.position[0] = r * std::cos(a);
            p.position[1] = r * std::sin(a);
            p.position[2] = z;
        }
        // A random unit axis, drawn the same way. Its cross and dot products with the start
        // position are fixed here, so draw can turn the point about it without recomputing them.
        const float c = 2.f * random.uniform() - 1.f;
        const float b = random.uniform() * kTwoPi;
        const float s = std::sqrt(1.f - c * c);
        p.axis[0] = s * std::cos(b);
        p.axis[1] = s * std::sin(b);
        p.axis[2] = c;
        const float* a = p.axis;
        const float* q = p.position;
        p.axisCross[0] = a[1] * q[2] - a[2] * q[1];
        p.axisCross[1] = a[2] * q[0] - a[0] * q[2];
        p.axisCross[2] = a[0] * q[1] - a[1] * q[0];
        p.axisDot = a[0] * q[0] + a[1] * q[1] + a[2] * q[2];
        p.phase = random.uniform() * kTwoPi;
        // Shell points rock by up to wobble radians (0.035 to 0.105); outer points circle at 0.2
        // to 0.7 rad/s either way, up to 14% beyond the shell.
        if (i < kSphereParticles) {
            p.wobble = (random.uniform() + 0.5f) * 0.07f;
            p.speed = 0.8f + 1.6f * random.uniform();
            p.radius = 1.f;
        } else {
            p.wobble = 0.f;
            p.speed = 0.2f + 0.5f * random.uniform();
            if (random.uniform() < 0.5f) p.speed = -p.speed;
            p.radius = 1.f + 0.14f * random.uniform();
        }
        particles.push_back(p);
    }
    for (auto& layer : layers) layer.reserve(kParticles);
}

void InstallPage::begin() {
    beginMs = ui::nowMs();
    current = kRunning;
    statusText.setText(std::u32string(U"Installing..."));
    statusText.setJustification(ui::Font::kTop);
    setVisible(true);
    redraw();
}

void InstallPage::succeed(const std::string& message) {
    endMs = ui::nowMs();
    current = kSucceeded;
    successText.setText(ui::toUtf32(message));
    redraw();
}

void InstallPage::fail(const std::string& message) {
    endMs = ui::nowMs();
    current = kFailed;
    statusText.setText(ui::toUtf32(message));
    statusText.setJustification(ui::Font::kCenter);
    redraw();
}

double InstallPage::shownSeconds() const { return static_cast<double>(ui::nowMs() - beginMs) / 1000.0; }

float InstallPage::endedSeconds() const { return static_cast<float>(ui::nowMs() - endMs) / 1000.f; }

void InstallPage::mouseDown(const ui::MouseEvent& e) {
    if (current != kRunning && e.isLeftButton()) setVisible(false);
}

// Success at E = 0.4: k = 0.5, so S = 0.875; the sphere shrinks to nothing at E = 0.8. B holds 1
// until 0.8 and reaches 0 at 1.15, C fades the text in from 0.8 to 1.2, and frames stop after 1.2.
InstallPage::Values InstallPage::values(int state, float T, float E) {
    Values v{};
    v.fadeIn = std::min(4.f * T, 1.f);
    v.D = 1.f;
    switch (state) {
    case kSucceeded:
        v.k = clamp01(E / 0.8f);
        v.S = 1.f - v.k * v.k * v.k;
        v.B = clamp01(1.f - (E - 0.8f) / 0.35f);
        v.C = clamp01((E - 0.8f) / 0.4f);
        v.finished = E > 1.2f;
        break;
    // A reaches 1 at 0.3 s; D then falls to 0 by 1.4 s, F = 1 - D² drives the burst, and B = (1 +
    // 0.4AD)D² flashes to 1.4 at E = 0.3 before fading.
    case kFailed:
        v.A = clamp01(E / 0.3f);
        v.D = 1.f - clamp01((E - 0.3f) / 1.1f);
        v.F = 1.f - v.D * v.D;
        v.S = 1.f - 0.12f * v.A;
        v.B = (1.f + 0.4f * v.A * v.D) * v.D * v.D;
        v.C = clamp01((E - 0.75f) / 0.4f);
        v.finished = E > 1.4f;
        break;
    // While running, only the fade-in applies (4T reaches 1 at T = 0.25), and finished stays
    // false, so the page redraws every frame.
    default:
        v.S = 1.f;
        v.B = 1.f;
        v.C = v.fadeIn;
        break;
    }
    return v;
}

void InstallPage::draw(ui::Canvas& canvas) {
    const float T = static_cast<float>(shownSeconds());
    const float E = current == kRunning ? 0.f : endedSeconds();
    const Values v = values(current, T, E);
    const float w = width(), u = w / 100.f;
    const float cx = w / 2.f, cy = 44.f * u;

    canvas.setColor(ui::Color(v.fadeIn, 0.015f, 0.03f, 0.035f));
    canvas.fill(0.f, 0.f, w, height());

    if (v.B > 0.f) {
        for (auto& layer : layers) layer.clear();
        const float theta = 0.3f * T + 2.5f * v.k * v.k;
        const float ct = std::cos(theta), st = std::sin(theta);
        for (const Particle& p : particles) {
            float angle = p.speed * T + p.phase;
            if (p.wobble > 0.f) angle = p.wobble * std::sin(angle);
            const float ca = std::cos(angle), sa = std::sin(angle);
            float q[3];
            for (int i = 0; i < 3; ++i)
                q[i] = p.position[i] * ca + p.axisCross[i] * sa + p.axis[i] * p.axisDot * (1.f - ca);
            const float breath = (1.f + 0.025f * std::sin(5.f * p.phase + 1.7f * T)) * p.radius;
            for (float& c : q) c *= breath;
            const float x1 = q[0] * ct - q[2] * st;
            const float z1 = q[0] * st + q[2] * ct;
            const float y2 = 0.921061f * q[1] - 0.389418f * z1;
            const float z2 = 0.389418f * q[1] + 0.921061f * z1;
            const float nearness = clamp01((1.2f - z2) / 2.4f);
            // With F = 1, g scales a point's distance by 2.56 to 4.64 depending on its phase, so
            // the burst spreads unevenly.
            const float g = 1.f + 2.6f * v.F * (0.6f + 0.8f * p.phase / kTwoPi);
            // The clamp keeps the denominator at least 0.9, so a burst point swinging towards the
            // viewer grows at most 3.33 times instead of dividing by zero.
            const float persp = 3.f / (3.f + std::max(z2 * v.S * g, -2.1f));
            const float scale = g * 18.f * u * v.S * persp;
            const Dot dot{cx + x1 * scale, cy + y2 * scale, (0.18f + 0.22f * nearness) * u * persp};
            // Example: nearness 0.5 gives 0.25 * 7 + 0.5 = 2.25, layer 2; nearness 1 gives layer
            // 7.
            const int layer = std::clamp(static_cast<int>(nearness * nearness * 7.f + 0.5f), 0, kLayers - 1);
            layers[static_cast<std::size_t>(layer)].push_back(dot);
        }
        canvas.save();
        canvas.setBlendMode(ui::BlendMode::Add);
        // Layers go far to near; the halo pass draws each dot 3.2 times as large at a tenth of the
        // opacity, then the core pass.
        for (int pass = 0; pass < 2; ++pass) {
            const bool halo = pass == 0;
            const float m = halo ? 3.2f : 1.f;
            for (int i = 0; i < kLayers; ++i) {
                const float a = (0.15f + 0.85f * static_cast<float>(i) / 7.f) * v.fadeIn * v.B;
                // As A rises, the two trailing colour components fall (to 0.12 and 0.08 for the
                // halo, 0.55 and 0.5 for the core) while the one before them stays 1.
                if (halo)
                    canvas.setColor(ui::Color(clamp01(0.1f * a), 1.f, 1.f - 0.88f * v.A, 1.f - 0.92f * v.A));
                else
                    canvas.setColor(ui::Color(clamp01(0.85f * a), 1.f, 1.f - 0.45f * v.A, 1.f - 0.5f * v.A));
                for (const Dot& d : layers[static_cast<std::size_t>(i)]) {
                    const float size = d.size * m;
                    canvas.circle(d.x - size / 2.f, d.y - size / 2.f, size);
                }
            }
        }
        canvas.restore();
        // The blend mode is set back to Alpha explicitly, so the text below is not drawn
        // additively.
        canvas.setBlendMode(ui::BlendMode::Alpha);
    }

    const ui::Color textColour(v.C, 0.88f, 0.88f, 0.88f);
    const float scale = canvas.dpiScale();
    canvas.setColor(textColour);
    if (current == kSucceeded) {
        canvas.text("Success!", uiFont(7.5f * u, scale), ui::Font::kCenter, 0.f, cy - 7.5f * u, w, 15.f * u);
        successText.setFont(uiFont(3.4f * u, scale));
        canvas.text(successText, 8.f * u, cy + 4.125f * u, 84.f * u, 12.f * u);
    } else if (current == kFailed) {
        statusText.setFont(uiFont(4.2f * u, scale));
        canvas.text(statusText, 8.f * u, cy - 15.f * u, 84.f * u, 30.f * u);
    } else {
        statusText.setFont(uiFont(3.4f * u, scale));
        canvas.text(statusText, 6.f * u, 68.f * u, 88.f * u, 20.f * u);
    }
    if (!v.finished) redraw();
}

}  // namespace kvinstaller
