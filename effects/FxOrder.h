#pragma once

#include "params/ParameterRig.h"

#include <cstdint>
#include <string>

// Reading the effect order word (kept by the rig): bits 4i to 4i+3 hold the
// id of the effect that runs in slot i, for slots 0 to 5; the top byte is 0.
// Effect ids: 0 multiband compressor, 1 delay, 2 reverb, 3 modulation effect,
// 4 distortion, 5 phaser. Only a permutation of the six ids is an order;
// anything else (a repeated or missing id, an id above 5, bits above slot 5)
// reads as the default order, slot i running effect i.

namespace tarnwick {

// The id a word stores in one slot, unchecked.
constexpr int fxOrderSlot(std::uint32_t word, int slot) { return static_cast<int>((word >> (4 * slot)) & 0xFu); }

bool isFxPermutation(std::uint32_t word);
// The order a word stands for: its six slots when it is a permutation,
// otherwise the default order.
FxOrder decodeFxOrder(std::uint32_t word);

// "Brannock > Echomire > ..." for failure messages; an invalid word is shown
// as its hex digits with "(invalid)".
std::string describeFxOrder(std::uint32_t word);

}  // namespace tarnwick
