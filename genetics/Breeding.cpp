/*
 * Breeds one child Genome from a parent by drawing weighted moves from a catalogue, nudging
 * untouched values, then handing the result to the guard's repair. mutate copies the parent,
 * clears its changes, touched ids and label, seeds an Rng from the parent seed and child index,
 * and runs a Breeder. Each draw re-collects the whole catalogue against the current child, so ids
 * touched by earlier moves drop out. Family counts come with the parent's copy and so build up
 * along the lineage. eligibleThemes runs the same collection to report which categories could
 * offer anything.
 */
#include "genetics/Breeding.h"

#include "genetics/Guard.h"
#include "genetics/RigValues.h"
#include "genetics/RoutingMoves.h"
#include "genetics/ValueMoves.h"
#include "params/ParamDesc.h"
#include "params/ParamIds.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace tarnwick::genetics {

namespace detail {

namespace {

// At most this many move labels, in the order drawn, make up the child's label.
constexpr int kLabelMoves = 5;

bool validCategory(Category c) {
    // Keeps categoryIndex inside the per-category arrays; a category out of range gets weight 0 in
    // collect and is never summed in eligibleThemes.
    return static_cast<std::int32_t>(c) >= 0 && static_cast<std::int32_t>(c) < kNumCategories;
}

// Ids that drift leaves alone besides the general rules: levels and times
// whose nudges would be heard as mistakes rather than variation.
bool driftExcluded(std::uint32_t id) {
    // For an operator id only its offset inside the operator's block decides, so level, pitch and
    // both frequency values are excluded for every operator.
    if (const std::int32_t k = opOf(id); k >= 0) {
        namespace osc = param_id::osc;
        const std::uint32_t j = param_id::oscOffset(id);
        return j == osc::kLevel || j == osc::kPitch || j == osc::kFreqFree || j == osc::kFreqFixed;
    }
    switch (id) {
    case param_id::kPortamento:      // portamento
    case param_id::kCrossMod:        // cross-mod
    case param_id::kDetune:          // detune
    case param_id::kRegen:           // regen
    case param_id::kOutputVelocity:  // output velocity
    case param_id::envAttack(0):     // envelope 1 attack
    case param_id::envRelease(0):    // envelope 1 release
    case param_id::envLevel(1):      // envelope 2 level
    case param_id::lfoLevel(0):      // LFO levels
    case param_id::lfoLevel(1):      //
    case param_id::funcLevel(0):     // function generator levels
    case param_id::funcLevel(1):     //
    case param_id::kSeqLevel:        // sequencer level
        return true;
    // Any id from step 1's value to step 16's value, inclusive, counts as a sequencer step value.
    default: return id >= param_id::seqStepValue(0) && id <= param_id::seqStepValue(15);  // sequencer step values
    }
}

// The working state of one mutate call.
class Breeder {
public:
    // The Scales follow child.generation and the Rng child.seed, both already set by mutate, so
    // the same inputs replay the same draws.
    Breeder(const Catalogue& catalogue, Genome& child, const Genome& parent, const Context& context)
        : catalogue(catalogue), child(child), parent(parent), context(context), scales(scalesFor(child.generation)),
          rng(child.seed) {}

    void run(const Genome& ancestor, Category requested);

private:
    template <class Filter>
    bool drawStep(Filter accept);
    void applyMove(const Move& move);
    void drift(std::int32_t count);

    const Catalogue& catalogue;
    Genome& child;
    const Genome& parent;
    const Context& context;
    const Scales scales;
    Rng rng;
    // moves and weights are buffers reused across draws; taken counts applied moves per category,
    // flagSeen records a flagged move, labels collects non-empty move labels.
    std::vector<Move> moves;
    std::vector<double> weights;
    std::array<std::int32_t, kNumCategories> taken = {};
    bool flagSeen = false;
    std::vector<std::string> labels;
};

template <class Filter>
bool Breeder::drawStep(Filter accept) {
    // The catalogue is collected again on each draw because every applied move changes the child
    // and its touched set.
    const Roles roles = rolesOf(child);
    collect(catalogue, child, roles, context, scales, parent, moves);
    weights.assign(moves.size(), 0.0);
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const Move& m = moves[i];
        // Moves the filter refuses, or with zero, negative or NaN weight, keep weight 0. A move of
        // weight 1.0 whose category already gave two moves draws with 1.0 * 2^-2 = 0.25.
        if (!accept(m) || !(m.weight > 0.0)) continue;
        // Each move already taken from a category halves that category's
        // chances, so a child spreads over themes.
        weights[i] = std::ldexp(m.weight, -taken[categoryIndex(m.category)]);
    }
    const int picked = weightedPick(rng, weights);
    if (picked < 0) return false;
    applyMove(moves[static_cast<std::size_t>(picked)]);
    return true;
}

void Breeder::applyMove(const Move& move) {
    move.apply(child, rng);
    // Marking the ids touched makes the next collect give 0 to any move on them, so no id is moved
    // twice in one child.
    child.touched.insert(move.ids.begin(), move.ids.end());
    // familyCounts came with the parent's copy, so this count grows along the lineage until
    // collect's cap blocks the family.
    if (move.family != 0) ++child.familyCounts[move.family];
    ++taken[categoryIndex(move.category)];
    if (move.flag) flagSeen = true;
    if (!move.label.empty()) labels.push_back(move.label);
}

void Breeder::drift(std::int32_t count) {
    const ParameterRig& rig = *context.rig;
    const Roles roles = rolesOf(child);
    std::vector<std::uint32_t> ids;
    for (const auto& [id, value] : child.values) {
        if (child.touched.count(id)) continue;
        const ParamDesc* d = descOf(rig, id);
        if (!d || d->stepped || frozen(id)) continue;
        const Category c = categoryOf(id);
        if (c == Category::None || !context.isEnabled(c)) continue;
        if (isInert(child, roles, id) || driftExcluded(id)) continue;
        // Fold, sub and noise only drift while they sound at all.
        if ((id == param_id::kFoldAmount || id == param_id::kSubLevel || id == param_id::kNoiseLevel) && !(value > 0.0))
            continue;
        ids.push_back(id);
    }
    const auto n = static_cast<std::int32_t>(ids.size());
    if (n >= 2) {
        // Fisher–Yates shuffle: position p swaps with a random position from p onward, so the
        // first entries form a random subset of the candidates.
        for (std::int32_t p = 0; p <= n - 2; ++p) {
            const std::int32_t j = rng.pick(0, n - 1 - p);
            if (j != 0) std::swap(ids[static_cast<std::size_t>(p)], ids[static_cast<std::size_t>(p + j)]);
        }
    }
    // With fewer candidates than count, each candidate is nudged once.
    const std::int32_t nudges = std::min(count, n);
    for (std::int32_t i = 0; i < nudges; ++i) {
        const std::uint32_t id = ids[static_cast<std::size_t>(i)];
        const double before = child.value(id, 0.0);
        const double a = rng.uniform(0.0, 1.0);
        const double m = rng.uniform(0.01, 0.03);
        // The sign is a coin flip and the size 0.01..0.03 is scaled by stepExponent: 0.02 with a
        // stepExponent of 1.5 gives a step of ±0.03 for stepNorm.
        const double step = (a < 0.5 ? m : -m) * scales.stepExponent;
        const double after = stepNorm(rig, id, before, step);
        child.values[id] = after;
        // The Change carries flag false, and the id is not added to touched.
        child.changes.push_back(Change{change_kind::kValue, id, 0, before, after, false, {}});
    }
}

void Breeder::run(const Genome& ancestor, Category requested) {
    const std::int32_t moveCount = rng.pick(scales.minMoves, scales.maxMoves);
    const std::int32_t driftCount = rng.pick(scales.minDrifts, scales.maxDrifts);

    // Up to two moves from the requested category come first, even when moveCount is below two; if
    // that category runs dry sooner, the general loop fills the rest.
    std::int32_t done = 0;
    while (done < 2 && drawStep([requested](const Move& m) { return m.category == requested; })) ++done;
    while (done < moveCount && drawStep([](const Move&) { return true; })) ++done;
    // One extra try for a flagged move; it does not count toward moveCount and may find nothing.
    if (!flagSeen) drawStep([](const Move& m) { return m.flag; });

    drift(driftCount);
    // Repair runs after drift, so it sees every change.
    repair(child, parent, ancestor, context);

    std::string label;
    for (std::size_t i = 0; i < labels.size() && i < kLabelMoves; ++i) {
        if (i > 0) label += ", ";
        label += labels[i];
    }
    child.label = std::move(label);
}

}  // namespace

void standardCatalogue(const Genome& child, const Roles& roles, const Context& context, const Scales& scales,
                       const Genome& parent, std::vector<Move>& out) {
    collectValueMoves(child, roles, context, scales, parent, out);
    collectRoutingMoves(child, roles, context, scales, parent, out);
}

void collect(const Catalogue& catalogue, const Genome& child, const Roles& roles, const Context& context,
             const Scales& scales, const Genome& parent, std::vector<Move>& out) {
    out.clear();
    catalogue(child, roles, context, scales, parent, out);
    for (Move& m : out) {
        if (!validCategory(m.category) || !context.isEnabled(m.category)) m.weight = 0.0;
        // Halving compounds per id and the boost comes after it: weight 1.0 with two
        // parent-touched ids and a boost of 2 ends at 1.0 * 0.5 * 0.5 * 2 = 0.5.
        for (const std::uint32_t id : m.ids) {
            if (child.touched.count(id))
                m.weight = 0.0;
            else if (parent.touched.count(id))
                m.weight *= 0.5;
        }
        if (m.family != 0) {
            m.weight *= scales.familyBoost;
            const auto it = child.familyCounts.find(m.family);
            if (it != child.familyCounts.end() && it->second >= scales.generation) m.weight = 0.0;
        }
    }
}

std::vector<std::pair<Category, double>> eligibleThemes(const Catalogue& catalogue, const Genome& genome,
                                                        const Context& context) {
    // These are the Scales of the next generation, with a negative generation taken as 0, as
    // mutate would use for a child.
    const Scales scales = scalesFor(std::max(genome.generation, 0) + 1);
    const Roles roles = rolesOf(genome);
    std::vector<Move> moves;
    // The genome stands as both child and parent, so ids in its own touched set give weight 0
    // here, not half.
    collect(catalogue, genome, roles, context, scales, genome, moves);
    std::array<double, kNumCategories> sums = {};
    for (const Move& m : moves)
        if (validCategory(m.category) && m.weight > 0.0) sums[categoryIndex(m.category)] += m.weight;
    std::vector<std::pair<Category, double>> themes;
    // The sums only decide which categories appear; each one is reported with its fixed theme
    // weight.
    for (int c = 0; c < kNumCategories; ++c)
        if (sums[static_cast<std::size_t>(c)] > 0.0)
            themes.emplace_back(static_cast<Category>(c), kThemeWeights[static_cast<std::size_t>(c)]);
    return themes;
}

Genome mutate(const Catalogue& catalogue, const Genome& parent, const Genome& ancestor, std::int32_t childIndex,
              Category category, const Context& context) {
    assert(context.rig != nullptr);
    Genome child = parent;
    child.generation = parent.generation + 1;
    child.changes.clear();
    child.touched.clear();
    child.label.clear();
    // The seed depends only on the parent seed and childIndex, so siblings differ and each child
    // can be repeated.
    child.seed = childSeed(parent.seed, childIndex);
    Breeder(catalogue, child, parent, context).run(ancestor, category);
    return child;
}

}  // namespace detail

std::vector<std::pair<Category, double>> eligibleThemes(const Genome& genome, const Context& context) {
    return detail::eligibleThemes(detail::standardCatalogue, genome, context);
}

Genome mutate(const Genome& parent, const Genome& ancestor, std::int32_t childIndex, Category category,
              const Context& context) {
    return detail::mutate(detail::standardCatalogue, parent, ancestor, childIndex, category, context);
}

}  // namespace tarnwick::genetics
