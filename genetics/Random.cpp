/*
 * Supplies the deterministic random numbers used in breeding. mix scrambles a 64-bit value, and
 * childSeed uses it to derive a child's seed from a parent seed and an index. Mt64 keeps a block
 * of words that it regenerates in one pass once they are used up, and tempers each word as it is
 * returned. Rng counts every draw and serves any scripted outputs before falling back to Mt64.
 * uniform, pick and weightedPick build on that draw stream.
 */
#include "genetics/Random.h"

#include <bit>

namespace tarnwick::genetics {

namespace {
constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ull;
}

std::uint64_t mix(std::uint64_t x) {
    std::uint64_t z = x + kGolden;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::uint64_t childSeed(std::uint64_t seed, std::int32_t index) {
    // index + 1 in 64 bits, wrapping like the rest of the sum.
    const std::uint64_t step = static_cast<std::uint64_t>(static_cast<std::int64_t>(index) + 1);
    return mix(seed + step * kGolden);
}

namespace detail {

namespace {
constexpr int kMiddle = 156;
constexpr std::uint64_t kMatrixA = 0xB5026F5AA96619E9ull;
constexpr std::uint64_t kUpperMask = 0xFFFFFFFF80000000ull;  // most significant 33 bits
constexpr std::uint64_t kLowerMask = 0x7FFFFFFFull;          // least significant 31 bits
}  // namespace

Mt64::Mt64(std::uint64_t seed) {
    state[0] = seed;
    for (int i = 1; i < kWords; ++i)
        state[i] = 6364136223846793005ull * (state[i - 1] ^ (state[i - 1] >> 62)) + static_cast<std::uint64_t>(i);
}

std::uint64_t Mt64::next() {
    if (index >= kWords) {
        for (int i = 0; i < kWords; ++i) {
            const std::uint64_t x = (state[i] & kUpperMask) | (state[(i + 1) % kWords] & kLowerMask);
            std::uint64_t xA = x >> 1;
            if (x & 1u) xA ^= kMatrixA;
            state[i] = state[(i + kMiddle) % kWords] ^ xA;
        }
        index = 0;
    }
    std::uint64_t y = state[index++];
    y ^= (y >> 29) & 0x5555555555555555ull;
    y ^= (y << 17) & 0x71D67FFFEDA60000ull;
    y ^= (y << 37) & 0xFFF7EEE000000000ull;
    y ^= y >> 43;
    return y;
}

// Replays the given outputs in order, then continues from an engine seeded with 0.
Rng Rng::replaying(std::span<const std::uint64_t> outputs) {
    Rng rng(0);
    rng.script.assign(outputs.begin(), outputs.end());
    return rng;
}

std::uint64_t Rng::next() {
    // Scripted outputs are counted too, so draws reflects every output consumed.
    ++draws;
    if (scriptPos < script.size()) return script[scriptPos++];
    return engine.next();
}

double Rng::uniform(double a, double b) {
    const double u = static_cast<double>(next()) * 0x1p-64;
    return a + u * (b - a);
}

std::int32_t Rng::pick(std::int32_t lo, std::int32_t hi) {
    // Both bounds are inclusive. When hi <= lo, lo is returned without a draw.
    if (hi <= lo) return lo;
    const std::uint64_t range = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo);
    const int width = std::bit_width(range);
    // Masks to the smallest power of two covering the range and redraws on overflow. pick(0, 5)
    // masks with 7 and rejects 6 and 7; pick(1, 2) masks with 1 and never redraws.
    const std::uint64_t mask = width >= 64 ? ~0ull : (1ull << width) - 1;
    std::uint64_t v = next() & mask;
    while (v > range) v = next() & mask;
    return static_cast<std::int32_t>(static_cast<std::int64_t>(lo) + static_cast<std::int64_t>(v));
}

int weightedPick(Rng& rng, std::span<const double> weights) {
    double total = 0.0;
    for (const double w : weights)
        if (w > 0.0) total += w;
    // Non-positive and NaN weights are skipped. Without a positive total, -1 is returned without a
    // draw.
    if (!(total > 0.0)) return -1;
    double r = total * rng.uniform(0.0, 1.0);
    int last = -1;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        const double w = weights[i];
        if (!(w > 0.0)) continue;
        last = static_cast<int>(i);
        r -= w;
        if (r <= 0.0) return last;
    }
    // Covers rounding that leaves r slightly above 0: the last positive weight wins. Example:
    // weights {0.4, 0.35, 0.15, 0.1} with u = 0.5 give r = 0.5, then 0.1 after the first weight,
    // then index 1.
    return last;
}

}  // namespace detail
}  // namespace tarnwick::genetics
