#pragma once
// Notes and gestures from the editor's on-screen and computer keyboards to
// the audio thread: a single-producer, single-consumer ring of 256 slots
// (at most 255 waiting). The producer is the editor on the main thread, the
// consumer the processing loop at the start of every block. Neither side
// allocates, locks or waits; a push into a full ring is dropped. The ring
// fills whenever the host is not processing, so the last kNoteOffReserve
// slots take only note-offs: note-ons, timbre and bends are dropped first and
// a key that sounds can always be released.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

namespace tarnwick {

class UiNoteQueue {
public:
    // Kind in bits 0-7 of an entry's word; the key, as a signed 16-bit
    // number, in bits 16-31.
    enum Kind : std::uint8_t {
        kNoteOn = 0,     // value: velocity 0..1
        kNoteOff = 1,    // value: 0 plain release, else keep the global bend
        kTimbre = 2,     // value: 0..1
        kPitchBend = 3,  // value: semitones of the key
    };
    struct Entry {
        std::int32_t word = 0;
        float value = 0.f;
    };
    static constexpr std::uint64_t kSlots = 256;
    // One note-off for every key.
    static constexpr std::uint64_t kNoteOffReserve = 128;

    static constexpr std::int32_t pack(Kind kind, int key) {
        return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(key)) << 16) |
                                         static_cast<std::uint32_t>(kind));
    }
    static constexpr std::uint8_t kindOf(std::int32_t word) { return static_cast<std::uint8_t>(word & 0xFF); }
    static constexpr int keyOf(std::int32_t word) {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(word) >> 16));
    }

    // Producer: stores the entry and calls wake; false (and nothing else
    // happens) when the ring is full, or for anything but a note-off when
    // only the reserve is left.
    bool push(std::int32_t word, float value) {
        const std::uint64_t w = write.load(std::memory_order_relaxed);
        const std::uint64_t next = (w + 1) % kSlots;
        const std::uint64_t r = read.load(std::memory_order_acquire);
        if (next == r) return false;
        const std::uint64_t freeSlots = kSlots - 1 - (w + kSlots - r) % kSlots;
        if (kindOf(word) != kNoteOff && freeSlots <= kNoteOffReserve) return false;
        entries[w] = {word, value};
        write.store(next, std::memory_order_release);
        if (wake) wake();
        return true;
    }

    // Consumer: takes the oldest entry; false when the ring is empty.
    bool pop(Entry& out) {
        const std::uint64_t r = read.load(std::memory_order_relaxed);
        if (r == write.load(std::memory_order_acquire)) return false;
        out = entries[r];
        read.store((r + 1) % kSlots, std::memory_order_release);
        return true;
    }

    // Installed once by the instance before any push (the host's request-process).
    std::function<void()> wake;

private:
    std::array<Entry, kSlots> entries{};
    std::atomic<std::uint64_t> write{0};
    std::atomic<std::uint64_t> read{0};
};

}  // namespace tarnwick
