// The modulation edges of an algorithm graph as operator pairs, for views
// that draw or describe routings. Main thread (the result allocates).
#pragma once

#include "engine/AlgoGraph.h"

#include <cstdint>
#include <vector>

namespace tarnwick {

struct AlgoEdge {
    std::int32_t from;  // modulating operator, 0..3
    std::int32_t to;    // modulated operator, 0..3
};

// One entry per set edge bit, in edge-bit order: (0,1) (0,2) (0,3) (1,2)
// (1,3) (2,3).
std::vector<AlgoEdge> algorithmEdges(const dsp::AlgoGraph& graph);

}  // namespace tarnwick
