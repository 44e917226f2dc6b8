#pragma once

#include <atomic>
#include <cstdint>

namespace tarnwick {

// The meters the editor shows: the sequencer's step, the output peaks and the
// effect meters. One per plug-in instance, owned by it. The audio thread writes
// every field after each block (the effect chain the five effect fields); the
// editor's timers read them without locks. Each field is its own relaxed
// atomic: readers need a recent value of each, never a consistent set.
struct MeterSource {
    // Step on which the shared step sequencer stands, 0 to 15.
    std::atomic<std::int32_t> sequencerStep{0};
    // Decaying output peaks, linear (1 = full scale).
    std::atomic<float> outputLeft{0.f};
    std::atomic<float> outputRight{0.f};
    // Gain change of the multiband compressor's bands in dB (negative while a
    // band is pushed down); 0 while the compressor is bypassed.
    std::atomic<float> bandLow{0.f};
    std::atomic<float> bandMid{0.f};
    std::atomic<float> bandHigh{0.f};
    // The phaser's two sweep positions, 0..1; 0 while the phaser is bypassed.
    std::atomic<float> sweepA{0.f};
    std::atomic<float> sweepB{0.f};
    // The rate in use (48000 when the host gave none). Written by activate.
    std::atomic<double> sampleRate{48000.0};

    // The eight 32-bit fields to 0 (activate, reset and a patch reset).
    void clearLevels() {
        sequencerStep.store(0, std::memory_order_relaxed);
        for (std::atomic<float>* f : {&outputLeft, &outputRight, &bandLow, &bandMid, &bandHigh, &sweepA, &sweepB})
            f->store(0.f, std::memory_order_relaxed);
    }

    static_assert(std::atomic<float>::is_always_lock_free && std::atomic<double>::is_always_lock_free);
};

}  // namespace tarnwick
