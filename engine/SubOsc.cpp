#include "engine/SubOsc.h"

#include <cmath>
#include <numbers>

namespace kv {

namespace {
constexpr float kOutputGain = 0.70710677f;
constexpr float kRootThree = 1.7320508f;

// The sub's own phase (0..1) from operator 1's phase and the divider state.
float subPhaseFor(SubOsc::Type type, std::uint8_t bit1, std::uint8_t bit2, float operatorPhase) {
    if (type == SubOsc::kOctaveSquare) return (operatorPhase + (bit1 ? 0.f : 1.f)) * 0.5f;
    const int quarter = (bit1 + 2 * (1 - bit2)) ^ (type == SubOsc::kTwoOctavePulse ? 2 : 0);
    return (operatorPhase + static_cast<float>(quarter)) * 0.25f;
}

// A triangle with the duty and phase of the sub's square or pulse.
float triangleFor(SubOsc::Type type, float l) {
    if (type == SubOsc::kTwoOctavePulse) {
        if (l < 0.125f) return 8.f * l;
        if (l < 0.25f) return 1.f - 8.f * (l - 0.125f);
        if (l < 0.625f) return (l - 0.25f) / -0.375f;
        return (l - 0.625f) / 0.375f - 1.f;
    }
    if (l < 0.25f) return 4.f * l;
    if (l < 0.5f) return 1.f - 4.f * (l - 0.25f);
    if (l < 0.75f) return -4.f * (l - 0.5f);
    return 4.f * (l - 0.75f) - 1.f;
}
}  // namespace

void SubOsc::prepare(double sampleRate) {
    rate = sampleRate > 0.0 ? sampleRate : 1.0;
    pole = static_cast<float>(std::exp(-2.0 * std::numbers::pi * 20000.0 / rate));
    smoothing = static_cast<float>(1.0 - std::exp(-1.0 / (0.005 * rate)));
    reset();
}

void SubOsc::reset() {
    type = pendingType;
    bit1 = 0;
    bit2 = 0;
    naiveLevel = -1.f;
    correction = 0.f;
    subPhase = subPhaseFor(type, bit1, bit2, 0.f);
    lowPass = 0.f;
}

inline float SubOsc::step(bool wrapped, float wrapFraction, float operatorPhase) {
    const float previous = naiveLevel;
    float correctionNow = 0.f;
    float correctionNext = 0.f;
    if (wrapped) {
        type = pendingType;
        const std::uint8_t wasBit1 = bit1;
        bit1 ^= 1;
        if (wasBit1) bit2 ^= 1;
        float next;
        switch (type) {
            case kTwoOctaveSquare: next = bit2 ? 1.f : -1.f; break;
            case kTwoOctavePulse: next = (wasBit1 && !bit2) ? 1.f : -1.f; break;
            default: next = bit1 ? 1.f : -1.f; break;
        }
        const float h = next - previous;
        if (h != 0.f) {
            float a = wrapFraction > 0.f ? wrapFraction : 0.f;  // NaN reads as 0
            a = a < 0.999999f ? a : 0.999999f;
            correctionNow = a * a * h * 0.5f;
            correctionNext = h * 0.5f * (2.f * a - a * a - 1.f);
        }
        naiveLevel = next;
    }
    float value = previous + correction + correctionNow;
    correction = correctionNext;

    warp += (warpTarget - warp) * smoothing;
    if (warp != 0.f) value += warp * (kRootThree * triangleFor(type, subPhase) - value);
    subPhase = subPhaseFor(type, bit1, bit2, operatorPhase);

    lowPass = value + pole * (lowPass - value);
    smoothedLevel += (levelTarget - smoothedLevel) * smoothing;
    return lowPass * smoothedLevel * kOutputGain;
}

std::uint32_t SubOsc::skip(std::uint32_t phase, std::uint32_t increment, int n) {
    const std::uint64_t end = std::uint64_t{phase} + std::uint64_t{increment} * static_cast<std::uint64_t>(n);
    const std::uint64_t wraps = end >> 32;
    if (wraps > 0) {
        type = pendingType;
        // The divider repeats every four wraps: the last four (or fewer) give the
        // same bits and the same level.
        const std::uint64_t steps = wraps > 4 ? 4 + wraps % 4 : wraps;
        for (std::uint64_t k = 0; k < steps; ++k) {
            const std::uint8_t wasBit1 = bit1;
            bit1 ^= 1;
            if (wasBit1) bit2 ^= 1;
            switch (type) {
                case kTwoOctaveSquare: naiveLevel = bit2 ? 1.f : -1.f; break;
                case kTwoOctavePulse: naiveLevel = (wasBit1 && !bit2) ? 1.f : -1.f; break;
                default: naiveLevel = bit1 ? 1.f : -1.f; break;
            }
        }
    }
    const auto phaseAfter = static_cast<std::uint32_t>(end);
    correction = 0.f;
    warp = warpTarget;
    lowPass = naiveLevel;
    subPhase = subPhaseFor(type, bit1, bit2, static_cast<float>(phaseAfter) * (1.f / 4294967296.f));
    return phaseAfter;
}

float SubOsc::tick(bool wrapped, float wrapFraction, float operatorPhase) { return step(wrapped, wrapFraction, operatorPhase); }

std::uint32_t SubOsc::run(std::uint32_t phase, std::uint32_t increment, float* __restrict out, int n) {
    for (int j = 0; j < n; ++j) {
        const std::uint32_t next = phase + increment;
        const bool wrapped = next < phase;
        const float fraction =
            wrapped && increment != 0 ? static_cast<float>(static_cast<double>(next) / static_cast<double>(increment)) : 0.f;
        out[j] = step(wrapped, fraction, static_cast<float>(next) * (1.f / 4294967296.f));
        phase = next;
    }
    return phase;
}

}  // namespace kv
