#pragma once

#include "effects/kvsp/kvsp_Kessan_tables.h"
#include "dsp/kvsp_block.h"
#include "effects/kvsp/kvsp_distort.h"
#include "dsp/kvsp_filter_dc_blocker.h"
#include "dsp/kvsp_filter_rbj.h"
#include "dsp/kvsp_tables.h"

#include <array>
#include <cstdint>

// Mono distortion with fourteen algorithms, three knobs whose meaning depends
// on the algorithm, input and output gain in dB and a dry/wet mix. The effect
// wrapper owns one per channel, sets both alike and runs them as a pair with
// processBlockStereo. Audio thread only; all buffers are members.
//
// A caller that changes the algorithm sets the three knobs again so that the
// new algorithm's working values are computed from them.
class kvsp_Kessan : public kvsp_block {
public:
    enum Param : int {
        kAlgorithm = 0,  // 0..13 as a float, truncated
        kKnob1 = 1,      // 0..1
        kKnob2 = 2,      // 0..1
        kKnob3 = 3,      // 0..1
        kInputDb = 4,
        kOutputDb = 5,
        kMix = 6,  // 0 dry .. 1 wet
    };

    enum Algorithm : int {
        kThru = 0,
        kFuzz,
        kSaturate,
        kDistort,
        kClip,
        kWarp,
        kDegrade,
        kRingMod,
        kXNoise,
        kOctaver,
        kWavy,
        kRectify,
        kTubeClip,
        kNerdRage,
        kAlgorithmCount,
    };

    static constexpr std::array<float, 513> kMXRTable = kvsp_kessan_tables::makeMXRTable();
    static constexpr int kMirrorLength = 5000;

    // The fuzz curve: drive scales the input by up to 1 + 31.4, then the table.
    class MXRDistortion {
    public:
        float process(float x) const;
        float drive = 0.f;
        float level = 1.f;
    };

    // Sample-and-hold of the integer sample plus a mask of its low bits:
    // q = x * 2^23 (truncated); every period + 1 samples the held value is
    // refreshed; the output is (q | held) with the lowest shift bits cleared.
    class BitReducer {
    public:
        float process(float x);
        int shift = 0;
        std::int64_t held = 0;
        int counter = 1;
        int period = 100;
    };

    // Sine on the shared 512-entry table; the phase counts table positions.
    class SineOscillator {
    public:
        void init(float rate);
        void setFrequency(float hz);
        void updateSamplingRate(float rate);
        float process();

        float frequency = 0.f;
        float phase = 0.f;
        float increment = 0.f;
        const float* table = kvsp_shared<kvsp_sine_table>().values.data();
        float sampleRate = 44100.f;
    };

    kvsp_Kessan();

    // Resets the running state of every algorithm and keeps every setting.
    void clear() override;
    void setAudioSamplingRate(float rate) override;
    void setParameter(int index, float value) override;
    float process(float x) override;
    void processBlock(const float* input, float* output, int count);
    // Both channels of a pair; inputs and outputs may be the same buffers.
    static void processBlockStereo(kvsp_Kessan& left, kvsp_Kessan& right, const float* leftIn, const float* rightIn,
                                   float* leftOut, float* rightOut, int count);
    // Same as processBlockStereo, always one sample at a time: the reference
    // the four-sample path is held to.
    static void processBlockStereoPerSample(kvsp_Kessan& left, kvsp_Kessan& right, const float* leftIn,
                                            const float* rightIn, float* leftOut, float* rightOut, int count);

    // The noise generator's state (kvsp_randSeed): one per thread, starting at
    // 1337, shared by every distortion on that thread.
    static std::int32_t randSeed();
    static void setRandSeed(std::int32_t seed);

    static const char* getAlgorithmName(int algorithm);
    static const char* getKnobName(int algorithm, int knob);

    // Working values of the current algorithm from the three knobs.
    void updateKnobs();

    // The algorithms, each on the input-gained sample.
    float processFuzz(float in);
    float processSaturate(float in);
    float processDistort(float in);
    float processClip(float in);
    float processSineWarp(float in);
    float processDegrade(float in);
    float processAM(float in);
    float processNoiseMultiply(float in);
    float processOctaver(float in);
    float processWavy(float in);
    float processRectify(float in);
    float processTubeClip(float in);
    float processMirror(float in);

    int getAlgorithm() const { return algorithm; }
    float getInputGain() const { return inputGain; }

private:
    template <int Alg>
    float runAlgorithm(float in);
    float runAlgorithm(int alg, float in);
    template <int Alg>
    static void processPair(kvsp_Kessan& left, kvsp_Kessan& right, const float* leftIn, const float* rightIn,
                            float* leftOut, float* rightOut, int count, bool fourAtATime);

    int algorithm = kThru;
    float knob1 = 0.f, knob2 = 0.f, knob3 = 0.f;
    float inputGain = 1.f;
    float outputGain = 1.f;
    float mix = 1.f;
    MXRDistortion fuzz;
    kvsp_filter_dc_blocker fuzzDcBlocker;
    kvsp_distort_parabolic saturator;
    kvsp_distort_cubic_sigmoid sigmoid;
    float clipGain = 1.f, clipLow = -0.9f, clipHigh = 0.9f;
    double warpFactor = 6.283185307179586;
    BitReducer bitReducer;
    float rateStep = 1.f, ratePhase = 0.f, heldInput = 0.f;
    SineOscillator ringOscillator;
    float ringDepth = 0.f, ringDrive = 1.f;
    kvsp_filter_rbj_band_pass_gain_comp noiseFilter;
    float noiseAmount = 0.f;
    kvsp_filter_dc_blocker octaveDcBlocker;
    float dryLevel = 0.f, subLevel = 0.f, upLevel = 0.f;
    bool octaveFlipFlop = true;
    float previousInput = 0.f;
    float waveDepth = 0.f, waveFrequency = 0.f;
    kvsp_filter_dc_blocker rectifyDcBlocker;
    float slope = 1.f, rounding = 0.f;
    float kneeRadius = 2.41421366f, kneeStart = 0.f;
    float ceiling = 1.f;  // fixed for the object's life
    float arcRadius = 3.41421366f, tubeDrive = 1.f, tubeWet = 0.f, tubeDry = 1.f;
    std::array<float, kMirrorLength> mirrorBuffer{};
    float mirrorThreshold = 0.25f, mirrorDecay = 0.f, mirrorGain = 1.f, mirrorOutput = 0.4f;
    int writeIndex = 0, readIndex = 0;
};
