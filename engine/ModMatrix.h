#pragma once
// The per-voice modulation routes as the parameter rig publishes them for the
// engine. A plain fixed-size record: the rig rebuilds an inactive copy on the
// main thread and flips to it; the engine bridge copies the active one into
// EngineConfig once per control tick, and voices compile it into their own
// route tables when `generation` changes.

#include <array>
#include <cstdint>

#include "engine/ModDest.h"
#include "engine/ModSource.h"

namespace tarnwick::dsp {

struct ModRoute {
    ModSource source = source::kNone;
    ModDest dest = dest::kNone;
    float depth = 0.f;  // engine units for the row's depth
    float base = 0.f;   // engine units for a depth of 0
};

struct ModMatrix {
    static constexpr int kMaxRoutes = 64;

    std::array<ModRoute, kMaxRoutes> routes{};
    std::int32_t count = 0;        // valid routes, 0..64
    std::uint32_t generation = 0;  // publish count of the rig
    std::uint8_t fnInputs = 0;     // bit g: a route feeds function generator g's input
    std::uint8_t seqClock = 0;     // 1: a route feeds the sequencer clock
    // Bit i: a parameter route reads per-voice source index i, so voices keep
    // that source running although no voice route uses it.
    std::uint32_t sourceMask = 0;
};

}  // namespace tarnwick::dsp
