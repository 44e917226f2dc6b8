/*
 * Checks that a packed effect-order word decodes to a slot order only when its six slot fields
 * form a permutation of ids 0 to 5, and falls back to the default order otherwise; descriptions
 * either name the slots in order or flag the word as invalid.
 */
#include "effects/FxOrder.h"

#include <gtest/gtest.h>

namespace {

using tarnwick::FxOrder;

TEST(FxOrder, OnlyPermutationsAreOrders) {
    constexpr FxOrder kDefault{0, 1, 2, 3, 4, 5};
    struct Case {
        const char* label;
        std::uint32_t word;
        FxOrder want;
    };
    const Case cases[] = {
        {"default", 0x543210u, kDefault},
        {"reversed", 0x012345u, {5, 4, 3, 2, 1, 0}},
        {"reverb first", 0x543102u, {2, 0, 1, 3, 4, 5}},
        {"repeated id", 0x443210u, kDefault},
        {"id 6 in place of 5", 0x643210u, kDefault},
        {"id 15", 0xF43210u, kDefault},
        {"bits above slot 5", 0x01543210u, kDefault},
        {"all zero", 0u, kDefault},
        {"all ones", 0xFFFFFFFFu, kDefault},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tarnwick::decodeFxOrder(c.word), c.want) << c.label;
        // A word counts as a permutation exactly when it decoded to something other than the
        // default, or is the default word itself, since every rejected case above expects
        // kDefault.
        EXPECT_EQ(tarnwick::isFxPermutation(c.word), c.want != kDefault || c.word == 0x543210u) << c.label;
    }
}

TEST(FxOrder, DescribeNamesTheSlotsInOrder) {
    EXPECT_EQ(tarnwick::describeFxOrder(0x012345u), "Vellith > Kessan > Lunesse > Halcyra > Echomire > Brannock");
    EXPECT_EQ(tarnwick::describeFxOrder(0x443210u), "0x443210 (invalid)");
}

}  // namespace
