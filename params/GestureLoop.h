// GestureLoop: records and plays back what the user does on the perform
// surface. Four lanes, each bound to one target parameter (normally a
// macro), hold a tempo-synced loop of one to eight bars at 24 steps per
// beat. While recording, a held lane follows the user's touch; while
// playing, the loop drives its target through the parameter's normalised
// override.
//
// Threads. The instance owns the loop. The audio thread calls process once
// per block and owns the lanes, the state and the positions. The perform
// surface (main thread) talks to it only through atomics: three request
// counters it increments, the requested bar count, the touched-lane bits
// and touch values, and the lane targets; it reads the published words and
// playValues. A loop from a preset is handed over through one pending slot
// guarded by handOverLock: snapshot and load (main) spin until they own it,
// the audio thread only tries it once per block and never waits.
//
// Preset form: Snapshot, written and read by the preset file code.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace tarnwick {

class Parameter;
class ParameterRig;

class GestureLoop {
public:
    static constexpr int kLanes = 4;
    static constexpr int kStepsPerBeat = 24;
    static constexpr double kMaxBeats = 64.0;
    static constexpr int kMaxSteps = 1536;   // 64 beats x 24
    static constexpr int kLaneSlots = 1537;  // one more, as stored in presets
    static constexpr std::int32_t kMinBars = 1;
    static constexpr std::int32_t kMaxBars = 8;
    static constexpr std::int32_t kDefaultBars = 2;
    static constexpr double kDefaultBeatsPerBar = 4.0;
    // A position this close past a bar line counts as on it.
    static constexpr double kStartThresholdBeats = 1e-6;

    enum State : std::int32_t { kIdle = 0, kRecording = 1, kPlaying = 2, kLayering = 3 };

    // The loop as a preset stores it.
    struct Snapshot {
        std::int32_t bars = kDefaultBars;
        // Per lane: empty (holds nothing) or one value per step, at most
        // kLaneSlots; NaN is an empty step.
        std::array<std::vector<float>, kLanes> lanes;
        std::array<std::uint32_t, kLanes> targets{};  // parameter ids, 0 = none
    };

    // What the loop shows the perform surface, written at the end of every
    // block (and by load).
    struct Published {
        std::atomic<std::int32_t> state{kIdle};
        std::atomic<float> phase{0.f};  // 0..1 within the loop
        std::atomic<std::int32_t> bars{kDefaultBars};
        std::atomic<std::uint32_t> recordedMask{0};
        std::atomic<bool> armed{false};
        std::atomic<std::int32_t> steps{0};
    };

    // rig finds target parameters by id; may be null (no targets).
    explicit GestureLoop(ParameterRig* rig = nullptr);
    GestureLoop(const GestureLoop&) = delete;
    GestureLoop& operator=(const GestureLoop&) = delete;

    // --- Audio thread -----------------------------------------------------
    // One block: takes the surface's requests and a handed-over loop, moves
    // the loop on, records and plays. Tempo in beats per minute; positions
    // in beats. following: the host transport runs and gives positions.
    void process(std::uint32_t frames, double sampleRate, double tempo, bool following, double songPositionBeats,
                 double barStartBeats, double beatsPerBar);
    // Applies a pending loaded loop and the request counters; part of process.
    void takeCommands();
    // Idle and not armed: the loop needs no further blocks.
    bool isIdle() const { return state == kIdle && !armed; }

    // --- Main thread --------------------------------------------------------
    Snapshot snapshot() const;
    // Hands a loop to the audio thread (clamped to the loop's bounds) and
    // binds the lanes to the snapshot's targets; then calls wake.
    void load(const Snapshot& snapshot);

    // The perform surface's side of the protocol.
    void requestArm();    // record, play or layer at the next bar line; a toggle
    void requestStop();   // stop at once
    void requestClear();  // empty every lane and stop
    // Only while the published state is idle; kept to 1..8. The audio side takes it
    // only while the loop is still idle at its next block and hands it back otherwise.
    void requestBars(std::int32_t bars);
    void touch(int lane, float value01);  // grab or move lane
    void release(int lane);
    // Routes lane to the parameter with this id (0 or unknown: none); a
    // previous target that no lane drives any more gets its override back.
    void setTarget(int lane, std::uint32_t id);

    // Called after a transport request and after load; the instance installs
    // the host's request to process. Set once, main thread.
    std::function<void()> wake;
    ParameterRig* rig = nullptr;

    // Written by the perform surface (and load), read by the audio thread.
    std::array<std::atomic<std::uint32_t>, kLanes> targetIds{};
    std::array<std::atomic<Parameter*>, kLanes> targets{};
    std::array<std::atomic<float>, kLanes> touchValues{};
    std::atomic<std::uint32_t> armRequests{0};
    std::atomic<std::uint32_t> stopRequests{0};
    std::atomic<std::uint32_t> clearRequests{0};
    std::atomic<std::int32_t> requestedBars{kDefaultBars};
    std::atomic<std::uint32_t> touchedMask{0};

    // Written by the audio thread, read by the perform surface.
    std::array<std::atomic<float>, kLanes> playValues;
    Published published;

private:
    bool isAnyLaneTarget(const Parameter* p) const;
    void clearLanes();
    void writeSteps(int lane, int from, int count, int steps, float value);
    void publishIdle(bool armedFlag, std::int32_t steps);
    void spinLock() const;
    void unlock() const;

    // Audio thread. Lane slots are atomics so that snapshot may copy them
    // while a recording writes; a copy taken mid-block may mix old and new
    // steps of that block.
    std::array<std::array<std::atomic<float>, kLaneSlots>, kLanes> lanes;
    std::int32_t state = kIdle;
    std::int32_t bars = kDefaultBars;
    std::uint32_t recordedMask = 0;
    double playhead = 0.0;   // beats, when not following the host
    double countdown = 0.0;  // beats left in the first recording pass
    double anchor = 0.0;     // host position of step 0 when following
    std::int32_t steps = 0;
    bool armed = false;
    std::uint32_t seenArm = 0;
    std::uint32_t seenStop = 0;
    std::uint32_t seenClear = 0;

    // The hand-over slot, guarded by handOverLock.
    mutable std::atomic<bool> handOverLock{false};
    std::atomic<bool> pendingLoad{false};
    std::array<std::array<float, kLaneSlots>, kLanes> pendingLanes{};
    std::int32_t pendingBars = kDefaultBars;
    std::int32_t pendingSteps = 0;
    std::uint32_t pendingMask = 0;
};

}  // namespace tarnwick
