// Hostile event lists into process: any event type of the core space with
// any time (unsorted, past the block), key, channel, port, note id, id and
// value, in blocks of any length up to the activated maximum. The output
// stays finite and the instance keeps working.
#include "fuzz/FuzzSupport.h"

#include <algorithm>

namespace {

// Reads the input as a stream of little fields; zeros once it is used up.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data(data), size(size) {}
    bool empty() const { return at >= size; }
    template <typename T>
    T take() {
        T value{};
        const size_t n = std::min(sizeof value, size - std::min(at, size));
        std::memcpy(&value, data + at, n);
        at += sizeof value;
        return value;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

// An input list in the order the input gives, not sorted by time.
class RawEvents {
public:
    RawEvents() {
        record.ctx = this;
        record.size = [](const clap_input_events_t* l) {
            return static_cast<uint32_t>(static_cast<const RawEvents*>(l->ctx)->events.size());
        };
        record.get = [](const clap_input_events_t* l, uint32_t i) -> const clap_event_header_t* {
            const auto& e = static_cast<const RawEvents*>(l->ctx)->events;
            return i < e.size() ? reinterpret_cast<const clap_event_header_t*>(e[i].data()) : nullptr;
        };
    }
    template <typename Event>
    void add(const Event& e) {
        std::vector<uint8_t> bytes(sizeof e);
        std::memcpy(bytes.data(), &e, sizeof e);
        events.push_back(std::move(bytes));
    }
    const clap_input_events_t* list() const { return &record; }

private:
    std::vector<std::vector<uint8_t>> events;
    clap_input_events_t record{};
};

double anyValue(Bytes& in) {
    // Mostly ordinary numbers, sometimes the extremes and non-numbers.
    switch (in.take<uint8_t>() % 8) {
    case 0: return in.take<double>();
    case 1: return NAN;
    case 2: return INFINITY;
    case 3: return -1e300;
    default: return in.take<int16_t>() / 1000.0;
    }
}

// Note id, port, channel and key: near the valid ranges, past them, or -1.
template <typename Event>
void address(Bytes& in, Event& e) {
    e.note_id = in.take<int8_t>();
    e.port_index = static_cast<int16_t>(in.take<int8_t>() % 3);
    e.channel = static_cast<int16_t>(in.take<int8_t>() % 20);
    e.key = static_cast<int16_t>(in.take<int8_t>() % 140);
}

void addEvent(Bytes& in, RawEvents& events) {
    clap_event_header_t h{};
    h.time = in.take<uint8_t>() % 4 == 0 ? in.take<uint32_t>() : in.take<uint8_t>();
    h.space_id = in.take<uint8_t>() % 16 == 0 ? in.take<uint16_t>() : CLAP_CORE_EVENT_SPACE_ID;
    h.flags = in.take<uint8_t>() % 4;
    const uint16_t type = in.take<uint8_t>() % 13;
    h.type = type;
    switch (type) {
    case CLAP_EVENT_NOTE_ON:
    case CLAP_EVENT_NOTE_OFF:
    case CLAP_EVENT_NOTE_CHOKE:
    case CLAP_EVENT_NOTE_END: {
        clap_event_note_t e{};
        e.header = h;
        e.header.size = sizeof e;
        address(in, e);
        e.velocity = anyValue(in);
        events.add(e);
        break;
    }
    case CLAP_EVENT_NOTE_EXPRESSION: {
        clap_event_note_expression_t e{};
        e.header = h;
        e.header.size = sizeof e;
        e.expression_id = in.take<int8_t>() % 9;
        address(in, e);
        e.value = anyValue(in);
        events.add(e);
        break;
    }
    case CLAP_EVENT_PARAM_VALUE:
    case CLAP_EVENT_PARAM_MOD: {
        clap_event_param_value_t e{};
        e.header = h;
        e.header.size = sizeof e;
        // Ids near the table's (a few thousand), or anything.
        e.param_id = in.take<uint8_t>() % 8 == 0 ? in.take<uint32_t>() : in.take<uint16_t>() % 8000u;
        e.cookie = nullptr;
        address(in, e);
        e.value = anyValue(in);
        events.add(e);
        break;
    }
    case CLAP_EVENT_PARAM_GESTURE_BEGIN:
    case CLAP_EVENT_PARAM_GESTURE_END: {
        clap_event_param_gesture_t e{};
        e.header = h;
        e.header.size = sizeof e;
        e.param_id = in.take<uint16_t>() % 8000u;
        events.add(e);
        break;
    }
    case CLAP_EVENT_TRANSPORT: {
        clap_event_transport_t e{};
        e.header = h;
        e.header.size = sizeof e;
        e.flags = in.take<uint8_t>();
        e.song_pos_beats = in.take<int64_t>();
        e.song_pos_seconds = in.take<int64_t>();
        e.tempo = anyValue(in);
        e.tempo_inc = anyValue(in);
        e.bar_start = in.take<int64_t>();
        e.bar_number = in.take<int32_t>();
        e.tsig_num = in.take<uint16_t>();
        e.tsig_denom = in.take<uint16_t>();
        events.add(e);
        break;
    }
    case CLAP_EVENT_MIDI: {
        clap_event_midi_t e{};
        e.header = h;
        e.header.size = sizeof e;
        e.port_index = in.take<int8_t>() % 3;
        for (auto& b : e.data) b = in.take<uint8_t>();
        events.add(e);
        break;
    }
    default:  // SysEx (MIDI Tuning Standard among others) and MIDI 2
    {
        clap_event_midi_sysex_t e{};
        e.header = h;
        e.header.type = CLAP_EVENT_MIDI_SYSEX;
        e.header.size = sizeof e;
        e.port_index = in.take<int8_t>() % 3;
        static thread_local uint8_t buffer[512];
        e.size = in.take<uint16_t>() % sizeof buffer;
        for (uint32_t i = 0; i < e.size; ++i) buffer[i] = in.take<uint8_t>();
        e.buffer = buffer;
        events.add(e);
        break;
    }
    }
}

// One instance for the whole run (making one costs far more than a block):
// every input finds it with the parameters it had when new and its voices,
// effects and meters cleared.
struct Reused {
    fuzz::Instance instance{fuzz::host()};
    const std::vector<uint8_t> fresh = instance.save();

    void reset() { FUZZ_CHECK(instance.load(fresh)); }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::useTemporaryHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Reused reused;
    reused.reset();
    fuzz::Instance& instance = reused.instance;
    const clap_plugin_t* plugin = instance.plugin.get();
    Bytes in(data, size);
    // Every block of the input, and then the chord, in one visit to the audio thread.
    fuzz::host().runOnAudioThread([&] {
        instance.resetAndStartHere();
        for (int block = 0; block < 16 && !in.empty(); ++block) {
            const uint32_t frames = 1 + in.take<uint8_t>() % 256;
            RawEvents events;
            const int count = in.take<uint8_t>() % 24;
            for (int i = 0; i < count; ++i) addEvent(in, events);
            claphost::OutputEvents out;
            // Exactly the block's length: AddressSanitizer sees a write past it.
            std::vector<float> left(frames), right(frames);
            float* channels[2] = {left.data(), right.data()};
            clap_audio_buffer_t output{};
            output.data32 = channels;
            output.channel_count = 2;
            clap_process_t p{};
            p.steady_time = -1;
            p.frames_count = frames;
            p.audio_outputs = &output;
            p.audio_outputs_count = 1;
            p.in_events = events.list();
            p.out_events = out.list();
            FUZZ_CHECK(plugin->process(plugin, &p) != CLAP_PROCESS_ERROR);
            FUZZ_CHECK(fuzz::allFinite(left) && fuzz::allFinite(right));
        }
        instance.playAndCheckHere(2);
        instance.plugin.stopProcessingHere();
    });
    return 0;
}
