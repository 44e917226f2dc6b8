// The routing-move catalogue: moves that add modulation rows, rescale their
// depths or remove them, and small modulation scenes (vibrato, tremolo, a
// pitch blip, an arpeggio) that add several rows at once together with the
// values that make them heard. Also the routing helpers the guard shares:
// the depth cap of a row and the classes of the modulation sources.
//
// RoutingMoves.cpp holds the entry, the source and destination lists and the
// row-adding moves; RoutingScenes.cpp the scenes and row edits;
// RoutingHelpers.cpp depthCap, wakeSource and the value write. Main thread,
// inside a breeding call.
#pragma once

#include "genetics/Move.h"
#include "genetics/Roles.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::genetics::detail {

// How a modulation source behaves, for depth caps and the pairing table.
enum class SourceClass {
    Envelope,  // Env 1, Env 2
    Velocity,
    Note,
    Performance,  // wheel, macros, pressure, bend, controllers, slide
    Lfo,
    Function,  // function generators 1 and 2
    Sequencer,
    Gate,  // end-of-rise gates, sequencer gate
    Other,
};

SourceClass sourceClass(dsp::ModSource source);
// Sources that swing both ways around the set value: the LFOs, note, pitch
// bend and the sequencer.
bool sourceIsBipolar(dsp::ModSource source);

// The largest depth magnitude a row from source into id may have, in
// [0, 1]. Operator pitches depend on the source class; a few times and
// rates have their own caps; everything else 1. `roles` is rolesOf(genome).
double depthCap(const Genome& genome, const Roles& roles, dsp::ModSource source, std::uint32_t id);

// Makes an idle source heard before a row connects it: raises a level left
// near zero (unless a performance row holds it), gives an untouched Env 2 a
// shape, makes a free-running function generator fire, fills an empty
// sequencer lane. Every write is logged to `log` as a value Change that no
// move made; callers pass the Genome's own change log.
void wakeSource(Genome& genome, const Context& context, dsp::ModSource source, Rng& rng, std::vector<Change>& log);

// The value write of the routing code: clamps through the descriptor
// (unclamped for an id the rig lacks), stores and logs a value Change with
// byMove false.
void routingPut(Genome& genome, const ParameterRig& rig, std::uint32_t id, double value);

// Depth range and sign of a row-adding move.
enum class Sign { Positive, Negative, Either };
struct Pairing {
    double lo = 0.0;
    double hi = 0.0;
    Sign sign = Sign::Positive;

    friend bool operator==(const Pairing&, const Pairing&) = default;
};

// The pairing table: whether a row from source may drive destination and
// how deep, read from `genome` and its Roles; nothing for a pair without
// an entry. Bipolar sources always get Sign::Either.
std::optional<Pairing> pairing(const Genome& genome, const Roles& roles, const ParameterRig& rig, dsp::ModSource source,
                               std::uint32_t destination);

// Appends the routing moves of `genome` to `out`; never clears or reorders
// what `out` already holds. Nothing unless the Context enables modulation.
void collectRoutingMoves(const Genome& genome, const Roles& roles, const Context& context, const Scales& scales,
                         const Genome& parent, std::vector<Move>& out);

// What the scene and row-edit moves read; built once per catalogue call.
struct RoutingState {
    const Genome& genome;
    const Roles& roles;
    const Context& context;
    const Scales& scales;
    const Genome& parent;
    const ParameterRig& rig;
    std::vector<std::int32_t> vibratoOps;  // ratio-mode operators that are not idle
    std::vector<std::int32_t> tremoloOps;  // pure carriers at level 0.25 or more
};

// "source -> target", the label of a row.
std::string rowLabel(const ParameterRig& rig, dsp::ModSource source, std::uint32_t destination);

// Scene sections (RoutingScenes.cpp), in catalogue order.
void vibratoBlipArpeggioMoves(const RoutingState& state, std::vector<Move>& out);
void tremoloMoves(const RoutingState& state, std::vector<Move>& out);
void depthChangeMoves(const RoutingState& state, std::vector<Move>& out);
void removalMoves(const RoutingState& state, std::vector<Move>& out);

}  // namespace tarnwick::genetics::detail
