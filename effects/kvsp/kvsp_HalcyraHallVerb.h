#pragma once
// The reverb's "Hall" algorithm: three input all-passes in series, then an
// eight-line feedback delay network with modulated delays, damping and a
// Householder feedback matrix; left and right are two sign patterns over the
// eight lines. Mono in, stereo out.

#include "effects/kvsp/kvsp_HalcyraNetworkVerb.h"

#include <array>

namespace tarnwick::dsp::halcyra {

class HallVerb final : public NetworkVerb<8> {
public:
    // Nominal network line lengths in ms, before the size factor.
    static constexpr std::array<float, kLines> kLineTimes = {41.7f, 49.3f, 58.1f, 67.9f, 79.3f, 92.7f, 108.1f, 126.7f};

    HallVerb();

    void setAudioSamplingRate(float rate) override;
    void setDiffusion(int index) override;
    void applySizes() override { sizeNetwork(); }
    void clear() override;
    void process(float in, float& left, float& right) override;

    float getInputDiffusion() const { return inputDiffusers[0].getCoefficient(); }

private:
    std::array<Diffuser, 3> inputDiffusers{{{2118, 0.56f}, {3001, 0.56f}, {4307, 0.56f}}};
};

}  // namespace tarnwick::dsp::halcyra
