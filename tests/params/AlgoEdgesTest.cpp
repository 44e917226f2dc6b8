// Edge lists of algorithm graphs, in edge-bit order.
#include "params/AlgoEdges.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick {
namespace {

std::string text(const std::vector<AlgoEdge>& edges) {
    std::string s;
    for (const AlgoEdge& e : edges) s += std::to_string(e.from) + ">" + std::to_string(e.to) + " ";
    return s;
}

TEST(AlgoEdges, ListsTheSetEdgeBitsInOrder) {
    struct Case {
        std::uint8_t edgeMask;
        std::uint8_t carriers;
        const char* edges;
    };
    const Case cases[] = {
        {0, 0xF, ""},
        {33, 0xA, "0>1 2>3 "},
        {63, 0x8, "0>1 0>2 0>3 1>2 1>3 2>3 "},
        {30, 0xC, "0>2 0>3 1>2 1>3 "},
        {0xC1, 0x8, "0>1 "},  // bits above the six edges are not edges
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(algorithmEdges(dsp::AlgoGraph{c.edgeMask, c.carriers})), c.edges) << int(c.edgeMask);
}

}  // namespace
}  // namespace tarnwick
