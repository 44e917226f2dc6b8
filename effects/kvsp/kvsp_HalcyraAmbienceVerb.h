#pragma once
// The reverb's "Ambience" algorithm: four stages of four-line early diffusion
// (delays, shuffle, sign flips and a 4x4 Hadamard mix), then a four-line
// feedback delay network with modulated delays, damping, a 90 Hz low cut
// inside the loop and a Householder feedback matrix, and two all-passes per
// output channel. Mono in, stereo out.
// Owned by kvsp_Halcyra; setAudioSamplingRate allocates (not on the audio
// thread), every other member runs on the audio thread without allocating.

#include "effects/kvsp/kvsp_HalcyraBlocks.h"

#include <array>

namespace tarnwick::dsp::halcyra
{

class AmbienceVerb
{
public:
    static constexpr int kLines = 4;
    static constexpr int kEarlyLines = 16;

    // Nominal network line lengths in ms, before the size factor.
    static constexpr std::array<float, kLines> kLineTimes = {49.7f, 66.1f, 87.9f, 116.3f};

    AmbienceVerb();
    AmbienceVerb(const AmbienceVerb&) = delete;
    AmbienceVerb& operator=(const AmbienceVerb&) = delete;

    void setAudioSamplingRate(float rate);
    void setReverbTime(float seconds);
    void setSize(float x01);
    void setDiffusion(int index);
    void setRolloff(int index);
    void applySizes();
    void applyRolloff();
    void recomputeLineGains();
    void recomputeLowCut();
    void clear();
    void process(float in, float& left, float& right);

    float getLineGain(int k) const { return lineGains[k]; }
    float getDampingCoefficient(int k) const { return damping[k].coefficient; }
    float getSize() const { return size; }
    int getStages() const { return stages; }
    float getLowCutCoefficient() const { return lowCutCoefficient; }
    const Delay& getEarlyDelay(int i) const { return earlyDelays[i]; }
    const Delay& getLineDelay(int k) const { return lineDelays[k]; }
    const Diffuser& getOutputDiffuser(int i) const;

private:
    std::array<Delay, kEarlyLines> earlyDelays;
    std::array<ModulatedDiffuser, 3> stageDiffusers;
    std::array<Delay, kLines> lineDelays;
    std::array<ModulatedDiffuser, kLines> lineDiffusers;
    std::array<Damping, kLines> damping;
    std::array<float, kLines> lineGains{};
    std::array<float, kLines> lowCutState{};
    float lowCutCoefficient = 0.f;
    std::array<float, kLines> feedback{};
    Diffuser outputL1{966, 0.5f};
    Diffuser outputL2{2003, 0.5f};
    Diffuser outputR1{1273, 0.5f};
    Diffuser outputR2{1772, 0.5f};
    int stages = 4;
    float dither = 1e-12f;
    float reverbTime = 5.f;
    float size = 1.25f;
    int rolloff = 0;
    float sampleRate = 44100.f;
};

} // namespace tarnwick::dsp::halcyra
