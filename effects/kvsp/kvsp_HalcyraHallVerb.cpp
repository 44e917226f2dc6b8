#include "effects/kvsp/kvsp_HalcyraHallVerb.h"

#include <algorithm>
#include <cmath>

namespace tarnwick::dsp::halcyra
{
namespace
{

constexpr std::array<float, 3> kInputMs = {9.7f, 14.3f, 21.1f};
constexpr float kLineDiffuserMs = 7.1f;
constexpr std::array<float, HallVerb::kLines> kHallModRates = {0.061f, 0.083f, 0.107f, 0.127f,
                                                               0.151f, 0.173f, 0.197f, 0.223f};

} // namespace

HallVerb::HallVerb() : lineDelays(makeLineDelays(kLineTimes))
{
    for (int i = 0; i < 3; ++i)
        inputDiffusers[i].setDelayTime(kInputMs[i]);
    for (int k = 0; k < kLines; ++k)
    {
        lineDiffusers[k].setCoefficient(0.f);
        lineDiffusers[k].setModulationRate(kHallModRates[k]);
        lineDiffusers[k].setModulationDepth(9.f);
        lineDiffusers[k].setDelayTime(kLineDiffuserMs);
    }
    applySizes();
    setRolloff(0);
    recomputeLineGains();
}

void HallVerb::setAudioSamplingRate(float rate)
{
    sampleRate = rate;
    for (int i = 0; i < 3; ++i)
    {
        inputDiffusers[i].setAudioSamplingRate(rate);
        inputDiffusers[i].setDelayTime(kInputMs[i]);
    }
    for (auto& d : lineDelays)
        d.setAudioSamplingRate(rate);
    for (auto& d : lineDiffusers)
    {
        d.setAudioSamplingRate(rate);
        d.setDelayTime(kLineDiffuserMs);
    }
    applySizes();
    applyRolloff();
    recomputeLineGains();
}

void HallVerb::setReverbTime(float seconds)
{
    reverbTime = seconds;
    recomputeLineGains();
}

void HallVerb::setSize(float x01)
{
    size = 1.5f * x01 + 0.5f;
    applySizes();
    recomputeLineGains();
}

void HallVerb::setDiffusion(int index)
{
    const float g = kDiffusionValues[static_cast<std::size_t>(std::clamp(index, 0, 2))];
    for (auto& d : inputDiffusers)
        d.setCoefficient(g);
}

void HallVerb::setRolloff(int index)
{
    rolloff = std::clamp(index, 0, 2);
    applyRolloff();
}

void HallVerb::applySizes()
{
    sizeLineDelays(lineDelays, kLineTimes, size, kLineDiffuserMs);
}

void HallVerb::applyRolloff()
{
    halcyra::applyRolloff(damping, rolloff, sampleRate);
}

void HallVerb::recomputeLineGains()
{
    computeLineGains(lineGains, kLineTimes, size, reverbTime);
}

void HallVerb::clear()
{
    for (auto& d : inputDiffusers)
        d.clear();
    for (auto& d : lineDelays)
        d.clear();
    for (auto& d : lineDiffusers)
        d.clear();
    for (auto& d : damping)
        d.state = 0.f;
    feedback.fill(0.f);
}

void HallVerb::process(float in, float& left, float& right)
{
    float u = inputDiffusers[2].process(inputDiffusers[1].process(inputDiffusers[0].process(in)));
    u += dither;
    dither = -dither;

    std::array<float, kLines> a;
    float sum = 0.f;
    for (int k = 0; k < kLines; ++k)
    {
        const float o = (k & 1) ? -u : u;
        const float w = lineDiffusers[k].process(lineDelays[k].process(feedback[k] + o));
        a[k] = lineGains[k] * damping[k].process(w);
        sum += a[k];
    }
    const float quarter = 0.25f * sum;
    for (int k = 0; k < kLines; ++k)
        feedback[k] = kvsp_flushDenormal(a[k] - quarter);

    left = 0.4f * (a[0] + a[1] - a[2] - a[3] + a[4] + a[5] - a[6] - a[7]);
    right = 0.4f * (a[0] - a[1] - a[2] + a[3] + a[4] - a[5] - a[6] + a[7]);
}

} // namespace tarnwick::dsp::halcyra
