#pragma once
// What the audio thread tells the editor about incoming notes and
// controllers, and the editor's MIDI channel choice the audio thread obeys.
// Both belong to the plug-in instance; the editor only holds references.

#include <array>
#include <atomic>
#include <cstdint>

namespace tarnwick {

// Activity counters and held keys. Written only by the audio thread, read
// by the editor's timers. The counters only move (and wrap): the editor
// compares them with its own last-seen copies.
struct MidiActivity {
    // Counter indices follow the modulation source numbers; controller n
    // counts at kController + n.
    static constexpr int kVelocity = 5;
    static constexpr int kNote = 6;
    static constexpr int kModWheel = 7;
    static constexpr int kPressure = 16;
    static constexpr int kPitchBend = 17;
    static constexpr int kSlide = 29;
    static constexpr int kController = 30;
    static constexpr int kCounters = kController + 128;

    void bump(int index) { counters[static_cast<std::size_t>(index)].fetch_add(1, std::memory_order_relaxed); }
    std::int32_t count(int index) const {
        return counters[static_cast<std::size_t>(index)].load(std::memory_order_relaxed);
    }
    std::uint16_t held(int key) const {
        return heldKeys[static_cast<std::size_t>(key)].load(std::memory_order_relaxed);
    }
    void clearHeld() {
        for (auto& k : heldKeys) k.store(0, std::memory_order_relaxed);
    }

    std::array<std::atomic<std::int32_t>, kCounters> counters{};
    // Per key, one bit per MIDI channel 0-15 on which it is held.
    std::array<std::atomic<std::uint16_t>, 128> heldKeys{};
};

// The MIDI channel filter: 0 takes every channel, 1-16 only that channel.
// Written by the editor's settings page, read by the audio thread; a change
// applies from the next message.
struct MidiFilter {
    std::atomic<std::int32_t> channel{0};
};

}  // namespace tarnwick
