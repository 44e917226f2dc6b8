/*
 * Tests the seed helpers, the 64-bit engine and the draw methods of Rng, a random source that can
 * first replay a fixed script of outputs and then hand over to its engine. Fixed vectors pin the
 * outputs of mix, childSeed and the engine. Each draw case feeds chosen 64-bit outputs to pick,
 * uniform or weightedPick, then checks the result and drawCount, the number of outputs used.
 */
#include "genetics/Random.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace tarnwick::genetics::detail {
namespace {

// Pins exact values, so any change to mixing or to engine seeding shows up as a mismatch. In the
// last three rows, childSeed(s, i) equals mix of s plus (i + 1) golden steps, with plain unsigned
// wrap-around; index -1 gives mix(s) itself.
TEST(Random, SeedAndEngineVectors) {
    struct Case {
        const char* label;
        std::uint64_t got;
        std::uint64_t want;
    };
    // The engine is seeded through childSeed, so outputs 1 to 3 depend on childSeed and the engine
    // together.
    Rng rng(childSeed(0, 0));
    const std::uint64_t first = rng.next();
    const std::uint64_t second = rng.next();
    const std::uint64_t third = rng.next();
    const Case kCases[] = {
        {"mix(0)", mix(0), 0xE220A8397B1DCDAFull},
        {"childSeed(0, 0)", childSeed(0, 0), 0x6E789E6AA1B965F4ull},
        {"childSeed(0, 1)", childSeed(0, 1), 0x06C45D188009454Full},
        {"childSeed(42, 0)", childSeed(42, 0), 0x28EFE333B266F103ull},
        {"output 1", first, 0x5CBFBDBAE8ED19F9ull},
        {"output 2", second, 0x3645E71AC00B7497ull},
        {"output 3", third, 0x2A2F1615DA6E8826ull},
        {"childSeed(s, 0) = mix(s + golden)", childSeed(7, 0), mix(7 + 0x9E3779B97F4A7C15ull)},
        {"childSeed(s, 1) = mix(s + 2 golden)", childSeed(~0ull, 1), mix(~0ull + 2 * 0x9E3779B97F4A7C15ull)},
        {"childSeed(s, -1) = mix(s)", childSeed(5, -1), mix(5)},
    };
    for (const auto& c : kCases) EXPECT_EQ(c.got, c.want) << c.label;
}

TEST(Random, EngineMatchesPublishedTenThousandthOutput) {
    // The published check value of MT19937-64 with the default seed 5489.
    Mt64 engine(5489);
    std::uint64_t x = 0;
    // Only the 10000th output is kept; the loop just advances the engine.
    for (int i = 0; i < 10000; ++i) x = engine.next();
    EXPECT_EQ(x, 9981545732273789042ull);
}

// pick(lo, hi) masks each output to the fewest low bits that cover the span and redraws values
// past it. For 0..5 the mask keeps three bits: 7 and 6 are rejected, and 0x14 masks to 4. Equal or
// reversed bounds return lo without a draw.
TEST(Random, DrawsTakeTheStatedOutputs) {
    struct Case {
        const char* label;
        std::array<std::uint64_t, 3> script;
        std::int32_t lo, hi;
        std::int32_t want;
        std::uint64_t draws;
    };
    const Case kCases[] = {
        {"equal bounds draw nothing", {5, 5, 5}, 3, 3, 3, 0},
        {"reversed bounds draw nothing", {5, 5, 5}, 4, 3, 4, 0},
        {"low bits only", {0xFFFFFFFFFFFFFFF1ull, 0, 0}, 10, 11, 11, 1},
        {"three bits for 0..5, 7 and 6 redrawn", {7, 6, 0x14}, 0, 5, 4, 3},
        {"two bits for 0..2, 3 redrawn", {3, 2, 0}, -1, 1, 1, 2},
        {"full 32-bit span",
         {0xFFFFFFFFull, 0, 0},
         std::numeric_limits<std::int32_t>::min(),
         std::numeric_limits<std::int32_t>::max(),
         std::numeric_limits<std::int32_t>::max(),
         1},
    };
    for (const auto& c : kCases) {
        Rng rng = Rng::replaying(c.script);
        EXPECT_EQ(rng.pick(c.lo, c.hi), c.want) << c.label;
        EXPECT_EQ(rng.drawCount(), c.draws) << c.label;
    }

    // uniform maps an output u to lo + (u / 2^64) * (hi - lo). 1 << 63 gives 0.5, so -1 + 0.5 * 4
    // = 1.
    const std::uint64_t outputs[] = {0, 1ull << 63, ~0ull};
    Rng rng = Rng::replaying(outputs);
    EXPECT_EQ(rng.uniform(2.0, 2.0), 2.0);
    EXPECT_EQ(rng.drawCount(), 1u) << "an empty interval still takes one output";
    EXPECT_EQ(rng.uniform(-1.0, 3.0), 1.0);
    // The largest outputs round up to 2^64: the draw reaches its upper end.
    EXPECT_EQ(rng.uniform(0.0, 1.0), 1.0);
}

// Only positive weights count; zero, negative and NaN weights are skipped. With {1, 2, 1} and u =
// 0.5 the target is 2 of a total of 4, and the running sums 1, 3 put it in entry 1. With no
// positive weight, -1 comes back and nothing is drawn.
TEST(Random, WeightedPickSkipsEntriesWithoutWeight) {
    constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* label;
        std::vector<double> weights;
        std::uint64_t output;
        int want;
        std::uint64_t draws;
    };
    const Case kCases[] = {
        {"nothing positive: no draw", {0.0, -1.0, kNan}, 0, -1, 0},
        {"empty list: no draw", {}, 0, -1, 0},
        {"u = 0 skips a leading zero weight", {0.0, 2.0, 1.0}, 0, 1, 1},
        {"middle of the second weight", {1.0, 2.0, 1.0}, 1ull << 63, 1, 1},
        {"u = 1 takes the last positive entry", {1.0, 1.0, 0.0, kNan}, ~0ull, 1, 1},
        {"negative weight counts as 0", {-5.0, 1.0}, 1ull << 62, 1, 1},
    };
    for (const auto& c : kCases) {
        const std::uint64_t script[] = {c.output};
        Rng rng = Rng::replaying(script);
        EXPECT_EQ(weightedPick(rng, c.weights), c.want) << c.label;
        EXPECT_EQ(rng.drawCount(), c.draws) << c.label;
    }
}

// After its one scripted output, the replaying Rng gives the same next output as a fresh Rng(0).
TEST(Random, ReplayHandsOverToTheEngine) {
    const std::uint64_t script[] = {42};
    Rng replay = Rng::replaying(script);
    Rng plain(0);
    EXPECT_EQ(replay.next(), 42u);
    EXPECT_EQ(replay.next(), plain.next());
}

}  // namespace
}  // namespace tarnwick::genetics::detail
