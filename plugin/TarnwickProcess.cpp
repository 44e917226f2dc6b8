// The audio callback: one host block, in stages.
//   1. editor notes, patch-swap requests, transport and the gesture loop;
//   2. events at their exact frames, with the engine and the effects
//      rendered in sub-blocks of at most 16 frames between them, and the
//      note ends of each sub-block reported at its first frame;
//   3. the patch-swap fade, the output limiter and the meters;
//   4. requests to the host (restart, tail), the editor's parameter edits,
//      and whether the host may let the instance sleep.
// Audio thread only: nothing here allocates, locks or waits.

#include "plugin/TarnwickPlugin.h"

#include "engine/Denormals.h"
#include "engine/Lanes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace tarnwick {
namespace {

// Zero for anything that is not a normal finite number: whatever a voice or
// an effect did, no NaN, infinity or subnormal reaches the limiter's state
// or the host.
float sanitise(float x) {
    const float a = std::fabs(x);
    return a >= FLT_MIN && a <= FLT_MAX ? x : 0.f;
}

// sanitise on every sample, four at a time (the same comparisons).
void sanitiseAll(float* x, uint32_t frames) {
    using dsp::lanes::v4f;
    uint32_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        const v4f v = dsp::lanes::load(x + i);
        const v4f a = dsp::lanes::absOf(v);
        dsp::lanes::store(x + i, a >= FLT_MIN && a <= FLT_MAX ? v : v4f{});
    }
    for (; i < frames; ++i) x[i] = sanitise(x[i]);
}

// Sanitised samples have no NaN, so the largest magnitude is the same in any order.
float peakOf(const float* x, uint32_t frames) {
    using dsp::lanes::v4f;
    v4f peaks{};
    uint32_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        const v4f a = dsp::lanes::absOf(dsp::lanes::load(x + i));
        peaks = a > peaks ? a : peaks;
    }
    float peak = std::max(std::max(peaks[0], peaks[1]), std::max(peaks[2], peaks[3]));
    for (; i < frames; ++i) peak = std::max(peak, std::fabs(x[i]));
    return peak;
}

// Hands the rig's queued editor edits to the host as parameter events.
class HostEventSink final : public ParameterRig::UiEventSink {
public:
    explicit HostEventSink(const clap_output_events_t* out) : out(out) {}

    bool tryPush(const ParameterRig::UiEvent& event) override {
        if (event.kind == ParameterRig::UiEvent::kValue) {
            clap_event_param_value_t e{};
            e.header = {sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
            e.param_id = event.id;
            e.cookie = nullptr;
            e.note_id = -1;
            e.port_index = -1;
            e.channel = -1;
            e.key = -1;
            e.value = event.value;
            return out->try_push(out, &e.header);
        }
        clap_event_param_gesture_t e{};
        e.header = {sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID,
                    static_cast<uint16_t>(event.kind == ParameterRig::UiEvent::kGestureBegin
                                              ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                              : CLAP_EVENT_PARAM_GESTURE_END),
                    0};
        e.param_id = event.id;
        return out->try_push(out, &e.header);
    }

private:
    const clap_output_events_t* out;
};

// Where the block is rendered: straight into the host's two 32-bit
// channels, or into the scratch pair and copied out afterwards (64-bit
// hosts, and outputs that are not two separate channels).
struct OutputTarget {
    clap_audio_buffer_t* buffer = nullptr;
    bool direct = false;
    bool has32 = false;
};

OutputTarget findOutput(const clap_process_t& process) {
    OutputTarget target;
    if (process.audio_outputs_count == 0 || !process.audio_outputs) return target;
    clap_audio_buffer_t& out = process.audio_outputs[0];
    if (out.channel_count == 0) return target;
    if (out.data32 && out.data32[0]) {
        target.buffer = &out;
        target.has32 = true;
        target.direct = out.channel_count >= 2 && out.data32[1] && out.data32[1] != out.data32[0];
    } else if (out.data64 && out.data64[0])
        target.buffer = &out;
    return target;
}

// Copies a rendered piece out: channel 0 gets left and every other channel
// right; a single channel gets the mid of the two.
void copyOut(const clap_audio_buffer_t& out, bool is32, uint32_t start, const float* left, const float* right,
             uint32_t frames, uint32_t firstChannel) {
    for (uint32_t c = firstChannel; c < out.channel_count; ++c) {
        const float* from = c == 0 ? left : right;
        if (is32) {
            float* to = out.data32[c];
            if (!to) continue;
            if (out.channel_count == 1)
                for (uint32_t i = 0; i < frames; ++i) to[start + i] = 0.5f * (left[i] + right[i]);
            else
                std::copy(from, from + frames, to + start);
        } else {
            double* to = out.data64[c];
            if (!to) continue;
            if (out.channel_count == 1)
                for (uint32_t i = 0; i < frames; ++i) to[start + i] = 0.5 * (static_cast<double>(left[i]) + right[i]);
            else
                for (uint32_t i = 0; i < frames; ++i) to[start + i] = from[i];
        }
    }
}

}  // namespace

void TarnwickPlugin::flushParameterEvents(const clap_output_events_t* out) {
    if (!out) {
        rig.flushToHost(nullptr);
        return;
    }
    HostEventSink sink(out);
    rig.flushToHost(&sink);
}

void TarnwickPlugin::pushNoteEnds(const clap_output_events_t* out, uint32_t time) {
    if (out) {
        for (int i = 0; i < engine.noteEndCount(); ++i) {
            const dsp::NoteId& id = engine.noteEnd(i);
            clap_event_note_t e{};
            e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_END, 0};
            e.note_id = id.noteId;
            e.port_index = id.port;
            e.channel = id.channel;
            e.key = id.key;
            e.velocity = 0.0;
            out->try_push(out, &e.header);
        }
    }
    engine.clearNoteEnds();
}

void TarnwickPlugin::resetAudioState() {
    silentAck.store(false, std::memory_order_relaxed);
    fade.startIn();
    engine.silence();
    settleSignalPath();
    meters.clearLevels();
}

void TarnwickPlugin::renderFrames(const clap_process_t& process, uint32_t from, uint32_t to, uint32_t& nextEvent,
                                  float* left, float* right, bool silent, bool& firstSubBlock) {
    const clap_input_events_t* in = process.in_events;
    const uint32_t eventCount = in ? in->size(in) : 0;
    uint32_t p = from;
    while (p < to) {
        // Every event at or before this frame goes first, in queue order; a
        // note call's note ends are reported at once, at this frame, so no
        // burst of events can overflow the engine's queue.
        uint32_t target = to;
        while (nextEvent < eventCount) {
            const clap_event_header_t* event = in->get(in, nextEvent);
            if (event && event->time > p) {
                target = std::min(event->time, to);
                break;
            }
            handleEvent(event);
            bridge.inputsMoved();
            pushNoteEnds(process.out_events, p);
            ++nextEvent;
        }

        while (p < target) {
            const uint32_t m = std::min<uint32_t>(target - p, dsp::Engine::kMaxSubBlockFrames);
            float* l = left + (p - from);
            float* r = right + (p - from);
            if (silent) {
                std::fill(l, l + m, 0.f);
                std::fill(r, r + m, 0.f);
            } else {
                bridge.refresh(m, firstSubBlock);
                engine.render(l, r, m);
                // The effects' settings move when the bridge's parameters do.
                if (bridge.parametersRead()) fx.refresh();
                fx.process(l, r, static_cast<int>(m));
                firstSubBlock = false;
            }
            pushNoteEnds(process.out_events, p);
            p += m;
        }
    }
}

clap_process_status TarnwickPlugin::process(const clap_process_t* process) {
    const dsp::ScopedFlushDenormals flushDenormals;
    asleep.store(false, std::memory_order_relaxed);
    drainUiNotes();

    const uint32_t n = process->frames_count;
    const OutputTarget output = findOutput(*process);
    if (n == 0 || !output.buffer) {
        pushNoteEnds(process->out_events, 0);
        flushParameterEvents(process->out_events);
        return CLAP_PROCESS_CONTINUE;
    }
    clap_audio_buffer_t& out = *output.buffer;

    // Patch-swap requests: a fade request, then a reset; both in one block
    // end in a fade-in.
    const uint64_t fades = fadeRequests.load(std::memory_order_acquire);
    if (fades != seenFadeRequests) {
        seenFadeRequests = fades;
        fade.requestOut();
    }
    const uint64_t resets = resetRequests.load(std::memory_order_acquire);
    if (resets != seenResetRequests) {
        seenResetRequests = resets;
        resetAudioState();
    }
    const bool silent = fade.silent();

    bridge.setTransport(process->transport);
    const clap_event_transport_t* transport = process->transport;
    fx.setTransport(transport && (transport->flags & CLAP_TRANSPORT_HAS_TEMPO) && transport->tempo > 0.0 &&
                        std::isfinite(transport->tempo),
                    transport ? transport->tempo : 0.0);
    const double rate = meters.sampleRate.load(std::memory_order_relaxed);
    gestures.process(n, rate, bridge.tempo(), bridge.isFollowingSong(), bridge.songPosition(), bridge.barStart(),
                     bridge.beatsPerBar());

    // A host that renders into the scratch pair gets the block in pieces no
    // longer than the pair.
    const uint32_t pieceFrames = output.direct ? n : static_cast<uint32_t>(scratchLeft.size());
    uint32_t nextEvent = 0;
    bool firstSubBlock = true;
    float peakLeft = 0.f, peakRight = 0.f;
    for (uint32_t start = 0; start < n;) {
        const uint32_t frames = std::min(n - start, pieceFrames);
        float* left = output.direct ? out.data32[0] + start : scratchLeft.data();
        float* right = output.direct ? out.data32[1] + start : scratchRight.data();

        renderFrames(*process, start, start + frames, nextEvent, left, right, silent, firstSubBlock);
        sanitiseAll(left, frames);
        sanitiseAll(right, frames);
        if (fade.apply(left, right, frames)) silentAck.store(true, std::memory_order_release);
        if (limiterSwitch && limiterSwitch->plain() >= 0.5)
            limiter.apply(left, right, frames);
        else
            limiter.limiterGain = 1.f;
        peakLeft = std::max(peakLeft, peakOf(left, frames));
        peakRight = std::max(peakRight, peakOf(right, frames));

        copyOut(out, output.has32, start, left, right, frames, output.direct ? 2 : 0);
        start += frames;
    }

    // Meters: decaying peaks after fade and limiter.
    const auto decay = static_cast<float>(std::exp(-static_cast<double>(n) / (0.35 * rate)));
    meters.sequencerStep.store(bridge.sequencerStep(), std::memory_order_relaxed);
    meters.outputLeft.store(std::max(meters.outputLeft.load(std::memory_order_relaxed) * decay, peakLeft),
                            std::memory_order_relaxed);
    meters.outputRight.store(std::max(meters.outputRight.load(std::memory_order_relaxed) * decay, peakRight),
                             std::memory_order_relaxed);

    out.constant_mask = peakLeft == 0.f && peakRight == 0.f
                            ? (out.channel_count >= 64 ? ~uint64_t{0} : (uint64_t{1} << out.channel_count) - 1)
                            : 0;

    // A new oversampling factor needs a new activation: keep asking.
    if (bridge.oversamplingFactor() != oversampling) host.requestRestart();
    const bool usesGate = engine.config().outputStage != 0;
    if (usesGate != tailUsesGate) {
        tailUsesGate = usesGate;
        host.tailChanged();
    }

    flushParameterEvents(process->out_events);

    const bool busy = engine.isSounding() || fx.anyActive() || fade.active() || !gestures.isIdle();
    if (busy) return CLAP_PROCESS_CONTINUE;
    asleep.store(true, std::memory_order_release);
    return CLAP_PROCESS_SLEEP;
}

}  // namespace tarnwick
