#pragma once
// Event lists as a host hands them to process() and params flush: an input
// list sorted by time, and an output list that keeps copies of everything
// the plug-in pushes. Host-side helpers: they allocate freely.

#include "clap/Clap.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace claphost {

class InputEvents {
public:
    InputEvents();
    // Copies the event in; events stay sorted by time, equal times in the
    // order added.
    void add(const clap_event_header_t& event);
    void clear() { events.clear(); }
    uint32_t size() const { return static_cast<uint32_t>(events.size()); }
    const clap_input_events_t* list() const { return &record; }

private:
    std::vector<std::vector<uint8_t>> events;
    clap_input_events_t record{};
};

class OutputEvents {
public:
    // `capacity`: how many events the list takes before refusing more.
    explicit OutputEvents(size_t capacity = SIZE_MAX);
    // Room for `events` events of at most `eventBytes` each, so pushing that
    // many allocates nothing (for tests that trap allocation during process).
    void reserve(size_t events, size_t eventBytes = 64);
    const clap_output_events_t* list() const { return &record; }
    size_t size() const { return offsets.size(); }
    const clap_event_header_t& at(size_t i) const {
        return *reinterpret_cast<const clap_event_header_t*>(bytes.data() + offsets[i]);
    }
    template <typename Event>
    Event as(size_t i) const {
        Event e;
        std::memcpy(&e, bytes.data() + offsets[i], sizeof e);
        return e;
    }
    void clear() {
        bytes.clear();
        offsets.clear();
    }

private:
    size_t capacity;
    std::vector<uint8_t> bytes;  // events back to back, each padded to 8 bytes
    std::vector<size_t> offsets;
    clap_output_events_t record{};
};

// A byte buffer behind a host's state streams: the plug-in saves into `out`
// and loads from `in`, which reads `bytes` from `at` on.
struct StateStream {
    std::vector<uint8_t> bytes;
    size_t at = 0;
    clap_ostream_t out{this, [](const clap_ostream_t* s, const void* data, uint64_t size) -> int64_t {
                           auto* self = static_cast<StateStream*>(s->ctx);
                           const auto* b = static_cast<const uint8_t*>(data);
                           self->bytes.insert(self->bytes.end(), b, b + size);
                           return static_cast<int64_t>(size);
                       }};
    clap_istream_t in{this, [](const clap_istream_t* s, void* data, uint64_t size) -> int64_t {
                          auto* self = static_cast<StateStream*>(s->ctx);
                          const size_t n = std::min<size_t>(size, self->bytes.size() - self->at);
                          if (n > 0) std::memcpy(data, self->bytes.data() + self->at, n);
                          self->at += n;
                          return static_cast<int64_t>(n);
                      }};
};

clap_event_note_t noteEvent(uint16_t type, uint32_t time, int16_t key, double velocity, int32_t noteId = -1,
                            int16_t channel = 0, int16_t port = 0);

}  // namespace claphost
