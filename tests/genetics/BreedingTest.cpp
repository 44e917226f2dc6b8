// The breeding driver with catalogues injected by the tests, so that the
// draws, phases and weight rules show without the real move sections.
#include "genetics/Breeding.h"

#include "genetics/RigValues.h"
#include "params/ParamDesc.h"
#include "params/ParamIds.h"
#include "params/ParameterRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarnwick::genetics {
namespace {

using detail::Move;

// Ids of test moves: kMoveIds + 100 * category + n. The rig has no such
// parameters, so drift and the guard leave them alone.
constexpr std::uint32_t kMoveIds = 100000;

// Undoes the test id layout: id 100203 gives (100203 - 100000) / 100 = 2, the category with index
// 2. The result means something only for ids built from kMoveIds.
Category categoryOfMove(std::uint32_t id) { return static_cast<Category>((id - kMoveIds) / 100); }
// The first move of each category has no label.
std::string labelOf(std::uint32_t id) { return id % 100 == 0 ? "" : "m" + std::to_string(id); }

// Offers `count[c]` moves per category, each writing its own id once.
struct TestCatalogue {
    // Weight of every move in a category, indexed by category index. Categories left unset are
    // zero.
    std::array<double, kNumCategories> weight = {};
    // Number of moves category c offers. Ids stay unique only while a count is below 100, since n
    // is added to 100 * c.
    std::array<int, kNumCategories> count = {};
    std::array<bool, kNumCategories> flag = {};
    std::array<std::int32_t, kNumCategories> family = {};
    // When true, each move writes a uniform draw from the breeding Rng instead of 1.0. This lets
    // the determinism test see whether the random stream is reproduced.
    bool drawsInApply = false;

    // Has the catalogue call shape that detail::mutate and detail::collect take. It appends moves
    // in category order, then by n. It ignores the genome, roles, scales and parent arguments and
    // reads only context.rig.
    void operator()(const Genome&, const Roles&, const Context& context, const detail::Scales&, const Genome&,
                    std::vector<Move>& out) const {
        // The lambdas keep this raw pointer, so the fixture's rig must outlive every move that is
        // applied.
        const ParameterRig* rig = context.rig;
        // Copied into a local so the lambda captures the bool by value rather than this. Moves
        // stay usable after the catalogue object is gone.
        const bool draws = drawsInApply;
        for (int c = 0; c < kNumCategories; ++c) {
            for (int n = 0; n < count[c]; ++n) {
                // For example, category 2 with n = 3 gives 100203.
                const std::uint32_t id = kMoveIds + 100 * c + n;
                Move m;
                m.category = static_cast<Category>(c);
                m.weight = weight[c];
                m.flag = flag[c];
                m.family = family[c];
                m.ids = {id};
                m.label = labelOf(id);
                // Each move's whole effect is one put of its own id, so the ids in the child's
                // changes show exactly which moves ran.
                m.apply = [id, rig, draws](Genome& g, detail::Rng& rng) {
                    detail::put(g, *rig, id, draws ? rng.uniform(0.0, 1.0) : 1.0);
                };
                out.push_back(std::move(m));
            }
        }
    }
};

// Ids written by moves, in the order the moves ran.
std::vector<std::uint32_t> movesOf(const Genome& g) {
    std::vector<std::uint32_t> ids;
    for (const auto& c : g.changes)
        if (c.byMove) ids.push_back(c.id);
    return ids;
}

class Breeding : public ::testing::Test {
protected:
    // Points the shared context at the fixture's rig before any breed call. Every catalogue and
    // mutate call reads the rig through context.
    Breeding() {
        context.rig = &rig;
        // A parent the guard leaves alone: Op4 the only, loud carrier.
        parent.graph = dsp::AlgoGraph::fromCode(0x0800);
        parent.values[param_id::oscLevel(3)] = 80.0;
        // A fixed seed; the determinism test shows a child's seed is childSeed(parent.seed,
        // index), so children repeat across runs.
        parent.seed = 1234;
    }
    // Passes the fixture parent in both genome positions. index selects a sibling, and the
    // category is the one requested for phase one.
    Genome breed(const TestCatalogue& catalogue, Category category, std::int32_t index = 0) {
        return detail::mutate(catalogue, parent, parent, index, category, context);
    }
    // Bounds on the number of moves per child for a generation. Tests use generation 1 because a
    // child bred here has generation 1.
    static std::pair<std::int32_t, std::int32_t> moveRange(std::int32_t generation) {
        const auto s = detail::scalesFor(generation);
        return {s.minMoves, s.maxMoves};
    }

    ParameterRig rig;
    Context context;
    Genome parent;
};

TEST_F(Breeding, RequestedCategoryGivesAtMostTheFirstTwoMoves) {
    struct Case {
        const char* label;
        int offered;  // moves the requested category offers
        int fromRequested;
    };
    const Case kCases[] = {{"plenty", 10, 2}, {"one", 1, 1}, {"none", 0, 0}};
    for (const auto& c : kCases) {
        TestCatalogue catalogue;
        // Tiny but nonzero weights keep these categories on offer, yet they practically never win
        // a weighted draw against the weight-1 operators.
        catalogue.weight = {1, 1e-30, 1e-30, 1e-30, 1e-30, 1e-30, 1e-30, 1e-30};
        // Twenty operator moves give the later draws enough distinct moves to reach the move
        // count.
        catalogue.count = {20, 0, c.offered, 0, 0, 0, 0, 0};
        // All moves are flagged, so the forced flagged move never adds an extra move here.
        catalogue.flag.fill(true);
        // SubNoise has index 2, the slot whose count is c.offered.
        const Genome child = breed(catalogue, Category::SubNoise);
        const auto moves = movesOf(child);
        const auto [lo, hi] = moveRange(1);
        // For example, "plenty" expects moves 0 and 1 from SubNoise and only operators after them;
        // "none" expects only operators.
        EXPECT_GE(static_cast<int>(moves.size()), lo) << c.label;
        EXPECT_LE(static_cast<int>(moves.size()), hi) << c.label;
        // The requested category is tiny beside operators, so after phase one
        // it is not drawn again.
        for (std::size_t i = 0; i < moves.size(); ++i)
            EXPECT_EQ(categoryOfMove(moves[i]) == Category::SubNoise, static_cast<int>(i) < c.fromRequested)
                << c.label << " move " << i;
    }
}

TEST_F(Breeding, SwitchedOffCategoryGetsNoMove) {
    TestCatalogue catalogue;
    catalogue.weight = {1, 1, 1, 1, 1, 1, 1, 1};
    catalogue.count = {3, 3, 3, 3, 3, 3, 3, 3};
    catalogue.flag.fill(true);
    // Switching off Filter while requesting it checks that the request alone does not force moves
    // from a switched-off category.
    context.enabled[categoryIndex(Category::Filter)] = false;
    // Eight sibling indices give eight independent draws over the same catalogue.
    for (std::int32_t index = 0; index < 8; ++index) {
        const Genome child = breed(catalogue, Category::Filter, index);
        const auto moves = movesOf(child);
        EXPECT_GE(static_cast<int>(moves.size()), moveRange(1).first);
        for (auto id : moves) EXPECT_NE(categoryOfMove(id), Category::Filter) << id;
        // No move is drawn twice: its id is touched after the first time.
        EXPECT_EQ(std::set<std::uint32_t>(moves.begin(), moves.end()).size(), moves.size());
        // touched gains exactly the ids of the moves drawn, so a move's id being in touched is
        // what keeps it from being drawn again.
        EXPECT_EQ(child.touched, std::set<std::uint32_t>(moves.begin(), moves.end()));
    }
}

TEST_F(Breeding, OneFlaggedMoveIsForcedWhenNoneWasDrawn) {
    TestCatalogue catalogue;
    // Oscillator moves are the only flagged ones, and their weight makes them almost never drawn
    // normally. Any Oscillator move in the child is therefore the forced one.
    catalogue.weight = {1, 1e-30, 0, 0, 0, 0, 0, 0};
    catalogue.count = {30, 5, 0, 0, 0, 0, 0, 0};
    catalogue.flag = {false, true};
    const Genome child = breed(catalogue, Category::Operators);
    const auto moves = movesOf(child);
    ASSERT_FALSE(moves.empty());
    for (std::size_t i = 0; i + 1 < moves.size(); ++i) EXPECT_EQ(categoryOfMove(moves[i]), Category::Operators);
    EXPECT_EQ(categoryOfMove(moves.back()), Category::Oscillator) << "exactly one flagged move, at the end";
    const auto [lo, hi] = moveRange(1);
    // The forced move comes on top of the usual count, so the bounds shift by one: [lo + 1, hi +
    // 1].
    EXPECT_GE(static_cast<int>(moves.size()), lo + 1);
    EXPECT_LE(static_cast<int>(moves.size()), hi + 1);

    // Without any flagged move on offer the child simply has none.
    catalogue.count[1] = 0;
    const auto unflagged = movesOf(breed(catalogue, Category::Operators));
    EXPECT_LE(static_cast<int>(unflagged.size()), hi);
}

TEST_F(Breeding, LabelHoldsTheFirstFiveMoveLabels) {
    TestCatalogue catalogue;
    // Four categories with nine moves each. Every category's move 0 has an empty label, which
    // exercises the skipping.
    catalogue.weight = {1, 1, 1, 1, 0, 0, 0, 0};
    catalogue.count = {9, 9, 9, 9, 0, 0, 0, 0};
    catalogue.flag.fill(true);
    for (std::int32_t index = 0; index < 4; ++index) {
        const Genome child = breed(catalogue, Category::Oscillator, index);
        std::string want;
        int joined = 0;
        for (auto id : movesOf(child)) {
            // Mirrors the label rule: skip moves with empty labels, join the rest with ", ", and
            // stop after five.
            if (labelOf(id).empty() || joined == 5) continue;
            want += (joined++ ? ", " : "") + labelOf(id);
        }
        EXPECT_EQ(child.label, want);
        EXPECT_EQ(joined, 5) << "enough labelled moves to fill the label";
    }
}

TEST_F(Breeding, SameInputsGiveTheSameChild) {
    TestCatalogue catalogue;
    catalogue.weight = {1, 2, 3, 1, 1, 1, 1, 1};
    catalogue.count = {5, 5, 5, 5, 5, 5, 5, 5};
    // The remaining categories default to unflagged, so flagged and unflagged moves mix in one
    // draw.
    catalogue.flag = {true, false, true, false};
    // Oscillator moves join family 3, and the parent records family 3 with a count of 0, so family
    // counting takes part in the draw.
    catalogue.family = {0, 3, 0, 0, 0, 0, 0, 0};
    catalogue.drawsInApply = true;
    // The name passes to the child unchanged; the check below compares it against the parent's
    // name.
    parent.name = "Glass Bell";
    parent.familyCounts[3] = 0;
    const Genome a = breed(catalogue, Category::Filter, 3);
    const Genome b = breed(catalogue, Category::Filter, 3);
    EXPECT_EQ(a.values, b.values);
    EXPECT_EQ(a.rows, b.rows);
    EXPECT_EQ(a.changes, b.changes);
    EXPECT_EQ(a.label, b.label);
    EXPECT_EQ(a.touched, b.touched);
    EXPECT_EQ(a.familyCounts, b.familyCounts);
    EXPECT_EQ(a.seed, b.seed);
    // The seed depends only on the parent's seed and the sibling index.
    EXPECT_EQ(a.seed, childSeed(parent.seed, 3));
    EXPECT_EQ(a.generation, 1);
    EXPECT_EQ(a.name, "Glass Bell");

    // A different sibling index must give both a new seed and a different set of changes.
    const Genome other = breed(catalogue, Category::Filter, 4);
    EXPECT_NE(other.seed, a.seed);
    EXPECT_NE(other.changes, a.changes);
}

TEST_F(Breeding, StandardCatalogueIsDeterministic) {
    // Replaces the hand-made parent with one captured from the rig, so the real catalogue has a
    // full set of values to work on.
    parent = capture(rig);
    parent.seed = 0xC0FFEE;
    // The overload without a catalogue argument uses the real catalogue.
    const Genome a = mutate(parent, parent, 0, Category::Envelopes, context);
    const Genome b = mutate(parent, parent, 0, Category::Envelopes, context);
    const Genome c = mutate(parent, parent, 1, Category::Envelopes, context);
    EXPECT_EQ(a.values, b.values);
    EXPECT_EQ(a.rows, b.rows);
    EXPECT_EQ(a.changes, b.changes);
    EXPECT_EQ(a.label, b.label);
    EXPECT_EQ(a.graph, b.graph);
    // Guards against the trivially equal case where both children have no changes at all.
    EXPECT_FALSE(a.changes.empty());
    EXPECT_NE(a.changes, c.changes);
    EXPECT_NE(a.seed, c.seed);
}

TEST_F(Breeding, CollectAdjustsWeights) {
    // Generation 2 matches child.generation below, so the boost comes from the same scales that
    // collect receives.
    const double boost = detail::scalesFor(2).familyBoost;
    struct Case {
        const char* label;
        std::vector<std::uint32_t> ids;
        std::int32_t family;
        Category category;
        double want;
    };
    // Weight 2 before adjustment; child generation 2; child touched {10},
    // parent touched {20, 21}, family 3 used twice, family 4 once.
    const std::vector<Case> kCases = {
        {"plain", {30}, 0, Category::Operators, 2.0},
        {"switched-off category", {30}, 0, Category::Voice, 0.0},
        {"touched by the child", {30, 10}, 0, Category::Operators, 0.0},
        {"touched by the parent", {20}, 0, Category::Operators, 1.0},
        {"halved per parent id", {20, 21, 30}, 0, Category::Operators, 0.5},
        {"family below its cap", {30}, 4, Category::Operators, 2.0 * boost},
        {"family at its cap", {30}, 3, Category::Operators, 0.0},
        {"family never used", {30}, 5, Category::Operators, 2.0 * boost},
    };
    Genome child;
    child.generation = 2;
    child.touched = {10};
    child.familyCounts = {{3, 2}, {4, 1}};
    Genome parentGenome;
    parentGenome.touched = {20, 21};
    context.enabled[categoryIndex(Category::Voice)] = false;
    // Ignores all its inputs and emits one weight-2 move per case, so only collect's adjustments
    // change the weights.
    const detail::Catalogue catalogue = [&](const Genome&, const Roles&, const Context&, const detail::Scales&,
                                            const Genome&, std::vector<Move>& out) {
        for (const auto& c : kCases) {
            Move m;
            m.category = c.category;
            m.weight = 2.0;
            m.family = c.family;
            m.ids = c.ids;
            m.label = c.label;
            out.push_back(std::move(m));
        }
    };
    // Pre-filled with three default moves. The size check after collect shows that out is emptied
    // before moves are appended.
    std::vector<Move> moves(3);  // stale entries are cleared first
    detail::collect(catalogue, child, rolesOf(child), context, detail::scalesFor(2), parentGenome, moves);
    ASSERT_EQ(moves.size(), kCases.size());
    for (std::size_t i = 0; i < kCases.size(); ++i)
        EXPECT_DOUBLE_EQ(moves[i].weight, kCases[i].want) << kCases[i].label;
}

// The returned figures are not the raw summed weights: a weight of 1 gives 2.0 in the first case.
// The test pins them as given.
TEST_F(Breeding, EligibleThemesListsCategoriesWithPositiveMoves) {
    struct Case {
        const char* label;
        std::array<double, kNumCategories> weight;
        std::vector<std::pair<Category, double>> want;
    };
    const Case kCases[] = {
        {"effects only", {0, 0, 0, 0, 0, 0, 1, 0}, {{Category::Effects, 2.0}}},
        {"two themes", {0.1, 0, 0, 0, 0, 0, 0, 7}, {{Category::Operators, 5.0}, {Category::Voice, 0.6}}},
        {"nothing", {0, 0, -1, 0, 0, 0, 0, 0}, {}},
    };
    for (const auto& c : kCases) {
        TestCatalogue catalogue;
        catalogue.weight = c.weight;
        catalogue.count.fill(1);
        EXPECT_EQ(detail::eligibleThemes(catalogue, parent, context), c.want) << c.label;
    }
    // A move on an id the genome's own breeding touched does not count.
    TestCatalogue catalogue;
    catalogue.weight = {0, 0, 0, 0, 0, 0, 1, 0};
    catalogue.count.fill(1);
    // kMoveIds + 600 is the only Effects move on offer. Putting it in the parent's own touched set
    // sets its weight to 0, as for the child-touched case in collect.
    parent.touched = {kMoveIds + 600};
    EXPECT_TRUE(detail::eligibleThemes(catalogue, parent, context).empty());
}

TEST_F(Breeding, DriftNudgesOnlyFreeContinuousParameters) {
    parent = capture(rig);
    parent.seed = 99;
    // A default TestCatalogue has all counts at zero and offers no moves, so every value change in
    // the child comes from drift.
    const TestCatalogue none;
    for (std::int32_t index = 0; index < 6; ++index) {
        const Genome child = breed(none, Category::Operators, index);
        const Roles roles = rolesOf(parent);
        const auto scales = detail::scalesFor(1);
        int nudges = 0;
        for (const auto& c : child.changes) {
            if (c.kind != change_kind::kValue) continue;
            ++nudges;
            EXPECT_FALSE(c.byMove);
            const ParamDesc* d = detail::descOf(rig, c.id);
            ASSERT_NE(d, nullptr) << c.id;
            EXPECT_FALSE(d->stepped) << c.id;
            EXPECT_FALSE(detail::frozen(c.id)) << c.id;
            EXPECT_NE(categoryOf(c.id), Category::None) << c.id;
            EXPECT_FALSE(detail::isInert(parent, roles, c.id)) << c.id;
            // A nudge moves the normalised value by 0.01 E to 0.03 E, less
            // when it bounced off an end of the range.
            const double moved = std::abs(d->plainToNormalized(c.after) - d->plainToNormalized(c.before));
            // A start within 0.03 E of either end may be clamped, so only the upper bound is
            // checked. With E = 1, a start of 0.02 counts as bounced.
            const bool bounced = d->plainToNormalized(c.before) < 0.03 * scales.stepExponent ||
                                 d->plainToNormalized(c.before) > 1.0 - 0.03 * scales.stepExponent;
            // The 1e-9 slack absorbs rounding in the plain-to-normalised conversions.
            EXPECT_LE(moved, 0.03 * scales.stepExponent + 1e-9) << c.id;
            if (!bounced) {
                EXPECT_GE(moved, 0.01 * scales.stepExponent - 1e-9) << c.id;
            }
        }
        EXPECT_GE(nudges, scales.minDrifts);
        EXPECT_LE(nudges, scales.maxDrifts);
    }
    // With every category switched off, drift makes no value change, so drift obeys the same
    // enabled switches as the moves.
    context.enabled.fill(false);
    for (const auto& c : breed(none, Category::Operators).changes) EXPECT_NE(c.kind, change_kind::kValue) << c.id;
}

}  // namespace
}  // namespace tarnwick::genetics
