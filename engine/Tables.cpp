/*
 * Writes sin at kSineTableSize + 2 points, one period plus two past it, and pairs each
 * first-quarter entry with its difference to the next entry.
 */
#include "engine/Tables.h"

#include <cmath>
#include <numbers>

namespace tarnwick::dsp {

SineTableProvider::SineTableProvider() {
    for (int i = 0; i < kSineTableSize + 2; ++i)
        table[static_cast<unsigned>(i)] = static_cast<float>(std::sin(2.0 * std::numbers::pi * i / kSineTableSize));
    for (int i = 0; i <= kSineQuarterSize; ++i) {
        const auto u = static_cast<unsigned>(i);
        quarterPairs[u] = {table[u], table[u + 1] - table[u]};
    }
}

}  // namespace tarnwick::dsp
