#include "effects/kvsp/kvsp_HalcyraAmbienceVerb.h"

#include <algorithm>
#include <cmath>

namespace tarnwick::dsp::halcyra {
namespace {

// Early diffusion: line k of stage s is entry 4s + k.
constexpr std::array<float, 16> kAmbDiffTimes = {
    1.1f, 2.4f,  3.9f,  5.6f,   // stage 0, ms
    2.3f, 4.9f,  7.7f,  10.9f,  // stage 1
    4.7f, 9.4f,  15.1f, 21.2f,  // stage 2
    8.9f, 17.8f, 28.9f, 40.7f,  // stage 3
};
constexpr std::array<int, 16> kAmbShuffle = {
    2, 0, 3, 1,  // stage 0: which line each output takes
    1, 3, 0, 2,  // stage 1
    3, 2, 1, 0,  // stage 2
    0, 3, 1, 2,  // stage 3
};
constexpr std::array<float, 16> kAmbFlip = {
    1.f,  -1.f, 1.f,  1.f,   // stage 0: sign of each shuffled line
    -1.f, 1.f,  1.f,  1.f,   // stage 1
    1.f,  1.f,  -1.f, 1.f,   // stage 2
    1.f,  -1.f, 1.f,  -1.f,  // stage 3
};

// The early lines that feed a stage diffuser, and the diffuser's delay that
// is taken off their length.
constexpr int kStageDiffusedEntries[] = {11, 14, 15};
constexpr float kStageDiffuserMs = 4.3f;
constexpr float kLineDiffuserMs = 5.9f;
constexpr std::array<float, 3> kStageModRates = {0.37f, 0.53f, 0.71f};
constexpr std::array<float, 4> kLineModRates = {0.53f, 0.67f, 0.83f, 1.09f};

// Output all-pass delays in member order: L1, L2, R1, R2.
constexpr std::array<float, 4> kOutputMs = {3.7f, 9.1f, 5.3f, 7.9f};

bool feedsStageDiffuser(int entry) {
    return std::find(std::begin(kStageDiffusedEntries), std::end(kStageDiffusedEntries), entry) !=
           std::end(kStageDiffusedEntries);
}

}  // namespace

AmbienceVerb::AmbienceVerb()
    : NetworkVerb(kLineTimes, kLineDiffuserMs, kLineModRates, 1.4f, 0.6f), earlyDelays(makeLineDelays(kAmbDiffTimes)) {
    for (int i = 0; i < 3; ++i) {
        stageDiffusers[i].setCoefficient(0.f);
        stageDiffusers[i].setModulationRate(kStageModRates[i]);
        stageDiffusers[i].setModulationDepth(6.f);
        stageDiffusers[i].setDelayTime(kStageDiffuserMs);
    }
    Diffuser* outputs[] = {&outputL1, &outputL2, &outputR1, &outputR2};
    for (int i = 0; i < 4; ++i) outputs[i]->setDelayTime(kOutputMs[i]);
    applySizes();
    setRolloff(0);
    recomputeLineGains();
    recomputeLowCut();
}

const Diffuser& AmbienceVerb::getOutputDiffuser(int i) const {
    const Diffuser* outputs[] = {&outputL1, &outputL2, &outputR1, &outputR2};
    return *outputs[i];
}

void AmbienceVerb::setAudioSamplingRate(float rate) {
    setNetworkRate(rate);
    for (auto& d : earlyDelays) d.setAudioSamplingRate(rate);
    for (auto& d : stageDiffusers) {
        d.setAudioSamplingRate(rate);
        d.setDelayTime(kStageDiffuserMs);
    }
    // The same times as at construction, in member order, so that a rate
    // change keeps each channel's all-passes and with them the stereo image.
    Diffuser* outputs[] = {&outputL1, &outputL2, &outputR1, &outputR2};
    for (int i = 0; i < 4; ++i) {
        outputs[i]->setAudioSamplingRate(rate);
        outputs[i]->setDelayTime(kOutputMs[i]);
    }
    applySizes();
    applyRolloff();
    recomputeLineGains();
    recomputeLowCut();
}

void AmbienceVerb::setDiffusion(int index) { stages = std::clamp(index, 0, 2) + 2; }

void AmbienceVerb::applySizes() {
    for (int i = 0; i < kEarlyLines; ++i) {
        float ms = kAmbDiffTimes[i] * size;
        if (feedsStageDiffuser(i)) ms = std::max(0.5f, ms - kStageDiffuserMs);
        earlyDelays[i].setDelayTime(ms);
    }
    sizeNetwork();
}

// 1 - exp(-2 pi 90 / rate): a one-pole low-pass at 90 Hz, subtracted.
void AmbienceVerb::recomputeLowCut() { lowCutCoefficient = 1.f - std::exp(-565.4867f / sampleRate); }

void AmbienceVerb::clear() {
    clearNetwork();
    for (auto& d : earlyDelays) d.clear();
    for (auto& d : stageDiffusers) d.clear();
    lowCutState.fill(0.f);
    outputL1.clear();
    outputL2.clear();
    outputR1.clear();
    outputR2.clear();
}

void AmbienceVerb::process(float in, float& left, float& right) {
    const float x = in + dither;
    dither = -dither;

    std::array<float, 4> v = {x, x, x, x};
    std::array<float, 4> e = v;
    for (int s = 0; s < 4; ++s) {
        std::array<float, 4> a;
        for (int k = 0; k < 4; ++k) a[k] = earlyDelays[4 * s + k].process(v[k]);
        if (s == 2) {
            a[3] = stageDiffusers[0].process(a[3]);
        } else if (s == 3) {
            a[2] = stageDiffusers[1].process(a[2]);
            a[3] = stageDiffusers[2].process(a[3]);
        }
        std::array<float, 4> b;
        for (int m = 0; m < 4; ++m) b[m] = kAmbFlip[4 * s + m] * a[kAmbShuffle[4 * s + m]];
        v = {(b[0] + b[1] + b[2] + b[3]) * 0.5f, (b[0] - b[1] + b[2] - b[3]) * 0.5f, (b[0] + b[1] - b[2] - b[3]) * 0.5f,
             (b[0] - b[1] - b[2] + b[3]) * 0.5f};
        // Every stage runs whatever the stage count, so that a change of the
        // diffusion setting finds the later stages warm.
        if (s == stages - 1) e = v;
    }

    std::array<float, kLines> n;
    for (int k = 0; k < kLines; ++k) {
        const float z = runLine(k, e[k]);
        lowCutState[k] += (z - lowCutState[k]) * lowCutCoefficient;
        n[k] = lineGains[k] * (z - lowCutState[k]);
    }
    feedBack(n, 0.5f * (n[0] + n[1] + n[2] + n[3]));

    left = outputL2.process(outputL1.process(0.65f * (n[0] - n[2]) + 0.5f * (e[0] - e[2])));
    right = outputR2.process(outputR1.process(0.65f * (n[1] - n[3]) + 0.5f * (e[1] - e[3])));
}

}  // namespace tarnwick::dsp::halcyra
