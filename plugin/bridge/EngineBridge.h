// EngineBridge: turns the patch held by the parameter rig into the engine's
// configuration, once per control tick (one sub-block of at most 16 frames).
// It reads parameter values, the published modulation matrix, MIDI controller
// input, the host transport and the tuning, runs the global modulators (two
// LFOs, two function generators, the step sequencer) and writes the
// modulation offsets that parameter-level routes apply and that the editor
// draws on destination knobs.
//
// Owned by the plug-in instance beside its rig and engine, referencing both
// for its whole life. Constructed on the main thread before processing;
// every other member runs on the audio thread. Nothing here allocates, locks
// or waits after construction.
//
// Calling order expected of the processing loop:
//   activation:       prepare(sampleRate / 16), invalidate(), refresh(0, true)
//   patch swap reset: engine.silence(), invalidate(), refresh(0, true)
//   each block:       setTransport(process.transport) once, then for every
//                     sub-block of n <= 16 frames: MIDI setters and
//                     applyPerNoteMod in event order, inputsMoved() after any
//                     other event, refresh(n, first), engine.render(n)
//
// Parameters are read in the first tick of a host block, after an event and
// while the matrix changes or modulates parameters; the ticks between only
// move what time moves (smoothers that have not settled, pressure, LFO
// phases, the sequencer, function generators that are not at rest). An edit
// made on another thread is heard from the next block.
#pragma once

#include "clap/ClapEvents.h"
#include "engine/Engine.h"
#include "engine/EngineConfig.h"
#include "engine/FlexibleLfo.h"
#include "engine/FunctionGen.h"
#include "engine/ModDest.h"
#include "engine/ModMatrix.h"
#include "engine/ModSource.h"
#include "engine/StepSeq.h"
#include "engine/Tuning.h"
#include "params/ModRouting.h"
#include "params/Parameter.h"
#include "plugin/bridge/BridgeMath.h"

#include <array>
#include <cstdint>
#include <limits>

namespace tarnwick {

class ExternalTuning;
class ParameterRig;

class EngineBridge {
public:
    // The inputs of the operator pitch block; the block reruns only when they
    // change. A NaN never compares equal, so a stale copy always reruns it.
    struct PitchInputs {
        std::array<std::int32_t, dsp::kNumOperators> ratioIndex{};
        std::array<std::int32_t, dsp::kNumOperators> mode{};
        std::array<double, dsp::kNumOperators> freeRatio{};
        std::array<double, dsp::kNumOperators> fixedHz{};
        std::array<double, dsp::kNumOperators> semitones{};
        double detune = 0.0;

        bool operator==(const PitchInputs& other) const;
    };

    static constexpr int kMaxParamRouteTargets = ParamRouteTable::kMaxRoutes;
    static constexpr std::array<int, 4> kOversamplingFactors{1, 2, 4, 8};

    EngineBridge(ParameterRig& rig, dsp::Engine& engine);
    EngineBridge(const EngineBridge&) = delete;
    EngineBridge& operator=(const EngineBridge&) = delete;

    // controlRate: ticks per second (the sample rate / 16). Resets the global
    // function generators and sequencer and sets the 15 ms smoothers.
    void prepare(double controlRate);
    // Every cached value goes stale; the next refresh lands on its targets.
    void invalidate();
    // One control tick. frames: the coming sub-block's length, 0 when no time
    // passes (right after activation or a patch swap). firstSubBlock: the
    // first sub-block of a host block, and those extra refreshes.
    void refresh(unsigned frames, bool firstSubBlock);
    // Something the parameters depend on may have moved (a host event was
    // handled): the next tick reads them again.
    void inputsMoved() { parametersMoved = true; }
    // Whether the last tick read the parameters; a tick that did not leaves
    // every parameter-driven setting where it was.
    bool parametersRead() const { return readsParameters; }

    // --- MIDI input (audio thread, between sub-blocks, in event order) ------
    // Values are clamped; a value that is not finite is ignored.
    double pitchBend() const { return bendValue; }
    void setPitchBend(double bend);     // -1..1
    void setPressure(double pressure);  // 0..1
    void setTimbre(double timbre);      // 0..1
    void setModWheel(double wheel);     // 0..1
    // Stored for controller numbers 0..127, ignored otherwise.
    void setControlChange(int controller, double value);

    // --- Host transport --------------------------------------------------
    // Null: no tempo, no timeline, not playing (tempo and position kept).
    void setTransport(const clap_event_transport_t* transport);
    double tempo() const { return hostTransport.tempo; }
    double songPosition() const { return hostTransport.songPosition; }  // beats
    double barStart() const { return hostTransport.barStart; }          // beats
    double beatsPerBar() const { return hostTransport.beatsPerBar; }
    bool hasTempo() const { return hostTransport.hasTempo; }
    bool hasBeatsTimeline() const { return hostTransport.hasBeatsTimeline; }
    bool isPlaying() const { return hostTransport.isPlaying; }
    // Playing with a beats timeline: the song position moves and the
    // gesture loop and synced LFOs follow it.
    bool isFollowingSong() const { return hostTransport.isPlaying && hostTransport.hasBeatsTimeline; }

    // A host modulation event addressed to notes: applied to the matching
    // voices when the parameter is per-note modulatable and a per-voice
    // destination; ignored otherwise.
    void applyPerNoteMod(const clap_event_param_mod_t& event);

    // The instance's MTS-ESP tuning (may stay null).
    void setMtsTuning(const ExternalTuning* tuning) { mts = tuning; }

    // --- Answers the processing loop and note input need -----------------
    bool mpeEnabled() const;
    // Range of a member channel's pitch bend: the override range when the
    // override is on, else 48 semitones.
    double memberBendSemitones() const;
    int oversamplingFactor() const;

    // The global value of a modulation source (0 for per-voice-only sources).
    float sourceValue(dsp::ModSource source) const;

    // --- Global modulator banks, in the order refresh runs them ------------
    // With 0 frames they write every configuration field and move nothing.
    void advanceLfos(dsp::EngineConfig& config, unsigned frames);
    void advanceSeqBank(dsp::EngineConfig& config, const dsp::ModMatrix& matrix, unsigned frames);
    void advanceFuncBank(dsp::EngineConfig& config, const dsp::ModMatrix& matrix, unsigned frames);
    void decideFuncSharing(dsp::EngineConfig& config, const dsp::ModMatrix& matrix) const;

    // --- Read-only views of the global modulators (tests, editor) ---------
    double lfoPhase(int k) const { return lfos[static_cast<unsigned>(k)].phase; }
    const dsp::FunctionGen& functionGen(int k) const { return funcs[static_cast<unsigned>(k)]; }
    const dsp::StepSeq& sequencer() const { return stepSeq; }
    int sequencerStep() const { return stepSeq.step(); }
    double controlRate() const { return controlRateHz; }

private:
    // One-pole smoothing at the control rate: value += coefficient x (target - value).
    struct Smoother {
        float coefficient = 1.f;
        float value = 0.f;
        float step(float target) {
            value += coefficient * (target - value);
            return value;
        }
    };
    enum SmootherIndex : unsigned {
        kSmoothOpLevel = 0,  // + operator 0..3
        kSmoothOpWarp = 4,   // + operator 0..3
        kSmoothCrossMod = 8,
        kSmoothRegen,
        kSmoothSpread,
        kSmoothDetune,
        kSmoothFold,
        kSmoothMaster,
        kSmoothPreFx,
        kSmoothEnvLevel,  // + envelope 0..1
        kSmoothSubLevel = kSmoothEnvLevel + 2,
        kSmoothSubWarp,
        kSmoothNoiseLevel,
        kSmoothNoiseColor,
        kSmoothNoiseWidth,
        kSmoothFilterFreq,
        kSmoothFilterQ,
        kSmoothFilterDrive,
        kNumSmoothers
    };
    static_assert(kNumSmoothers == 25);

    // A value computed from up to two inputs, recomputed when either changes.
    // The keys start as NaN, so the first use always computes.
    struct Cached {
        double key1 = std::numeric_limits<double>::quiet_NaN();
        double key2 = std::numeric_limits<double>::quiet_NaN();
        float value = 0.f;
        bool matches(double a, double b) const { return key1 == a && key2 == b; }
        void store(double a, double b, float v) {
            key1 = a;
            key2 = b;
            value = v;
        }
    };

    // Every parameter the bridge reads, looked up once; null when the rig has
    // no such parameter (readers then use their fallback).
    struct Bindings {
        struct Operator {
            Parameter *ratio, *level, *warp, *mode, *freeRatio, *fixedHz, *pitch;
        };
        struct Envelope {
            Parameter *attack, *decay, *sustain, *release, *level, *fallCurve, *attackCurve;
        };
        struct Lfo {
            Parameter *rate, *sync, *division, *shape, *skew, *warp, *phase, *retrigger, *level, *delay;
        };
        struct Func {
            Parameter *rise, *fall, *response, *cycle, *mode, *level;
        };
        std::array<Operator, dsp::kNumOperators> op;
        Parameter *algorithm, *crossMod, *tune, *detune, *range, *foldMode, *foldAmount, *subLevel, *subType,
            *noiseLevel, *noiseColor, *noiseType, *subWarp, *noiseWidth, *regen, *spread;
        Parameter *outputStage, *filterType, *filterFreq, *filterQ, *filterDrive, *outputVelocity, *outputResponse,
            *preFxLevel;
        Parameter *masterLevel, *oversampling, *voiceMode, *portamento, *mpe, *mtsEsp, *retune, *bendOverride,
            *bendRange, *pressureSmoothing, *pressureAttack, *pressureDecay;
        std::array<Envelope, 2> env;
        std::array<Lfo, 2> lfo;
        std::array<Func, 2> func;
        Parameter *seqRate, *seqSync, *seqDivision, *seqLength, *seqDirection, *seqGateLength, *seqSlew, *seqLevel,
            *seqMode;
        std::array<Parameter*, dsp::StepSeq::kMaxSteps> seqSteps, seqGates;
        std::array<Parameter*, 8> macros;     // sources 8..15
        std::array<Parameter*, 5> ccNumbers;  // sources 18..22
        std::array<Parameter*, dsp::dest::kCount> destinations;
    };

    struct Transport {
        double tempo = 120.0;       // BPM
        double songPosition = 0.0;  // beats
        double beatsPerBar = 4.0;
        double barStart = 0.0;  // beats
        bool hasTempo = false;
        bool hasBeatsTimeline = false;
        bool isPlaying = false;
    };

    // A global LFO: its waveform, running phase (cycles) and last output
    // (0..1), with the settings its parameters gave at the last reading.
    struct GlobalLfo {
        kv::FlexibleLfo wave;
        double phase = 0.0;
        float output = 0.f;
        double rateHz = 0.0;
        double beats = 0.0;  // synced: the division in beats
        double fadeSeconds = 0.0;
        bool synced = false;
        bool read = true;  // a route reads its shared output
    };

    static double value(const Parameter* p, double fallback) { return p ? p->modulatedValue() : fallback; }
    static int stepped(const Parameter* p) { return p ? bridge_math::roundToInt(p->plain()) : 0; }

    float controllerValue(const Parameter* number) const;
    // Contribution of one matrix row evaluated with global source values.
    float contribution(const dsp::ModRoute& route) const;

    void updatePressure(dsp::EngineConfig& config);
    void readLfoParameters(dsp::EngineConfig& config);
    void readSeqParameters(dsp::EngineConfig& config);
    void readFuncParameters(dsp::EngineConfig& config);
    void readPitchParameters();
    void updateSmoothingTargets();
    dsp::AlgoGraph selectGraph() const;
    void sumMacroRoutes(const dsp::ModMatrix& matrix);
    void writeModulationOffsets(const dsp::ModMatrix& matrix, const ParamRouteTable& routes, bool firstSubBlock);
    void updateSmoothedFields(dsp::EngineConfig& config);
    void updateDirectFields(dsp::EngineConfig& config);
    void updateTuning(dsp::EngineConfig& config);
    void updateEnvelopeTimes(dsp::EngineConfig& config) const;
    void updatePitch(dsp::EngineConfig& config);

    ParameterRig& rig;
    dsp::Engine& engine;
    Bindings params{};

    double controlRateHz = 0.0;
    std::array<Smoother, kNumSmoothers> smoothers{};
    std::array<float, kNumSmoothers> smoothingTargets{};
    // The last step moved no smoother and no target changed since: steps
    // leave every value where it is until a target moves.
    bool smoothersSettled = false;
    bool firstRefresh = true;
    bool parametersMoved = true;
    std::uint32_t seenUiEdits = 0;
    std::uint16_t seenCustomGraph = 0;
    bool readsParameters = true;
    bool parameterRoutesPublished = false;  // this tick's publication has parameter routes
    // Matrix rows that feed the sequencer's and the generators' inputs.
    bool seqRouted = true;
    bool funcRouted = true;
    // Tuning switches as the parameters gave them at the last reading.
    bool wantsMts = false;

    Cached pressureAttackCache, pressureDecayCache, glideCache, responseCache;
    std::array<Cached, dsp::kNumOperators> curvedLevels{};
    PitchInputs pitchInputs{};
    PitchInputs pitchParameters{};  // the parameter part, detune left out

    // MIDI input.
    double bendValue = 0.0;
    double wheelValue = 0.0;
    double pressureTarget = 0.0;
    float smoothedPressure = 0.f;  // smoothed
    double timbreValue = 0.5;
    std::array<double, 128> controllers{};

    Transport hostTransport{};

    dsp::TableTuning tableTuning{};
    int tuningKind = 0;  // 0: no file tuning published, 1: a table
    const ExternalTuning* mts = nullptr;

    std::array<GlobalLfo, 2> lfos{};
    std::array<dsp::FunctionGen, 2> funcs{};
    dsp::StepSeq stepSeq{};

    // The value and matrix sum each destination's display offset was last
    // written from (NaN: not written since invalidate).
    std::array<double, dsp::dest::kCount> shownPlain{};
    std::array<double, dsp::dest::kCount> shownSums{};

    // Global modulation sums per destination (macro routes), this tick.
    std::array<float, dsp::dest::kCount> globalSums{};

    // Parameters whose modulation offset the last refresh wrote from a
    // parameter route, with their sums.
    std::array<Parameter*, kMaxParamRouteTargets> routeTargets{};
    std::array<double, kMaxParamRouteTargets> routeSums{};
    int routeTargetCount = 0;
};

}  // namespace tarnwick
