// A small fixture for the value-move sections: builds one or more sections'
// moves for a Genome against a fresh rig, finds moves by label, applies a
// move with scripted raw draws, and checks tables of offers and draws.
#pragma once

#include "genetics/ValueMoves.h"
#include "params/ParameterRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <span>
#include <string>
#include <utility>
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

// One offered move as a comparable row.
struct Offer {
    std::string label;
    double weight = 0.0;
    bool flag = false;
    std::int32_t family = 0;
    std::vector<std::uint32_t> ids;
    friend bool operator==(const Offer&, const Offer&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Offer& o) {
        os << '{' << o.label << ", " << o.weight << ", " << o.flag << ", " << o.family << ", {";
        for (auto id : o.ids) os << id << ' ';
        return os << "}}";
    }
};

// A value written by a move: (id, new value).
using Write = std::pair<std::uint32_t, double>;

// A Genome with a graph (edges | carriers << 8) and values.
inline Genome patch(std::uint16_t graphCode, std::initializer_list<std::pair<const std::uint32_t, double>> values) {
    Genome g;
    g.graph = dsp::AlgoGraph::fromCode(graphCode);
    g.values = values;
    return g;
}

// A table row of offered labels for a patch.
struct LabelCase {
    const char* what;
    Genome genome;
    std::vector<std::string> labels;
};

// A table row of one move applied with scripted draws: the raw outputs it
// must take and the values it must write.
struct DrawCase {
    const char* what;
    const Genome* genome;
    const char* label;  // the first move with this label
    std::vector<std::uint64_t> outputs;
    std::vector<Write> writes;
};

// Compares writes with a relative tolerance on the values.
inline void expectWrites(const std::vector<Write>& got, const std::vector<Write>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].first, want[i].first) << what << " write " << i;
        EXPECT_NEAR(got[i].second, want[i].second, 1e-9 * (1.0 + std::abs(want[i].second))) << what << " write " << i;
    }
}

inline std::vector<std::string> labelsOf(const std::vector<Move>& moves) {
    std::vector<std::string> labels;
    for (const Move& m : moves) labels.push_back(m.label);
    return labels;
}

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

    std::vector<Offer> offersOf(SectionFn section, const Genome& g, std::int32_t generation = 1) const {
        std::vector<Offer> out;
        for (const Move& m : collect(section, g, generation))
            out.push_back({m.label, m.weight, m.flag, m.family, m.ids});
        return out;
    }

    // The first move of `section` with this label, or a failure.
    Move moveOf(SectionFn section, const Genome& g, const std::string& label) const {
        for (Move& m : collect(section, g))
            if (m.label == label) return std::move(m);
        ADD_FAILURE() << "no move " << label;
        return Move{};
    }

    // Applies the move to a copy of `g` with a source that replays `outputs`;
    // expects the move to take exactly those outputs and returns the values it
    // wrote, in order.
    static std::vector<Write> applyScripted(const Move& move, const Genome& g, std::vector<std::uint64_t> outputs) {
        Genome child = g;
        Rng rng = Rng::replaying(outputs);
        if (move.apply) move.apply(child, rng);
        EXPECT_EQ(rng.drawCount(), outputs.size()) << move.label << ": draws taken";
        std::vector<Write> writes;
        for (const Change& c : child.changes)
            if (c.kind == change_kind::kValue) writes.push_back({c.id, c.after});
        return writes;
    }

    void expectLabels(SectionFn section, std::span<const LabelCase> cases) const {
        for (const LabelCase& c : cases) EXPECT_EQ(labelsOf(collect(section, c.genome)), c.labels) << c.what;
    }

    void expectDraws(SectionFn section, std::span<const DrawCase> cases) const {
        for (const DrawCase& c : cases)
            expectWrites(applyScripted(moveOf(section, *c.genome, c.label), *c.genome, c.outputs), c.writes, c.what);
    }

    ParameterRig rig;
    Context context;
};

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
