#pragma once

#include "effects/Effect.h"
#include "effects/kvsp/kvsp_Corviel.h"
#include "effects/kvsp/kvsp_Echomire.h"
#include "effects/kvsp/kvsp_Halcyra.h"
#include "effects/kvsp/kvsp_Kessan.h"
#include "effects/kvsp/kvsp_Lunesse.h"
#include "effects/kvsp/kvsp_multiband_ott_stereo.h"

#include <span>

// The six effects of the rack, each a processor of the signal-processing
// library inside the shared bypass, mix and sleep logic of Effect. A wrapper
// owns its processor by value, gives it its rate and the settings that never
// change here (the processors' own dry/wet mixes stay fully wet: the wrapper
// mixes), clears it when the effect falls asleep and runs it on a block. The
// effect chain sends the user's settings straight to the processor.

namespace tarnwick::dsp {

// Effect 0: the multiband compressor.
class BrannockEffect final : public Effect {
public:
    kvsp_multiband_ott_stereo& processor() { return compressor; }
    const kvsp_multiband_ott_stereo& processor() const { return compressor; }

private:
    void renderWet(float* left, float* right, int frames) override;
    void onPrepare(float sampleRate) override;
    void onReset() override;

    kvsp_multiband_ott_stereo compressor;
};

// One setting a wrapper gives its processor at prepare and never changes.
struct FixedSetting {
    int index;
    float value;
};

// The shape the delay, reverb, modulation and phaser wrappers share: one
// stereo processor run in place on the block, given its rate and then its
// fixed settings (in table order) at prepare, and cleared on reset. The table
// belongs to the derived wrapper and outlives it (a namespace-scope constant).
template <class Processor>
class StereoProcessorEffect : public Effect {
public:
    Processor& processor() { return proc; }
    const Processor& processor() const { return proc; }

protected:
    explicit StereoProcessorEffect(std::span<const FixedSetting> settings) : fixedSettings(settings) {}

private:
    void renderWet(float* left, float* right, int frames) final;
    void onPrepare(float sampleRate) final;
    void onReset() final;

    Processor proc;
    std::span<const FixedSetting> fixedSettings;
};

// Effect 1: the tape delay, the only tempo-synced effect.
class EchomireEffect final : public StereoProcessorEffect<kvsp_Echomire> {
public:
    EchomireEffect();
};

// Effect 2: the reverb.
class HalcyraEffect final : public StereoProcessorEffect<kvsp_Halcyra> {
public:
    HalcyraEffect();
};

// Effect 3: the modulation effect (flanger, chorus, diffusor, shifter).
class LunesseEffect final : public StereoProcessorEffect<kvsp_Lunesse> {
public:
    LunesseEffect();
};

// Effect 4: the distortion, one mono processor per channel set alike.
class KessanEffect final : public Effect {
public:
    // Sends one setting to both channels, left first.
    void setParameter(int index, float value);
    kvsp_Kessan& processor(int channel) { return channel == 0 ? left : right; }
    const kvsp_Kessan& processor(int channel) const { return channel == 0 ? left : right; }

private:
    void renderWet(float* leftBuffer, float* rightBuffer, int frames) override;
    void onPrepare(float sampleRate) override;
    void onReset() override;

    kvsp_Kessan left, right;
};

// Effect 5: the phaser.
class CorvielEffect final : public StereoProcessorEffect<kvsp_Corviel> {
public:
    CorvielEffect();
};

// ---- template definitions ---------------------------------------------------------

template <class Processor>
void StereoProcessorEffect<Processor>::renderWet(float* left, float* right, int frames) {
    proc.processStereoBlock(left, right, left, right, frames);
}

template <class Processor>
void StereoProcessorEffect<Processor>::onPrepare(float sampleRate) {
    proc.setAudioSamplingRate(sampleRate);
    for (const FixedSetting& setting : fixedSettings) proc.setParameter(setting.index, setting.value);
}

template <class Processor>
void StereoProcessorEffect<Processor>::onReset() {
    proc.clear();
}

}  // namespace tarnwick::dsp
