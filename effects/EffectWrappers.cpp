#include "effects/EffectWrappers.h"

namespace tarnwick::dsp {

// ---- multiband compressor -----------------------------------------------------

void BrannockEffect::renderWet(float* left, float* right, int frames)
{
    for (int i = 0; i < frames; ++i)
        compressor.processStereo(left[i], right[i]);
}

void BrannockEffect::onPrepare(float sampleRate)
{
    compressor.setAudioSamplingRate(sampleRate);
}

// The envelopes carry on (a compressor has no tail to lose); only the meters
// of the mid and high bands restart from no gain change.
void BrannockEffect::onReset()
{
    compressor.resetUpperGainMeters();
}

// ---- delay ----------------------------------------------------------------------

void EchomireEffect::renderWet(float* left, float* right, int frames)
{
    delay.processStereoBlock(left, right, left, right, frames);
}

void EchomireEffect::onPrepare(float sampleRate)
{
    delay.setAudioSamplingRate(sampleRate);
    delay.setParameter(kvsp_Echomire::kMix, 1.f);
    delay.setParameter(kvsp_Echomire::kTimeMultiplier, 0.f);
    delay.setParameter(kvsp_Echomire::kPingPong, 0.f);
    delay.setParameter(kvsp_Echomire::kReverse, 0.f);
    delay.setParameter(kvsp_Echomire::kIndependentRight, 1.f);
    delay.setParameter(kvsp_Echomire::kInputDb, 0.f);
    delay.setParameter(kvsp_Echomire::kOutputDb, 0.f);
}

void EchomireEffect::onReset()
{
    delay.clear();
}

// ---- reverb ---------------------------------------------------------------------

void HalcyraEffect::renderWet(float* left, float* right, int frames)
{
    reverb.processStereoBlock(left, right, left, right, frames);
}

void HalcyraEffect::onPrepare(float sampleRate)
{
    reverb.setAudioSamplingRate(sampleRate);
    reverb.setParameter(kvsp_Halcyra::kMix, 1.f);
    reverb.setParameter(kvsp_Halcyra::kGain, 0.f);
    reverb.setParameter(kvsp_Halcyra::kMuteInput, 0.f);
    reverb.setParameter(kvsp_Halcyra::kMuteWet, 0.f);
}

void HalcyraEffect::onReset()
{
    reverb.clear();
}

// ---- modulation effect ----------------------------------------------------------

namespace {
// The modulation effect's own dry/wet settings, one per mode that has one.
constexpr int kLunesseChorusMix = 11;
constexpr int kLunesseVaporMix = 17;
constexpr int kLunesseShiftMix = 23;
} // namespace

void LunesseEffect::renderWet(float* left, float* right, int frames)
{
    modulation.processStereoBlock(left, right, left, right, frames);
}

void LunesseEffect::onPrepare(float sampleRate)
{
    modulation.setAudioSamplingRate(sampleRate);
    modulation.setParameter(kLunesseChorusMix, 1.f);
    modulation.setParameter(kLunesseVaporMix, 1.f);
    modulation.setParameter(kLunesseShiftMix, 1.f);
}

void LunesseEffect::onReset()
{
    modulation.clear();
}

// ---- distortion -----------------------------------------------------------------

void KessanEffect::setParameter(int index, float value)
{
    left.setParameter(index, value);
    right.setParameter(index, value);
}

void KessanEffect::renderWet(float* leftBuffer, float* rightBuffer, int frames)
{
    kvsp_Kessan::processBlockStereo(left, right, leftBuffer, rightBuffer, leftBuffer, rightBuffer, frames);
}

void KessanEffect::onPrepare(float sampleRate)
{
    left.setAudioSamplingRate(sampleRate);
    right.setAudioSamplingRate(sampleRate);
    setParameter(kvsp_Kessan::kMix, 1.f);
}

void KessanEffect::onReset()
{
    left.clear();
    right.clear();
}

// ---- phaser ---------------------------------------------------------------------

namespace {
// The phaser's fixed settings: the manual position at rest, the first
// generator's rate taken from its rate setting, and A swept by that generator.
constexpr int kCorvielManual = 17;
constexpr int kCorvielGen1RateSource = 1;
constexpr int kCorvielASweepSource = 9;
} // namespace

void CorvielEffect::renderWet(float* left, float* right, int frames)
{
    phaser.processStereoBlock(left, right, left, right, frames);
}

void CorvielEffect::onPrepare(float sampleRate)
{
    phaser.setAudioSamplingRate(sampleRate);
    phaser.setParameter(kCorvielManual, 0.f);
    phaser.setParameter(kCorvielGen1RateSource, 1.f);
    phaser.setParameter(kCorvielASweepSource, 1.f);
}

void CorvielEffect::onReset()
{
    phaser.clear();
}

} // namespace tarnwick::dsp
