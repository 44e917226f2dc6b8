// The value-move catalogue: every move that changes parameter values of a
// Genome (never its modulation rows). collectValueMoves computes what all
// sections share once, then lets each section append its moves, in
// catalogue order, through a Builder.
//
// Adding a section's moves: fill its function (declared below) in its own
// file. A single-parameter move is one Builder::param call with a value
// function (const Genome&, Rng&, double current) -> new plain value; the
// Builder wraps it as read current, compute, put. A move that writes several
// parameters, or writes conditionally, is a Move built by hand whose apply
// writes through put once per parameter, appended with Builder::add.
#pragma once

#include "genetics/Move.h"
#include "genetics/Roles.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick::genetics::detail {

// What every section reads; computed once per catalogue call.
struct CatalogueState {
    const Genome& genome;  // the Genome whose moves are listed (the child)
    const Roles& roles;    // rolesOf(genome)
    const Context& context;
    const Scales& scales;  // of the child's generation
    const Genome& parent;  // the Genome the child is bred from (effect moves read it)
    const ParameterRig& rig;
    double stepExponent;        // E
    double boldness;            // B
    bool structural;            // mode and type changes allowed
    std::int32_t loudCarriers;  // carriers at level 0.15 or more
    double crossMod;            // kCrossMod / 100
    bool subActive;             // sub level at least 10, or a row into it
};

CatalogueState catalogueState(const Genome& genome, const Roles& roles, const Context& context, const Scales& scales,
                              const Genome& parent);

// Appends moves with a weight above 0 (0, negative and NaN weights are
// dropped); nothing else is checked.
class Builder {
public:
    Builder(const ParameterRig& rig, std::vector<Move>& out) : rig(&rig), out(&out) {}

    template <class F>
    void param(Category category, double weight, std::uint32_t id, std::string label, F fn, bool flag,
               std::int32_t family = 0);

    // A direct move: `apply` (Genome&, Rng&) writes each of `ids` it changes
    // through put.
    template <class A>
    void direct(Category category, double weight, std::vector<std::uint32_t> ids, std::string label, A apply, bool flag,
                std::int32_t family = 0) {
        Move move;
        move.category = category;
        move.weight = weight;
        move.flag = flag;
        move.family = family;
        move.ids = std::move(ids);
        move.label = std::move(label);
        move.apply = std::move(apply);
        add(std::move(move));
    }

    // A direct move, built by hand.
    void add(Move move) {
        if (move.weight > 0.0) out->push_back(std::move(move));
    }

    const ParameterRig& parameterRig() const { return *rig; }

private:
    const ParameterRig* rig;
    std::vector<Move>* out;
};

// Appends the value moves of `genome` to `out` in catalogue order; never
// clears or reorders what `out` already holds.
void collectValueMoves(const Genome& genome, const Roles& roles, const Context& context, const Scales& scales,
                       const Genome& parent, std::vector<Move>& out);

// The sections, in catalogue order (each in its own file).
void operatorMoves(const CatalogueState& state, Builder& builder);  // operators 1..4, then pairs
void oscillatorMoves(const CatalogueState& state, Builder& builder);
void algorithmMoves(const CatalogueState& state, Builder& builder);
void subNoiseMoves(const CatalogueState& state, Builder& builder);
void filterMoves(const CatalogueState& state, Builder& builder);
void envelopeMoves(const CatalogueState& state, Builder& builder);
void lfoMoves(const CatalogueState& state, Builder& builder);
void functionGeneratorMoves(const CatalogueState& state, Builder& builder);
void sequencerMoves(const CatalogueState& state, Builder& builder);
void effectMoves(const CatalogueState& state, Builder& builder);
void effectSwitchMoves(const CatalogueState& state, Builder& builder);
void voiceMoves(const CatalogueState& state, Builder& builder);

// ---------------------------------------------------------------------------
// Template definitions.

template <class F>
void Builder::param(Category category, double weight, std::uint32_t id, std::string label, F fn, bool flag,
                    std::int32_t family) {
    if (!(weight > 0.0)) return;
    Move move;
    move.category = category;
    move.weight = weight;
    move.flag = flag;
    move.family = family;
    move.ids = {id};
    move.label = std::move(label);
    move.apply = [id, fn = std::move(fn), rig = rig](Genome& genome, Rng& rng) {
        const double current = genome.value(id, 0.0);
        const double proposed = fn(static_cast<const Genome&>(genome), rng, current);
        put(genome, *rig, id, proposed);
    };
    out->push_back(std::move(move));
}

}  // namespace tarnwick::genetics::detail
