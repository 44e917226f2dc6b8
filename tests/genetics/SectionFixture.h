// A small fixture for the value-move sections: builds one or more sections'
// moves for a Genome against a fresh rig, finds moves by label, and applies
// a move with scripted raw draws.
#pragma once

#include "genetics/ValueMoves.h"
#include "plugin/params/ParameterRig.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace tarnwick::genetics::detail::testing {

using SectionFn = void (*)(const CatalogueState&, Builder&);

// The raw engine output whose uniform draw is u, for 0 <= u < 1.
constexpr std::uint64_t at(double u) { return static_cast<std::uint64_t>(u * 0x1p64); }
// The largest output: its uniform draw rounds to exactly 1.
constexpr std::uint64_t kTop = ~0ull;
// Raw outputs whose draw is below 0.5 (up, add, keep) and above (down).
constexpr std::uint64_t kUp = at(0.25);
constexpr std::uint64_t kDown = at(0.75);

class SectionTest : public ::testing::Test {
protected:
    SectionTest() { context.rig = &rig; }

    std::vector<Move> collect(std::initializer_list<SectionFn> sections, const Genome& genome, const Genome& parent,
                              const Scales& scales) const {
        const Roles roles = rolesOf(genome);
        const CatalogueState state = catalogueState(genome, roles, context, scales, parent);
        std::vector<Move> out;
        Builder builder(rig, out);
        for (const SectionFn section : sections) section(state, builder);
        return out;
    }
    std::vector<Move> collect(SectionFn section, const Genome& genome, std::int32_t generation = 1) const {
        return collect({section}, genome, genome, scalesFor(generation));
    }

    // Applies `move` to a copy of `genome`, handing out `draws` first.
    static Genome applied(const Move& move, Genome genome, std::initializer_list<std::uint64_t> draws,
                          std::uint64_t* drawsTaken = nullptr) {
        const std::vector<std::uint64_t> script(draws);
        Rng rng = Rng::replaying(script);
        move.apply(genome, rng);
        if (drawsTaken != nullptr) *drawsTaken = rng.drawCount();
        return genome;
    }

    ParameterRig rig;
    Context context;
};

inline std::vector<std::string> labelsOf(const std::vector<Move>& moves) {
    std::vector<std::string> labels;
    for (const Move& m : moves) labels.push_back(m.label);
    return labels;
}

// The `occurrence`-th move (from 0) with this label, or null.
inline const Move* named(const std::vector<Move>& moves, const std::string& label, int occurrence = 0) {
    for (const Move& m : moves)
        if (m.label == label && occurrence-- == 0) return &m;
    return nullptr;
}

// The ids of a Genome's change log, in order.
inline std::vector<std::uint32_t> changedIds(const Genome& genome) {
    std::vector<std::uint32_t> ids;
    for (const Change& c : genome.changes) ids.push_back(c.id);
    return ids;
}

}  // namespace tarnwick::genetics::detail::testing
