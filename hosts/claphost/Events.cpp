/*
 * Backs the host-side CLAP event lists with owned byte copies. InputEvents keeps each added event
 * in its own buffer, sorted by time, and serves them through a clap_input_events_t record whose
 * ctx points back at the object. OutputEvents appends each pushed event to one byte buffer padded
 * to 8 bytes and records its offset. noteEvent builds a note event with its header filled in.
 */
#include "hosts/claphost/Events.h"

#include <algorithm>

namespace claphost {

InputEvents::InputEvents() {
    // The callbacks reach the events only through ctx, so the record answers for this object
    // alone.
    record.ctx = this;
    record.size = [](const clap_input_events_t* l) { return static_cast<const InputEvents*>(l->ctx)->size(); };
    record.get = [](const clap_input_events_t* l, uint32_t i) -> const clap_event_header_t* {
        auto* self = static_cast<const InputEvents*>(l->ctx);
        if (i >= self->events.size()) return nullptr;
        return reinterpret_cast<const clap_event_header_t*>(self->events[i].data());
    };
}

void InputEvents::add(const clap_event_header_t& event) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&event);
    std::vector<uint8_t> copy(bytes, bytes + event.size);
    // upper_bound puts the event after every event with the same time, so equal times keep the
    // order added: existing times 0, 5, 5 and a new 5 put it at index 3.
    const auto after = std::upper_bound(events.begin(), events.end(), event.time, [](uint32_t t, const auto& e) {
        return t < reinterpret_cast<const clap_event_header_t*>(e.data())->time;
    });
    events.insert(after, std::move(copy));
}

OutputEvents::OutputEvents(size_t capacity) : capacity(capacity) {
    record.ctx = this;
    record.try_push = [](const clap_output_events_t* l, const clap_event_header_t* e) {
        auto* self = static_cast<OutputEvents*>(l->ctx);
        // A push is refused when the event is null, shorter than a header, or the list already
        // holds capacity events.
        if (!e || e->size < sizeof(clap_event_header_t) || self->offsets.size() >= self->capacity) return false;
        const auto* from = reinterpret_cast<const uint8_t*>(e);
        self->offsets.push_back(self->bytes.size());
        self->bytes.insert(self->bytes.end(), from, from + e->size);
        // Rounding the end up to a multiple of 8 keeps the next event's offset 8-aligned: a
        // 20-byte event at offset 0 makes the buffer 24 long.
        self->bytes.resize((self->bytes.size() + 7) / 8 * 8);
        return true;
    };
}

void OutputEvents::reserve(size_t events, size_t eventBytes) {
    offsets.reserve(events);
    // Each event is budgeted at eventBytes rounded up to 8, the same padding try_push adds.
    bytes.reserve(events * ((eventBytes + 7) / 8 * 8));
}

clap_event_note_t noteEvent(uint16_t type, uint32_t time, int16_t key, double velocity, int32_t noteId, int16_t channel,
                            int16_t port) {
    clap_event_note_t e{};
    e.header = {sizeof(clap_event_note_t), time, CLAP_CORE_EVENT_SPACE_ID, type, 0};
    e.note_id = noteId;
    e.port_index = port;
    e.channel = channel;
    e.key = key;
    e.velocity = velocity;
    return e;
}

}  // namespace claphost
