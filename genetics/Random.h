// Seeds and random draws of breeding. Every draw of one child comes, in a
// fixed order, from one Rng seeded from its parent's seed and its index, so
// a child can be bred again bit for bit. The draws are written out by hand:
// the standard library's distributions differ between implementations.
// Main thread; one Rng per call, never shared.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tarnwick::genetics {

// SplitMix64's output function: a 64-bit bijection that spreads nearby
// inputs over the whole range.
std::uint64_t mix(std::uint64_t x);

// Seed of child `index` of a parent bred with `seed`:
// mix(seed + (index + 1) * 0x9E3779B97F4A7C15), all modulo 2^64.
std::uint64_t childSeed(std::uint64_t seed, std::int32_t index);

namespace detail {

// MT19937-64 with its published parameters and seeding.
class Mt64 {
public:
    explicit Mt64(std::uint64_t seed);
    std::uint64_t next();

private:
    static constexpr int kWords = 312;
    std::uint64_t state[kWords];
    int index = kWords;
};

// The random source of one breeding call.
//   uniform(a, b): a + u * (b - a) with u = output * 2^-64. The conversion
//     rounds to nearest, so u can be exactly 1.0 for outputs within 2^10 of
//     2^64: callers must not index with u unguarded.
//   pick(lo, hi): lo plus the lowest w bits of an output (w = bits of
//     hi - lo), redrawn while above hi - lo; lo without a draw when hi <= lo.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : engine(seed) {}

    // A source that hands out `outputs` first, in order, and the outputs of
    // an engine seeded with 0 after them. For tests that check which raw
    // draws a move takes.
    static Rng replaying(std::span<const std::uint64_t> outputs);

    std::uint64_t next();
    double uniform(double a, double b);
    std::int32_t pick(std::int32_t lo, std::int32_t hi);

    // Raw outputs taken so far.
    std::uint64_t drawCount() const { return draws; }

private:
    Mt64 engine;
    std::vector<std::uint64_t> script;
    std::size_t scriptPos = 0;
    std::uint64_t draws = 0;
};

// Roulette over weights: total = the sum of the weights above 0 (0, negative
// and NaN weights take no part); when total is not above 0 nothing is drawn
// and the answer is -1. Otherwise one uniform draw u gives r = total * u; the
// positive weights are subtracted in order and the first at which r reaches
// 0 or below is taken. When rounding leaves r above 0 (u can be 1) the last
// positive entry is taken, never a zero-weight one.
int weightedPick(Rng& rng, std::span<const double> weights);

}  // namespace detail
}  // namespace tarnwick::genetics
