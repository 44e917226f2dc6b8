#include "engine/SubAndNoise.h"

#include <cmath>
#include <numbers>

namespace tarnwick::dsp {

namespace {
constexpr std::uint32_t kGoldenSeed = 0x9E3779B9u;
}

void SubAndNoise::prepare(double oversampledRate) {
    subOsc.prepare(oversampledRate);
    noise[0].prepare(oversampledRate);
    noise[1].prepare(oversampledRate);
}

void SubAndNoise::setNoiseSeed(std::uint32_t seed) {
    const std::uint32_t first = seed != 0 ? seed : kGoldenSeed;
    const std::uint32_t second = (seed ^ 0x5BF03635u) != 0 ? seed ^ 0x5BF03635u : kGoldenSeed;
    noise[0].seed(first);
    noise[1].seed(second);
}

void SubAndNoise::configure(std::int32_t subType, float subLevel, float subWarp, std::int32_t noiseType,
                            float noiseLevel, float noiseColor, float noiseWidth) {
    subOsc.setType(subType);
    subOsc.setLevel(subLevel);
    subOsc.setWarp(subWarp);
    for (auto& n : noise) {
        n.setType(noiseType);
        n.setColour(noiseColor);
    }
    noiseGain = noiseLevel;
    if (noiseWidth != width) {
        width = noiseWidth;
        const double angle = std::numbers::pi / 4.0 * static_cast<double>(noiseWidth);
        midGain = static_cast<float>(std::cos(angle));
        sideGain = static_cast<float>(std::sin(angle));
    }
}

void SubAndNoise::addTo(std::uint32_t phase, std::uint32_t increment, float* left, float* right, int n) {
    for (int begin = 0; begin < n; begin += kChunk) {
        const int count = n - begin < kChunk ? n - begin : kChunk;
        float sub[kChunk];
        phase = subOsc.run(phase, increment, sub, count);
        float* l = left + begin;
        float* r = right + begin;
        if (!(noiseGain > 0.f)) {
            for (int j = 0; j < count; ++j) {
                l[j] += sub[j];
                r[j] += sub[j];
            }
            continue;
        }
        float mid[kChunk];
        noise[0].render(mid, count);
        for (int j = 0; j < count; ++j) mid[j] = mid[j] * noiseGain * midGain;
        if (!(sideGain > 0.f)) {
            for (int j = 0; j < count; ++j) {
                const float v = mid[j] + sub[j];
                l[j] += v;
                r[j] += v;
            }
            continue;
        }
        float side[kChunk];
        noise[1].render(side, count);
        for (int j = 0; j < count; ++j) {
            const float s = side[j] * noiseGain * sideGain;
            l[j] += mid[j] + s + sub[j];
            r[j] += mid[j] - s + sub[j];
        }
    }
}

}  // namespace tarnwick::dsp
