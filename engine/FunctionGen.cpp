/*
 * Steps a function generator one control tick at a time through idle, rise and fall on a 32-bit
 * fixed-point position, then maps the position through a Bezier response curve to the output. tick
 * refreshes the curve coefficients when the response changes and detects trigger edges. It then
 * chooses between free running (trigger or cycle) and following the input, derives per-tick
 * increments from the modulated times, and moves the position. The hold flag makes a triggered
 * rise reach the top before input following resumes.
 */
#include "engine/FunctionGen.h"

#include <cmath>

namespace tarnwick::dsp {

namespace {

constexpr double kTwoPow32 = 4294967296.0;
constexpr std::uint64_t kMaxBelowOne = FunctionGen::kOne - 1;
// Dead band for end-of-rise while following an input: the flag changes only when position and
// target differ by more than this.
constexpr std::uint64_t kGateHysteresis = 429497;  // about 0.0001 of the range
constexpr float kLogTimeRange = 11.0021f;          // ln(30 s / 0.5 ms)
constexpr float kTimeRange = 59999.996f;           // 30 s / 0.5 ms
constexpr float kMinTimeF = static_cast<float>(FunctionGen::kMinTime);
constexpr float kMaxTimeF = static_cast<float>(FunctionGen::kMaxTime);

// Times and rates are single precision, so a rise of 0.1 s is a rate of
// exactly 10 per second.
float clampTime(float t) {
    t = t > kMinTimeF ? t : kMinTimeF;  // NaN reads as the minimum
    return t < kMaxTimeF ? t : kMaxTimeF;
}

// A time moved on the logarithmic 0.5 ms .. 30 s scale, where 1 spans it all.
float modulatedTime(float time, float modulation) {
    if (modulation == 0.f) return time;
    // The time's normalised log position plus the modulation: 0.1 s gives ln(200) / 11.0021 ≈
    // 0.48, and a modulation of 0.1 moves it to about 0.58.
    const float n = std::log(time / kMinTimeF) / kLogTimeRange + modulation;
    if (!(n >= 0.f)) return kMinTimeF;
    return kMinTimeF * std::pow(kTimeRange, n < 1.f ? n : 1.f);
}

// Fixed-point step per tick for a rate in segments per second.
std::uint64_t incrementFor(double ratePerSecond, double tickRate) {
    if (!(ratePerSecond > 0.0)) return 0;
    const double ticks = tickRate / ratePerSecond;
    // A segment shorter than one tick covers the whole range in one step.
    if (!(ticks > 1.0)) return FunctionGen::kOne;
    // For 10 per second at 3000 ticks per second: 300 ticks, and 2^32 / 300 rounds to 14316558; a
    // positive rate never rounds to a step of 0.
    const double inc = std::floor(kTwoPow32 / ticks + 0.5);
    return inc < 1.0 ? 1 : static_cast<std::uint64_t>(inc);
}

// floor(x + 0.5) limited to 0 .. 2^32 - 1 (x not positive or NaN gives 0).
std::uint64_t roundedBelowOne(double x) {
    if (!(x > 0.0)) return 0;
    const double r = std::floor(x + 0.5);
    return r >= static_cast<double>(kMaxBelowOne) ? kMaxBelowOne : static_cast<std::uint64_t>(r);
}

std::uint64_t unitToPosition(float u) {
    if (!(u > 0.f)) return 0;
    if (u >= 1.f) return FunctionGen::kOne;
    return static_cast<std::uint64_t>(std::floor(static_cast<double>(u) * kTwoPow32 + 0.5));
}

}  // namespace

void FunctionGen::prepare(double ticksPerSecond) {
    tickRate = ticksPerSecond > 0.0 ? ticksPerSecond : 1.0;
    reset();
}

void FunctionGen::reset() {
    currentStage = kIdle;
    currentPosition = 0;
    currentOutput = 0.f;
    riseEnded = 0;
    hold = 0;
    previousTrigger = 0;
    a = 0.f;
    b = 1.f;
    d = 0.f;
    e = 1.f;
    isLinear = 1;
    cachedResponse = 0.f;
}

void FunctionGen::trigger() {
    currentStage = kRise;
    riseEnded = 0;
    hold = 1;
}

void FunctionGen::updateCurve(float response) {
    cachedResponse = response;
    // c maps response -1..1 to 0..1, below -1 to 0 and above 1 to 1; response 0 gives c = 0.5 and
    // the linear coefficients a = 0, b = e = 1, d = 0 that reset sets.
    const float c = response < -1.f ? 0.f : ((response < 1.f ? response : 1.f) + 1.f) * 0.5f;
    a = 1.f - 2.f * c;
    b = 2.f * c;
    d = 2.f * c - 1.f;
    e = 2.f * (1.f - c);
    isLinear = response == 0.f;
}

// The response curve: the quadratic Bezier from (0, 0) to (1, 1) with control
// point (c, 1 - c), read as y at x = p.
float FunctionGen::shape(float p) const {
    // Solves a t² + b t = p for the Bezier parameter t, in the root form that needs no division by
    // a when a is 0, then returns y at t.
    const float denominator = std::sqrt(std::fmax(0.f, 4.f * a * p + b * b)) + b;
    const float x = denominator > 0.f ? 2.f * p / denominator : 0.f;
    return e * x + d * x * x;
}

// Its inverse. At g = 0 with response +1 the formula divides 0 by 0; the
// curve passes through the origin, so the answer is 0.
float FunctionGen::inverseShape(float g) const {
    const float denominator = std::sqrt(std::fmax(0.f, 4.f * d * g + e * e)) + e;
    const float u = denominator > 0.f ? 2.f * g / denominator : 0.f;
    return b * u + a * u * u;
}

void FunctionGen::tick(const Config& config, const Inputs& inputs) {
    // NaN fails the self-comparison and reads as linear.
    const float response = config.response == config.response ? config.response : 0.f;
    if (response != cachedResponse) updateCurve(response);

    // Only a rising edge of the trigger input restarts the rise.
    if (inputs.trigger && !previousTrigger) trigger();
    previousTrigger = inputs.trigger ? 1 : 0;

    const bool hasInput = inputs.hasInput != 0;
    const bool isCycling = (config.cycle || inputs.cycle) && !hasInput;

    std::uint64_t target = kOne;
    if (currentStage == kIdle && isCycling) {
        currentStage = kRise;
        riseEnded = 0;
        hold = 0;
    }
    if (!hasInput) {
        hold = 0;
        if (currentStage == kFall) {
            target = 0;
        } else if (currentStage == kIdle) {
            target = 0;
            // Idle but above 0, as when an input stops feeding it: fall back to 0 with end-of-rise
            // set.
            if (currentPosition != 0) {
                currentStage = kFall;
                riseEnded = 1;
            }
        }
    } else if (!hold) {
        float g = inputs.input > 0.f ? inputs.input : 0.f;  // NaN reads as 0
        g = g < 1.f ? g : 1.f;
        // The inverse curve is applied so that the output curve(p) lands on the input value.
        target = unitToPosition(isLinear ? g : inverseShape(g));
    }

    // timeMod 1 halves both rates; -1 doubles them.
    const float timeScale = std::exp2(-inputs.timeMod);
    const float riseTime = modulatedTime(clampTime(config.rise), inputs.riseMod);
    const float fallTime = modulatedTime(clampTime(config.fall), inputs.fallMod);
    float riseRate = timeScale / riseTime;
    float fallRate = timeScale / fallTime;
    constexpr float kMinCycleF = static_cast<float>(kMinCycle);
    if (isCycling && riseRate > 0.f && fallRate > 0.f) {
        const float cycle = 1.f / riseRate + 1.f / fallRate;
        // A cycle under 20 ms is slowed to exactly 20 ms, keeping the rise-to-fall ratio: 0.5 ms +
        // 0.5 ms gives a cycle of 0.001 s, both rates are multiplied by 0.05, and each stage takes
        // 10 ms.
        if (cycle < kMinCycleF) {
            riseRate *= cycle / kMinCycleF;
            fallRate *= cycle / kMinCycleF;
        }
    }
    const std::uint64_t riseInc = incrementFor(riseRate, tickRate);
    const std::uint64_t fallInc = incrementFor(fallRate, tickRate);

    if (hasInput) {
        if (currentPosition > target + kGateHysteresis) riseEnded = 1;
        if (currentPosition + kGateHysteresis < target) riseEnded = 0;
        if (currentPosition < target)
            currentPosition = target - currentPosition <= riseInc ? target : currentPosition + riseInc;
        else if (currentPosition > target)
            currentPosition = currentPosition - target <= fallInc ? target : currentPosition - fallInc;
        if (currentPosition >= kOne) hold = 0;
    } else if (currentStage == kRise) {
        const std::uint64_t distance = currentPosition < kOne ? kOne - currentPosition : 0;
        if (riseInc < distance) {
            currentPosition += riseInc;
        } else {
            // The fraction of this tick left after reaching the top; cycling spends it on the fall
            // so the period does not drift. A distance of a quarter of riseInc starts the fall
            // 0.75 × fallInc below the top.
            const double leftover =
                riseInc > 0 ? 1.0 - static_cast<double>(distance) / static_cast<double>(riseInc) : 0.0;
            currentPosition = kOne;
            currentStage = kFall;
            riseEnded = 1;
            if (isCycling) currentPosition = kOne - roundedBelowOne(leftover * static_cast<double>(fallInc));
        }
    } else if (currentStage == kFall) {
        if (currentPosition > fallInc) {
            currentPosition -= fallInc;
        } else {
            // The fall's leftover carries into the next rise the same way.
            const double leftover =
                fallInc > 0 ? 1.0 - static_cast<double>(currentPosition) / static_cast<double>(fallInc) : 0.0;
            currentPosition = 0;
            riseEnded = 0;
            if (isCycling) {
                currentStage = kRise;
                currentPosition = roundedBelowOne(leftover * static_cast<double>(riseInc));
            } else {
                currentStage = kIdle;
            }
        }
    }

    const float p =
        currentPosition >= kOne ? 1.f : static_cast<float>(static_cast<double>(currentPosition) / kTwoPow32);
    currentOutput = curve(p);
}

void FunctionGen::setResponse(float response) {
    response = response == response ? response : 0.f;
    if (response != cachedResponse) updateCurve(response);
}

float FunctionGen::curve(float p) const {
    if (!(p > 0.f)) return 0.f;
    if (p >= 1.f) return 1.f;
    return isLinear ? p : shape(p);
}

}  // namespace tarnwick::dsp
