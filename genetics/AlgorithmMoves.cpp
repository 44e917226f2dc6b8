// Algorithm moves: steps between neighbouring factory algorithms, making a
// modulator audible, adding and removing single edges of a custom graph, and
// applyGraph, which writes a graph and keeps the patch audible afterwards.
#include "genetics/AlgorithmMoves.h"

#include "params/ParamIds.h"

#include <array>
#include <cmath>
#include <string>

namespace tarnwick::genetics::detail {

namespace {

// Value written to kAlgorithm when a graph matches no factory graph; edge additions and removals
// are offered only at this index.
constexpr int kCustomAlgorithm = 10;

// Packs a graph into one number for a Change record, the edge bitmask times 256 plus the carrier
// bitmask: edges 0b101 and carriers 0b0001 give 5 * 256 + 1 = 1281.
double graphCode(const dsp::AlgoGraph& g) { return 256.0 * g.edges + g.carriers; }

dsp::AlgoGraph factory(int k) { return dsp::AlgoGraph::fromCode(dsp::factoryGraph(k)); }

// Linear search: the first equal factory graph gives its index, and a graph equal to none of them
// counts as custom.
int algorithmIndexOf(const dsp::AlgoGraph& graph) {
    for (int k = 0; k < dsp::kNumFactoryGraphs; ++k)
        if (factory(k) == graph) return k;
    return kCustomAlgorithm;
}

bool nearOctaveOrThird(double r) {
    // Zero, negative, NaN, infinite and subnormal ratios are refused before any logarithm is
    // taken.
    if (!(r > 0.0) || !std::isfinite(r) || !std::isnormal(r)) return false;
    const auto onOctave = [](double x) { return std::abs(x - std::round(x)) <= 0.02; };
    // Accepts a ratio whose log2 is within 0.02 of a whole number, directly or after dividing by
    // 3: 2, 3 and 1.5 (log2 of 0.5 is -1) pass; 1.41 gives about 0.50 and -1.09 and fails.
    return onOctave(std::log2(r)) || onOctave(std::log2(r / 3.0));
}

// Makes one edge into a carrier audible: both ends at level 0.15 or more.
void keepModulationAudible(Genome& genome, const ParameterRig& rig, Rng& rng) {
    const dsp::AlgoGraph graph = genome.graph;
    if (graph.edges == 0) return;
    const Roles roles = rolesOf(genome);
    int source = -1;
    int target = -1;
    for (int e = 0; e < dsp::kNumEdges; ++e) {
        if (!graph.hasEdge(e)) continue;
        const dsp::OpEdge& edge = dsp::kEdges[static_cast<std::size_t>(e)];
        // If some present edge into a carrier already has both ends at 0.15 or more, nothing is
        // written.
        if (graph.isCarrier(edge.dest) && roles.level[edge.source] >= 0.15 && roles.level[edge.dest] >= 0.15) return;
    }
    // Takes the first edge in kEdges order that feeds a carrier; that carrier becomes the target
    // only when it is below 0.15.
    for (int e = 0; e < dsp::kNumEdges && source < 0; ++e) {
        const dsp::OpEdge& edge = dsp::kEdges[static_cast<std::size_t>(e)];
        if (!graph.hasEdge(e) || !graph.isCarrier(edge.dest)) continue;
        source = edge.source;
        if (roles.level[edge.dest] < 0.15) target = edge.dest;
    }
    // When no edge feeds a carrier, the source of the first present edge is raised on its own and
    // target stays -1.
    if (source < 0) {
        for (int e = 0; e < dsp::kNumEdges && source < 0; ++e)
            if (graph.hasEdge(e)) source = dsp::kEdges[static_cast<std::size_t>(e)].source;
    }
    if (roles.level[source] < 0.15) put(genome, rig, param_id::oscLevel(source), rng.uniform(25.0, 40.0));
    if (target >= 0) put(genome, rig, param_id::oscLevel(target), rng.uniform(30.0, 50.0));
}

}  // namespace

// Rows follow the factory index; any index outside the factory range gets the last, empty row, so
// callers need no range check.
const Neighbours& neighboursOf(int algorithm) {
    static const std::array<Neighbours, dsp::kNumFactoryGraphs + 1> kTable = {{
        {{1}, {3}},
        {{0, 2, 3, 4}, {}},
        {{1, 7, 9}, {8, 3, 6}},
        {{1}, {0, 5, 2}},
        {{1, 7, 9}, {5}},
        {{}, {3, 4, 6, 8}},
        {{7}, {5, 2}},
        {{2, 4, 6, 9}, {}},
        {{9}, {2, 5}},
        {{2, 4, 7, 8}, {}},
        {{}, {}},  // anything else
    }};
    const bool factoryIndex = algorithm >= 0 && algorithm < dsp::kNumFactoryGraphs;
    return kTable[static_cast<std::size_t>(factoryIndex ? algorithm : dsp::kNumFactoryGraphs)];
}

void applyGraph(Genome& genome, const ParameterRig& rig, const dsp::AlgoGraph& graph, Rng& rng) {
    // Roles are taken before and after the graph is written, so each operator's carrier status can
    // be compared across the change.
    const Roles before = rolesOf(genome);
    const dsp::AlgoGraph old = genome.graph;
    genome.graph = graph;
    put(genome, rig, param_id::kAlgorithm, algorithmIndexOf(graph));
    genome.changes.push_back(
        Change{change_kind::kGraph, param_id::kAlgorithm, 0, graphCode(old), graphCode(graph), true, {}});

    // A carrier that loses its place hands its loudness to the next new,
    // quiet carrier in operator order.
    const Roles after = rolesOf(genome);
    double lost = 0.0;
    // Walks operators in order with a running sum of loudness lost by dropped carriers; only a
    // later new carrier below 15 receives it, and the sum then restarts. A lost loudness of 0.5
    // becomes 100 * 0.5^(1/1.4), about 61; with nothing lost the level is drawn from 30..50.
    for (int k = 0; k < 4; ++k) {
        const double w = genome.value(param_id::oscLevel(k), 0.0);
        if (before.isCarrier[k] && !after.isCarrier[k]) {
            lost += before.loudness[k];
            // A dropped carrier that now modulates above 50 is pulled down to 35..50.
            if (after.isModulator[k] && w > 50.0) put(genome, rig, param_id::oscLevel(k), rng.uniform(35.0, 50.0));
        } else if (!before.isCarrier[k] && after.isCarrier[k] && w < 15.0) {
            put(genome, rig, param_id::oscLevel(k),
                lost > 0.0 ? 100.0 * std::pow(lost, 1.0 / 1.4) : rng.uniform(30.0, 50.0));
            lost = 0.0;
        }
    }

    // A graph with any edge gets a cross-mod depth under 10 raised to 25..45, so the modulation
    // can be heard.
    if (graph.edges != 0 && genome.value(param_id::kCrossMod, 0.0) < 10.0)
        put(genome, rig, param_id::kCrossMod, rng.uniform(25.0, 45.0));
    // Runs last so that its own rolesOf sees the levels written above.
    keepModulationAudible(genome, rig, rng);
}

void algorithmMoves(const CatalogueState& state, Builder& builder) {
    if (!state.structural) return;
    const Roles& roles = state.roles;
    const ParameterRig* rig = &state.rig;
    const std::int32_t m = roundedInt(state.genome.value(param_id::kAlgorithm, 0.0), -1);

    // Every graph move is flagged and of the algorithm family.
    const auto offer = [&builder](double weight, std::string label, std::vector<std::uint32_t> ids, auto apply) {
        builder.direct(Category::Oscillator, weight, std::move(ids), std::move(label), std::move(apply), true,
                       family::kAlgorithm);
    };

    // One move covers the whole neighbourhood, with the target drawn when it is applied. Near
    // targets weigh twice as much as far ones: algorithm 0 has near {1} and far {3}, giving 2/3
    // and 1/3. The ids cover every value applyGraph may write.
    if (m >= 0 && m < dsp::kNumFactoryGraphs) {
        const Neighbours& n = neighboursOf(m);
        std::vector<int> candidates;
        std::vector<double> weights;
        for (const int a : n.near) candidates.push_back(a), weights.push_back(2.0);
        for (const int a : n.far) candidates.push_back(a), weights.push_back(1.0);
        if (!candidates.empty()) {
            offer(1.0, "Algorithm " + std::to_string(m + 1) + " -> ?",
                  {param_id::kAlgorithm, param_id::kCrossMod, param_id::oscLevel(0), param_id::oscLevel(1),
                   param_id::oscLevel(2), param_id::oscLevel(3)},
                  [rig, candidates = std::move(candidates), weights = std::move(weights)](Genome& g, Rng& rng) {
                      const int i = weightedPick(rng, weights);
                      applyGraph(g, *rig, factory(candidates[static_cast<std::size_t>(i)]), rng);
                  });
        }
    }

    // A modulator that is no carrier, is in ratio mode, has level 0.15 or more and a ratio near a
    // power of two or three times one, is offered as an extra carrier; its edges stay.
    for (int k = 0; k < 4; ++k) {
        if (!roles.isModulator[k] || roles.isCarrier[k] || roles.level[k] < 0.15 || !roles.ratioMode[k] ||
            !nearOctaveOrThird(roles.ratio[k]))
            continue;
        offer(0.6, opName(k) + " audible", {param_id::kAlgorithm, param_id::oscLevel(k)},
              [rig, k](Genome& g, Rng& rng) {
                  dsp::AlgoGraph graph = g.graph;
                  graph.carriers = static_cast<std::uint8_t>(graph.carriers | (1u << k));
                  applyGraph(g, *rig, graph, rng);
              });
    }

    if (m != kCustomAlgorithm) return;
    const dsp::AlgoGraph graph = state.genome.graph;
    for (int e = 0; e < dsp::kNumEdges; ++e) {
        const dsp::OpEdge& edge = dsp::kEdges[static_cast<std::size_t>(e)];
        const int s = edge.source;
        const int d = edge.dest;
        // Skips edges already present and edges into an operator that is neither carrier nor
        // modulator.
        if (graph.hasEdge(e) || (!roles.isCarrier[d] && !roles.isModulator[d])) continue;
        offer(0.7, opName(s) + " -> " + opName(d), {param_id::kAlgorithm, param_id::oscLevel(s), param_id::kCrossMod},
              [rig, e, s](Genome& g, Rng& rng) {
                  dsp::AlgoGraph added = g.graph;
                  added.edges = static_cast<std::uint8_t>(added.edges | (1u << e));
                  applyGraph(g, *rig, added, rng);
                  // After applyGraph the new modulator's level is kept between 15 and 50: above 50
                  // it is drawn from 30..50, below 15 from 25..40.
                  const double level = g.value(param_id::oscLevel(s), 0.0);
                  if (level > 50.0)
                      put(g, *rig, param_id::oscLevel(s), rng.uniform(30.0, 50.0));
                  else if (level < 15.0)
                      put(g, *rig, param_id::oscLevel(s), rng.uniform(25.0, 40.0));
              });
    }
    for (int e = 0; e < dsp::kNumEdges; ++e) {
        if (!graph.hasEdge(e)) continue;
        const dsp::OpEdge& edge = dsp::kEdges[static_cast<std::size_t>(e)];
        const int s = edge.source;
        dsp::AlgoGraph removed = graph;
        removed.edges = static_cast<std::uint8_t>(removed.edges & ~(1u << e));
        // An operator that is no carrier keeps at least one outgoing edge.
        if (!roles.isCarrier[s] && !removed.isModulator(s)) continue;
        // The reduced graph is built from the state's graph when the move is offered and captured
        // whole.
        offer(0.5, "no " + opName(s) + " -> " + opName(edge.dest), {param_id::kAlgorithm, param_id::oscLevel(s)},
              [rig, removed](Genome& g, Rng& rng) { applyGraph(g, *rig, removed, rng); });
    }
}

}  // namespace tarnwick::genetics::detail
