#pragma once
// Everything that modulates one voice: two envelopes, two LFOs, two function
// generators, the step sequencer, the note's own expression and the compiled
// per-voice routes. The voice owns one VoiceModulators and drives it from its
// render and note calls; all members run on the audio thread.
//
// Control-rate work (routes, LFOs, generators, sequencer) runs once per
// sub-block; the envelopes tick per oversampled sample.

#include <array>
#include <cstdint>

#include "engine/AdsrEnvelope.h"
#include "engine/EngineConfig.h"
#include "engine/FlexibleLfo.h"
#include "engine/FunctionGen.h"
#include "engine/ModDest.h"
#include "engine/ModSource.h"
#include "engine/StepSeq.h"

namespace tarnwick::dsp {

// The per-voice routes compiled from the published matrix: a weight per
// (per-voice source, destination) and a constant per destination.
class VoiceRoutes {
public:
    // Every table zero, nothing active; generation forgotten.
    void clear();
    // Recompiles from the matrix. Velocity (0..1) and note routes become
    // constants; notePitch is in semitones from A4 (middle C reads as 0).
    void rebuild(const ModMatrix& matrix, float velocity, double notePitch);
    // Host per-note modulation for one destination (replaced, not added).
    void setNoteMod(ModDest d, float value);
    // Recomputes usedSources and the active flag.
    void refreshModulationFlag();

    // constant + note modulation + sum over sources of value x weight.
    float offsetFor(ModDest d, const float* sources) const;
    // offsetFor for all destinations at once.
    void offsets(const float* sources, float* out) const;

    bool isActive() const { return active; }
    std::uint32_t usedSources() const { return usedSourceMask; }
    std::uint32_t generation() const { return currentGeneration; }
    float depth(int source, ModDest d) const { return depths[static_cast<unsigned>(source)][d]; }
    float constant(ModDest d) const { return constants[d]; }

private:
    std::array<std::array<float, dest::kCount>, kNumVoiceSources> depths{};
    std::array<float, dest::kCount> constants{};
    std::array<float, dest::kCount> noteMod{};
    std::uint32_t usedSourceMask = 0;
    bool active = false;
    std::uint32_t currentGeneration = 0;
};

// One per-voice LFO: the waveform, its running phase, last output (0..1) and
// fade-in level (0..1).
struct VoiceLfo {
    kv::FlexibleLfo wave;
    float phase = 0.f;
    float output = 0.f;
    float fade = 0.f;

    // Loads the settings and moves the running phase one sub-block on.
    void advance(const LfoConfig& config);
};

// The note's own expression as the engine delivers it (pitch bend, pressure,
// timbre and wheel), smoothed per sub-block.
struct NoteExpression {
    bool hasPerNote = false;  // bend, pressure and timbre come from the note
    float bend = 0.f;         // -1..1
    float pressureTarget = 0.f;
    float pressure = 0.f;
    float timbreTarget = 0.5f;
    float timbre = 0.5f;
    float wheelTarget = 0.f;
    float wheel = 0.f;
    bool timbreSet = false;  // a timbre expression arrived for this note
    bool wheelSet = false;   // a wheel expression arrived for this note
    bool hasTimbreFirst = false;
    float timbreFirst = 0.f;  // first relative timbre value
    bool hasWheelFirst = false;
    float wheelFirst = 0.f;

    // One sub-block of smoothing: timbre and wheel with the 25 ms coefficient,
    // pressure with the configuration's attack or decay pole.
    void smooth(const EngineConfig& config, float coefficient25ms);
};

class VoiceModulators {
public:
    // oversampledRate for the envelopes, controlRate (ticks per second) for
    // the generators and sequencer; voiceIndex seeds the sequencer's random
    // start. Then reset.
    void prepare(double oversampledRate, double controlRate, int voiceIndex);
    // Silence: envelopes idle at 0, LFOs at phase 0 without fade, generators
    // and sequencer at their start, routes and expression cleared.
    void reset();

    // The modulation part of a note start: envelopes attack from where they
    // are, LFOs restart (when retriggering), generators trigger (when their
    // configuration asks), the sequencer restarts (when configured), the
    // expression is cleared and the routes are rebuilt with this velocity.
    void beginNote(const EngineConfig& config, float velocity, double notePitch);
    // Releases both envelopes.
    void release(const EngineConfig& config);
    // Both envelopes fade out over 3 ms before a steal.
    void beginStealFade();
    // Stops at once: envelopes idle at 0, generators and sequencer back to
    // their start state.
    void stop();

    // Per sub-block, in the voice's order: rebuild the routes if the matrix
    // generation moved (note active only), smooth the expression, tick the
    // generators and sequencer that something reads, step the LFOs.
    void beginSubBlock(const EngineConfig& config, bool isNoteActive, float velocity, double notePitch);

    // The 19 per-voice source values (see kVoiceSources).
    void sourceValues(const EngineConfig& config, float* out) const;
    // Advances the per-voice LFOs that something reads and whose retrigger is set.
    void advanceLfos(const EngineConfig& config);
    void resolveFuncInputs(const EngineConfig& config, const float* sources, FunctionGen::Inputs* inputs) const;
    void resolveSeqInputs(const EngineConfig& config, const float* sources, StepSeq::Inputs& inputs) const;

    // Per oversampled sample.
    void tickEnvelopes(const EngineConfig& config) {
        env[0].tick(config.env[0]);
        env[1].tick(config.env[1]);
    }

    std::array<AdsrEnvelope, 2> env;
    std::array<VoiceLfo, 2> lfo;
    std::array<FunctionGen, 2> func;
    StepSeq seq;
    VoiceRoutes routes;
    NoteExpression expression;
    float coefficient25ms = 1.f;

private:
    std::uint32_t seqSeed = 1;
};

}  // namespace tarnwick::dsp
