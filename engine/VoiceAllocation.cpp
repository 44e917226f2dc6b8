/*
 * Chooses voices from a snapshot of all eight. findFreeVoice scans for the first silent voice, and
 * findVictim tries four stealing tiers in turn, each a scan that keeps the first strictly better
 * candidate. HeldNotes is a fixed stack of held keys: push appends and drop compacts in place.
 */
#include "engine/VoiceAllocation.h"

namespace tarnwick::dsp {

int findFreeVoice(const VoiceSnapshots& voices) {
    for (int i = 0; i < kNumVoices; ++i) {
        const VoiceSnapshot& v = voices[static_cast<std::size_t>(i)];
        // Free means all three at once: envelope 1 idle, no pending note and no gate tail left.
        if (v.envelopeIdle && !v.hasPending && v.tailCounter <= 0) return i;
    }
    return -1;
}

namespace {

// The oldest voice that passes `eligible`, or -1.
template <class Eligible>
int oldest(const VoiceSnapshots& voices, Eligible eligible) {
    int best = -1;
    for (int i = 0; i < kNumVoices; ++i) {
        const VoiceSnapshot& v = voices[static_cast<std::size_t>(i)];
        if (!eligible(v)) continue;
        // The strict comparison keeps the earlier index on equal stamps: stamps 5, 3, 3 pick index
        // 1.
        if (best < 0 || v.stamp < voices[static_cast<std::size_t>(best)].stamp) best = i;
    }
    return best;
}

}  // namespace

int findVictim(const VoiceSnapshots& voices) {
    int choice =
        oldest(voices, [](const VoiceSnapshot& v) { return v.envelopeIdle && !v.hasPending && v.tailCounter > 0; });
    if (choice >= 0) return choice;

    choice = oldest(voices, [](const VoiceSnapshot& v) { return v.releasing && !v.hasPending; });
    if (choice >= 0) return choice;

    // The third tier picks the lowest envelope level among voices without a pending note, with
    // equal levels going to the smaller stamp.
    for (int i = 0; i < kNumVoices; ++i) {
        const VoiceSnapshot& v = voices[static_cast<std::size_t>(i)];
        if (v.hasPending) continue;
        if (choice < 0) {
            choice = i;
            continue;
        }
        const VoiceSnapshot& c = voices[static_cast<std::size_t>(choice)];
        if (v.envelopeLevel < c.envelopeLevel || (v.envelopeLevel == c.envelopeLevel && v.stamp < c.stamp)) choice = i;
    }
    if (choice >= 0) return choice;

    // This is reached only when every voice has a pending note.
    return oldest(voices, [](const VoiceSnapshot&) { return true; });
}

bool HeldNotes::push(const NoteId& id, float velocity) {
    // When full, count stays at kCapacity and the key is dropped.
    if (count >= kCapacity) return false;
    entries[static_cast<std::size_t>(count++)] = Entry{id, velocity};
    return true;
}

void HeldNotes::drop(const NoteId& query) {
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        const Entry& e = entries[static_cast<std::size_t>(i)];
        // Entries that do not match slide down over the removed ones, so order is kept; a query
        // matching nothing leaves count unchanged.
        if (!matches(query, e.id)) entries[static_cast<std::size_t>(kept++)] = e;
    }
    count = kept;
}

}  // namespace tarnwick::dsp
