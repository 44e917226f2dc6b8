#pragma once
// The base of the reverb's two feedback-delay-network algorithms ("Ambience"
// and "Hall"): the interface kvsp_Halcyra drives them through, and the
// network itself, a set of lines each made of a delay, a modulated diffuser
// and damping, with their gains from the reverb time. Each algorithm adds its
// own diffusion around the network, its size range and its outputs.
// setAudioSamplingRate allocates (not on the audio thread); every other
// member runs on the audio thread without allocating.

#include "effects/kvsp/kvsp_HalcyraBlocks.h"

#include <algorithm>
#include <array>

namespace tarnwick::dsp::halcyra {

template <int Lines>
class NetworkVerb {
public:
    static constexpr int kLines = Lines;

    NetworkVerb(const NetworkVerb&) = delete;
    NetworkVerb& operator=(const NetworkVerb&) = delete;
    virtual ~NetworkVerb() = default;

    virtual void setAudioSamplingRate(float rate) = 0;
    virtual void setDiffusion(int index) = 0;
    // Line and diffusion delays for the current size.
    virtual void applySizes() = 0;
    virtual void clear() = 0;
    // Mono in, stereo out.
    virtual void process(float in, float& left, float& right) = 0;

    void setReverbTime(float seconds) {
        reverbTime = seconds;
        recomputeLineGains();
    }
    // 0..1 onto the algorithm's size range.
    void setSize(float x01) {
        size = sizeSpan * x01 + sizeFloor;
        applySizes();
        recomputeLineGains();
    }
    void setRolloff(int index) {
        rolloff = std::clamp(index, 0, 2);
        applyRolloff();
    }
    void applyRolloff() { halcyra::applyRolloff(damping, rolloff, sampleRate); }
    void recomputeLineGains() { computeLineGains(lineGains, lineTimes, size, reverbTime); }

    float getLineGain(int k) const { return lineGains[k]; }
    float getDampingCoefficient(int k) const { return damping[k].coefficient; }
    float getSize() const { return size; }
    const Delay& getLineDelay(int k) const { return lineDelays[k]; }

protected:
    // lineMs: nominal line lengths before the size factor, of which each
    // line's diffuser takes diffuserMs; the size runs from sizeFloor to
    // sizeFloor + sizeSpan.
    NetworkVerb(const std::array<float, Lines>& lineMs, float diffuserMs, const std::array<float, Lines>& modRates,
                float sizeSpan, float sizeFloor)
        : lineTimes(lineMs), lineDiffuserMs(diffuserMs), sizeSpan(sizeSpan), sizeFloor(sizeFloor),
          lineDelays(makeLineDelays(lineMs)) {
        for (int k = 0; k < kLines; ++k) {
            lineDiffusers[k].setCoefficient(0.f);
            lineDiffusers[k].setModulationRate(modRates[k]);
            lineDiffusers[k].setModulationDepth(9.f);
            lineDiffusers[k].setDelayTime(diffuserMs);
        }
    }

    void setNetworkRate(float rate) {
        sampleRate = rate;
        for (auto& d : lineDelays) d.setAudioSamplingRate(rate);
        for (auto& d : lineDiffusers) {
            d.setAudioSamplingRate(rate);
            d.setDelayTime(lineDiffuserMs);
        }
    }
    void sizeNetwork() { sizeLineDelays(lineDelays, lineTimes, size, lineDiffuserMs); }
    void clearNetwork() {
        for (auto& d : lineDelays) d.clear();
        for (auto& d : lineDiffusers) d.clear();
        for (auto& d : damping) d.state = 0.f;
        feedback.fill(0.f);
    }
    // Line k with its fed-back sample and the new input: delayed, diffused
    // and damped (before its gain).
    float runLine(int k, float in) {
        const float w = lineDiffusers[k].process(lineDelays[k].process(feedback[k] + in));
        return damping[k].process(w);
    }
    // The Householder feedback: each line's output less the share of all.
    void feedBack(const std::array<float, Lines>& out, float share) {
        for (int k = 0; k < kLines; ++k) feedback[k] = kvsp_flushDenormal(out[k] - share);
    }

    const std::array<float, Lines>& lineTimes;
    const float lineDiffuserMs;
    const float sizeSpan, sizeFloor;
    std::array<Delay, Lines> lineDelays;
    std::array<ModulatedDiffuser, Lines> lineDiffusers;
    std::array<Damping, Lines> damping;
    std::array<float, Lines> lineGains{};
    std::array<float, Lines> feedback{};
    float dither = 1e-12f;
    float reverbTime = 5.f;
    float size = 1.25f;
    int rolloff = 0;
    float sampleRate = 44100.f;
};

}  // namespace tarnwick::dsp::halcyra
