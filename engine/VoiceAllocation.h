#pragma once
// The engine's voice choices as plain functions over a snapshot of the voices, so
// that the order of preference can be read and tested apart from the sound: which
// voice a new note takes, which one it steals, and the key stack of the
// monophonic modes. Audio thread; fixed scans, no allocation.

#include <array>
#include <cstdint>

#include "engine/NoteId.h"

namespace tarnwick::dsp {

inline constexpr int kNumVoices = 8;

// What allocation needs to know of one voice.
struct VoiceSnapshot {
    bool envelopeIdle = true;      // envelope 1 has finished
    bool releasing = false;        // envelope 1 in release or in the steal fade
    float envelopeLevel = 0.f;     // envelope 1's present value
    bool hasPending = false;       // a stolen voice waiting to start its next note
    std::int32_t tailCounter = 0;  // low-pass gate tail still ringing, oversampled samples
    std::uint64_t stamp = 0;       // start stamp of the sounding note; smaller is older
};

using VoiceSnapshots = std::array<VoiceSnapshot, kNumVoices>;

// The lowest-index voice that is completely silent, or -1.
int findFreeVoice(const VoiceSnapshots& voices);

// The voice a note steals when none is free, in this order of preference: the
// oldest voice that only rings through its gate tail, else the oldest releasing
// one, else the quietest (then oldest) one without a pending note, else the oldest
// of all. A later voice replaces the choice only when strictly better, so ties go
// to the lower index.
int findVictim(const VoiceSnapshots& voices);

// The keys held in the monophonic modes, newest last.
class HeldNotes {
public:
    static constexpr int kCapacity = 16;
    struct Entry {
        NoteId id{-1, 0, 0, 0};
        float velocity = 1.f;
    };

    // Remembers a key; a 17th key is not remembered (it still plays). Returns false then.
    bool push(const NoteId& id, float velocity);
    // Removes every entry the query matches, keeping the order of the rest.
    void drop(const NoteId& query);
    void clear() { count = 0; }

    int size() const { return count; }
    bool empty() const { return count == 0; }
    const Entry& newest() const { return entries[static_cast<std::size_t>(count - 1)]; }
    const Entry& operator[](int i) const { return entries[static_cast<std::size_t>(i)]; }

private:
    std::array<Entry, kCapacity> entries{};
    int count = 0;
};

}  // namespace tarnwick::dsp
