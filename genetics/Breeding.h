// The breeding driver: which categories can offer moves (eligibleThemes)
// and one child from its parent (mutate). Deterministic: the same parent,
// root, index, category and Context give the same child. Keeps no state
// between calls. Main thread, synchronous.
#pragma once

#include "genetics/Move.h"
#include "genetics/Roles.h"

#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace tarnwick::genetics {

// The categories that offer a move of positive weight, ascending, each with
// its fixed theme weight (how strongly the genetics page prefers it).
std::vector<std::pair<Category, double>> eligibleThemes(const Genome& genome, const Context& context);

// A child of `parent`: moves (up to two from `category` first, then from all
// categories, then one flagged move if none was drawn), drift nudges on
// untouched parameters, the guard's repairs against the parent and
// `ancestor` (the tree's root), and a label of the first five moves.
Genome mutate(const Genome& parent, const Genome& ancestor, std::int32_t childIndex, Category category,
              const Context& context);

namespace detail {

inline constexpr std::array<double, kNumCategories> kThemeWeights = {
    5.0,  // operators
    3.0,  // oscillator
    1.5,  // sub and noise
    3.0,  // filter
    3.0,  // envelopes
    4.0,  // modulation
    2.0,  // effects
    0.6,  // voice
};

// Fills a list with the moves a Genome offers: `child`, its Roles and
// Scales, the Context and the parent. The standard catalogue is the value
// moves followed by the routing moves; tests inject their own.
using Catalogue = std::function<void(const Genome& child, const Roles& roles, const Context& context,
                                     const Scales& scales, const Genome& parent, std::vector<Move>& out)>;

void standardCatalogue(const Genome& child, const Roles& roles, const Context& context, const Scales& scales,
                       const Genome& parent, std::vector<Move>& out);

// Clears `out`, fills it from the catalogue and adjusts the weights: 0 for a
// switched-off category or an id the child already touched, halved per id
// the parent's breeding touched, times the family boost for a move with a
// family, and 0 once that family's count along the lineage reached the
// generation. Moves whose weight became 0 stay in the list.
void collect(const Catalogue& catalogue, const Genome& child, const Roles& roles, const Context& context,
             const Scales& scales, const Genome& parent, std::vector<Move>& out);

std::vector<std::pair<Category, double>> eligibleThemes(const Catalogue& catalogue, const Genome& genome,
                                                        const Context& context);
Genome mutate(const Catalogue& catalogue, const Genome& parent, const Genome& ancestor, std::int32_t childIndex,
              Category category, const Context& context);

}  // namespace detail
}  // namespace tarnwick::genetics
