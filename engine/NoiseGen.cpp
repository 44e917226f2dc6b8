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
    rate_ = sampleRate > 0.0 ? sampleRate : 1.0;
    period_ = 1.0 / rate_;
    crackleDecay_ = static_cast<float>(std::exp(-22527.408 * period_));
    isStale_ = true;
}

void NoiseGen::setType(std::int32_t type) {
    const Type t = static_cast<Type>(type < 0 ? 0 : type > 5 ? 5 : type);
    if (t != type_) {
        type_ = t;
        isStale_ = true;
    }
}

void NoiseGen::setColor(float color) {
    float c = color > 0.f ? color : 0.f;  // NaN reads as 0
    c = c < 1.f ? c : 1.f;
    if (std::fabs(c - color_) >= 1e-4f) {
        color_ = c;
        isStale_ = true;
    }
}

std::uint32_t NoiseGen::nextState() {
    std::uint32_t s = state_;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    state_ = s;
    return s;
}

void NoiseGen::seed(std::uint32_t seed) {
    std::uint32_t s = seed;
    digitalRegister_ = s | 1u;
    for (int i = 0; i < 6; ++i) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        metalPhase_[static_cast<unsigned>(i)] = static_cast<float>(s >> 8) * (1.f / 16777216.f);
    }
    state_ = s;
}

void NoiseGen::refreshDerived() {
    isStale_ = false;
    const double c = color_;
    switch (type_) {
        case kWhite:
        case kPink: {
            const double distance = 2.0 * std::fabs(c - 0.5);
            const double hz = c < 0.5 ? 18000.0 * std::pow(1.0 / 120.0, distance) : 30.0 * std::pow(200.0, distance);
            filterCoef_ = static_cast<float>(1.0 - std::exp(-kTwoPi * hz * period_));
            break;
        }
        case kVelvet: {
            const double density = 200.0 * std::pow(60.0, c);
            const double samples = rate_ / density;
            velvetPeriod_ = samples >= 1.0 ? static_cast<int>(samples < 1e9 ? samples : 1e9) : 1;
            velvetAmplitude_ = static_cast<float>(std::fmin(6.0, 0.577 / std::sqrt(density * period_)));
            break;
        }
        case kDigital:
            digitalStep_ = std::exp2(-9.0 * (1.0 - c));
            break;
        case kCrackle:
            crackleProbability_ = static_cast<float>(3.0 * std::pow(100.0, c) * period_);
            break;
        case kMetal: {
            const double k = std::exp2(2.0 * c - 1.0);
            for (int i = 0; i < 6; ++i)
                metalStep_[static_cast<unsigned>(i)] = static_cast<float>(k * period_ * kMetalHz[static_cast<unsigned>(i)]);
            break;
        }
    }
}

void NoiseGen::colourFilter(float* x, int n) {
    float state;
    const float coef = filterCoef_;
    if (color_ < 0.5f) {
        state = lowState_;
        for (int j = 0; j < n; ++j) {
            state += (x[j] - state) * coef;
            x[j] = state;
        }
        lowState_ = state;
    } else if (color_ > 0.5f) {
        state = highState_;
        for (int j = 0; j < n; ++j) {
            state += (x[j] - state) * coef;
            x[j] = x[j] - state;
        }
        highState_ = state;
    }
}

float NoiseGen::process() {
    float x;
    render(&x, 1);
    return x;
}

void NoiseGen::render(float* out, int n) {
    if (isStale_) refreshDerived();
    switch (type_) {
        case kWhite:
            for (int j = 0; j < n; ++j) out[j] = bipolar();
            colourFilter(out, n);
            return;
        case kPink: {
            float p0 = pink_[0], p1 = pink_[1], p2 = pink_[2];
            for (int j = 0; j < n; ++j) {
                const float w = bipolar();
                p0 = 0.99765f * p0 + 0.0990460f * w;
                p1 = 0.963f * p1 + 0.2965164f * w;
                p2 = 0.57f * p2 + 1.0526913f * w;
                out[j] = (p0 + p1 + p2 + 0.1848f * w) * 0.11f;
            }
            pink_[0] = p0;
            pink_[1] = p1;
            pink_[2] = p2;
            colourFilter(out, n);
            return;
        }
        case kVelvet:
            for (int j = 0; j < n; ++j) {
                if (velvetCountdown_ <= 0) {
                    const float u = uniform();
                    velvetImpulse_ = static_cast<int>(u * static_cast<float>(velvetPeriod_));
                    velvetSign_ = (nextState() >> 31) ? 1.f : -1.f;
                    velvetCountdown_ = velvetPeriod_;
                }
                --velvetCountdown_;
                out[j] = velvetCountdown_ == velvetImpulse_ ? velvetSign_ * velvetAmplitude_ : 0.f;
            }
            return;
        case kDigital:
            for (int j = 0; j < n; ++j) {
                digitalPhase_ += digitalStep_;
                if (digitalPhase_ >= 1.0) {
                    digitalPhase_ -= 1.0;
                    const bool isOut = (digitalRegister_ >> 31) != 0;
                    digitalRegister_ <<= 1;
                    if (isOut) digitalRegister_ ^= 0x1D872B41u;
                    digitalValue_ = isOut ? 0.577f : -0.577f;
                }
                out[j] = digitalValue_;
            }
            return;
        case kCrackle:
            for (int j = 0; j < n; ++j) {
                if (uniform() < crackleProbability_) {
                    const float magnitude = 0.3f + 0.7f * uniform();
                    crackleValue_ = (nextState() >> 31) ? magnitude : -magnitude;
                }
                out[j] = crackleValue_;
                crackleValue_ *= crackleDecay_;
                if (std::fabs(crackleValue_) < 1e-4f) crackleValue_ = 0.f;
            }
            return;
        case kMetal:
            for (int j = 0; j < n; ++j) {
                float sum = 0.f;
                for (int i = 0; i < 6; ++i) {
                    float& p = metalPhase_[static_cast<unsigned>(i)];
                    p += metalStep_[static_cast<unsigned>(i)];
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
