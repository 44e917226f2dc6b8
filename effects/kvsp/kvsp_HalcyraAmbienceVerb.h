#pragma once
// The reverb's "Ambience" algorithm: four stages of four-line early diffusion
// (delays, shuffle, sign flips and a 4x4 Hadamard mix), then a four-line
// feedback delay network with modulated delays, damping, a 90 Hz low cut
// inside the loop and a Householder feedback matrix, and two all-passes per
// output channel. Mono in, stereo out.

#include "effects/kvsp/kvsp_HalcyraNetworkVerb.h"

#include <array>

namespace tarnwick::dsp::halcyra {

class AmbienceVerb final : public NetworkVerb<4> {
public:
    static constexpr int kEarlyLines = 16;

    // Nominal network line lengths in ms, before the size factor.
    static constexpr std::array<float, kLines> kLineTimes = {49.7f, 66.1f, 87.9f, 116.3f};

    AmbienceVerb();

    void setAudioSamplingRate(float rate) override;
    void setDiffusion(int index) override;
    void applySizes() override;
    void clear() override;
    void process(float in, float& left, float& right) override;
    void recomputeLowCut();

    int getStages() const { return stages; }
    float getLowCutCoefficient() const { return lowCutCoefficient; }
    const Delay& getEarlyDelay(int i) const { return earlyDelays[i]; }
    const Diffuser& getOutputDiffuser(int i) const;

private:
    std::array<Delay, kEarlyLines> earlyDelays;
    std::array<ModulatedDiffuser, 3> stageDiffusers;
    std::array<float, kLines> lowCutState{};
    float lowCutCoefficient = 0.f;
    Diffuser outputL1{966, 0.5f};
    Diffuser outputL2{2003, 0.5f};
    Diffuser outputR1{1273, 0.5f};
    Diffuser outputR2{1772, 0.5f};
    int stages = 4;
};

}  // namespace tarnwick::dsp::halcyra
