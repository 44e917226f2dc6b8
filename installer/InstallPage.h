#pragma once
// The page that covers the installer window while an install runs and for a
// moment after it: a slowly turning sphere of glowing points with a status
// line. On success the sphere spins up, collapses and fades before
// "Success!" and the message appear; on failure the points turn red, flash,
// burst outwards and fade, and the failure message takes their place.
// Times come from the GUI library's clock.

#include "ui/Frame.h"
#include "ui/Text.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kvinstaller {

class InstallPage : public ui::Frame {
public:
    enum State : int { kRunning = 0, kSucceeded = 1, kFailed = 2 };

    struct Particle {
        float position[3];
        float axis[3];
        float axisCross[3];
        float axisDot;
        float wobble;
        float speed;
        float phase;
        float radius;
    };
    struct Dot {
        float x, y, size;
    };
    // The animation's values at a moment (T seconds since begin, E since the end).
    struct Values {
        float fadeIn, k, A, D, F, S, B, C;
        bool finished;
    };
    static constexpr int kParticles = 1160;
    static constexpr int kSphereParticles = 900;
    static constexpr int kLayers = 8;

    InstallPage();

    void begin();
    void succeed(const std::string& message);
    void fail(const std::string& message);
    double shownSeconds() const;
    float endedSeconds() const;
    int state() const { return current; }
    const ui::Text& status() const { return statusText; }

    static Values values(int state, float T, float E);
    const std::vector<Particle>& particleList() const { return particles; }

    void draw(ui::Canvas& canvas) override;
    // A click on a page whose install has ended puts it away.
    void mouseDown(const ui::MouseEvent& e) override;

private:
    std::vector<Particle> particles;
    std::array<std::vector<Dot>, kLayers> layers;
    ui::Text statusText;
    ui::Text successText;
    int current = kRunning;
    std::int64_t beginMs = 0;
    std::int64_t endMs = 0;
};

}  // namespace kvinstaller
