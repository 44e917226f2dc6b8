#pragma once
// A note as the host names it, and the rule by which note events find the notes
// they address. A negative field in a query is a wildcard.

#include <cstdint>

namespace tarnwick::dsp {

struct NoteId {
    std::int32_t noteId = -1;
    std::int16_t port = 0;
    std::int16_t channel = 0;
    std::int16_t key = 0;

    friend bool operator==(const NoteId&, const NoteId&) = default;
};

// Ids decide when both sides carry one; otherwise every non-negative field of the
// query must equal the stored note's.
constexpr bool matches(const NoteId& query, const NoteId& stored) {
    if (query.noteId >= 0 && stored.noteId >= 0) return query.noteId == stored.noteId;
    return (query.port < 0 || query.port == stored.port) && (query.channel < 0 || query.channel == stored.channel) &&
           (query.key < 0 || query.key == stored.key);
}

}  // namespace tarnwick::dsp
