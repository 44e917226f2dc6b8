// The modulation matrix as the rig keeps it (rows of source, target, depth)
// and as it publishes it for the audio thread: voice routes for the engine
// (dsp::ModMatrix) and routes to plain parameters for the engine bridge.
#pragma once

#include "engine/ModMatrix.h"
#include "engine/ModSource.h"

#include <array>
#include <cstdint>

namespace tarnwick {

class Parameter;

// One row of the matrix. A pair (source, target) occurs at most once.
struct ModAssignment {
    dsp::ModSource source = dsp::source::kNone;
    std::uint32_t target = 0;  // parameter id
    double depth = 1.0;        // -1..1
    friend bool operator==(const ModAssignment&, const ModAssignment&) = default;
};

// A route to a parameter that has no per-voice destination: the bridge adds
// depth x source value to the parameter's modulation offset.
struct ParamRoute {
    dsp::ModSource source = dsp::source::kNone;
    Parameter* param = nullptr;  // a parameter of the same rig
    float depth = 0.f;           // the row depth, unscaled
    float base = 0.f;            // always 0
};

struct ParamRouteTable {
    static constexpr int kMaxRoutes = 64;
    std::array<ParamRoute, kMaxRoutes> routes{};
    std::int32_t count = 0;
};

// One publication: both tables built from the same rows.
struct PublishedModulation {
    dsp::ModMatrix matrix{};
    ParamRouteTable paramRoutes{};
};

// Source-specific routing rule alone, for any source value: an envelope or an
// LFO may not modulate its own parameters.
bool routingIsSupported(dsp::ModSource source, std::uint32_t paramId);

// The voice-source bit a parameter route sets in ModMatrix::sourceMask; 0 for
// sources the voices need not keep running for it (velocity, note, macros).
std::uint32_t voiceSourceBit(dsp::ModSource source);

}  // namespace tarnwick
