// Test helpers for the value-move sections: run one section on a small
// Genome, look moves up by label, and apply a move with a scripted random
// source that replays given raw outputs.
#pragma once

#include "genetics/ValueMoves.h"

#include "plugin/params/ParameterRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick::genetics::detail::testing {

using SectionFn = void (*)(const CatalogueState&, Builder&);

// The raw output whose uniform draw is exactly u (u a multiple of 2^-64 in [0, 1)).
constexpr std::uint64_t raw(double u) { return static_cast<std::uint64_t>(u * 0x1p64); }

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

inline void expectWrites(const std::vector<Write>& got, const std::vector<Write>& want, const std::string& what);

class SectionTest : public ::testing::Test {
protected:
    SectionTest() { context.rig = &rig; }

    std::vector<Move> movesOf(SectionFn section, const Genome& g, std::int32_t generation = 1) const {
        const Roles roles = rolesOf(g);
        const Scales scales = scalesFor(generation);
        const CatalogueState state = catalogueState(g, roles, context, scales, g);
        std::vector<Move> out;
        Builder builder(rig, out);
        section(state, builder);
        return out;
    }

    std::vector<Offer> offersOf(SectionFn section, const Genome& g, std::int32_t generation = 1) const {
        std::vector<Offer> out;
        for (const Move& m : movesOf(section, g, generation))
            out.push_back({m.label, m.weight, m.flag, m.family, m.ids});
        return out;
    }

    std::vector<std::string> labelsOf(SectionFn section, const Genome& g, std::int32_t generation = 1) const {
        std::vector<std::string> out;
        for (const Move& m : movesOf(section, g, generation)) out.push_back(m.label);
        return out;
    }

    // The `nth` move (0-based) with this label, or a failure.
    Move moveOf(SectionFn section, const Genome& g, const std::string& label) const {
        for (Move& m : movesOf(section, g))
            if (m.label == label) return std::move(m);
        ADD_FAILURE() << "no move " << label;
        return Move{};
    }

    // Applies the move to a copy of `g` with a source that replays `outputs`;
    // expects the move to take exactly those outputs and returns the values it
    // wrote, in order.
    std::vector<Write> applyScripted(const Move& move, const Genome& g, std::vector<std::uint64_t> outputs) const {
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
        for (const LabelCase& c : cases) EXPECT_EQ(labelsOf(section, c.genome), c.labels) << c.what;
    }

    void expectDraws(SectionFn section, std::span<const DrawCase> cases) const {
        for (const DrawCase& c : cases)
            expectWrites(applyScripted(moveOf(section, *c.genome, c.label), *c.genome, c.outputs), c.writes, c.what);
    }

    ParameterRig rig;
    Context context;
};

// Compares writes with a relative tolerance on the values.
inline void expectWrites(const std::vector<Write>& got, const std::vector<Write>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].first, want[i].first) << what << " write " << i;
        EXPECT_NEAR(got[i].second, want[i].second, 1e-9 * (1.0 + std::abs(want[i].second))) << what << " write " << i;
    }
}

}  // namespace tarnwick::genetics::detail::testing
