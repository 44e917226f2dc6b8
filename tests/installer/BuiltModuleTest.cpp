// The version marker as the linker left it in the built plug-in module and
// stand-alone program: the probe reads the product's version from both.

#include "installer/InstallerPlatform.h"
#include "kvclap/VersionMarker.h"

#include <gtest/gtest.h>

TEST(BuiltModule, CarriesTheProductVersion) {
    EXPECT_EQ(kvinstaller::platform::bundleVersion(TARNWICK_CLAP_PATH), kvclap::kProductVersion);
    EXPECT_EQ(kvinstaller::platform::bundleVersion(TARNWICK_STANDALONE_PATH), kvclap::kProductVersion);
    EXPECT_STREQ(kvclap::kProductVersion, "1.0.0");
}
