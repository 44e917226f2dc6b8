#pragma once
// Attack-decay-sustain-release envelope with curved segments, two per voice.
// Ticked once per oversampled sample on the audio thread; owned by the voice.
//
// Segment positions are fixed point: 2^32 is the whole segment. Segment shapes
// are quadratic Bezier curves (EnvelopeCurve) bent by a curve value -1..1.

#include <cstdint>

namespace tarnwick::dsp {

// The quadratic Bezier from (0, 0) through (b, 1 - b) to (1, 1), b = (c + 1) / 2,
// read as y at x = t. c = 0 is the straight line, c = -1 rises fast and then
// flattens (concave), c = +1 starts slowly.
struct EnvelopeCurve {
    float k0 = 0.f, k1 = 1.f, k2 = 0.f, k3 = 1.f;
    bool isLinear = true;

    static EnvelopeCurve fromCurve(float curve);
    // y for t in 0..1 (clamped).
    float shape(float t) const;
    // t for which shape(t) = y, y in 0..1 (clamped).
    float inverse(float y) const;
};

class AdsrEnvelope {
public:
    struct Config {
        float attack = 0.005f;    // s
        float decay = 0.2f;       // s
        float sustain = 0.8f;     // 0..1
        float release = 0.2f;     // s
        float attackCurve = 0.f;  // -1..1
        float fallCurve = 0.f;    // -1..1, decay and release
    };

    enum Stage : std::uint8_t { kIdle = 0, kAttack, kDecay, kSustain, kRelease, kStealFade };

    static constexpr std::uint64_t kOne = std::uint64_t{1} << 32;  // a whole segment

    // Oversampled rate in samples per second (1 when not positive).
    void prepare(double sampleRate);
    // Idle at level 0; keeps the rate.
    void reset();

    // Starts the attack from the present level, without a jump.
    void noteOn(const Config& config);
    // Enters the release from the present level unless idle, releasing or fading.
    void release(const Config& config);
    // Enters the 3 ms fade to silence that precedes a voice steal.
    void beginStealFade();
    // Idle at level 0 at once.
    void stop();

    float tick(const Config& config);
    // Ticks up to n times, stopping before the first tick at which the
    // envelope is idle, and returns how many ran. Each tick's value goes to
    // out when it is not null. Gives exactly what as many tick calls give;
    // runs within a decay or release curve are computed four at a time.
    int tickRun(const Config& config, float* out, int n);

    Stage stage() const { return currentStage; }
    float value() const { return currentValue; }
    std::uint64_t position() const { return currentPosition; }
    std::uint64_t fadeIncrement() const { return increment3ms; }

private:
    std::uint64_t incrementFor(float seconds);
    // Ticks that stay inside the present decay or release curve (position
    // below a whole segment), at most n; writes their values when out is set.
    int curveRun(const Config& config, float* out, int n);

    double rate = 48000.0;
    Stage currentStage = kIdle;
    float currentValue = 0.f;
    std::uint64_t currentPosition = 0;
    EnvelopeCurve curve;
    float startLevel = 0.f;
    float cachedTime = -1.f;
    std::uint64_t cachedIncrement = kOne;
    float cachedAttack = -1.f;
    float attackStep = 1.f;
    std::uint64_t increment3ms = kOne;
    float step3ms = 1.f;
};

}  // namespace tarnwick::dsp
