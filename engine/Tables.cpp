#include "engine/Tables.h"

#include <cmath>
#include <numbers>

namespace tarnwick::dsp {

namespace {
std::array<float, kSineTableSize + 2> makeSineTable() {
    std::array<float, kSineTableSize + 2> table{};
    for (int i = 0; i < kSineTableSize + 2; ++i)
        table[static_cast<unsigned>(i)] =
            static_cast<float>(std::sin(2.0 * std::numbers::pi * i / kSineTableSize));
    return table;
}
std::array<SinePair, kSineQuarterSize + 1> makeSinePairs(const std::array<float, kSineTableSize + 2>& table) {
    std::array<SinePair, kSineQuarterSize + 1> pairs{};
    for (int i = 0; i <= kSineQuarterSize; ++i) {
        const auto u = static_cast<unsigned>(i);
        pairs[u] = {table[u], table[u + 1] - table[u]};
    }
    return pairs;
}
}  // namespace

const std::array<float, kSineTableSize + 2> kSineTable = makeSineTable();
// Defined after kSineTable in this file, so initialised after it.
const std::array<SinePair, kSineQuarterSize + 1> kSineQuarterPairs = makeSinePairs(kSineTable);

}  // namespace tarnwick::dsp
