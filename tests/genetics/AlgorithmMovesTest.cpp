// Algorithm moves: neighbour table, offers for factory and custom graphs,
// the roulette over neighbours, applyGraph's repairs, and the invariants
// every graph move keeps.
#include "genetics/AlgorithmMoves.h"

#include "SectionFixture.h"
#include "params/ParamIds.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace tarnwick::genetics::detail {
namespace {

using namespace testing;

// Turns factory algorithm k's stored code into an AlgoGraph for comparison with a child's graph.
dsp::AlgoGraph factory(int k) { return dsp::AlgoGraph::fromCode(dsp::factoryGraph(k)); }

// A Genome on factory algorithm k.
Genome onFactory(int k, std::initializer_list<std::pair<const std::uint32_t, double>> values) {
    Genome g = patch(dsp::factoryGraph(k), values);
    // kAlgorithm records the factory index counting from 0, while labels such as "Algorithm 3"
    // show index + 1.
    g.values[param_id::kAlgorithm] = k;
    return g;
}

// A Genome on a custom graph.
Genome onCustom(std::uint16_t code, std::initializer_list<std::pair<const std::uint32_t, double>> values) {
    Genome g = patch(code, values);
    // 10 is the kAlgorithm value for a graph that no factory algorithm matches;
    // GraphMovesKeepTheInvariants expects 10 when no factory graph equals the child's.
    g.values[param_id::kAlgorithm] = 10;
    return g;
}

// Uses the SectionTest fixture, whose rig is also handed to applyGraph below.
class AlgorithmMoves : public SectionTest {};

TEST(AlgorithmNeighbours, SymmetricWithinEachList) {
    const auto has = [](const std::vector<int>& list, int x) {
        return std::find(list.begin(), list.end(), x) != list.end();
    };
    // For each factory index 0..9, every near neighbour must list it back as near and every far
    // neighbour as far. Indices 10 and -1 lie outside that range and have empty lists.
    for (int a = 0; a < 10; ++a) {
        for (const int b : neighboursOf(a).near) EXPECT_TRUE(has(neighboursOf(b).near, a)) << a << " near " << b;
        for (const int b : neighboursOf(a).far) EXPECT_TRUE(has(neighboursOf(b).far, a)) << a << " far " << b;
    }
    EXPECT_TRUE(neighboursOf(10).near.empty());
    EXPECT_TRUE(neighboursOf(10).far.empty());
    EXPECT_TRUE(neighboursOf(-1).near.empty());
}

TEST_F(AlgorithmMoves, FactoryOffer) {
    // Algorithm 3: 1>2, 3>4, carriers 2 and 4. Op1 loud enough to be made
    // audible, Op3 not.
    const Genome g =
        onFactory(2, {{param_id::oscLevel(0), 50}, {param_id::oscLevel(2), 10}, {param_id::kCrossMod, 50}});
    // The swap offer, weight 1, touches kAlgorithm, cross-mod and all four levels. "Op1 audible",
    // weight 0.6, touches only kAlgorithm and Op1's level. Op3 at level 10 gets no audible offer,
    // and the comparison covers order and every field.
    const std::vector<Offer> want = {
        {"Algorithm 3 -> ?",
         1,
         true,
         family::kAlgorithm,
         {param_id::kAlgorithm, param_id::kCrossMod, param_id::oscLevel(0), param_id::oscLevel(1),
          param_id::oscLevel(2), param_id::oscLevel(3)}},
        {"Op1 audible", 0.6, true, family::kAlgorithm, {param_id::kAlgorithm, param_id::oscLevel(0)}},
    };
    EXPECT_EQ(offersOf(algorithmMoves, g), want);
    // Every move collected from algorithmMoves falls in the Oscillator category.
    for (const Move& m : collect(algorithmMoves, g)) EXPECT_EQ(m.category, Category::Oscillator);
}

TEST_F(AlgorithmMoves, CustomOffer) {
    // 1>2, 1>3, 2>4; carriers 3 and 4.
    const Genome g = onCustom(0x0C13, {{param_id::oscLevel(0), 50},
                                       {param_id::oscLevel(2), 50},
                                       {param_id::oscLevel(3), 50},
                                       {param_id::kCrossMod, 50}});
    // No "Algorithm -> ?" offer appears for a custom graph. The list runs: the audible offer, then
    // edge additions at 0.7 in operator order, then removals at 0.5, with only Op1's two edges
    // offered for removal.
    const std::vector<Offer> want = {
        {"Op1 audible", 0.6, true, family::kAlgorithm, {param_id::kAlgorithm, param_id::oscLevel(0)}},
        {"Op1 -> Op4",
         0.7,
         true,
         family::kAlgorithm,
         {param_id::kAlgorithm, param_id::oscLevel(0), param_id::kCrossMod}},
        {"Op2 -> Op3",
         0.7,
         true,
         family::kAlgorithm,
         {param_id::kAlgorithm, param_id::oscLevel(1), param_id::kCrossMod}},
        {"Op3 -> Op4",
         0.7,
         true,
         family::kAlgorithm,
         {param_id::kAlgorithm, param_id::oscLevel(2), param_id::kCrossMod}},
        {"no Op1 -> Op2", 0.5, true, family::kAlgorithm, {param_id::kAlgorithm, param_id::oscLevel(0)}},
        {"no Op1 -> Op3", 0.5, true, family::kAlgorithm, {param_id::kAlgorithm, param_id::oscLevel(0)}},
    };
    EXPECT_EQ(offersOf(algorithmMoves, g), want) << "Op2's only edge stays";
}

TEST_F(AlgorithmMoves, OfferRules) {
    // Each case lists exactly the labels expected, in order. Ratios 3 and 6 earn the audible offer
    // and 5 does not, level 14 is too quiet where 50 is enough, and the frequency-mode setting of
    // 2 withdraws it.
    const LabelCase kCases[] = {
        {"algorithm 6", onFactory(5, {}), {"Algorithm 6 -> ?"}},
        {"the last edge of a carrier can go",
         onCustom(0x0B01, {{param_id::oscLevel(0), 50}, {param_id::oscLevel(1), 50}}),
         {"Op1 -> Op4", "Op2 -> Op4", "Op3 -> Op4", "no Op1 -> Op2"}},
        {"no edge into an idle operator",
         onCustom(0x0800, {{param_id::oscLevel(3), 50}}),
         {"Op1 -> Op4", "Op2 -> Op4", "Op3 -> Op4"}},
        {"audible on a third harmonic",
         onFactory(1, {{param_id::oscRatio(0), 3}, {param_id::oscLevel(0), 50}}),
         {"Algorithm 2 -> ?", "Op1 audible"}},
        {"audible on an octave of a third",
         onFactory(1, {{param_id::oscRatio(0), 6}, {param_id::oscLevel(0), 50}}),
         {"Algorithm 2 -> ?", "Op1 audible"}},
        {"not on a fifth",
         onFactory(1, {{param_id::oscRatio(0), 5}, {param_id::oscLevel(0), 50}}),
         {"Algorithm 2 -> ?"}},
        {"not when quiet", onFactory(1, {{param_id::oscLevel(0), 14}}), {"Algorithm 2 -> ?"}},
        {"not when fixed",
         onFactory(1, {{param_id::oscLevel(0), 50}, {param_id::oscFreqMode(0), 2}}),
         {"Algorithm 2 -> ?"}},
    };
    expectLabels(algorithmMoves, kCases);
}

TEST_F(AlgorithmMoves, NeighbourRoulette) {
    struct Case {
        int from;
        double u;
        int to;
    };
    // Algorithm 3 (index 2): near 1, 7, 9 at weight 2, far 8, 3, 6 at weight 1.
    const Case kCases[] = {
        {2, 0.1, 1}, {2, 0.3, 7}, {2, 0.6, 9}, {2, 0.7, 8}, {2, 0.8, 3}, {2, 0.95, 6}, {5, 0.1, 3},
        {5, 0.3, 4}, {5, 0.6, 6}, {5, 0.9, 8}, {1, 0.1, 0}, {1, 0.3, 2}, {1, 0.6, 3},  {1, 0.9, 4},
    };
    for (const auto& c : kCases) {
        const Genome g = onFactory(c.from, {{param_id::oscLevel(0), 100},
                                            {param_id::oscLevel(1), 100},
                                            {param_id::oscLevel(2), 100},
                                            {param_id::oscLevel(3), 100},
                                            {param_id::kCrossMod, 50}});
        Genome child = g;
        const std::uint64_t first = at(c.u);
        // The swap takes a single draw, and the replaying Rng returns exactly the one output built
        // from u.
        Rng rng = Rng::replaying({&first, 1});
        moveOf(algorithmMoves, g, "Algorithm " + std::to_string(c.from + 1) + " -> ?").apply(child, rng);
        // Both the graph and kAlgorithm must name the factory algorithm picked.
        EXPECT_EQ(child.graph, factory(c.to)) << c.from << " at " << c.u;
        EXPECT_EQ(child.value(param_id::kAlgorithm, -1), c.to) << c.from << " at " << c.u;
    }
}

TEST_F(AlgorithmMoves, ApplyGraphRepairs) {
    struct Case {
        const char* what;
        Genome genome;
        std::uint16_t graph;
        std::vector<std::uint64_t> outputs;
        std::vector<Write> writes;
    };
    // The lost carrier's level 80, taken as 0.8 raised to 1.4 and back. The expected value
    // therefore carries that round trip's floating-point rounding instead of being exactly 80.
    const double handed = 100 * std::pow(std::pow(0.8, 1.4), 1 / 1.4);
    // Each case gives a starting genome, a target graph code, the exact outputs to replay, and the
    // value writes expected in log order.
    const Case kCases[] = {
        {"a lost carrier hands its loudness to the next new quiet one",
         onCustom(0x0100, {{param_id::oscLevel(0), 80}}),
         0x0E01,
         {at(0.5), at(0), at(0.25), at(0.5)},
         {{param_id::kAlgorithm, 1},
          {param_id::oscLevel(0), 42.5},
          {param_id::oscLevel(1), handed},
          {param_id::oscLevel(2), 30},
          {param_id::oscLevel(3), 35},
          {param_id::kCrossMod, 35}}},
        {"a new carrier below the lost one gets a random level",
         onCustom(0x0800, {{param_id::oscLevel(3), 100}}),
         0x0100,
         {at(0.5)},
         {{param_id::kAlgorithm, 10}, {param_id::oscLevel(0), 40}}},
        {"modulation into a quiet carrier is made audible",
         onCustom(0x0201, {{param_id::oscLevel(0), 50}, {param_id::kCrossMod, 50}}),
         0x0201,
         {at(0.5)},
         {{param_id::kAlgorithm, 10}, {param_id::oscLevel(1), 40}}},
        {"a quiet source is raised",
         onCustom(0x0201, {{param_id::oscLevel(1), 50}, {param_id::kCrossMod, 50}}),
         0x0201,
         {at(0)},
         {{param_id::kAlgorithm, 10}, {param_id::oscLevel(0), 25}}},
        {"no edge into a carrier: the first source is raised",
         onCustom(0x0401, {{param_id::oscLevel(2), 50}, {param_id::kCrossMod, 50}}),
         0x0401,
         {at(0)},
         {{param_id::kAlgorithm, 10}, {param_id::oscLevel(0), 25}}},
        {"new carriers without lost loudness",
         onCustom(0x0800, {{param_id::oscLevel(3), 50}}),
         dsp::factoryGraph(0),
         {at(0), at(0.5), at(0.25)},
         {{param_id::kAlgorithm, 0},
          {param_id::oscLevel(0), 30},
          {param_id::oscLevel(1), 40},
          {param_id::oscLevel(2), 35}}},
    };
    for (const auto& c : kCases) {
        Genome g = c.genome;
        Rng rng = Rng::replaying(c.outputs);
        applyGraph(g, rig, dsp::AlgoGraph::fromCode(c.graph), rng);
        EXPECT_EQ(g.graph, dsp::AlgoGraph::fromCode(c.graph)) << c.what;
        // Every replayed output must be used and no more, so the number of draws is also pinned by
        // each case.
        EXPECT_EQ(rng.drawCount(), c.outputs.size()) << c.what;
        std::vector<Write> writes;
        for (const Change& ch : g.changes)
            if (ch.kind == change_kind::kValue) writes.push_back({ch.id, ch.after});
        expectWrites(writes, c.writes, c.what);
        // The graph change is expected as the second entry of the change log.
        const Change& graphChange = g.changes[1];
        EXPECT_EQ(graphChange.kind, change_kind::kGraph) << c.what;
        EXPECT_EQ(graphChange.id, param_id::kAlgorithm);
        EXPECT_EQ(graphChange.before, 256.0 * c.genome.graph.edges + c.genome.graph.carriers) << c.what;
        // Both sides encode a graph as 256 * edges + carriers. For the target code the low six
        // bits are edges and the high byte carriers, so 0x0201 gives 256 * 1 + 2 = 258.
        EXPECT_EQ(graphChange.after, 256.0 * (c.graph & 0x3F) + (c.graph >> 8)) << c.what;
        EXPECT_TRUE(graphChange.byMove);
    }
}

TEST_F(AlgorithmMoves, EdgeMovesThatMakeAFactoryGraphStoreItsNumber) {
    // Op1 idle, Op2..Op4 heard: adding Op1 -> Op2 gives factory algorithm 2.
    const Genome g = onCustom(0x0E00, {{param_id::oscLevel(1), 50},
                                       {param_id::oscLevel(2), 50},
                                       {param_id::oscLevel(3), 50},
                                       {param_id::kCrossMod, 50}});
    Genome child = g;
    // A seeded Rng is used instead of a replay, so the level checks accept ranges rather than
    // exact values.
    Rng rng(7);
    moveOf(algorithmMoves, g, "Op1 -> Op2").apply(child, rng);
    // Adding the edge turns the custom graph into factory algorithm 2, stored as index 1, so
    // kAlgorithm moves off 10.
    EXPECT_EQ(child.graph, factory(1));
    EXPECT_EQ(child.value(param_id::kAlgorithm, -1), 1);
    const double level = child.value(param_id::oscLevel(0), -1);
    EXPECT_TRUE(level >= 25 && level <= 40) << "a silent new modulator comes in at 25..40: " << level;

    const Genome loud = onCustom(0x0E00, {{param_id::oscLevel(0), 80},
                                          {param_id::oscLevel(1), 50},
                                          {param_id::oscLevel(2), 50},
                                          {param_id::oscLevel(3), 50},
                                          {param_id::kCrossMod, 50}});
    child = loud;
    // The same rng carries on from the first move.
    moveOf(algorithmMoves, loud, "Op1 -> Op2").apply(child, rng);
    EXPECT_TRUE(child.value(param_id::oscLevel(0), -1) >= 30 && child.value(param_id::oscLevel(0), -1) <= 50)
        << "a loud one is lowered to 30..50";
}

// Every graph move on many patches: the graph stays well formed, kAlgorithm
// names it, no operator falls idle, the depth floor holds and one edge into a
// carrier can be heard.
TEST_F(AlgorithmMoves, GraphMovesKeepTheInvariants) {
    // The fixed seed makes the 400 trials repeatable, which the final check on move kinds relies
    // on.
    Rng dice(2024);
    std::set<std::string> kinds;  // every kind of graph move took part
    for (int trial = 0; trial < 400; ++trial) {
        Genome g;
        // The inclusive range gives 10 a share of trials, and 10 stands for a random custom graph.
        const int algorithm = dice.pick(0, 10);
        if (algorithm < 10) {
            g.graph = factory(algorithm);
        } else {
            // Edges stay within six bits and carriers within 1..15, never zero, matching what is
            // checked after each move.
            g.graph.edges = static_cast<std::uint8_t>(dice.pick(0, 63));
            g.graph.carriers = static_cast<std::uint8_t>(dice.pick(1, 15));
        }
        g.values[param_id::kAlgorithm] = algorithm;
        // Each of the four ids 16 apart is zero in about 30% of cases and otherwise uniform over
        // 0..100. Cross-mod is drawn the same way up to 60.
        for (int k = 0; k < 4; ++k)
            g.values[static_cast<std::uint32_t>(2001 + 16 * k)] = dice.uniform(0, 1) < 0.3 ? 0.0 : dice.uniform(0, 100);
        g.values[param_id::kCrossMod] = dice.uniform(0, 1) < 0.3 ? 0.0 : dice.uniform(0, 60);
        const Roles before = rolesOf(g);

        // Every move offered on this genome is applied to its own copy, all drawing from the
        // shared dice.
        for (const Move& move : collect(algorithmMoves, g)) {
            Genome child = g;
            move.apply(child, dice);
            kinds.insert(move.label.starts_with("Algorithm") ? "algorithm"
                         : move.label.ends_with("audible")   ? "audible"
                         : move.label.starts_with("no ")     ? "remove"
                                                             : "add");
            const dsp::AlgoGraph graph = child.graph;
            const std::string what = move.label + " on " + dsp::describe(g.graph);
            // Edges may use only the low six bits and carriers the low four, with at least one
            // carrier left.
            EXPECT_EQ(graph.edges & ~0x3F, 0) << what;
            EXPECT_EQ(graph.carriers & ~0x0F, 0) << what;
            EXPECT_NE(graph.carriers, 0) << what;
            int index = 10;
            // Scanning down from 9 lets the lowest matching factory index win, and 10 remains when
            // none matches.
            for (int k = 9; k >= 0; --k)
                if (factory(k) == graph) index = k;
            EXPECT_EQ(child.value(param_id::kAlgorithm, -1), index) << what;
            const Roles after = rolesOf(child);
            // An operator may come into use but may never fall idle.
            for (int k = 0; k < 4; ++k) EXPECT_FALSE(!before.isIdle[k] && after.isIdle[k]) << what << " Op" << k + 1;
            // Any graph with edges needs cross-mod of at least 10.
            EXPECT_TRUE(graph.edges == 0 || child.value(param_id::kCrossMod, 0) >= 10) << what;
            bool intoCarrier = false;
            bool heard = false;
            for (int e = 0; e < 6; ++e) {
                const auto& edge = dsp::kEdges[static_cast<std::size_t>(e)];
                if (!graph.hasEdge(e) || !graph.isCarrier(edge.dest)) continue;
                intoCarrier = true;
                // An edge into a carrier counts as heard when both its source and its carrier have
                // level 0.15 or more.
                heard = heard || (after.level[edge.source] >= 0.15 && after.level[edge.dest] >= 0.15);
            }
            EXPECT_TRUE(!intoCarrier || heard) << what;
            int graphChanges = 0;
            for (const Change& c : child.changes) graphChanges += c.kind == change_kind::kGraph;
            // Each move logs exactly one graph change.
            EXPECT_EQ(graphChanges, 1) << what;
        }
    }
    // All four kinds of move must have occurred somewhere across the trials.
    EXPECT_EQ(kinds, (std::set<std::string>{"add", "algorithm", "audible", "remove"}));
}

}  // namespace
}  // namespace tarnwick::genetics::detail
