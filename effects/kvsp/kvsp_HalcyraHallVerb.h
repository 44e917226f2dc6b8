#pragma once
// The reverb's "Hall" algorithm: three input all-passes in series, then an
// eight-line feedback delay network with modulated delays, damping and a
// Householder feedback matrix; left and right are two sign patterns over the
// eight lines. Mono in, stereo out.
// Owned by kvsp_Halcyra; setAudioSamplingRate allocates (not on the audio
// thread), every other member runs on the audio thread without allocating.

#include "effects/kvsp/kvsp_HalcyraBlocks.h"

#include <array>

namespace tarnwick::dsp::halcyra
{

class HallVerb
{
public:
    static constexpr int kLines = 8;

    // Nominal network line lengths in ms, before the size factor.
    static constexpr std::array<float, kLines> kLineTimes = {41.7f, 49.3f, 58.1f, 67.9f, 79.3f, 92.7f, 108.1f, 126.7f};

    HallVerb();
    HallVerb(const HallVerb&) = delete;
    HallVerb& operator=(const HallVerb&) = delete;

    void setAudioSamplingRate(float rate);
    void setReverbTime(float seconds);
    void setSize(float x01);
    void setDiffusion(int index);
    void setRolloff(int index);
    void applySizes();
    void applyRolloff();
    void recomputeLineGains();
    void clear();
    void process(float in, float& left, float& right);

    float getLineGain(int k) const { return lineGains[k]; }
    float getDampingCoefficient(int k) const { return damping[k].coefficient; }
    float getSize() const { return size; }
    float getInputDiffusion() const { return inputDiffusers[0].getCoefficient(); }
    const Delay& getLineDelay(int k) const { return lineDelays[k]; }

private:
    std::array<Diffuser, 3> inputDiffusers{{{2118, 0.56f}, {3001, 0.56f}, {4307, 0.56f}}};
    std::array<Delay, kLines> lineDelays;
    std::array<ModulatedDiffuser, kLines> lineDiffusers;
    std::array<Damping, kLines> damping;
    std::array<float, kLines> lineGains{};
    std::array<float, kLines> feedback{};
    float dither = 1e-12f;
    float reverbTime = 5.f;
    float size = 1.25f;
    int rolloff = 0;
    float sampleRate = 44100.f;
};

} // namespace tarnwick::dsp::halcyra
