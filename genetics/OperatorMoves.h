// The operator section of the value-move catalogue, shared between its two
// files: OperatorMoves.cpp (the order of the section, level, warp, level
// trades) and OperatorPitchMoves.cpp (beat, ratio, octave, fine, harmonic,
// inharmonic, unison beat).
#pragma once

#include "genetics/ValueMoves.h"

#include <cstdint>

namespace tarnwick::genetics::detail {

// The first carrier reached from `op` along modulation edges (visiting the
// operators it modulates in increasing order, depth first), or -1; gives up
// past depth 4.
std::int32_t carrierFedBy(const dsp::AlgoGraph& graph, int op, int depth);

// What the operator moves read of operator k when the catalogue is built.
struct OperatorView {
    int k = 0;
    double level = 0.0;        // Roles level, 0..1
    bool modulating = false;   // a modulator while the cross-mod amount is at least 0.1
    int mode = 0;              // pitch mode rounded; -1 when it is not a number
    int fed = -1;              // carrierFedBy(graph, k, 0)
    double fedIncoming = 0.0;  // incoming FM index of `fed`, 0 without one
};

OperatorView operatorView(const CatalogueState& state, int k);

// Pitch moves, called by operatorMoves at their places in the section.
void beatMove(const CatalogueState& state, const OperatorView& op, Builder& builder);
// The frequency moves of one operator by its pitch mode, then "inharmonic"
// where the mode lets the operator reach it.
void frequencyMoves(const CatalogueState& state, const OperatorView& op, Builder& builder);
// One "unison beat" per pair of loud carriers on the same ratio.
void unisonBeatMoves(const CatalogueState& state, Builder& builder);

// Candidates of the ratio moves as (ratio, weight) entries, in roulette
// order, after the table, equality and depth filters.
struct RatioCandidate {
    double ratio;
    double weight;
    friend bool operator==(const RatioCandidate&, const RatioCandidate&) = default;
};
std::vector<RatioCandidate> modulatorRatioCandidates(double q, double fedIncoming, bool skipSteps);
std::vector<RatioCandidate> carrierRatioCandidates(double q, double boldness);

}  // namespace tarnwick::genetics::detail
