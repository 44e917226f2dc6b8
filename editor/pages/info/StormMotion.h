#pragma once
// The storm backdrop's motion: envelopes driven by the instance's notes and controllers,
// the swirl phase and the slow turns of the whole cloud, and the twelve values a
// renderer of the cloud reads each frame. Pure state, no drawing. Main thread only.
#include <array>
#include <cstdint>
#include <random>

namespace tarnwick {

struct MeterSource;
struct MidiActivity;

class StormMotion {
public:
    struct Quat {
        float x = 0.f, y = 0.f, z = 0.f, w = 1.f;
    };
    // phase, turbulence, focus, flash | orientation x, y, z, w | level, density, 0, 0
    using Values = std::array<float, 12>;

    static constexpr double kMaxStep = 0.1;

    StormMotion();
    explicit StormMotion(std::uint32_t seed);

    // One drawn frame at a time in microseconds: the step since the previous frame (0 on
    // the first, at most 0.1 s), then listen and the swirl.
    void frame(std::int64_t nowMicros, const MidiActivity& activity);
    // Forget the last frame time, so the next frame steps by 0 (the storm was hidden).
    void restartClock() { lastFrameMicros = 0; }
    // Envelopes and orientation for a step of dt seconds.
    void listen(float dt, const MidiActivity& activity);
    Values values(const MeterSource& meters) const;

    int tier = 2;

    float activityEnvelope() const { return activityEnv; }
    float densityEnvelope() const { return densityEnv; }
    float noteFlash() const { return flash; }
    float idleSeconds() const { return idle; }
    // The swirl phase, wrapped by whole cycles of the cloud.
    double phase() const { return swirl; }
    double elapsedSeconds() const { return elapsed; }
    bool rotating() const { return progress < 1.f; }
    float rotationSeconds() const { return duration; }
    const Quat& orientation() const { return current; }
    // Test hook: put the cloud at an orientation (normalised).
    void setOrientation(Quat q);

private:
    void startRotation(const Quat& to, float seconds);
    float uniform();

    std::mt19937 random;
    std::int64_t lastFrameMicros = 0;
    double elapsed = 0.0;
    double swirl = 0.0;
    float activityEnv = 0.f;
    float densityEnv = 0.f;
    float idle = 0.f;
    float flash = 0.f;
    std::uint32_t lastNotes = 0;
    std::uint32_t lastControllers = 0;
    bool seen = false;
    Quat current, start, target;
    float progress = 1.f;
    float duration = 6.f;
};

}  // namespace tarnwick
