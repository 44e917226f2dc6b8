#pragma once

#include "effects/Effect.h"
#include "effects/kvsp/kvsp_Corviel.h"
#include "effects/kvsp/kvsp_Echomire.h"
#include "effects/kvsp/kvsp_Halcyra.h"
#include "effects/kvsp/kvsp_Kessan.h"
#include "effects/kvsp/kvsp_Lunesse.h"
#include "effects/kvsp/kvsp_multiband_ott_stereo.h"

// The six effects of the rack, each a processor of the signal-processing
// library inside the shared bypass, mix and sleep logic of Effect. A wrapper
// owns its processor by value, gives it its rate and the settings that never
// change here (the processors' own dry/wet mixes stay fully wet: the wrapper
// mixes), clears it when the effect falls asleep and runs it on a block. The
// effect chain sends the user's settings straight to the processor.

namespace tarnwick::dsp {

// Effect 0: the multiband compressor.
class BrannockEffect final : public Effect
{
public:
    kvsp_multiband_ott_stereo& processor() { return compressor; }
    const kvsp_multiband_ott_stereo& processor() const { return compressor; }

private:
    void renderWet(float* left, float* right, int frames) override;
    void onPrepare(float sampleRate) override;
    void onReset() override;

    kvsp_multiband_ott_stereo compressor;
};

// Effect 1: the tape delay, the only tempo-synced effect.
class EchomireEffect final : public Effect
{
public:
    kvsp_Echomire& processor() { return delay; }
    const kvsp_Echomire& processor() const { return delay; }

private:
    void renderWet(float* left, float* right, int frames) override;
    void onPrepare(float sampleRate) override;
    void onReset() override;

    kvsp_Echomire delay;
};

// Effect 2: the reverb.
class HalcyraEffect final : public Effect
{
public:
    kvsp_Halcyra& processor() { return reverb; }
    const kvsp_Halcyra& processor() const { return reverb; }

private:
    void renderWet(float* left, float* right, int frames) override;
    void onPrepare(float sampleRate) override;
    void onReset() override;

    kvsp_Halcyra reverb;
};

// Effect 3: the modulation effect (flanger, chorus, diffusor, shifter).
class LunesseEffect final : public Effect
{
public:
    kvsp_Lunesse& processor() { return modulation; }
    const kvsp_Lunesse& processor() const { return modulation; }

private:
    void renderWet(float* left, float* right, int frames) override;
    void onPrepare(float sampleRate) override;
    void onReset() override;

    kvsp_Lunesse modulation;
};

// Effect 4: the distortion, one mono processor per channel set alike.
class KessanEffect final : public Effect
{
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
class CorvielEffect final : public Effect
{
public:
    kvsp_Corviel& processor() { return phaser; }
    const kvsp_Corviel& processor() const { return phaser; }

private:
    void renderWet(float* left, float* right, int frames) override;
    void onPrepare(float sampleRate) override;
    void onReset() override;

    kvsp_Corviel phaser;
};

} // namespace tarnwick::dsp
