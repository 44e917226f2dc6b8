// TripleBuffer: hands a fixed-size record from one writer thread to one
// reader thread without locks or waiting. The writer and the reader each own
// one slot; the third slot changes hands only through one atomic byte that
// holds its index (bits 0..1) and a "fresh" bit (4) set while it holds a
// publication the reader has not taken. The writer never disturbs the slot
// being read, and when it publishes several times between two reads the
// reader takes only the newest.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace tarnwick {

template <typename T>
class TripleBuffer {
public:
    // Writer: the slot to fill; it becomes visible at publish().
    T& writeSlot() { return slots[writeIndex]; }
    void publish() {
        const std::uint8_t old =
            middle.exchange(static_cast<std::uint8_t>(writeIndex | kFresh), std::memory_order_acq_rel);
        writeIndex = old & kIndexMask;
    }

    // Reader: takes the newest publication when there is one; true when it
    // did. readSlot() then stays put until the next take.
    bool take() {
        if ((middle.load(std::memory_order_acquire) & kFresh) == 0) return false;
        const std::uint8_t old = middle.exchange(readIndex, std::memory_order_acq_rel);
        readIndex = old & kIndexMask;
        return true;
    }
    const T& readSlot() const { return slots[readIndex]; }

    // Before either thread runs: the same value in every slot.
    void fill(const T& value) { slots.fill(value); }

private:
    static constexpr std::uint8_t kIndexMask = 3;
    static constexpr std::uint8_t kFresh = 4;

    std::array<T, 3> slots{};
    std::uint8_t writeIndex = 0;  // writer's own
    std::uint8_t readIndex = 1;   // reader's own
    std::atomic<std::uint8_t> middle{2};
};

}  // namespace tarnwick
