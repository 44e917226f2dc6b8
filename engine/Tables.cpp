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
}  // namespace

const std::array<float, kSineTableSize + 2> kSineTable = makeSineTable();

}  // namespace tarnwick::dsp
