/*
 * Tests matching of NoteId values, the choice of a free voice or of a voice to steal from an array
 * of VoiceSnapshot, and the HeldNotes stack of held notes. The tests drive the engine's pure
 * functions matches, findFreeVoice and findVictim with hand-built snapshot arrays.
 */
#include "engine/VoiceAllocation.h"

#include <gtest/gtest.h>

namespace tarnwick::dsp {
namespace {

// A NoteId here is written as id, port, channel and key, with −1 meaning none or any. When both
// sides carry an id, the ids alone decide, even across keys. Otherwise the query's −1 fields match
// anything and its other fields must equal the stored ones.
TEST(NoteIdMatching, IdsDecideWhenBothCarryOne) {
    struct Case {
        const char* label;
        NoteId query, stored;
        bool want;
    };
    constexpr Case kCases[] = {
        {"same id, other key", {7, 0, 0, 61}, {7, 0, 0, 60}, true},
        {"other id, same key", {8, 0, 0, 60}, {7, 0, 0, 60}, false},
        {"query without id, same fields", {-1, 0, 3, 60}, {7, 0, 3, 60}, true},
        {"stored without id, fields decide", {5, 0, 3, 60}, {-1, 0, 3, 60}, true},
        {"other channel", {-1, 0, 2, 60}, {-1, 0, 3, 60}, false},
        {"other port", {-1, 1, 3, 60}, {-1, 0, 3, 60}, false},
        {"wildcard port and channel", {-1, -1, -1, 60}, {-1, 4, 9, 60}, true},
        {"wildcard key only", {-1, 0, 3, -1}, {-1, 0, 3, 12}, true},
        {"all wildcards", {-1, -1, -1, -1}, {3, 2, 1, 0}, true},
    };
    for (const auto& c : kCases) EXPECT_EQ(matches(c.query, c.stored), c.want) << c.label;
}

// Busy voices holding their sustain, stamps 1..8 in index order.
VoiceSnapshots sustaining() {
    // Every voice is busy at envelope 0.8, and older voices have smaller stamps, so with nothing
    // else set voice 0 is the oldest.
    VoiceSnapshots v{};
    for (int i = 0; i < kNumVoices; ++i)
        v[static_cast<std::size_t>(i)] = {false, false, 0.8f, false, 0, static_cast<std::uint64_t>(i + 1)};
    return v;
}

// findFreeVoice returns −1 when no voice is free, and otherwise the lowest index that is silent. A
// voice with a non-zero tailCounter or a pending note does not count as free.
TEST(VoiceAllocation, FreeVoiceIsTheLowestSilentOne) {
    auto v = sustaining();
    EXPECT_EQ(findFreeVoice(v), -1);
    v[5] = VoiceSnapshot{};
    v[3] = VoiceSnapshot{};
    EXPECT_EQ(findFreeVoice(v), 3);
    v[3].tailCounter = 10;  // still ringing through the gate
    EXPECT_EQ(findFreeVoice(v), 5);
    v[5].hasPending = true;  // silent, but about to start a note
    EXPECT_EQ(findFreeVoice(v), -1);
}

// Preference order: ringing tails first, oldest stamp winning, but not tails waiting for a
// takeover. Then the oldest releasing voice without a pending note. Then the quietest voice
// without one, ties going to the older and then the lower index. If every voice is pending, the
// oldest of all.
TEST(VoiceAllocation, VictimOrderOfPreference) {
    struct Case {
        const char* label;
        void (*arrange)(VoiceSnapshots&);
        int want;
    };
    const Case kCases[] = {
        {"oldest ringing tail first",
         [](VoiceSnapshots& v) {
             v[3] = {true, false, 0.f, false, 100, 9};
             // Stamp 4 is older than voice 3's stamp 9, so voice 5 is chosen over voice 3 and over
             // the releasing voice 1.
             v[5] = {true, false, 0.f, false, 100, 4};
             v[1].releasing = true;
             v[1].envelopeLevel = 0.01f;
         },
         5},
        {"a tail waiting for a takeover does not count",
         [](VoiceSnapshots& v) {
             v[3] = {true, false, 0.f, true, 100, 9};
             v[6].releasing = true;
         },
         6},
        {"oldest releasing before quietest",
         [](VoiceSnapshots& v) {
             v[2].releasing = true;
             v[2].stamp = 7;
             v[6].releasing = true;
             v[6].stamp = 3;
             v[7].envelopeLevel = 0.001f;
         },
         6},
        {"releasing with a pending note is skipped",
         [](VoiceSnapshots& v) {
             v[2].releasing = true;
             v[2].hasPending = true;
             v[4].envelopeLevel = 0.2f;
         },
         4},
        {"quietest",
         [](VoiceSnapshots& v) {
             v[1].envelopeLevel = 0.5f;
             v[6].envelopeLevel = 0.3f;
         },
         6},
        {"equal levels: older",
         [](VoiceSnapshots& v) {
             v[1].envelopeLevel = 0.3f;
             v[6].envelopeLevel = 0.3f;
             v[6].stamp = 0;
         },
         6},
        {"equal levels and stamps: lower index",
         [](VoiceSnapshots& v) {
             v[4].envelopeLevel = 0.3f;
             v[2].envelopeLevel = 0.3f;
             v[4].stamp = v[2].stamp = 1;
         },
         2},
        {"quietest ignores voices with a pending note",
         [](VoiceSnapshots& v) {
             v[0].envelopeLevel = 0.f;
             v[0].hasPending = true;
         },
         1},
        {"all pending: oldest of all",
         [](VoiceSnapshots& v) {
             for (auto& s : v) s.hasPending = true;
             v[5].stamp = 0;
         },
         5},
    };
    for (const auto& c : kCases) {
        auto v = sustaining();
        c.arrange(v);
        EXPECT_EQ(findVictim(v), c.want) << c.label;
    }
}

// push fails once kCapacity notes are held. newest is the last note pushed.
TEST(HeldNotes, StackKeepsOrderAndCapacity) {
    HeldNotes held;
    for (int k = 0; k < HeldNotes::kCapacity; ++k)
        EXPECT_TRUE(held.push({-1, 0, 0, static_cast<std::int16_t>(60 + k)}, 0.5f));
    EXPECT_FALSE(held.push({-1, 0, 0, 99}, 0.5f));
    EXPECT_EQ(held.size(), HeldNotes::kCapacity);
    EXPECT_EQ(held.newest().id.key, 60 + HeldNotes::kCapacity - 1);

    held.drop({-1, -1, -1, 62});
    ASSERT_EQ(held.size(), HeldNotes::kCapacity - 1);
    // Dropping key 62 closes the gap in place, so the later notes shift down one slot in their
    // order.
    EXPECT_EQ(held[1].id.key, 61);
    EXPECT_EQ(held[2].id.key, 63);

    held.drop({-1, 0, 0, -1});  // every key on port 0, channel 0
    EXPECT_TRUE(held.empty());
    held.drop({-1, -1, -1, 60});  // an empty stack stays empty
    EXPECT_TRUE(held.empty());
}

}  // namespace
}  // namespace tarnwick::dsp
