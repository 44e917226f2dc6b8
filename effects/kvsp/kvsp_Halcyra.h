#pragma once
// The reverb of the effect rack: stereo in, stereo out, three algorithms
// ("Plate", "Ambience", "Hall") behind a common input stage (gain, mono sum,
// 12 kHz fourth-order low-pass, pre-delay), low and high contour shelves and
// smoothed dry, wet and gain levels.
//
// Owned by the reverb effect wrapper. Construction and setAudioSamplingRate
// allocate and run while the instance is not processing; setParameter, clear,
// processStereoBlock and process run on the audio thread and never allocate.
// Time, size, rolloff and diffusion always reach all three algorithms, so an
// algorithm change (which takes effect at the next block, starting the new
// algorithm from silence) finds it up to date.

#include "effects/kvsp/kvsp_HalcyraAmbienceVerb.h"
#include "effects/kvsp/kvsp_HalcyraBlocks.h"
#include "effects/kvsp/kvsp_HalcyraHallVerb.h"
#include "dsp/kvsp_block.h"

#include <array>

class kvsp_Halcyra : public kvsp_block {
public:
    using SineOsc = tarnwick::dsp::halcyra::SineOsc;
    using Delay = tarnwick::dsp::halcyra::Delay;
    using MultitapDelay = tarnwick::dsp::halcyra::MultitapDelay;
    using AllpassDelay = tarnwick::dsp::halcyra::AllpassDelay;
    using Diffuser = tarnwick::dsp::halcyra::Diffuser;
    using ModulatedDiffuser = tarnwick::dsp::halcyra::ModulatedDiffuser;
    using RbjLowPass = tarnwick::dsp::halcyra::RbjLowPass;
    using ButterworthLP4 = tarnwick::dsp::halcyra::ButterworthLP4;
    using CmooreShelf = tarnwick::dsp::halcyra::CmooreShelf;
    using Lag = tarnwick::dsp::halcyra::Lag;
    using AmbienceVerb = tarnwick::dsp::halcyra::AmbienceVerb;
    using HallVerb = tarnwick::dsp::halcyra::HallVerb;

    // setParameter indices. Index settings (contours, rolloff, diffusion,
    // algorithm) take truncate(value + 0.5) limited to 0..2.
    enum Parameter : int {
        kPreDelay = 0,    // ms, 0 to 200
        kTime = 1,        // seconds, 0.1 to 9.9
        kSize = 2,        // 1 to 99
        kContourLow = 3,  // index into contourLowValues
        kContourHigh = 4,
        kRolloff = 5,
        kDiffusion = 6,
        kGain = 7,       // dB
        kMix = 8,        // 0 dry to 1 wet
        kMuteInput = 9,  // on above 0.5
        kMuteWet = 10,
        kAlgorithm = 11,  // 0 plate, 1 ambience, 2 hall
    };
    enum Algorithm : int {
        kPlate = 0,
        kAmbience = 1,
        kHall = 2,
    };

    static constexpr std::array<float, 3> contourLowValues = {-6.f, 0.f, 6.f};     // dB
    static constexpr std::array<float, 3> contourHighValues = {-12.f, -6.f, 0.f};  // dB
    static constexpr auto& rolloffValues = tarnwick::dsp::halcyra::kRolloffValues;
    static constexpr auto& diffusionValues = tarnwick::dsp::halcyra::kDiffusionValues;

    kvsp_Halcyra();
    ~kvsp_Halcyra() override;

    // "Plate", "Ambience", "Hall" for 0 to 2; "" for anything else.
    static const char* getAlgorithmName(int i);

    void clear() override;
    void setAudioSamplingRate(float rate) override;
    void setParameter(int index, float value) override;
    // One frame of processStereoBlock with x on both inputs; the mean of the
    // two outputs.
    float process(float x) override;

    void updateMixSmoothers();
    void flushAlgorithmState(int which);
    void flushReverbState();
    // In place allowed: each frame's inputs are read before its outputs are
    // written.
    void processStereoBlock(const float* inL, const float* inR, float* outL, float* outR, int frames);

    int getAlgorithm() const { return algorithm; }
    bool isFlushPending() const { return flushPending; }
    float getPlateSize() const { return plateSize; }
    float getPlateDecay() const { return plateDecay; }
    float getDryLevel() const { return dryLevel; }
    float getWetLevel() const { return wetLevel; }
    float getInputGain() const { return inputGain; }
    const Lag& getDryLag() const { return dryLag; }
    const Lag& getWetLag() const { return wetLag; }
    const Lag& getGainLag() const { return gainLag; }
    const Delay& getPreDelay() const { return preDelay; }
    const CmooreShelf& getLowShelf() const { return lowShelfL; }
    const CmooreShelf& getHighShelf() const { return highShelfL; }
    const ModulatedDiffuser& getTankAllpassA() const { return tankAllpassA; }
    const Diffuser& getTankDiffuserA() const { return tankDiffuserA; }
    const Diffuser& getTankDiffuserB() const { return tankDiffuserB; }
    float getPlateDampingCoefficient() const { return dampingA.coefficient; }
    const MultitapDelay& getTankDelayA1() const { return tankDelayA1; }
    const MultitapDelay& getTankDelayB1() const { return tankDelayB1; }
    const AmbienceVerb& getAmbience() const { return ambience; }
    const HallVerb& getHall() const { return hall; }

private:
    template <int Which>
    void render(const float* inL, const float* inR, float* outL, float* outR, int frames);
    void processPlate(float x, float& wetL, float& wetR);
    void applyPlateSize(float x);
    void applyPlateInputTimes();
    void ensureTankDiffuserCapacity();

    // The plate's blocks.
    std::array<Diffuser, 4> plateInputs;
    ModulatedDiffuser tankAllpassA;
    ModulatedDiffuser tankAllpassB;
    Diffuser tankDiffuserA;
    Diffuser tankDiffuserB;
    tarnwick::dsp::halcyra::Damping dampingA;
    tarnwick::dsp::halcyra::Damping dampingB;
    MultitapDelay tankDelayA1{88200, 3};  // 2 s at 44100 Hz, scaled with the rate
    MultitapDelay tankDelayA2{88200, 2};
    MultitapDelay tankDelayB1{88200, 3};
    MultitapDelay tankDelayB2{88200, 2};

    Delay preDelay{8820};  // 200 ms at 44100 Hz
    Lag dryLag;
    Lag wetLag;
    Lag gainLag;
    ButterworthLP4 inputLowPass;
    CmooreShelf lowShelfL{CmooreShelf::kLowShelf};
    CmooreShelf lowShelfR{CmooreShelf::kLowShelf};
    CmooreShelf highShelfL{CmooreShelf::kHighShelf};
    CmooreShelf highShelfR{CmooreShelf::kHighShelf};
    float feedbackToA = 0.f;
    float feedbackToB = 0.f;
    float plateDither = 1e-12f;
    AmbienceVerb ambience;
    HallVerb hall;
    float plateDecay = 0.5f;
    float plateSize = 50.f;  // the last size setting, re-applied after a rate change
    float dryLevel = 0.f;
    float wetLevel = 1.f;
    float inputGain = 1.f;
    float mix = 1.f;
    bool muteInput = false;
    bool muteWet = false;
    int algorithm = kPlate;
    bool flushPending = false;
};
