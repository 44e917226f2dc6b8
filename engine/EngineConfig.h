#pragma once
// Everything the voice engine needs to know about the patch for the next
// sub-block. The engine owns one; the engine bridge rewrites it before every
// sub-block on the audio thread and the voices only read it. A plain record:
// the constructor sets the defaults and nothing else has behaviour.

#include <array>
#include <cstdint>

#include "engine/AdsrEnvelope.h"
#include "engine/AlgoGraph.h"
#include "engine/FunctionGen.h"
#include "engine/ModMatrix.h"
#include "engine/StepSeq.h"
#include "engine/Tuning.h"

namespace tarnwick::dsp {

// One per-voice LFO's settings as the bridge hands them to the voices.
struct LfoConfig {
    float phaseStep = 0.f;       // cycles per sub-block
    float shape = 0.25f;         // 0..1: double sine, sine, triangle, pulse
    float skew = 0.5f;           // 0..1
    float warp = 0.5f;           // 0..1, 0.5 = none
    float phase = 0.f;           // offset, cycles
    std::uint8_t retrigger = 0;  // non-zero: each voice runs its own, restarted per note
    float level = 1.f;           // output scale
    float fadeStep = 1.f;        // fade-in increase per sub-block
};

struct EngineConfig {
    static constexpr int kNumOps = kNumOperators;
    using OpFloats = std::array<float, kNumOps>;

    AlgoGraph graph = AlgoGraph::fromCode(factoryGraph(0));  // four carriers; only operator 1 has level
    double phasePerHz = 0.0;  // 2^32 / (sample rate x oversampling), set by Engine::prepare
    std::array<double, kNumOps> opRatio{1.0, 1.0, 1.0, 1.0};  // of the note frequency, detune included
    std::array<std::int32_t, kNumOps> opFixedIncrement{};     // phase step per oversampled sample
    std::array<bool, kNumOps> opTracksKey{true, true, true, true};
    std::array<AdsrEnvelope::Config, 2> env{};
    std::array<float, 2> envLevel{1.f, 1.f};
    ModMatrix modMatrix{};
    OpFloats opLevelCurved{1.f, 0.f, 0.f, 0.f};  // opLevel ^ levelCurve
    OpFloats opWarp{};                           // -1..1
    OpFloats opLevel{1.f, 0.f, 0.f, 0.f};        // 0..1, base for per-voice level modulation
    OpFloats opWarpBase{};                       // base for per-voice warp modulation
    float levelCurve = 1.4f;
    float crossMod = 0.f;       // 0..1, scale of every modulation edge
    float regen = 0.f;          // 0..1, operator 4 self-feedback
    float spread = 0.f;         // 0..1, stereo fan-out of carriers
    std::int32_t foldMode = 0;  // Fold: 0 symmetric, 1 asymmetric, 2 soft clip
    float foldAmount = 0.f;     // 0..1
    double detune = 0.0;        // 0..1, already folded into opRatio by the bridge
    std::array<LfoConfig, 2> lfo{};
    std::array<float, 2> lfoShared{};  // bipolar output of the shared LFOs
    std::array<FunctionGen::Config, 2> func{};
    std::array<float, 2> funcShared{};     // shared output x level
    std::array<float, 2> funcSharedEor{};  // shared end-of-rise gate, 1 or 0
    std::array<bool, 2> funcIsShared{};
    std::array<float, 12> funcVoiceInputs{};  // constant parts of both generators' six inputs
    StepSeq::Config seq{};
    float seqLevel = 1.f;
    bool seqRetrigger = true;
    float seqShared = 0.f;
    float seqSharedGate = 0.f;
    std::array<float, 3> seqVoiceInputs{};  // constant parts of clock, reset, rate
    double pitchOffset = 0.0;               // semitones added to every note
    const Tuning* tuning = nullptr;         // null: equal temperament, every key plays
    bool retuneHeld = true;
    bool tuningUsesChannel = true;
    float bend = 0.f;      // -1..1
    float pressure = 0.f;  // 0..1
    float slide = 0.5f;    // 0..1
    float modWheel = 0.f;  // 0..1
    float pressureAttackCoef = 0.f;
    float pressureDecayCoef = 0.f;
    std::array<std::int32_t, 5> ccNumber{-1, -1, -1, -1, -1};
    std::array<float, 5> ccValue{};
    double noteBendRange = 48.0;  // semitones
    std::int32_t voiceMode = 0;   // 0 POLY, 1 MONO, 2 RETRIG
    float glideCoef = 1.f;        // portamento step per sub-block, 1 = none
    float velocityAmount = 1.f;
    float masterLevel = 0.8f;
    float preFxLevel = 1.f;
    std::int32_t outputStage = 0;  // 0 VCA, 1 LPG Gate, 2 LPG Both
    float subLevel = 0.f;
    float subWarp = 0.f;
    std::int32_t subType = 0;  // 0 octave square, 1 two octaves square, 2 two octaves pulse
    float noiseLevel = 0.f;
    float noiseColor = 0.5f;
    float noiseWidth = 0.f;
    std::int32_t noiseType = 0;   // 0 WHITE, 1 PINK, 2 VELVET, 3 DIGITAL, 4 CRACKLE, 5 METAL
    std::int32_t filterType = 0;  // 0 off, 1..11
    float filterFreq = 1.f;       // normalised: 20 x 1000^value Hz
    float filterQ = 0.f;
    float filterDrive = 0.f;
    float lpgVelocityAmount = 1.f;
    float responseScale = 1.f;  // vactrol speed factor
};

}  // namespace tarnwick::dsp
