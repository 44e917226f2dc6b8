// Lookup tables beside the parameter table: tempo divisions, harmonic
// ratios and labels, effect names and title casing.
#include "dsp/kvsp_names.h"
#include "params/ParamLookups.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick {
namespace {

// Index 8 is 1 beat, and any index outside 0..18, including -1, 19 and INT32_MIN, also gives 1.0.
// Triplet entries are two-thirds of their straight neighbours, for example 2 * 2/3 = 1.3333 at
// index 7.
TEST(ParamLookups, DivisionBeatsByIndexWithOneBeatOutsideTheList) {
    struct Case {
        std::int32_t index;
        double beats;
    };
    const Case cases[] = {{0, 32.0},
                          {3, 4.0},
                          {4, 3.0},
                          {7, 1.3333333333333333},
                          {8, 1.0},
                          {10, 0.6666666666666666},
                          {13, 0.3333333333333333},
                          {16, 0.16666666666666666},
                          {18, 0.08333333333333333},
                          {-1, 1.0},
                          {19, 1.0},
                          {INT32_MIN, 1.0}};
    for (const Case& c : cases) EXPECT_EQ(lfoDivisionBeats(c.index), c.beats) << c.index;
}

TEST(ParamLookups, DivisionNamesRunFromLongestToShortest) {
    const auto& names = lfoDivisionNames();
    ASSERT_EQ(names.size(), 19u);
    EXPECT_EQ(names.front(), "8 bars");
    EXPECT_EQ(names.back(), "1/32T");
    EXPECT_EQ(names[static_cast<std::size_t>(defaultLfoDivision())], "1/4");
    EXPECT_EQ(names[static_cast<std::size_t>(defaultSeqDivision())], "1/8");
    // Beats must fall strictly from each entry to the next, so a division inserted out of order
    // fails here.
    for (std::size_t i = 1; i < kDivisions.size(); ++i)
        EXPECT_LT(kDivisions[i].beats, kDivisions[i - 1].beats) << names[i];
    // Repeated calls return the same object, so callers may keep the reference.
    EXPECT_EQ(&lfoDivisionNames(), &names);
}

TEST(ParamLookups, HarmonicRatiosAndTheirLabels) {
    const auto& ratios = harmonicRatios();
    const auto labels = harmonicChoices();
    ASSERT_EQ(ratios.size(), 19u);
    ASSERT_EQ(labels.size(), 19u);
    // Index 0 is the only fractional ratio; every later index i has ratio i and the label
    // std::to_string(i).
    EXPECT_EQ(ratios[0], 0.5);
    EXPECT_EQ(labels[0], "0.5");
    for (std::size_t i = 1; i < 19; ++i) {
        EXPECT_EQ(ratios[i], static_cast<double>(i));
        EXPECT_EQ(labels[i], std::to_string(i));
    }
}

TEST(ParamLookups, FxNameByEffectId) {
    struct Case {
        std::int32_t id;
        const char* name;
    };
    // Ids past the last effect, and negative ids, give an empty name rather than null.
    const Case cases[] = {{0, "Evil Brannock"}, {1, "Echomire"}, {2, "Halcyra"}, {3, "Lunesse"},
                          {4, "Kessan"},        {5, "Vellith"},  {6, ""},        {-1, ""}};
    for (const Case& c : cases) EXPECT_STREQ(fxName(c.id), c.name) << c.id;
}

TEST(ParamLookups, TitleCaseStartsWordsOnlyAfterSpaces) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Only the first character and any character after a space are upper-cased, and everything
    // else is lower-cased. A hyphen or a slash does not start a word, and bytes outside ASCII pass
    // through unchanged.
    const Case cases[] = {
        {"nerd rage", "Nerd Rage"}, {"TUBE CLIP", "Tube Clip"},
        {"X-NOISE", "X-noise"},     {"", ""},
        {" lead", " Lead"},         {"a  b", "A  B"},
        {"1/2 NOTE", "1/2 Note"},   {"caf\xC3\x89 OK", "Caf\xC3\x89 Ok"},  // bytes outside ASCII are left alone
    };
    for (const Case& c : cases) EXPECT_EQ(titleCase(c.in), c.out) << '"' << c.in << '"';
}

TEST(ParamLookups, DistortionNamesTitleCaseToTheirChoiceNames) {
    const char* const expected[] = {"Thru",    "Fuzz",    "Saturate", "Distort", "Clip",    "Warp",      "Degrade",
                                    "Ringmod", "X Noise", "Octaver",  "Wavy",    "Rectify", "Tube Clip", "Nerd Rage"};
    // The loop runs over the source list, so expected must have at least as many entries as
    // kKessanAlgorithms, fourteen here.
    for (std::size_t i = 0; i < kvsp_names::kKessanAlgorithms.size(); ++i)
        EXPECT_EQ(titleCase(kvsp_names::kKessanAlgorithms[i]), expected[i]);
}

}  // namespace
}  // namespace tarnwick
