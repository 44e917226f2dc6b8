/*
 * Checks, decodes and prints the packed effect order word; decoding and printing both test
 * isFxPermutation first, so a malformed word becomes the default order or an "(invalid)" hex
 * string.
 */
#include "effects/FxOrder.h"

#include <cstdio>

namespace tarnwick {

namespace {

constexpr std::array<const char*, kNumFxSlots> kShortNames{
    "Brannock",  // 0: multiband compressor
    "Echomire",  // 1: delay
    "Halcyra",   // 2: reverb
    "Lunesse",   // 3: modulation effect
    "Kessan",    // 4: distortion
    "Vellith",   // 5: phaser
};

}  // namespace

bool isFxPermutation(std::uint32_t word) {
    // With six slots, any set bit from bit 24 up makes the word invalid.
    if ((word >> (4 * kNumFxSlots)) != 0) return false;
    unsigned seen = 0;
    for (int i = 0; i < kNumFxSlots; ++i) {
        const int id = fxOrderSlot(word, i);
        if (id >= kNumFxSlots) return false;
        seen |= 1u << id;
    }
    // Six slots each set one id bit, so the mask fills to 0x3F only when no id repeats; a
    // duplicate leaves some bit clear.
    return seen == (1u << kNumFxSlots) - 1;
}

FxOrder decodeFxOrder(std::uint32_t word) {
    if (!isFxPermutation(word)) word = kDefaultFxOrder;
    FxOrder order{};
    for (int i = 0; i < kNumFxSlots; ++i) order[static_cast<std::size_t>(i)] = fxOrderSlot(word, i);
    return order;
}

std::string describeFxOrder(std::uint32_t word) {
    if (!isFxPermutation(word)) {
        char text[32];
        std::snprintf(text, sizeof text, "0x%06X (invalid)", static_cast<unsigned>(word));
        return text;
    }
    std::string text;
    for (int i = 0; i < kNumFxSlots; ++i) {
        if (i > 0) text += " > ";
        text += kShortNames[static_cast<std::size_t>(fxOrderSlot(word, i))];
    }
    return text;
}

}  // namespace tarnwick
