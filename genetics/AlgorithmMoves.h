// The algorithm section's graph helpers, shared with its tests.
#pragma once

#include "genetics/ValueMoves.h"

#include <vector>

namespace tarnwick::genetics::detail {

// Factory algorithms one step (near) and two steps (far) away from factory
// algorithm 0..9; empty lists for any other index.
struct Neighbours {
    std::vector<int> near;
    std::vector<int> far;
};
const Neighbours& neighboursOf(int algorithm);

// Writes `graph` into the Genome (kAlgorithm the matching factory index, else
// 10, plus a graph Change), hands the loudness of carriers that lost their
// place to new quiet carriers, floors the cross-mod depth and makes sure one
// edge into a carrier can be heard. Every value write goes through put.
void applyGraph(Genome& genome, const ParameterRig& rig, const dsp::AlgoGraph& graph, Rng& rng);

}  // namespace tarnwick::genetics::detail
