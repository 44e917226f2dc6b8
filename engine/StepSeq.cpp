#include "engine/StepSeq.h"

#include <cmath>

namespace tarnwick::dsp {

namespace {

constexpr double kTwoPow32 = 4294967296.0;
constexpr float kMinRate = 0.05f;  // Hz
constexpr float kMaxRate = 50.f;   // Hz

float clampRate(float r) {
    r = r > kMinRate ? r : kMinRate;  // NaN reads as the minimum
    return r < kMaxRate ? r : kMaxRate;
}

int clampLength(std::int32_t length) { return length < 1 ? 1 : length > StepSeq::kMaxSteps ? StepSeq::kMaxSteps : length; }

}  // namespace

void StepSeq::prepare(double tickRate) {
    tickRate_ = tickRate > 0.0 ? tickRate : 1.0;
    reset();
}

void StepSeq::reset() {
    step_ = 0;
    pingPongDirection_ = 1;
    phase_ = 0;
    output_ = 0.f;
    gate_ = 0;
    previousClock_ = 0;
    previousReset_ = 0;
    ticksSinceClock_ = 0;
    clockPeriod_ = 0;
    clockSeen_ = 0;
    periodValid_ = 0;
}

std::uint32_t StepSeq::nextRandom() {
    std::uint32_t s = random_;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    random_ = s;
    return s;
}

void StepSeq::restart(const Config& config) {
    const int length = clampLength(config.length);
    if (config.direction == kRandom)
        step_ = static_cast<std::int32_t>(nextRandom() % static_cast<std::uint32_t>(length));
    else if (config.direction == kBackward)
        step_ = length - 1;
    else
        step_ = 0;
    output_ = config.steps[static_cast<unsigned>(step_)];
    gate_ = 0;
    phase_ = 0;
}

void StepSeq::move(const Config& config, int length) {
    switch (config.direction) {
        case kBackward:
            step_ = (step_ + length - 1) % length;
            break;
        case kPingPong:
            step_ += pingPongDirection_;
            if (step_ >= length) {
                step_ = length - 2;
                pingPongDirection_ = -1;
            } else if (step_ < 0) {
                step_ = 1;
                pingPongDirection_ = 1;
            }
            if (step_ < 0 || step_ >= length) step_ = length - 1;
            break;
        case kRandom:
            step_ = static_cast<std::int32_t>(nextRandom() % static_cast<std::uint32_t>(length));
            break;
        default:
            step_ = (step_ + 1) % length;
            break;
    }
}

void StepSeq::advanceInternal(const Config& config, const Inputs& inputs, int length) {
    previousClock_ = inputs.clock ? 1 : 0;
    float rate = clampRate(config.rate);
    rate = clampRate(rate * std::exp2(inputs.rateMod));
    const double ticksPerStep = tickRate_ / rate;
    std::uint64_t increment = kOne;
    if (ticksPerStep > 1.0) {
        const double inc = std::floor(kTwoPow32 / ticksPerStep + 0.5);
        increment = inc < 1.0 ? 1 : static_cast<std::uint64_t>(inc);
    }
    phase_ += increment;
    if (phase_ >= kOne) {
        move(config, length);
        phase_ -= kOne;
        if (phase_ > kOne - 1) phase_ = kOne - 1;
    }
}

void StepSeq::advanceExternal(const Config& config, const Inputs& inputs, int length) {
    if (ticksSinceClock_ != 0xFFFFFFFFu) ++ticksSinceClock_;
    if (inputs.clock && !previousClock_) {
        if (clockSeen_) {
            clockPeriod_ = ticksSinceClock_;
            periodValid_ = 1;
        }
        ticksSinceClock_ = 0;
        clockSeen_ = 1;
        move(config, length);
    }
    previousClock_ = inputs.clock ? 1 : 0;
}

void StepSeq::tick(const Config& config, const Inputs& inputs) {
    const int length = clampLength(config.length);
    if (inputs.reset && !previousReset_) {
        step_ = config.direction == kBackward ? length - 1 : 0;
        pingPongDirection_ = 1;
        phase_ = 0;
        gate_ = 0;
    }
    previousReset_ = inputs.reset ? 1 : 0;

    if (inputs.externalClock)
        advanceExternal(config, inputs, length);
    else
        advanceInternal(config, inputs, length);

    const int i = step_ < 0 ? 0 : step_ > kMaxSteps - 1 ? kMaxSteps - 1 : step_;
    if (!config.gates[static_cast<unsigned>(i)]) {
        gate_ = 0;
    } else {
        float g = config.gateLength > 0.02f ? config.gateLength : 0.02f;
        g = g < 1.f ? g : 1.f;
        if (inputs.externalClock)
            gate_ = !periodValid_ || static_cast<double>(ticksSinceClock_) < g * static_cast<double>(clockPeriod_);
        else
            gate_ = static_cast<double>(phase_) < g * kTwoPow32;
    }

    const float target = config.steps[static_cast<unsigned>(i)];
    if (config.slew > 0.f) {
        const double slew = config.slew < 1.f ? config.slew : 1.0;
        const float maxStep = static_cast<float>(2.0 / (slew * tickRate_));
        const float diff = target - output_;
        if (std::fabs(diff) <= maxStep || diff != diff)
            output_ = target;
        else
            output_ += diff > 0.f ? maxStep : -maxStep;
    } else {
        output_ = target;
    }
}

}  // namespace tarnwick::dsp
