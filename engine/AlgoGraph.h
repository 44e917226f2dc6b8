#pragma once
// The four-operator routing of a voice: which operator phase-modulates which,
// and which operators are heard.
//
// Code format (16 bits): bits 0..5 are modulation edges (table kEdges), bits
// 8..11 are carriers (bit 8 + i: operator i is heard). Every other bit is 0.
// Edges only run from a lower to a higher operator index, so evaluating the
// operators in index order always evaluates a modulator before its target.

#include <array>
#include <cstdint>
#include <string>

namespace tarnwick::dsp {

inline constexpr int kNumOperators = 4;
inline constexpr int kNumEdges = 6;

struct OpEdge {
    std::uint8_t source;  // operator index 0..3 whose output modulates
    std::uint8_t dest;    // operator index 0..3 whose phase is modulated
};

// Edge bit i connects kEdges[i].source to kEdges[i].dest.
inline constexpr std::array<OpEdge, kNumEdges> kEdges = {{
    {0, 1},  // bit 0: op 1 -> op 2
    {0, 2},  // bit 1: op 1 -> op 3
    {0, 3},  // bit 2: op 1 -> op 4
    {1, 2},  // bit 3: op 2 -> op 3
    {1, 3},  // bit 4: op 2 -> op 4
    {2, 3},  // bit 5: op 3 -> op 4
}};
static_assert(kEdges.size() == kNumEdges);

// Mask of the edges leaving each operator (derived from kEdges).
inline constexpr std::array<std::uint8_t, kNumOperators> kEdgesFrom = {
    0b000111,  // op 1 feeds ops 2, 3, 4
    0b011000,  // op 2 feeds ops 3, 4
    0b100000,  // op 3 feeds op 4
    0b000000,  // op 4 modulates nothing
};
static_assert(kEdgesFrom.size() == kNumOperators);

// Edges into destination d: kEdgesByDest[kDestBegin[d] .. kDestBegin[d + 1]).
inline constexpr std::array<std::uint8_t, kNumOperators + 1> kDestBegin = {0, 0, 1, 3, 6};
inline constexpr std::array<std::uint8_t, kNumEdges> kEdgesByDest = {
    0,        // into op 2: from op 1
    1, 3,     // into op 3: from ops 1, 2
    2, 4, 5,  // into op 4: from ops 1, 2, 3
};
static_assert(kDestBegin.size() == kNumOperators + 1 && kEdgesByDest.size() == kNumEdges);

inline constexpr int kNumFactoryGraphs = 10;

// Edge masks of the ten factory algorithms; carriers follow from the edges
// (see factoryGraph).
inline constexpr std::array<std::uint8_t, kNumFactoryGraphs> kFactoryEdgeMasks = {
    0,   // four carriers, no modulation
    1,   // 1>2
    33,  // 1>2, 3>4
    7,   // 1>2, 1>3, 1>4
    25,  // 1>2, 2>3, 2>4
    30,  // 1>3, 1>4, 2>3, 2>4
    52,  // 1>4, 2>4, 3>4
    49,  // 1>2, 2>4, 3>4
    42,  // 1>3, 2>3, 3>4
    41,  // 1>2, 2>3, 3>4
};
static_assert(kFactoryEdgeMasks.size() == kNumFactoryGraphs);

struct AlgoGraph {
    std::uint8_t edges = 0;     // bits 0..5: modulation edges
    std::uint8_t carriers = 0;  // bits 0..3: operator i is heard

    static constexpr AlgoGraph fromCode(std::uint16_t code) {
        return {static_cast<std::uint8_t>(code & 0x3F), static_cast<std::uint8_t>((code >> 8) & 0x0F)};
    }
    constexpr std::uint16_t code() const {
        return static_cast<std::uint16_t>((edges & 0x3F) | ((carriers & 0x0F) << 8));
    }
    constexpr bool hasEdge(int edgeBit) const { return (edges >> edgeBit) & 1; }
    constexpr bool isCarrier(int op) const { return (carriers >> op) & 1; }
    // True when operator op modulates at least one other operator.
    constexpr bool isModulator(int op) const { return (kEdgesFrom[static_cast<unsigned>(op)] & edges) != 0; }
    constexpr int carrierCount() const {
        return ((carriers >> 0) & 1) + ((carriers >> 1) & 1) + ((carriers >> 2) & 1) + ((carriers >> 3) & 1);
    }
    friend constexpr bool operator==(AlgoGraph, AlgoGraph) = default;
};
static_assert(sizeof(AlgoGraph) == 2);

// Graph code of factory algorithm index 0..9, 0 for any other index. An
// operator is a carrier when no edge leaves it; operator 4 always is.
constexpr std::uint16_t factoryGraph(int index) {
    if (index < 0 || index >= kNumFactoryGraphs) return 0;
    const unsigned mask = kFactoryEdgeMasks[static_cast<unsigned>(index)];
    unsigned code = mask | 0x800;
    if ((mask & kEdgesFrom[0]) == 0) code |= 0x100;
    if ((mask & kEdgesFrom[1]) == 0) code |= 0x200;
    if ((mask & kEdgesFrom[2]) == 0) code |= 0x400;
    return static_cast<std::uint16_t>(code);
}

// Readable form for failure messages, e.g. "1>2 3>4 | carriers 2 4 (0xA21)".
std::string describe(AlgoGraph graph);

}  // namespace tarnwick::dsp
