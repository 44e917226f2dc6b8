#pragma once
// Rise/fall function generator with a response curve. It can be triggered, can
// cycle, or can follow an input signal. Moved on by one tick per control step
// (the sample rate / 16); each voice owns two, the engine bridge owns two
// shared ones. Allocates nothing.
//
// Positions are fixed point: 2^32 is the top of the function (1.0).

#include <cstdint>

namespace tarnwick::dsp {

class FunctionGen {
public:
    struct Config {
        float rise = 0.1f;       // s
        float fall = 0.4f;       // s
        float response = 0.f;    // -1..1, 0 = linear
        std::uint8_t cycle = 0;  // runs rise, fall, rise, ... on its own
        std::uint8_t trig = 1;   // a note start triggers it (read by the voice, not by tick)
        float level = 1.f;       // output scale (read by the voice and bridge, not by tick)
    };

    struct Inputs {
        float input = 0.f;          // followed when hasInput
        std::uint8_t hasInput = 0;  // a route feeds the input
        float riseMod = 0.f;        // on the 0.5 ms .. 30 s log scale, 1 = whole range
        float fallMod = 0.f;
        float timeMod = 0.f;  // octaves slower
        std::uint8_t trigger = 0;
        std::uint8_t cycle = 0;
    };

    enum Stage : std::uint8_t { kIdle = 0, kRise, kFall };

    static constexpr std::uint64_t kOne = std::uint64_t{1} << 32;
    static constexpr double kMinTime = 0.0005;  // s
    static constexpr double kMaxTime = 30.0;    // s
    static constexpr double kMinCycle = 0.02;   // s

    // Ticks per second; also resets.
    void prepare(double ticksPerSecond);
    // Idle at 0, gates off, linear response.
    void reset();
    // A trigger edge: a full rise from where the generator is.
    void trigger();

    void tick(const Config& config, const Inputs& inputs);
    // True when a tick with these settings would only take the response
    // (idle at 0, nothing triggers, cycles or feeds it): setResponse does the
    // same at a fraction of the cost.
    bool staysAtRest(const Config& config, const Inputs& inputs) const {
        return currentStage == kIdle && currentPosition == 0 && currentOutput == 0.f && !riseEnded && !hold &&
               !previousTrigger && !inputs.trigger && !inputs.hasInput && !inputs.cycle && !config.cycle;
    }

    // The response curve the output follows, for a response of -1..1 (NaN reads
    // as 0): the rise read at p, 0 at or below 0 and 1 at or above 1. A display
    // sets the response on its own instance and reads the curve from it.
    void setResponse(float response);
    float curve(float p) const;

    float output() const { return currentOutput; }
    bool endOfRise() const { return riseEnded != 0; }
    Stage stage() const { return currentStage; }
    std::uint64_t position() const { return currentPosition; }

private:
    void updateCurve(float response);
    float shape(float p) const;
    float inverseShape(float g) const;

    double tickRate = 3000.0;
    Stage currentStage = kIdle;
    std::uint64_t currentPosition = 0;
    float currentOutput = 0.f;
    std::uint8_t riseEnded = 0;
    std::uint8_t hold = 0;
    std::uint8_t previousTrigger = 0;
    float a = 0.f, b = 1.f, d = 0.f, e = 1.f;  // curve: A = 1 - 2c, B = 2c, D = 2c - 1, E = 2(1 - c)
    std::uint8_t isLinear = 1;
    float cachedResponse = 0.f;
};

}  // namespace tarnwick::dsp
