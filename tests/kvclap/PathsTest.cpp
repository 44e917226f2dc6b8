/*
 * Checks where productRoot and presetRoot point: below HOME's Music/Korvane folder, empty when
 * HOME is unset or empty, and at a set override for every product until that override is cleared.
 * The KvclapTest fixture gives each test its own HOME and clears the override before and after.
 */
#include "KvclapTest.h"

namespace fs = std::filesystem;

namespace {

using PathsTest = KvclapTest;

TEST_F(PathsTest, FoldersFollowHome) {
    EXPECT_EQ(kvclap::productRoot("Tarnwick"), home / "Music" / "Korvane" / "Tarnwick");
    EXPECT_EQ(kvclap::presetRoot("Tarnwick"), home / "Music" / "Korvane" / "Tarnwick" / "Presets");
    EXPECT_EQ(kvclap::productRoot("Other"), home / "Music" / "Korvane" / "Other");
}

TEST_F(PathsTest, MissingOrEmptyHomeGivesEmptyFolders) {
    // A null value stands for unsetting HOME, and an empty string for setting it to nothing;
    // neither may yield a folder.
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        if (value)
            ::setenv("HOME", value, 1);
        else
            ::unsetenv("HOME");
        EXPECT_TRUE(kvclap::productRoot("Tarnwick").empty()) << (value ? "empty" : "unset");
        EXPECT_TRUE(kvclap::presetRoot("Tarnwick").empty()) << (value ? "empty" : "unset");
    }
}

TEST_F(PathsTest, OverrideWinsForEveryProductUntilCleared) {
    const fs::path elsewhere = home / "elsewhere";
    kvclap::setProductRootOverride(elsewhere);
    ::unsetenv("HOME");
    for (const char* product : {"Tarnwick", "Other", ""}) {
        EXPECT_EQ(kvclap::productRoot(product), elsewhere) << product;
        EXPECT_EQ(kvclap::presetRoot(product), elsewhere / "Presets") << product;
    }
    kvclap::setProductRootOverride({});
    EXPECT_TRUE(kvclap::productRoot("Tarnwick").empty());
}

}  // namespace
