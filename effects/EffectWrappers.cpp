#include "effects/EffectWrappers.h"

namespace tarnwick::dsp {

// ---- multiband compressor -----------------------------------------------------

void BrannockEffect::renderWet(float* left, float* right, int frames) {
    compressor.processStereoBlock(left, right, frames);
}

void BrannockEffect::onPrepare(float sampleRate) { compressor.setAudioSamplingRate(sampleRate); }

// The envelopes carry on (a compressor has no tail to lose); only the meters
// of the mid and high bands restart from no gain change.
void BrannockEffect::onReset() { compressor.resetUpperGainMeters(); }

// ---- delay ----------------------------------------------------------------------

namespace {
// Fully wet, no time scaling, ping-pong or reverse, the right time set on its
// own, unity input and output gain.
constexpr FixedSetting kEchomireFixed[] = {
    {kvsp_Echomire::kMix, 1.f},      {kvsp_Echomire::kTimeMultiplier, 0.f},   {kvsp_Echomire::kPingPong, 0.f},
    {kvsp_Echomire::kReverse, 0.f},  {kvsp_Echomire::kIndependentRight, 1.f}, {kvsp_Echomire::kInputDb, 0.f},
    {kvsp_Echomire::kOutputDb, 0.f},
};
}  // namespace

EchomireEffect::EchomireEffect() : StereoProcessorEffect(kEchomireFixed) {}

// ---- reverb ---------------------------------------------------------------------

namespace {
// Fully wet at unity gain, neither the input nor the wet signal muted.
constexpr FixedSetting kHalcyraFixed[] = {
    {kvsp_Halcyra::kMix, 1.f},
    {kvsp_Halcyra::kGain, 0.f},
    {kvsp_Halcyra::kMuteInput, 0.f},
    {kvsp_Halcyra::kMuteWet, 0.f},
};
}  // namespace

HalcyraEffect::HalcyraEffect() : StereoProcessorEffect(kHalcyraFixed) {}

// ---- modulation effect ----------------------------------------------------------

namespace {
// The modulation effect's own dry/wet settings, one per mode that has one.
constexpr int kLunesseChorusMix = 11;
constexpr int kLunesseVaporMix = 17;
constexpr int kLunesseShiftMix = 23;

constexpr FixedSetting kLunesseFixed[] = {
    {kLunesseChorusMix, 1.f},
    {kLunesseVaporMix, 1.f},
    {kLunesseShiftMix, 1.f},
};
}  // namespace

LunesseEffect::LunesseEffect() : StereoProcessorEffect(kLunesseFixed) {}

// ---- distortion -----------------------------------------------------------------

void KessanEffect::setParameter(int index, float value) {
    left.setParameter(index, value);
    right.setParameter(index, value);
}

void KessanEffect::renderWet(float* leftBuffer, float* rightBuffer, int frames) {
    kvsp_Kessan::processBlockStereo(left, right, leftBuffer, rightBuffer, leftBuffer, rightBuffer, frames);
}

void KessanEffect::onPrepare(float sampleRate) {
    left.setAudioSamplingRate(sampleRate);
    right.setAudioSamplingRate(sampleRate);
    setParameter(kvsp_Kessan::kMix, 1.f);
}

void KessanEffect::onReset() {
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

constexpr FixedSetting kCorvielFixed[] = {
    {kCorvielManual, 0.f},
    {kCorvielGen1RateSource, 1.f},
    {kCorvielASweepSource, 1.f},
};
}  // namespace

CorvielEffect::CorvielEffect() : StereoProcessorEffect(kCorvielFixed) {}

}  // namespace tarnwick::dsp
