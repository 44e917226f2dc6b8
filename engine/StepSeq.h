#pragma once
// Sixteen-step sequencer with gates, four play directions, slew, and either an
// internal rate or an external clock taken from modulation. One tick per
// control step; each voice owns one, the engine bridge owns a shared one.
// Allocates nothing.
//
// The phase is fixed point: 2^32 is one step.

#include <array>
#include <cstdint>

namespace tarnwick::dsp {

class StepSeq {
public:
    static constexpr int kMaxSteps = 16;

    enum Direction : std::int32_t { kForward = 0, kBackward = 1, kPingPong = 2, kRandom = 3 };

    struct Config {
        std::array<float, kMaxSteps> steps{};         // step values
        std::array<std::uint8_t, kMaxSteps> gates{};  // non-zero: the step opens the gate
        float rate = 4.f;                             // Hz
        std::int32_t length = 16;                     // 1..16
        std::int32_t direction = kForward;
        float gateLength = 0.5f;  // fraction of a step
        float slew = 0.002f;      // s for a full swing of 2
    };

    struct Inputs {
        std::uint8_t externalClock = 0;  // a route feeds the clock: step on its edges
        std::uint8_t clock = 0;
        std::uint8_t reset = 0;
        float rateMod = 0.f;  // octaves
    };

    static constexpr std::uint64_t kOne = std::uint64_t{1} << 32;
    static constexpr std::uint32_t kDefaultSeed = 0xA2F7EB42u;

    // Ticks per second; also resets.
    void prepare(double ticksPerSecond);
    // Step 0, forward, phase 0, output 0, gate off, clock history cleared.
    void reset();
    void seed(std::uint32_t randomState) { random = randomState; }
    // A note start: first step for the direction (random for kRandom), its
    // value at once, gate off, phase 0.
    void restart(const Config& config);

    void tick(const Config& config, const Inputs& inputs);
    void advanceInternal(const Config& config, const Inputs& inputs, int length);
    void advanceExternal(const Config& config, const Inputs& inputs, int length);

    float output() const { return currentOutput; }
    bool gate() const { return gateOpen != 0; }
    int step() const { return currentStep; }

private:
    void move(const Config& config, int length);
    std::uint32_t nextRandom();

    double tickRate = 3000.0;
    std::int32_t currentStep = 0;
    std::int32_t pingPongDirection = 1;
    std::uint64_t phase = 0;
    float currentOutput = 0.f;
    std::uint8_t gateOpen = 0;
    std::uint8_t previousClock = 0;
    std::uint8_t previousReset = 0;
    std::uint32_t ticksSinceClock = 0;
    std::uint32_t clockPeriod = 0;
    std::uint8_t clockSeen = 0;
    std::uint8_t periodValid = 0;
    std::uint32_t random = kDefaultSeed;
};

}  // namespace tarnwick::dsp
