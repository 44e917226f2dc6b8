/*
 * Advances a step sequencer once per tick. A rising reset edge first sends it back to the
 * direction's first step. Then either a fixed-point phase, driven by the clamped and modulated
 * rate, or the rising edges of an external clock move it through move. Finally the gate and the
 * slewed output are worked out for the step it landed on. The phase, the edge memories and the
 * measured clock period persist in the object between ticks, and the tick rate set by prepare
 * turns rates and slew times into ticks.
 */
#include "engine/StepSeq.h"

#include <cmath>

namespace tarnwick::dsp {

namespace {

constexpr double kTwoPow32 = 4294967296.0;
constexpr float kMinRate = 0.05f;  // Hz
constexpr float kMaxRate = 50.f;   // Hz

// Limits a rate to 0.05..50 Hz. It is applied to the set rate and again after modulation, so 40 Hz
// raised by one octave gives 50 Hz, not 80.
float clampRate(float r) {
    r = r > kMinRate ? r : kMinRate;  // NaN reads as the minimum
    return r < kMaxRate ? r : kMaxRate;
}

// Lengths outside 1..16 are pulled in, so 0 or a negative length plays one step and every modulo
// below divides by at least 1.
int clampLength(std::int32_t length) {
    return length < 1 ? 1 : length > StepSeq::kMaxSteps ? StepSeq::kMaxSteps : length;
}

}  // namespace

void StepSeq::prepare(double ticksPerSecond) {
    // A non-positive rate becomes 1 tick per second, so the divisions by tickRate in tick and
    // advanceInternal stay finite.
    tickRate = ticksPerSecond > 0.0 ? ticksPerSecond : 1.0;
    reset();
}

void StepSeq::reset() {
    currentStep = 0;
    pingPongDirection = 1;
    phase = 0;
    currentOutput = 0.f;
    gateOpen = 0;
    previousClock = 0;
    previousReset = 0;
    ticksSinceClock = 0;
    clockPeriod = 0;
    clockSeen = 0;
    periodValid = 0;
}

// Xorshift on 32 bits with shifts 13, 17 and 5, returning the new state. reset and restart leave
// the state alone, so successive notes draw further along one stream until seed replaces it.
std::uint32_t StepSeq::nextRandom() {
    std::uint32_t s = random;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    random = s;
    return s;
}

void StepSeq::restart(const Config& config) {
    const int length = clampLength(config.length);
    // The random first step is drawn modulo length, giving 0..length-1. pingPongDirection is not
    // touched here.
    if (config.direction == kRandom)
        currentStep = static_cast<std::int32_t>(nextRandom() % static_cast<std::uint32_t>(length));
    else if (config.direction == kBackward)
        currentStep = length - 1;
    else
        currentStep = 0;
    // The output jumps to the step's value with no slew, unlike tick, which glides toward it.
    currentOutput = config.steps[static_cast<unsigned>(currentStep)];
    gateOpen = 0;
    phase = 0;
}

void StepSeq::move(const Config& config, int length) {
    switch (config.direction) {
    // Adding length - 1 steps back without going negative: with length 4, step 0 goes to 3. A step
    // left beyond a shortened length still lands inside it.
    case kBackward: currentStep = (currentStep + length - 1) % length; break;
    case kPingPong:
        // Ping-pong turns at the ends without repeating them: length 4 plays 0 1 2 3 2 1 0 1, and
        // length 2 alternates 0 1.
        currentStep += pingPongDirection;
        if (currentStep >= length) {
            currentStep = length - 2;
            pingPongDirection = -1;
        } else if (currentStep < 0) {
            currentStep = 1;
            pingPongDirection = 1;
        }
        // With length 1 a turn would land on -1 or 1; this pins it to step 0.
        if (currentStep < 0 || currentStep >= length) currentStep = length - 1;
        break;
    case kRandom: currentStep = static_cast<std::int32_t>(nextRandom() % static_cast<std::uint32_t>(length)); break;
    default: currentStep = (currentStep + 1) % length; break;
    }
}

void StepSeq::advanceInternal(const Config& config, const Inputs& inputs, int length) {
    // The clock's level is kept here too, so switching to the external clock does not take a clock
    // already held high for a new edge.
    previousClock = inputs.clock ? 1 : 0;
    float rate = clampRate(config.rate);
    rate = clampRate(rate * std::exp2(inputs.rateMod));
    const double ticksPerStep = tickRate / rate;
    std::uint64_t increment = kOne;
    if (ticksPerStep > 1.0) {
        // The increment is 2^32 / ticksPerStep, rounded. At 3000 ticks/s and 4 Hz that is 750
        // ticks per step and an increment of 5726623. At one tick per step or fewer, each tick
        // takes a full step, and the floor of 1 keeps very slow rates moving.
        const double inc = std::floor(kTwoPow32 / ticksPerStep + 0.5);
        increment = inc < 1.0 ? 1 : static_cast<std::uint64_t>(inc);
    }
    phase += increment;
    // The increment is at most kOne, so one tick moves at most one step, and the phase stays below
    // kOne for the gate test in tick.
    if (phase >= kOne) {
        move(config, length);
        phase -= kOne;
        if (phase > kOne - 1) phase = kOne - 1;
    }
}

void StepSeq::advanceExternal(const Config& config, const Inputs& inputs, int length) {
    // The count saturates instead of wrapping, so a stopped clock leaves the gate measure at its
    // largest value.
    if (ticksSinceClock != 0xFFFFFFFFu) ++ticksSinceClock;
    if (inputs.clock && !previousClock) {
        // The first edge only starts the count. The period is the number of ticks between two
        // successive rising edges: edges 10 ticks apart give 10.
        if (clockSeen) {
            clockPeriod = ticksSinceClock;
            periodValid = 1;
        }
        ticksSinceClock = 0;
        clockSeen = 1;
        move(config, length);
    }
    previousClock = inputs.clock ? 1 : 0;
}

void StepSeq::tick(const Config& config, const Inputs& inputs) {
    const int length = clampLength(config.length);
    // A rising reset sends the step to the direction's first: the last step for kBackward, 0 for
    // the others, kRandom included. This happens before the clock is looked at, so an external
    // clock edge in the same tick already moves on from there.
    if (inputs.reset && !previousReset) {
        currentStep = config.direction == kBackward ? length - 1 : 0;
        pingPongDirection = 1;
        phase = 0;
        gateOpen = 0;
    }
    previousReset = inputs.reset ? 1 : 0;

    if (inputs.externalClock)
        advanceExternal(config, inputs, length);
    else
        advanceInternal(config, inputs, length);

    // currentStep is clamped to the arrays' range before it indexes them.
    const int i = currentStep < 0 ? 0 : currentStep > kMaxSteps - 1 ? kMaxSteps - 1 : currentStep;
    if (!config.gates[static_cast<unsigned>(i)]) {
        gateOpen = 0;
    } else {
        // The gate length is limited to 0.02..1 of a step, and NaN reads as 0.02. Until two clock
        // edges have given a period, an external-clock gate stays open for the whole step. At a
        // length of 1, an internal gate never closes within a gated step.
        float g = config.gateLength > 0.02f ? config.gateLength : 0.02f;
        g = g < 1.f ? g : 1.f;
        if (inputs.externalClock)
            gateOpen = !periodValid || static_cast<double>(ticksSinceClock) < g * static_cast<double>(clockPeriod);
        else
            gateOpen = static_cast<double>(phase) < g * kTwoPow32;
    }

    const float target = config.steps[static_cast<unsigned>(i)];
    if (config.slew > 0.f) {
        const double slew = config.slew < 1.f ? config.slew : 1.0;
        // Largest change per tick, so that a swing of 2 takes slew seconds. For example, 0.002 s
        // at 3000 ticks/s allows 2/6 ≈ 0.333 per tick. Slew is capped at 1 s, and a zero, negative
        // or NaN slew jumps straight to the target.
        const float maxStep = static_cast<float>(2.0 / (slew * tickRate));
        const float diff = target - currentOutput;
        // A NaN difference sets the output to the target, so a NaN output does not persist once
        // the target is a number again.
        if (std::fabs(diff) <= maxStep || diff != diff)
            currentOutput = target;
        else
            currentOutput += diff > 0.f ? maxStep : -maxStep;
    } else {
        currentOutput = target;
    }
}

}  // namespace tarnwick::dsp
