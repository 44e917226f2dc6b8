// ParameterRig: the patch state of one plug-in instance. It owns one live
// Parameter per table row (found by catalogue index and by id), the names
// the user gave parameters, the modulation rows and their publication for
// the audio thread, the effect order, the custom algorithm graph, a few
// editor view words, the tuning loaded from a file with its publication, and
// the ring through which every editor edit reaches the host. It also writes
// and reads the host state.
//
// Threads. The main thread (which runs the editor) owns names, rows, view
// words and the file tuning and calls every mutating member. The audio
// thread reads parameters through pointers looked up once, applies host
// events, drains the event ring (flushToHost; the host's parameter flush
// does it on the main thread while not processing, never concurrently),
// reads the effect order and the custom graph, and takes the published
// modulation and tuning. Nothing the audio thread calls allocates or locks.
#pragma once

#include "engine/AlgoGraph.h"
#include "engine/ModSource.h"
#include "engine/Tuning.h"
#include "params/ModRouting.h"
#include "params/Parameter.h"
#include "params/TripleBuffer.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarnwick {

// The custom algorithm graph as one atomic 16-bit word (AlgoGraph::code), so
// the audio thread never sees the edge byte of one graph with the carrier
// byte of another.
class AtomicAlgoGraph {
public:
    dsp::AlgoGraph load() const { return dsp::AlgoGraph::fromCode(code.load(std::memory_order_relaxed)); }
    void store(dsp::AlgoGraph graph) { code.store(graph.code(), std::memory_order_relaxed); }

private:
    std::atomic<std::uint16_t> code{0x0F00};  // no edges, all four operators heard
};

inline constexpr std::uint32_t kDefaultFxOrder = 0x543210;  // slot i runs effect i
inline constexpr int kNumFxSlots = 6;
using FxOrder = std::array<std::int32_t, kNumFxSlots>;

class ParameterRig {
public:
    // One entry of the editor-to-host ring.
    struct UiEvent {
        enum Kind : std::uint8_t { kGestureBegin = 0, kValue = 1, kGestureEnd = 2 };
        std::uint8_t kind = kValue;
        std::uint32_t id = 0;
        double value = 0.0;  // host domain for kValue, 0 for the gesture kinds
    };
    static constexpr std::uint32_t kUiRingSize = 4096;  // holds at most 4095

    // Receives the ring's events in order when it is flushed; the instance
    // turns them into host events. Answer false when the host refused one
    // (the ring moves on either way).
    class UiEventSink {
    public:
        virtual ~UiEventSink() = default;
        virtual bool tryPush(const UiEvent& event) = 0;
    };

    // A tuning read from a file, as the patch keeps it.
    struct TunTuning {
        std::string name;  // UTF-8, at most 256 bytes
        std::string path;  // UTF-8 text of the file's path, at most 4096 bytes, may be empty
        std::array<double, dsp::kNumTuningKeys> semitones{};    // from A4, within +-128
        std::array<std::uint8_t, dsp::kNumTuningKeys> plays{};  // 0 or 1
    };
    // One published tuning: a file tuning (active) or equal temperament.
    struct TuningSlot {
        std::uint8_t active = 0;
        std::array<double, dsp::kNumTuningKeys> semitones{};
        std::array<std::uint8_t, dsp::kNumTuningKeys> plays{};
    };

    // Brackets a whole-patch replacement on the main thread: opening runs
    // onBeforeReplace (the fade-out handshake); closing bumps every
    // parameter's change count and runs onAfterReplace, on every exit.
    class StateReplaceScope {
    public:
        explicit StateReplaceScope(ParameterRig& rig);
        ~StateReplaceScope();
        StateReplaceScope(const StateReplaceScope&) = delete;
        StateReplaceScope& operator=(const StateReplaceScope&) = delete;

    private:
        ParameterRig& rig;
    };

    // A host state parsed into a staging copy; applying it replaces the
    // patch. parseState fills it.
    struct StagedState {
        std::vector<double> values;      // per catalogue index, clamped
        std::vector<std::uint8_t> read;  // 1 where the stream set the value
        std::map<std::uint32_t, std::string> names;
        std::vector<ModAssignment> rows;
        dsp::AlgoGraph graph{};
        FxOrder order{};
        std::int32_t panel = -1;
        std::int32_t openModules = -1;
        std::int32_t openEffects = -1;
        std::int32_t eyeCandy = -1;
        bool hasTuningSection = false;    // version 9: the tuning is replaced
        std::optional<TunTuning> tuning;  // with this, or cleared when empty
    };

    ParameterRig();
    ~ParameterRig();
    ParameterRig(const ParameterRig&) = delete;
    ParameterRig& operator=(const ParameterRig&) = delete;

    // --- Lookup (any thread) ---------------------------------------------
    std::size_t size() const { return count; }
    Parameter* byIndex(std::size_t index) const { return index < count ? &parameters[index] : nullptr; }
    Parameter* byId(std::uint32_t id) const;
    // The cookie when it is one of this rig's parameters with that id, else byId.
    Parameter* resolve(const void* cookie, std::uint32_t id) const;

    // --- Names (main) -----------------------------------------------------
    // The user's name, else the catalogue name; empty for an unknown id.
    std::string displayName(std::uint32_t id) const;
    // A non-empty name (cut to 256 bytes on a character boundary) replaces
    // the stored one, an empty name removes it; then onNamesChanged.
    // Unknown ids: nothing.
    void rename(std::uint32_t id, const std::string& name);
    // In ascending id order, so the same patch always saves the same bytes.
    const std::map<std::uint32_t, std::string>& userNames() const { return names; }

    // --- Editor edits and the host (main produces, one consumer drains) ---
    void pushUiEvent(const UiEvent& event);  // dropped when the ring is full
    void beginGesture(std::uint32_t id);
    // Stores the clamped value at once (even when the ring is full) and
    // queues its host value. Does not bump changeCount.
    void setFromUi(std::uint32_t id, double plain);
    // Counts the values setFromUi stored: the audio thread reads the
    // parameters again in the next tick after one, as after a host event.
    std::uint32_t uiEdits() const { return uiEditCount.load(std::memory_order_acquire); }
    void endGesture(std::uint32_t id);
    // Drains the ring into sink in push order; a null sink discards.
    void flushToHost(UiEventSink* sink);

    // Host automation (value in the host domain, clamped) and host
    // modulation (a non-finite amount counts as none). Both bump changeCount;
    // unknown ids are swallowed. Audio thread, or main during a flush.
    void applyHostValue(const void* cookie, std::uint32_t id, double hostValue);
    void applyHostModulation(const void* cookie, std::uint32_t id, double amount);

    // --- Effect order (set: main; read: any) -------------------------------
    FxOrder fxOrder() const;
    // Stores a permutation of 0..5, anything else as the default order.
    void setFxOrder(const FxOrder& order);
    std::uint32_t fxOrderWord() const { return effectOrder.load(std::memory_order_relaxed); }

    // The factory graph the algorithm parameter selects, or customGraph for
    // the custom slot (10) and anything else outside 0..9. Any thread.
    dsp::AlgoGraph activeGraph() const;

    // --- Modulation matrix (main) ----------------------------------------
    bool routingAllowed(dsp::ModSource source, std::uint32_t id) const;
    // Appends {source, id, 1} and publishes; false when not allowed or the
    // pair exists.
    bool addModAssignment(dsp::ModSource source, std::uint32_t id);
    // Depth clamped to -1..1 (NaN: 0) on the first matching row, published.
    void setModDepth(dsp::ModSource source, std::uint32_t id, double depth);
    void removeModAssignment(dsp::ModSource source, std::uint32_t id);
    // Editor drags change a depth many times between two publications: the row
    // takes the depth (clamped as above) at once and the matrix is published
    // by the next publishStagedModMatrix, so at most once per editor tick.
    void stageModDepth(dsp::ModSource source, std::uint32_t id, double depth);
    // Publishes when a staged depth is waiting; answers whether it did.
    bool publishStagedModMatrix();
    // Rebuilds the publication from the rows and hands it over.
    void publishModMatrix();
    const std::vector<ModAssignment>& modAssignments() const { return rows; }
    // Audio thread (a single reader): the newest publication. The reference
    // stays valid and unchanged until the next call.
    const PublishedModulation& latestModulation();

    // --- Tuning (main publishes, the audio thread takes) -----------------
    // Sanitises (non-finite offsets become equal temperament with the key
    // silent, offsets limited to +-128, name cut to 256 bytes, an over-long
    // path dropped), installs and publishes.
    void setTunTuning(TunTuning tuning);
    void clearTunTuning();
    void publishTuning();
    const std::optional<TunTuning>& tunTuning() const { return fileTuning; }
    // Incremented by every publication; the settings page compares it.
    std::int32_t tuningChanges() const { return tuningPublications; }
    // Audio thread (a single reader): when a new publication is waiting,
    // copies it into table, sets fileTuningActive and answers true; else
    // leaves both alone.
    bool takeTuning(dsp::TableTuning& table, bool& fileTuningActive);

    // --- Host state (main) -----------------------------------------------
    // Byte stream adapters, so that this library needs no host types.
    class StateWriter {
    public:
        virtual ~StateWriter() = default;
        // Bytes written (> 0), or <= 0 on failure.
        virtual std::int64_t write(const void* data, std::uint64_t size) = 0;
    };
    class StateReader {
    public:
        virtual ~StateReader() = default;
        // Bytes read (> 0), 0 at the end, < 0 on failure.
        virtual std::int64_t read(void* data, std::uint64_t size) = 0;
    };
    // Streams longer than this are refused.
    static constexpr std::size_t kMaxStateBytes = 4u << 20;

    bool save(StateWriter* out) const;
    std::vector<std::uint8_t> saveToBuffer() const;
    // Parses the stream into staged without touching the patch; false (and
    // staged unspecified) for a missing, truncated, oversized, foreign or
    // wrong-version stream.
    bool parseState(StateReader* in, StagedState& staged) const;
    bool validateState(std::span<const std::uint8_t> bytes) const;
    // Replaces the patch with a parsed state and publishes matrix and tuning.
    void applyState(const StagedState& staged);
    // parseState then applyState; on failure nothing changes.
    bool load(StateReader* in);
    bool loadFromBuffer(const std::vector<std::uint8_t>& bytes);

    // --- Callbacks the plug-in installs once, right after construction ---
    std::function<void()> onNamesChanged;   // rename: ask the host to rescan names
    std::function<void()> onDirty;          // called by the editor after installing a tuning file
    std::function<void()> onBeforeReplace;  // scope opens: fade out, wait for silence
    std::function<void()> onAfterReplace;   // scope closes: reset signal, host rescan

    // --- Patch words the editor, preset reader and genetics use directly
    // (main thread; only the state reader validates them) -----------------
    AtomicAlgoGraph customGraph;    // read by the audio thread too
    std::int32_t panel = -1;        // editor page shown last, -1 none
    std::int32_t openModules = -1;  // expanded modulation-strip modules
    std::int32_t openEffects = -1;  // effect blocks not minimised (bit = effect id)
    std::int32_t eyeCandy = -1;     // backdrop tier 0..2, below 0: per-machine setting

private:
    std::unique_ptr<Parameter[]> parameters;  // catalogue order, never moved
    std::size_t count = 0;
    std::unordered_map<std::uint32_t, Parameter*> parametersById;
    std::map<std::uint32_t, std::string> names;
    std::vector<ModAssignment> rows;

    TripleBuffer<PublishedModulation> modulation;
    std::uint32_t modPublishCount = 0;
    bool modDepthStaged = false;

    std::atomic<std::uint32_t> effectOrder{kDefaultFxOrder};

    std::optional<TunTuning> fileTuning;
    TripleBuffer<TuningSlot> tuning;
    std::int32_t tuningPublications = 0;

    std::array<UiEvent, kUiRingSize> uiEvents{};
    std::atomic<std::uint32_t> uiHead{0};  // next slot to write (producer)
    std::atomic<std::uint32_t> uiTail{0};  // next slot to read (consumer)
    std::atomic<std::uint32_t> uiEditCount{0};
};

}  // namespace tarnwick
