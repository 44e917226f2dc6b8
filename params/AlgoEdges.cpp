/*
 * Turns each set edge bit of an algorithm graph into a source and destination operator pair,
 * looked up in the edge table by bit index.
 */
#include "params/AlgoEdges.h"

namespace tarnwick {

std::vector<AlgoEdge> algorithmEdges(const dsp::AlgoGraph& graph) {
    std::vector<AlgoEdge> edges;
    edges.reserve(dsp::kNumEdges);
    for (int bit = 0; bit < dsp::kNumEdges; ++bit)
        if (graph.hasEdge(bit)) {
            const dsp::OpEdge& e = dsp::kEdges[static_cast<std::size_t>(bit)];
            edges.push_back({e.source, e.dest});
        }
    return edges;
}

}  // namespace tarnwick
