#include "engine/NoiseGen.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kv {

namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Metal: six square partials, Hz at colour 0.5.
constexpr std::array<double, 6> kMetalHz = {245.0, 306.0, 365.0, 415.0, 437.0, 619.0};
}  // namespace

void NoiseGen::prepare(double sampleRate) {
    rate = sampleRate > 0.0 ? sampleRate : 1.0;
    period = 1.0 / rate;
    crackleDecay = static_cast<float>(std::exp(-22527.408 * period));
    isStale = true;
}

void NoiseGen::setType(std::int32_t choice) {
    const Type t = static_cast<Type>(choice < 0 ? 0 : choice > 5 ? 5 : choice);
    if (t != type) {
        type = t;
        isStale = true;
    }
}

void NoiseGen::setColour(float wanted) {
    float c = wanted > 0.f ? wanted : 0.f;  // NaN reads as 0
    c = c < 1.f ? c : 1.f;
    if (std::fabs(c - colour) >= 1e-4f) {
        colour = c;
        isStale = true;
    }
}

std::uint32_t NoiseGen::nextState() {
    std::uint32_t s = randomState;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    randomState = s;
    return s;
}

void NoiseGen::seed(std::uint32_t seed) {
    std::uint32_t s = seed;
    digitalRegister = s | 1u;
    for (int i = 0; i < 6; ++i) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        metalPhase[static_cast<unsigned>(i)] = static_cast<float>(s >> 8) * (1.f / 16777216.f);
    }
    randomState = s;
}

void NoiseGen::refreshDerived() {
    isStale = false;
    const double c = colour;
    switch (type) {
        case kWhite:
        case kPink: {
            const double distance = 2.0 * std::fabs(c - 0.5);
            const double hz = c < 0.5 ? 18000.0 * std::pow(1.0 / 120.0, distance) : 30.0 * std::pow(200.0, distance);
            filterCoef = static_cast<float>(1.0 - std::exp(-kTwoPi * hz * period));
            break;
        }
        case kVelvet: {
            const double density = 200.0 * std::pow(60.0, c);
            const double samples = rate / density;
            velvetPeriod = samples >= 1.0 ? static_cast<int>(samples < 1e9 ? samples : 1e9) : 1;
            velvetAmplitude = static_cast<float>(std::fmin(6.0, 0.577 / std::sqrt(density * period)));
            break;
        }
        case kDigital:
            digitalStep = std::exp2(-9.0 * (1.0 - c));
            break;
        case kCrackle:
            crackleProbability = static_cast<float>(3.0 * std::pow(100.0, c) * period);
            break;
        case kMetal: {
            const double k = std::exp2(2.0 * c - 1.0);
            for (int i = 0; i < 6; ++i)
                metalStep[static_cast<unsigned>(i)] = static_cast<float>(k * period * kMetalHz[static_cast<unsigned>(i)]);
            break;
        }
    }
}

void NoiseGen::colourFilter(float* x, int n) {
    float state;
    const float coef = filterCoef;
    if (colour < 0.5f) {
        state = lowState;
        for (int j = 0; j < n; ++j) {
            state += (x[j] - state) * coef;
            x[j] = state;
        }
        lowState = state;
    } else if (colour > 0.5f) {
        state = highState;
        for (int j = 0; j < n; ++j) {
            state += (x[j] - state) * coef;
            x[j] = x[j] - state;
        }
        highState = state;
    }
}

float NoiseGen::process() {
    float x;
    render(&x, 1);
    return x;
}

void NoiseGen::render(float* out, int n) {
    if (isStale) refreshDerived();
    switch (type) {
        case kWhite:
            for (int j = 0; j < n; ++j) out[j] = bipolar();
            colourFilter(out, n);
            return;
        case kPink: {
            float p0 = pink[0], p1 = pink[1], p2 = pink[2];
            for (int j = 0; j < n; ++j) {
                const float w = bipolar();
                p0 = 0.99765f * p0 + 0.0990460f * w;
                p1 = 0.963f * p1 + 0.2965164f * w;
                p2 = 0.57f * p2 + 1.0526913f * w;
                out[j] = (p0 + p1 + p2 + 0.1848f * w) * 0.11f;
            }
            pink[0] = p0;
            pink[1] = p1;
            pink[2] = p2;
            colourFilter(out, n);
            return;
        }
        case kVelvet:
            for (int j = 0; j < n; ++j) {
                if (velvetCountdown <= 0) {
                    const float u = uniform();
                    velvetImpulse = static_cast<int>(u * static_cast<float>(velvetPeriod));
                    velvetSign = (nextState() >> 31) ? 1.f : -1.f;
                    velvetCountdown = velvetPeriod;
                }
                --velvetCountdown;
                out[j] = velvetCountdown == velvetImpulse ? velvetSign * velvetAmplitude : 0.f;
            }
            return;
        case kDigital:
            for (int j = 0; j < n; ++j) {
                digitalPhase += digitalStep;
                if (digitalPhase >= 1.0) {
                    digitalPhase -= 1.0;
                    const bool isOut = (digitalRegister >> 31) != 0;
                    digitalRegister <<= 1;
                    if (isOut) digitalRegister ^= 0x1D872B41u;
                    digitalValue = isOut ? 0.577f : -0.577f;
                }
                out[j] = digitalValue;
            }
            return;
        case kCrackle:
            for (int j = 0; j < n; ++j) {
                if (uniform() < crackleProbability) {
                    const float magnitude = 0.3f + 0.7f * uniform();
                    crackleValue = (nextState() >> 31) ? magnitude : -magnitude;
                }
                out[j] = crackleValue;
                crackleValue *= crackleDecay;
                if (std::fabs(crackleValue) < 1e-4f) crackleValue = 0.f;
            }
            return;
        case kMetal:
            for (int j = 0; j < n; ++j) {
                float sum = 0.f;
                for (int i = 0; i < 6; ++i) {
                    float& p = metalPhase[static_cast<unsigned>(i)];
                    p += metalStep[static_cast<unsigned>(i)];
                    if (p >= 1.f) p -= static_cast<float>(static_cast<int>(p));  // steps stay below 1300
                    sum += p < 0.5f ? 1.f : -1.f;
                }
                out[j] = 0.2357f * sum;
            }
            return;
    }
    std::fill(out, out + n, 0.f);
}

}  // namespace kv
