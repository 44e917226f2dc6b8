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

StereoPair SubAndNoise::process(std::uint32_t previousPhase, std::uint32_t phase, std::uint32_t increment) {
    const bool wrapped = phase < previousPhase;
    const float fraction =
        wrapped && increment != 0 ? static_cast<float>(static_cast<double>(phase) / static_cast<double>(increment)) : 0.f;
    const float sub = sub_.tick(wrapped, fraction, static_cast<float>(phase) * (1.f / 4294967296.f));
    if (!(noiseLevel_ > 0.f)) return {sub, sub};
    const float mid = noise_[0].process() * noiseLevel_ * mid_;
    if (!(side_ > 0.f)) return {mid + sub, mid + sub};
    const float side = noise_[1].process() * noiseLevel_ * side_;
    return {mid + side + sub, mid - side + sub};
}

}  // namespace tarnwick::dsp
