#pragma once
// One of the engine's eight voices: four operators on the algorithm graph, sub
// oscillator and noise, the filter pair and the output stage (VCA or low-pass
// gate), driven by its modulators. Owned by the engine, which calls the note
// members and render on the audio thread; nothing here allocates.
//
// A sub-block renders in segments: envelope 1 is ticked ahead until the first
// sample where it is idle (a takeover starts or the note ends there), the
// operators render that run as one block, then sub and noise, the filter and the
// output stage follow over the same run. Every stage is causal and keeps its own
// state, so this gives the same result as stepping the whole chain sample by
// sample.

#include <array>
#include <cstdint>

#include "engine/EngineConfig.h"
#include "engine/LpgCore.h"
#include "engine/NoteId.h"
#include "engine/Operators.h"
#include "engine/SubAndNoise.h"
#include "engine/VoiceAllocation.h"
#include "engine/VoiceModulators.h"
#include "engine/kvsp_vadim_filters.h"

namespace tarnwick::dsp {

// Kinds of per-note expression.
enum class ExpressionKind : std::int32_t {
    kPitchBend = 0,       // -1..1 of the note bend range
    kTuning = 1,          // semitones
    kPressure = 2,        // 0..1
    kTimbre = 3,          // -1..1
    kWheel = 4,           // -1..1
    kTimbreRelative = 5,  // 0..1, relative to the note's first value
    kWheelRelative = 6,   // 0..1, relative to the note's first value
};

// Output stages.
enum OutputStage : std::int32_t { kOutputVca = 0, kOutputLpgGate = 1, kOutputLpgBoth = 2 };

class Voice {
public:
    static constexpr int kNoteEndCapacity = 4;
    // Oversampled samples of one sub-block at most: 16 host frames at 8 times.
    static constexpr int kMaxFrames = 128;
    // The gate path works in runs of this many samples.
    static constexpr int kLpgChunk = 64;

    // oversampledRate (1 when not positive), maxFrames per render (the vactrol's
    // tick period), controlRate (sub-blocks per second), index 0..7. Then reset.
    void prepare(double oversampledRate, int maxFrames, double controlRate, int index);
    // Silence: operators, envelopes, per-note state, queues, filters and gates.
    void reset();
    void setNoiseSeed(std::uint32_t seed) { subNoise.setNoiseSeed(seed); }

    // --- Note calls (from the engine) -------------------------------------

    void beginNote(const NoteId& id, double pitch, float velocity, std::uint64_t stamp, const EngineConfig& config);
    // Steals this voice for a later note: both envelopes fade out over 3 ms and the
    // note starts when envelope 1 is idle. Latched expressions are forgotten.
    void setPending(const NoteId& id, double pitch, float velocity, std::uint64_t stamp);
    void clearPending() { pending.isActive = false; }
    // The pending note will go into release as soon as it starts.
    void markPendingReleased() { pending.isReleased = true; }
    // Latches a timbre or wheel expression (kinds 3..6) for the pending note.
    void latchPendingExpression(ExpressionKind kind, float value);
    void releaseEnvelopes(const EngineConfig& config) { mods.release(config); }
    // Stops at once: envelopes idle, generators and sequencer reset, pending
    // cleared, gate tail over; the sounding note's end is queued.
    void stop();
    // Switches the sounding note without restarting the envelopes; the glide
    // carries on from where it is.
    void switchLegato(const NoteId& id, double pitch, float velocity, std::uint64_t stamp, const EngineConfig& config);
    void applyExpression(ExpressionKind kind, float value, const EngineConfig& config);
    void setNoteMod(ModDest d, float value) { mods.routes.setNoteMod(d, value); }
    void addNotePitchOffset(double semitones);
    void setTargetPitch(double semitones) { targetPitch = semitones; }
    double glidePitch() const { return glide; }
    void setGlidePitch(double semitones);

    // Renders frames oversampled samples and adds them into the mix.
    void render(float* mixLeft, float* mixRight, int frames, const EngineConfig& config);

    // render in steps, so that the engine can run the feedback loops of several
    // voices side by side. beginBlock runs the control step and the envelopes
    // of a sub-block (at most kMaxFrames) and returns true when nothing happened
    // inside it (no takeover, no note end); otherwise it renders the whole
    // sub-block as render does and returns false. After a true:
    //  - for each of waitingChunks() chunks in turn: beginChunk prepares the
    //    operators (bank and state to pass to beginOperatorsTogether) and
    //    returns true when operator 4's feedback will wait for
    //    runFeedbackTogether; noiseJobs and
    //    subJob name the chunk's noise generators and sub oscillator (for
    //    kv::NoiseGen::renderMany and kv::SubOsc::runMany with other voices');
    //    then finishChunk completes the chunk with the carriers, sub and noise;
    //  - waitingFilters names the filters and buffers still to run (0, 1 or 2;
    //    a filter it cannot hand over it runs itself), for
    //    kvsp_vadim_filters::processLanes;
    //  - waitingGate hands over the low-pass gate's cores when they can run
    //    with other voices' (kv::LpgCore::runTogether) and returns true;
    //  - finishBlock adds the result into the mix.
    // The steps give exactly what render gives.
    bool beginBlock(float* mixLeft, float* mixRight, int frames, const EngineConfig& config);
    int waitingChunks() const { return cachedStage != kOutputVca ? (waitingFrames + kLpgChunk - 1) / kLpgChunk : 1; }
    bool beginChunk(int chunk, OpBank*& bank, OpBlockState*& state);
    // The noise generators of the chunk begun last and where their samples go
    // (0, 1 or 2); the chunk's sample count in frames.
    int noiseJobs(kv::NoiseGen** gens, float** outs, int& frames) {
        frames = chunkCount;
        return subNoise.noiseJobs(chunkCount, gens, outs);
    }
    // Likewise the sub oscillator (for kv::SubOsc::runMany), with operator 1's
    // phase and step for the chunk; false when the chunk needs none.
    bool subJob(kv::SubOsc*& sub, float*& out, std::uint32_t& phase, std::uint32_t& increment, int& frames) {
        frames = chunkCount;
        phase = chunkPhase;
        increment = chunkIncrement;
        return subNoise.subJob(chunkCount, sub, out);
    }
    // No noise or sub is heard: noiseJobs and subJob would name nothing.
    bool isSubAndNoiseSilent() const { return subNoise.isSilent(); }
    void finishChunk();
    int waitingFilters(kvsp_vadim_filters** filters, float** buffers);
    bool waitingGate(kv::LpgCore::Job& job);
    void finishBlock(float* mixLeft, float* mixRight, const EngineConfig& config);

    // --- State the engine reads --------------------------------------------

    bool isBusy() const { return mods.env[0].stage() != AdsrEnvelope::kIdle || pending.isActive || tailCounter > 0; }
    VoiceSnapshot snapshot() const;
    const NoteId& noteId() const { return note; }
    bool isNoteActive() const { return isActive; }
    std::uint64_t stamp() const { return noteStamp; }
    double notePitch() const { return pitchOfNote; }
    float velocity() const { return noteVelocity; }
    bool hasPending() const { return pending.isActive; }
    const NoteId& pendingNote() const { return pending.id; }
    const AdsrEnvelope& envelope(int i) const { return mods.env[static_cast<std::size_t>(i)]; }
    int tail() const { return tailCounter; }
    float vcaVelocityGain() const { return vcaVelocity; }
    float makeupGain() const { return makeupCurrent; }
    void sourceValues(const EngineConfig& config, float* out) const { mods.sourceValues(config, out); }

    int noteEndCount() const { return queuedNoteEnds; }
    const NoteId& noteEnd(int i) const { return noteEnds[static_cast<std::size_t>(i)]; }
    void clearNoteEnds() { queuedNoteEnds = 0; }

private:
    struct LatchedExpression {
        bool isSet = false;
        bool isRelative = false;
        float value = 0.f;
        float first = 0.f;  // the first latched value: the base of relative values
    };
    struct Pending {
        bool isActive = false;
        bool isReleased = false;
        NoteId id{};
        double pitch = 0.0;
        float velocity = 0.f;
        std::uint64_t stamp = 0;
        LatchedExpression timbre;
        LatchedExpression wheel;
    };
    // Why envelope ticking stopped short of the requested run.
    enum class Event { kNone, kTakeover, kNoteOver };

    void loadOperators(const EngineConfig& config);
    bool pitchScales(const EngineConfig& config, double* scales) const;
    void updatePitch(const EngineConfig& config, const double* scales, bool useScales);
    void takeoverPending(const EngineConfig& config, double* scales, bool& useScales);
    void syncOutputStage(const EngineConfig& config);
    void refreshLpgMakeup(const EngineConfig& config);
    // isSounding: the voice is heard now, so the VCA gain glides to the new value.
    void setVelocityGains(const EngineConfig& config, bool isSounding);
    // The per-sub-block control step: modulators, glide, operators, carrier
    // gains, sub and noise, filter, pitch scales and output stage.
    void beginControl(const EngineConfig& config);
    // Renders frames (at most kMaxFrames) samples in segments between events.
    // With mayDefer, a sub-block without events stops before the filter and
    // returns true (waitingFrames samples wait in the scratch).
    bool renderSegments(float* mixLeft, float* mixRight, int frames, const EngineConfig& config, bool mayDefer);
    // The output stage (VCA or gate) of a segment, added into the mix.
    void outputSegment(int begin, int count, float* mixLeft, float* mixRight, const EngineConfig& config);
    // Ends the note when envelope 1 is idle and no takeover waits.
    void endBlock();
    void setupFilter(const EngineConfig& config);
    void applyLatched(const LatchedExpression& latched, bool isTimbre, const EngineConfig& config);
    void applyTimbre(float v);
    void applyWheel(float v);
    void endNote();

    // Segment helpers over the scratch buffers, samples [begin, begin + count).
    int tickEnvelopes(int begin, int end, const EngineConfig& config, Event& event);
    int tickEnvelopesGated(int begin, int end, const EngineConfig& config, Event& event);
    void generate(int begin, int count);
    // The operators' level targets for a run that ends at sample end.
    void setLevelTargets(int end);
    void filterSegment(int begin, int count);
    void gateSegment(int begin, int count, float* mixLeft, float* mixRight);
    bool gateIsMono(int begin, int count);
    void mixGate(int begin, int count, bool isMono, float* mixLeft, float* mixRight) const;

    // Sound sources.
    OpBank ops{};
    OpBlockParams block{};
    SubAndNoise subNoise;
    VoiceModulators mods;

    // Control values, once per sub-block.
    float crossMod = 0.f, regen = 0.f, spread = 0.f, foldAmount = 0.f;
    float subLevel = 0.f, subWarp = 0.f, noiseLevel = 0.f, noiseColor = 0.5f, noiseWidth = 0.f;
    float filterFreq = 1.f, filterQ = 0.f, filterDrive = 0.f;
    std::array<float, dest::kCount> offsets{};  // per-destination modulation of this sub-block
    bool offsetsClear = true;                   // offsets all 0 since the last fill
    // Operator levels ramp from where the previous sub-block left them (levelFrom,
    // at sample levelRampBegin) to this sub-block's values (levelTo, at
    // levelRampEnd), so a modulated level does not step at the control rate. A
    // voice that starts from silence takes its levels at once (snapLevels).
    std::array<float, kNumOperators> levelFrom{};
    std::array<float, kNumOperators> levelTo{};
    int levelRampBegin = 0;
    int levelRampEnd = 1;
    bool snapLevels = true;
    // Graph code and spread of the carrier gains in block (none yet: NaN spread).
    std::uint16_t gainsGraph = 0;
    float gainsSpread = __builtin_nanf("");
    std::array<double, kNumOperators> blockScales{1.0, 1.0, 1.0, 1.0};  // operator pitch factors of this sub-block
    bool blockUsesScales = false;

    // Pitch (semitones from A4) and the note.
    double targetPitch = 0.0, glide = 0.0, pitchOfNote = 0.0, notePitchOffset = 0.0;
    double cachedPitch = 0.0;
    // The pitch settings the operator steps were last computed from, without
    // per-voice pitch modulation; they hold while cachedPitch and these do.
    decltype(EngineConfig::opRatio) incrementRatios{};
    decltype(EngineConfig::opFixedIncrement) incrementFixed{};
    decltype(EngineConfig::opTracksKey) incrementTracksKey{};
    bool incrementsFollowConfig = false;
    double baseIncrement = 0.0;  // phase units per sample of the note frequency
    NoteId note{};
    bool isActive = false;
    std::uint64_t noteStamp = 0;
    float noteVelocity = 0.f;
    Pending pending;

    // Filter pair.
    kvsp_vadim_filters filterLeft, filterRight;
    bool isFilterOn = false;
    bool isFilterMono = true;
    bool isFilterRightStale = false;

    // Output stage.
    float vcaVelocity = 1.f, lpgVelocity = 1.f;
    // The VCA velocity gain as applied: a sounding voice struck again glides
    // to the new note's gain over the make-up ramp rather than stepping to it.
    float vcaVelocityApplied = 1.f, vcaVelocityStep = 0.f;
    std::int32_t cachedStage = kOutputVca;
    float cachedResponse = 1.f;
    float makeupCurrent = 1.f, makeupTarget = 1.f, makeupStep = 0.f;
    int makeupHold = 0;
    int rampLength = 1;   // make-up ramp, int(5 ms x rate)
    int tailCounter = 0;  // oversampled samples of gate tail left
    int tailLength = 0;   // int(0.5 s x rate x response scale)
    int fadeLength = 1;   // the tail's last 10 ms fade out
    kv::LpgCore lpgLeft, lpgRight;
    bool isLpgMono = true;
    bool isLpgRightStale = false;

    double rate = 48000.0;
    int maxFrames = kMaxFrames;

    std::array<NoteId, kNoteEndCapacity> noteEnds{};
    int queuedNoteEnds = 0;

    // A sub-block waiting for its filter (beginBlock returned true).
    int waitingFrames = 0;
    bool isWaitingMono = false;  // only the left filter was handed over
    bool isGateWaiting = false;  // the gate's cores were handed over
    bool isGateWaitingMono = false;
    int chunkBegin = 0, chunkCount = 0;
    std::uint32_t chunkPhase = 0, chunkIncrement = 0;  // operator 1 at the chunk's start
    OpBlockState opState;

    // Scratch for one sub-block.
    alignas(16) std::array<float, kMaxFrames> envelope1{};
    alignas(16) std::array<float, kMaxFrames> sigLeft{};
    alignas(16) std::array<float, kMaxFrames> sigRight{};
    alignas(16) std::array<float, kMaxFrames> gateDrive{};
    alignas(16) std::array<float, kMaxFrames> gateGain{};
    alignas(16) std::array<float, kMaxFrames> gateLeft{};
    alignas(16) std::array<float, kMaxFrames> gateRight{};
};

}  // namespace tarnwick::dsp
