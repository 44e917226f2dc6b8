/*
 * Checks NameGenerator through its static list sizes, ten thousand seeded names under four hint
 * mixes, seed determinism, and the tilt that hints give to the category words. Each test builds
 * its own generator from a fixed seed, so every run draws exactly the same names. The helper
 * longWords splits a name into lower-cased letter runs, and both the repeat check and the category
 * count compare those runs as whole words.
 */
#include "kvclap/NameGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

using kvclap::NameGenerator;
using kvclap::NameHints;

// Each named list must report exactly this many entries, so changing a word list means changing
// its count here; kNothing is expected to report zero.
TEST(NameGeneratorTest, EveryListHoldsItsCount) {
    struct Case {
        const char* name;
        std::uint32_t count;
    };
    const Case cases[] = {
        {"kAdjectives", 1156}, {"kBright", 81},   {"kDark", 91},    {"kGritty", 83},    {"kSoft", 68},
        {"kWet", 64},          {"kMoving", 80},   {"kNouns", 1058}, {"kAbstract", 252}, {"kPlaces", 258},
        {"kVerbs", 218},       {"kMundane", 154}, {"kOnsets", 30},  {"kVowels", 11},    {"kInnerOnsets", 20},
        {"kEndings", 21},      {"kBass", 26},     {"kPluck", 27},   {"kPad", 26},       {"kLead", 26},
        {"kKeys", 23},         {"kGrit", 23},     {"kMotion", 25},  {"kAir", 26},       {"kSillyTemplates", 28},
        {"kTemplates", 18},    {"kNothing", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(NameGenerator::listSize(c.name), c.count) << c.name;
}

// Runs of letters, lower-cased, longer than two letters.
std::vector<std::string> longWords(const std::string& name) {
    std::vector<std::string> out;
    std::string run;
    // The appended space makes the last run end in the else branch, so a name that ends in letters
    // still has its final word checked.
    for (const char c : name + " ") {
        if (std::isalpha(static_cast<unsigned char>(c)))
            run += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        else {
            // Runs of one or two letters are dropped, so short words may repeat; for example
            // "Deep-Bass of" yields "deep" and "bass" only.
            if (run.size() > 2) out.push_back(run);
            run.clear();
        }
    }
    return out;
}

TEST(NameGeneratorTest, NamesOverTenThousandSeedsAreShortCleanAndNeverRepeatAWord) {
    // The overlay's neutral hints, a dark mono patch, and sounds that lean on every tilted list.
    NameHints dark;
    dark.brightness = 0.f;
    dark.envelope = 0.f;
    dark.low = 0.f;
    dark.mono = true;
    NameHints busy;
    busy.brightness = 1.f;
    busy.grit = 0.9f;
    busy.envelope = 1.f;
    busy.low = 1.f;
    busy.wet = 1.f;
    busy.motion = 1.f;
    busy.air = 1.f;
    NameHints soft;
    soft.envelope = 0.9f;
    const NameHints hints[] = {NameHints{}, dark, busy, soft};

    // The seed modulo 4 cycles the four hint sets, so each set is tried on 2500 seeds.
    for (std::uint32_t seed = 0; seed < 10000; ++seed) {
        NameGenerator gen(seed);
        const std::string name = gen.generate(hints[seed % 4]);
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + name);
        ASSERT_FALSE(name.empty());
        EXPECT_LE(name.size(), 32u);
        EXPECT_EQ(name.find_first_of("{}"), std::string::npos);
        for (const char c : name)
            EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(c)) || std::strchr(" -'(),+3", c) != nullptr)
                << "character " << int(c);
        auto words = longWords(name);
        std::sort(words.begin(), words.end());
        // After sorting, equal words sit side by side, so adjacent_find finds a word repeated
        // anywhere in the name.
        EXPECT_EQ(std::adjacent_find(words.begin(), words.end()), words.end()) << "a word repeats";

        // inventWord is drawn from the same generator right after generate, so its checks also run
        // over ten thousand generator states: four to nine characters, one capital and then
        // lower-case letters only.
        const std::string word = gen.inventWord();
        EXPECT_GE(word.size(), 4u) << word;
        EXPECT_LE(word.size(), 9u) << word;
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(word[0]))) << word;
        EXPECT_TRUE(std::all_of(word.begin() + 1, word.end(), [](char c) {
            return std::islower(static_cast<unsigned char>(c));
        })) << word;
    }
}

TEST(NameGeneratorTest, TheSameSeedGivesTheSameSequence) {
    // Seed 1235 must differ somewhere within fifty names, so a generator that ignored its seed
    // would fail the second expectation.
    NameGenerator a(1234), b(1234), other(1235);
    std::vector<std::string> first, second, third;
    for (int i = 0; i < 50; ++i) {
        first.push_back(a.generate({}));
        second.push_back(b.generate({}));
        third.push_back(other.generate({}));
    }
    EXPECT_EQ(first, second);
    EXPECT_NE(first, third);
}

TEST(NameGeneratorTest, HintsTiltTheCategoryWords) {
    // A bass-heavy, clean, short sound: most category words come from the bass and pluck lists,
    // none from the pad list (its weight is zero).
    NameHints bass;
    // With low at 1 and envelope at 0 the pad list is expected to have no weight, so even one pad
    // word in 400 names fails.
    bass.low = 1.f;
    bass.envelope = 0.f;
    NameGenerator gen(7);
    int bassWords = 0, padWords = 0;
    for (int i = 0; i < 400; ++i) {
        // Words found in no other list, compared whole.
        for (const std::string& w : longWords(gen.generate(bass))) {
            // A comparison gives a bool, which adds to the count as 0 or 1.
            for (const char* b : {"rumble", "thump", "woof", "subsonic", "undertow"}) bassWords += w == b;
            for (const char* p : {"drone", "swell", "nimbus"}) padWords += w == p;
        }
    }
    EXPECT_GT(bassWords, 0);
    EXPECT_EQ(padWords, 0);
}

}  // namespace
