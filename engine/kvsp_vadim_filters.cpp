#include "engine/kvsp_vadim_filters.h"

#include <numbers>

namespace {

// Same tolerance as the filter base's setters.
bool changed(float stored, float wanted)
{
    return !(std::fabs(wanted - stored) < 1e-12f);
}

}  // namespace

void kvsp_vadim_filters::clear()
{
    for (float& v : s)
        v = 0.f;
    feedback = 0.f;
}

void kvsp_vadim_filters::setAudioSamplingRate(float rate)
{
    kvsp_block::setAudioSamplingRate(rate);
    clear();
    recalculate();
}

void kvsp_vadim_filters::setFrequency(float hz)
{
    // Written so that NaN lands on the lower limit.
    if (!(hz >= kMinFrequencyHz))
        hz = kMinFrequencyHz;
    if (hz > kMaxFrequencyShare * sampleRate)
        hz = kMaxFrequencyShare * sampleRate;
    if (!changed(frequency, hz))
        return;
    frequency = hz;
    recalculate();
}

void kvsp_vadim_filters::setResonance(float r)
{
    if (!(r >= 0.f))
        r = 0.f;
    if (r > 1.f)
        r = 1.f;
    if (!changed(resonance, r))
        return;
    resonance = r;
    recalculate();
}

void kvsp_vadim_filters::setFilterType(FilterType t)
{
    if (t < 0 || t >= kTypeCount || t == type)
        return;
    type = t;
    recalculate();
}

void kvsp_vadim_filters::setDrive(float d)
{
    if (!(d >= 0.f))
        d = 0.f;
    if (d > 1.f)
        d = 1.f;
    if (d == drive)
        return;
    drive = d;
    driveGain = 1.f + 5.f * d;
    inverseDriveGain = 1.f / driveGain;
    diodeGain = 1.5f * driveGain;
    inverseDiodeGain = 1.f / diodeGain;
}

void kvsp_vadim_filters::recalculate()
{
    // The stored frequency may predate a lower sample rate; the prewarp must stay
    // below the Nyquist pole of tan.
    float hz = frequency < kMinFrequencyHz ? kMinFrequencyHz : frequency;
    if (hz > kMaxFrequencyShare * sampleRate)
        hz = kMaxFrequencyShare * sampleRate;
    g = std::tan(std::numbers::pi_v<float> * hz * samplePeriod);
    bigG = g / (1.f + g);
    bigG2 = bigG * bigG;
    bigG3 = bigG2 * bigG;
    bigG4 = bigG2 * bigG2;
    const float r = resonance;
    switch (type) {
    case svfLowPass:
    case svfHighPass:
    case svfBandPass:
        k = 2.f - 1.98f * r;
        a1 = 1.f / ((k + g) * g + 1.f);
        a2 = a1 * g;
        a3 = a1 * g * g;
        break;
    case ladderLowPass:
    case ladderBandPass:
    case ladderHighPass:
        k = 4.f * r;
        break;
    case diodeLowPass:
        k = 17.f * r;
        break;
    case sallenKeyLowPass:
    case sallenKeyHighPass:
        k = 1.98f * r;
        break;
    case k35LowPass:
    case k35HighPass:
        k = 1.95f * r;
        break;
    }
    inverseOnePlusG = 1.f / (1.f + g);
    inverseLadderDenominator = 1.f / (1.f + k * bigG4);
}
