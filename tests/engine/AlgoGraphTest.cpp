/*
 * Checks the four-operator algorithm graphs: the factory codes and their carrier rule, the
 * precomputed edge tables against the edge list, and the round trip between a code, its graph and
 * its text.
 */
#include "engine/AlgoGraph.h"

#include <gtest/gtest.h>

namespace tarnwick::dsp {
namespace {

TEST(AlgoGraph, FactoryCodes) {
    constexpr std::uint16_t kWant[kNumFactoryGraphs] = {0xF00, 0xE01, 0xA21, 0xE07, 0xC19,
                                                        0xC1E, 0x834, 0x831, 0x82A, 0x829};
    for (int i = 0; i < kNumFactoryGraphs; ++i) {
        const auto code = factoryGraph(i);
        EXPECT_EQ(code, kWant[i]) << "algorithm " << i << ": " << describe(AlgoGraph::fromCode(code));
        // Every factory graph: operator 4 is heard, and an operator is a
        // carrier exactly when nothing leaves it.
        const AlgoGraph g = AlgoGraph::fromCode(code);
        EXPECT_EQ(g.code(), code);
        for (int op = 0; op < kNumOperators; ++op)
            EXPECT_EQ(g.isCarrier(op), !g.isModulator(op)) << describe(g) << " op " << op + 1;
    }
    // Indices outside the factory range give code 0 rather than any graph.
    for (int bad : {-1, 10, 1000}) EXPECT_EQ(factoryGraph(bad), 0) << bad;
}

TEST(AlgoGraph, EdgeTablesAgreeWithEdgeList) {
    for (int op = 0; op < kNumOperators; ++op) {
        // kEdgesFrom[op] is a bitmask over edge indices in kEdges, rebuilt here from each edge's
        // source.
        unsigned from = 0;
        for (int e = 0; e < kNumEdges; ++e)
            if (kEdges[e].source == op) from |= 1u << e;
        EXPECT_EQ(kEdgesFrom[op], from) << "op " << op;
        // kEdgesByDest lists exactly the edges into op, in bit order.
        unsigned into = 0;
        int previous = -1;
        // kDestBegin works like row offsets: the edges into op sit in kEdgesByDest from
        // kDestBegin[op] up to kDestBegin[op + 1], so kDestBegin needs one more entry than there
        // are operators.
        for (int k = kDestBegin[op]; k < kDestBegin[op + 1]; ++k) {
            const int e = kEdgesByDest[k];
            EXPECT_EQ(kEdges[e].dest, op);
            EXPECT_GT(e, previous);
            previous = e;
            into |= 1u << e;
        }
        unsigned want = 0;
        for (int e = 0; e < kNumEdges; ++e)
            if (kEdges[e].dest == op) want |= 1u << e;
        EXPECT_EQ(into, want) << "op " << op;
    }
    // Every edge runs from a lower to a higher operator, so no graph can contain a cycle.
    for (const auto& edge : kEdges) EXPECT_LT(edge.source, edge.dest);
}

TEST(AlgoGraph, CodeRoundTripAndDescribe) {
    struct Case {
        std::uint16_t code;
        const char* text;
        int carriers;
    };
    constexpr Case kCases[] = {
        {0xF00, "no edges | carriers 1 2 3 4 (0xF00)", 4},
        {0xA21, "1>2 3>4 | carriers 2 4 (0xA21)", 2},
        {0x03F, "1>2 1>3 1>4 2>3 2>4 3>4 | carriers none (0x3F)", 0},
    };
    // In these cases bits 8 to 11 mark carriers 1 to 4 and the low six bits mark edges, 0x3F
    // setting all six, which is why 0xFFFF keeps only 0xF3F.
    for (const auto& c : kCases) {
        const AlgoGraph g = AlgoGraph::fromCode(c.code);
        EXPECT_EQ(g.code(), c.code);
        EXPECT_EQ(describe(g), c.text);
        EXPECT_EQ(g.carrierCount(), c.carriers);
    }
    // Bits outside the edge and carrier fields do not survive.
    EXPECT_EQ(AlgoGraph::fromCode(0xFFFF).code(), 0xF3F);
}

}  // namespace
}  // namespace tarnwick::dsp
