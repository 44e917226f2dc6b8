#include "effects/kvsp/kvsp_HalcyraHallVerb.h"

#include <algorithm>
#include <cmath>

namespace tarnwick::dsp::halcyra {
namespace {

constexpr std::array<float, 3> kInputMs = {9.7f, 14.3f, 21.1f};
constexpr float kLineDiffuserMs = 7.1f;
constexpr std::array<float, HallVerb::kLines> kHallModRates = {0.061f, 0.083f, 0.107f, 0.127f,
                                                               0.151f, 0.173f, 0.197f, 0.223f};

}  // namespace

HallVerb::HallVerb() : NetworkVerb(kLineTimes, kLineDiffuserMs, kHallModRates, 1.5f, 0.5f) {
    for (int i = 0; i < 3; ++i) inputDiffusers[i].setDelayTime(kInputMs[i]);
    applySizes();
    setRolloff(0);
    recomputeLineGains();
}

void HallVerb::setAudioSamplingRate(float rate) {
    for (int i = 0; i < 3; ++i) {
        inputDiffusers[i].setAudioSamplingRate(rate);
        inputDiffusers[i].setDelayTime(kInputMs[i]);
    }
    setNetworkRate(rate);
    applySizes();
    applyRolloff();
    recomputeLineGains();
}

void HallVerb::setDiffusion(int index) {
    const float g = kDiffusionValues[static_cast<std::size_t>(std::clamp(index, 0, 2))];
    for (auto& d : inputDiffusers) d.setCoefficient(g);
}

void HallVerb::clear() {
    for (auto& d : inputDiffusers) d.clear();
    clearNetwork();
}

void HallVerb::process(float in, float& left, float& right) {
    float u = inputDiffusers[2].process(inputDiffusers[1].process(inputDiffusers[0].process(in)));
    u += dither;
    dither = -dither;

    std::array<float, kLines> a;
    float sum = 0.f;
    for (int k = 0; k < kLines; ++k) {
        const float o = (k & 1) ? -u : u;
        a[k] = lineGains[k] * runLine(k, o);
        sum += a[k];
    }
    feedBack(a, 0.25f * sum);

    left = 0.4f * (a[0] + a[1] - a[2] - a[3] + a[4] + a[5] - a[6] - a[7]);
    right = 0.4f * (a[0] - a[1] - a[2] + a[3] + a[4] - a[5] - a[6] + a[7]);
}

}  // namespace tarnwick::dsp::halcyra
