#pragma once
// The eight-voice FM engine of one plug-in instance. It turns note events into
// voice starts, releases, steals and per-note expression, and renders each
// sub-block: every busy voice into the oversampled mix, then decimation to the
// host rate, DC blocking, the polyphony normaliser and the output gains.
//
// Threads: constructed and destroyed on the main thread with the instance;
// prepare at activation; everything else on the audio thread. Allocates only in
// prepare; takes no locks.
//
// Note ends: the engine queues one note-end for every note that finishes (its
// voice went silent, it was stolen before it sounded, choked, silenced, or its
// key does not play in the tuning). A single call queues at most
// kMaxNoteEndsPerCall entries, so a processing loop that empties the queue after
// every note call and after every render never loses one.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Decimator.h"
#include "engine/EngineConfig.h"
#include "engine/NoteId.h"
#include "engine/Voice.h"
#include "engine/VoiceAllocation.h"

namespace tarnwick::dsp {

class Engine {
public:
    using Expression = ExpressionKind;

    static constexpr int kMaxSubBlockFrames = 16;
    static constexpr int kNoteEndCapacity = 64;
    // Worst cases of one call: silence queues a pending and a sounding note per
    // voice; a render drains at most a full voice queue per voice.
    static constexpr int kMaxNoteEndsPerCall = kNumVoices * (Voice::kNoteEndCapacity > 2 ? Voice::kNoteEndCapacity : 2);
    static_assert(kMaxNoteEndsPerCall <= kNoteEndCapacity);

    // sampleRate 48000 when not positive; oversampling 4 unless 1, 2, 4 or 8.
    void prepare(double sampleRate, unsigned maxFrames, int oversampling);
    void reset();
    // Stops every voice at once, queueing the end of every pending and sounding note.
    void silence();

    void noteOn(int noteId, short port, short channel, short key, double velocity);
    void noteOff(int noteId, short port, short channel, short key, double pitchOffset);
    void choke(int noteId, short port, short channel, short key);
    void setNoteExpression(int noteId, short port, short channel, short key, Expression kind, float value);
    void setVoiceMod(int noteId, short port, short channel, short key, ModDest dest, float value);

    bool keyPlays(const NoteId& id) const;
    double pitchFor(const NoteId& id) const;
    int tuningChannel(short channel) const;

    // One sub-block of at most kMaxSubBlockFrames host frames.
    void render(float* left, float* right, unsigned frames);

    // The most recently started sounding voice's per-voice sources, velocity and
    // note value (pitch + 9) / 60; false and nothing written when no note sounds.
    bool displaySources(float* values, float& velocity, float& note) const;
    // Busy voices, 0..8.
    int activeVoices() const;
    // Output below this (-120 dBFS) counts as silence.
    static constexpr float kTailThreshold = 1e-6f;
    // True while the output may still be heard: a voice is busy, the decimators
    // still hold what the voices sent them, or the DC blocker's decaying tail is
    // at or above kTailThreshold. A host may stop calling render once it is false.
    bool isSounding() const;

    EngineConfig& config() { return engineConfig; }
    const EngineConfig& config() const { return engineConfig; }

    // The queued note ends, oldest first. The processing loop reports them and
    // then calls clearNoteEnds.
    int noteEndCount() const { return queuedNoteEnds; }
    const NoteId& noteEnd(int i) const { return noteEnds[static_cast<std::size_t>(i)]; }
    void clearNoteEnds() { queuedNoteEnds = 0; }
    // Entries refused because the queue was full: only a loop that lets the queue
    // fill across calls can make this non-zero.
    std::uint32_t droppedNoteEnds() const { return droppedNoteEndCount; }
    // Appends a note end when there is room.
    void recordNoteEnd(const NoteId& id);

    double sampleRate() const { return hostSampleRate; }
    int oversampling() const { return oversamplingFactor; }
    // Reported latency, host samples.
    int latency() const { return decimators.latency(); }

    const Voice& voice(int i) const { return voices[static_cast<std::size_t>(i)]; }
    float normaliserGain() const { return normGain; }
    // The gain the normaliser is heading for, from the busy voices' levels.
    float normaliserTarget() const;

private:
    Voice* findFreeVoice();
    Voice& findVictim();
    Voice& monoVoice();
    void monoNoteOn(const NoteId& id, double pitch, float velocity);
    void monoNoteOff(int noteId, short port, short channel, short key, double pitchOffset);
    void drainVoiceNoteEnds(Voice& v);
    void renderVoicesTogether(float* mixL, float* mixR, int n);
    void renderSubAndNoiseTogether(int chunk, const std::array<bool, kNumVoices>& waiting);
    VoiceSnapshots snapshots() const;

    HeldNotes held;
    std::array<Voice, kNumVoices> voices{};
    EngineConfig engineConfig{};
    StereoDecimator decimators{};
    // Host frames rendered since a voice last sent signal, and how many it takes
    // until the decimators' outputs are exactly zero.
    int quietFrames = 0;
    int settleFrames = 0;
    float dcPole = 0.f;
    std::array<float, 2> dcPreviousIn{};
    std::array<float, 2> dcPreviousOut{};
    float normGain = 1.f;
    float normDown = 0.f;
    float normUp = 0.f;
    // Each voice's share of one sub-block before it goes into the mix.
    std::array<std::array<float, Voice::kMaxFrames>, kNumVoices> voiceLeft{};
    std::array<std::array<float, Voice::kMaxFrames>, kNumVoices> voiceRight{};
    // Working space of the voices' operators run side by side.
    std::unique_ptr<OperatorLanes> operatorLanes = std::make_unique<OperatorLanes>();
    std::vector<float> mixLeft;
    std::vector<float> mixRight;
    double hostSampleRate = 48000.0;
    int oversamplingFactor = 4;
    std::uint64_t noteCounter = 1;
    std::array<NoteId, kNoteEndCapacity> noteEnds{};
    int queuedNoteEnds = 0;
    std::uint32_t droppedNoteEndCount = 0;
};

}  // namespace tarnwick::dsp
