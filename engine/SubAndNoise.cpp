#include "engine/SubAndNoise.h"

#include <cmath>
#include <numbers>

namespace tarnwick::dsp {

namespace {
constexpr std::uint32_t kGoldenSeed = 0x9E3779B9u;
}

void SubAndNoise::prepare(double oversampledRate) {
    sub_.prepare(oversampledRate);
    noise_[0].prepare(oversampledRate);
    noise_[1].prepare(oversampledRate);
}

void SubAndNoise::setNoiseSeed(std::uint32_t seed) {
    const std::uint32_t first = seed != 0 ? seed : kGoldenSeed;
    const std::uint32_t second = (seed ^ 0x5BF03635u) != 0 ? seed ^ 0x5BF03635u : kGoldenSeed;
    noise_[0].seed(first);
    noise_[1].seed(second);
}

void SubAndNoise::configure(std::int32_t subType, float subLevel, float subWarp, std::int32_t noiseType,
                            float noiseLevel, float noiseColor, float noiseWidth) {
    sub_.setType(subType);
    sub_.setLevel(subLevel);
    sub_.setWarp(subWarp);
    for (auto& n : noise_) {
        n.setType(noiseType);
        n.setColor(noiseColor);
    }
    noiseLevel_ = noiseLevel;
    if (noiseWidth != width_) {
        width_ = noiseWidth;
        const double angle = std::numbers::pi / 4.0 * static_cast<double>(noiseWidth);
        mid_ = static_cast<float>(std::cos(angle));
        side_ = static_cast<float>(std::sin(angle));
    }
}

void SubAndNoise::addTo(std::uint32_t phase, std::uint32_t increment, float* left, float* right, int n) {
    for (int begin = 0; begin < n; begin += kChunk) {
        const int count = n - begin < kChunk ? n - begin : kChunk;
        float sub[kChunk];
        phase = sub_.run(phase, increment, sub, count);
        float* l = left + begin;
        float* r = right + begin;
        if (!(noiseLevel_ > 0.f)) {
            for (int j = 0; j < count; ++j) {
                l[j] += sub[j];
                r[j] += sub[j];
            }
            continue;
        }
        float mid[kChunk];
        noise_[0].render(mid, count);
        for (int j = 0; j < count; ++j) mid[j] = mid[j] * noiseLevel_ * mid_;
        if (!(side_ > 0.f)) {
            for (int j = 0; j < count; ++j) {
                const float v = mid[j] + sub[j];
                l[j] += v;
                r[j] += v;
            }
            continue;
        }
        float side[kChunk];
        noise_[1].render(side, count);
        for (int j = 0; j < count; ++j) {
            const float s = side[j] * noiseLevel_ * side_;
            l[j] += mid[j] + s + sub[j];
            r[j] += mid[j] - s + sub[j];
        }
    }
}

}  // namespace tarnwick::dsp
