#include "effects/FxOrder.h"

#include <cstdio>

namespace tarnwick {

namespace {

constexpr std::array<const char*, kFxCount> kShortNames{
    "Brannock",  // 0: multiband compressor
    "Echomire",  // 1: delay
    "Halcyra",   // 2: reverb
    "Lunesse",   // 3: modulation effect
    "Kessan",    // 4: distortion
    "Vellith",   // 5: phaser
};

} // namespace

std::uint32_t packFxOrder(const std::array<std::int32_t, kFxCount>& slots)
{
    std::uint32_t word = 0;
    for (int i = 0; i < kFxCount; ++i)
        word |= (static_cast<std::uint32_t>(slots[static_cast<std::size_t>(i)]) & 0xFu) << (4 * i);
    return word;
}

bool isFxPermutation(std::uint32_t word)
{
    if ((word >> (4 * kFxCount)) != 0)
        return false;
    unsigned seen = 0;
    for (int i = 0; i < kFxCount; ++i)
    {
        const int id = fxOrderSlot(word, i);
        if (id >= kFxCount)
            return false;
        seen |= 1u << id;
    }
    return seen == (1u << kFxCount) - 1;
}

FxOrder decodeFxOrder(std::uint32_t word)
{
    if (!isFxPermutation(word))
        word = kDefaultFxOrderWord;
    FxOrder order{};
    for (int i = 0; i < kFxCount; ++i)
        order[static_cast<std::size_t>(i)] = fxOrderSlot(word, i);
    return order;
}

std::string describeFxOrder(std::uint32_t word)
{
    if (!isFxPermutation(word))
    {
        char text[32];
        std::snprintf(text, sizeof text, "0x%06X (invalid)", static_cast<unsigned>(word));
        return text;
    }
    std::string text;
    for (int i = 0; i < kFxCount; ++i)
    {
        if (i > 0)
            text += " > ";
        text += kShortNames[static_cast<std::size_t>(fxOrderSlot(word, i))];
    }
    return text;
}

} // namespace tarnwick
