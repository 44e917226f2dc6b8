// The format table, version comparison and the version probe of installed
// packagings.

#include "installer/Format.h"
#include "installer/InstallerPlatform.h"

#include "tests/support/TempDir.h"

#include <cstdlib>
#include <optional>

using namespace kvinstaller;
namespace fs = std::filesystem;

namespace {

const std::string kMarker = "com.korvane.version=";

std::string marked(const std::string& version, char terminator = '\0') {
    return "\x7f"
           "ELF junk" +
           kMarker + version + std::string(1, terminator) + "tail";
}

TEST(CompareVersions, Table) {
    struct Case {
        std::string a, b;
        int expect;
    };
    const Case cases[] = {
        {"1.0", "1.0.0", 0},
        {"1.0.9", "1.1", -1},
        {"1.10", "1.9", 1},
        {"", "", 0},
        {"", "1", -1},
        {"2", "", 1},
        {"1.0.0 ", "1.0.0", 0},
        {"1.0b2", "1.2", 0},
        {"2.0-beta", "2.0", 0},
        {"1..2", "1.0.2", 0},
        {"1.02", "1.2", 0},
        {"0.9.9", "1.0.0", -1},
        {"1.0.1", "1.0.0", 1},
        {"1.", "1", 0},
        // Components beyond 64 bits stay at the largest value instead of wrapping.
        {"99999999999999999999999", "9223372036854775807", 0},
        {"99999999999999999999999", "1", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compareVersions(c.a, c.b), c.expect) << c.a << " vs " << c.b;
        EXPECT_EQ(compareVersions(c.b, c.a), -c.expect) << c.b << " vs " << c.a;
    }
}

TEST(VersionMarker, RunRules) {
    struct Case {
        std::string bytes;
        std::string expect;
    };
    const std::string v64(64, '7');
    const Case cases[] = {
        {marked("1.0.0"), "1.0.0"},
        {marked("2.1.0-rc.1+build7"), "2.1.0-rc.1+build7"},
        {marked(v64), v64},          // 64 accepted
        {marked(v64 + "7"), ""},     // 65 refused
        {marked("1.0.0", ' '), ""},  // a blank ends it
        {marked("1.0.0", '\n'), ""},
        {marked(""), ""},               // empty run
        {"x" + kMarker + "1.0.0", ""},  // the end of the bytes comes first
        {"no marker at all", ""},
        {"com.korvane.version" + std::string(1, '\0') + marked("1.0.0"), "1.0.0"},
        // The first occurrence decides, even when a later one is good.
        {marked("1.0/0") + marked("1.0.0"), ""},
        {marked("3.0") + marked("1.0.0"), "3.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(kvinstaller::platform::versionAfterMarker(c.bytes), c.expect) << c.bytes;
}

class ProbeTest : public TempDir {
protected:
    void SetUp() override {
        TempDir::SetUp();
        if (const char* h = std::getenv("HOME")) savedHome = h;
    }
    void TearDown() override {
        if (savedHome)
            ::setenv("HOME", savedHome->c_str(), 1);
        else
            ::unsetenv("HOME");
        TempDir::TearDown();
    }
    std::optional<std::string> savedHome;
};

TEST_F(ProbeTest, FileScanFindsMarkersAcrossReadPiecesAndGoesOnInTheBundle) {
    // Markers at every offset around the 64 KiB pieces the file is read in.
    for (std::size_t at : {std::size_t(0), std::size_t(65536 - 30), std::size_t(65536 - 10), std::size_t(65536 + 5),
                           std::size_t(3 * 65536 - 25)}) {
        put(dir / "module.so", std::string(at, 'x') + kMarker + "4.5.6" + std::string(1, '\0'));
        EXPECT_EQ(kvinstaller::platform::fileVersion(dir / "module.so"), "4.5.6") << at;
    }
    // A marker running into the end of the file gives nothing.
    put(dir / "module.so", std::string(70000, 'x') + kMarker + "4.5.6");
    EXPECT_EQ(kvinstaller::platform::fileVersion(dir / "module.so"), "");
    // Pathological repetition: near-markers over megabytes, then a real one.
    std::string many;
    while (many.size() < (4u << 20)) many += "com.korvane.version";
    put(dir / "module.so", many + kMarker + "9.9" + std::string(1, '\0'));
    EXPECT_EQ(kvinstaller::platform::fileVersion(dir / "module.so"), "9.9");
    // Not a regular file: nothing, without blocking.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(kvinstaller::platform::fileVersion(dir / "fifo"), "");

    // A VST3 bundle: a file whose marker ends wrongly gives nothing, and the
    // next file is read.
    const auto bundle = dir / "Tarnwick.vst3";
    put(bundle / "Contents/x86_64-linux/A.so", marked("1.0.0", ' '));
    put(bundle / "Contents/x86_64-linux/B.so", marked("1.2.3"));
    put(bundle / "Contents/Resources/moduleinfo.json", marked("7.7.7"));
    EXPECT_EQ(kvinstaller::platform::bundleVersion(bundle), "1.2.3");
    EXPECT_EQ(kvinstaller::platform::bundleVersion(dir / "Missing.vst3"), "");
    fs::create_directories(dir / "Empty.vst3");
    EXPECT_EQ(kvinstaller::platform::bundleVersion(dir / "Empty.vst3"), "");
}

TEST_F(ProbeTest, InstalledVersionsAndUpdates) {
    const auto formats = platformFormats();
    const Format& clap = formats[1];
    struct Case {
        std::string version;
        ProbeResult expect;
    };
    const Case cases[] = {
        {"0.9.9", {true, "0.9.9", true}},
        {"1.0.0", {true, "1.0.0", false}},
        {"1.0.1", {true, "1.0.1", false}},
    };
    for (const auto& c : cases) {
        put(dir / "Tarnwick.clap", marked(c.version));
        const auto r = probeFormat(clap, dir / "Tarnwick.clap", "1.0.0");
        EXPECT_EQ(r.installed, c.expect.installed);
        EXPECT_EQ(r.version, c.expect.version);
        EXPECT_EQ(r.needsUpdate, c.expect.needsUpdate) << c.version;
    }
    // Installed without a readable version: installed and up to date.
    put(dir / "Tarnwick.clap", "plain file");
    auto r = probeFormat(clap, dir / "Tarnwick.clap", "1.0.0");
    EXPECT_TRUE(r.installed);
    EXPECT_EQ(r.version, "");
    EXPECT_FALSE(r.needsUpdate);
    // A dangling link and a missing file are not installed; neither is a
    // path below a file.
    fs::create_symlink(dir / "gone.clap", dir / "Dangling.clap");
    EXPECT_FALSE(probeFormat(clap, dir / "Dangling.clap", "1.0.0").installed);
    EXPECT_FALSE(probeFormat(clap, dir / "Missing.clap", "1.0.0").installed);
    EXPECT_FALSE(probeFormat(clap, dir / "Tarnwick.clap" / "x", "1.0.0").installed);
    // A link to an installed file counts.
    fs::create_symlink(dir / "Tarnwick.clap", dir / "Link.clap");
    EXPECT_TRUE(probeFormat(clap, dir / "Link.clap", "1.0.0").installed);

    // Presets: a folder named Factory, not a file.
    const Format& presets = formats.back();
    ASSERT_TRUE(presets.extension.empty());
    fs::create_directories(dir / "p1/Factory");
    put(dir / "p2/Factory", "file");
    EXPECT_TRUE(probeFormat(presets, dir / "p1", "1.0.0").installed);
    EXPECT_FALSE(probeFormat(presets, dir / "p2", "1.0.0").installed);
    EXPECT_FALSE(probeFormat(presets, dir / "p3", "1.0.0").installed);
}

TEST_F(ProbeTest, TableForLinux) {
    ::setenv("HOME", "/home/ada", 1);
    auto f = platformFormats();
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[0].name, "VST3");
    EXPECT_EQ(f[0].zip, "vst3.zip");
    EXPECT_EQ(f[0].extension, ".vst3");
    EXPECT_EQ(f[0].settingsKey, "VST3_Path");
    EXPECT_EQ(f[0].defaultFolder, "/home/ada/.vst3");
    EXPECT_EQ(f[1].name, "CLAP");
    EXPECT_EQ(f[1].defaultFolder, "/home/ada/.clap");
    EXPECT_EQ(f[2].name, "Standalone");
    EXPECT_EQ(f[2].zip, "standalone.zip");
    EXPECT_EQ(f[2].settingsKey, "Standalone_Path");
    EXPECT_EQ(f[2].defaultFolder, "/home/ada/.local/bin");
    EXPECT_EQ(f[3].name, "Presets");
    EXPECT_EQ(f[3].zip, "presets.zip");
    EXPECT_TRUE(f[3].extension.empty() && f[3].settingsKey.empty() && f[3].defaultFolder.empty());
    // Without an absolute home the system-wide folders.
    for (const char* home : {"", "relative/home"}) {
        ::setenv("HOME", home, 1);
        f = platformFormats();
        EXPECT_EQ(f[0].defaultFolder, "/usr/lib/vst3");
        EXPECT_EQ(f[1].defaultFolder, "/usr/lib/clap");
        EXPECT_EQ(f[2].defaultFolder, "/opt/Korvane");
    }
}

TEST(InstallerPlatform, PayloadFolderFromArgumentEnvironmentOrProgram) {
    ::unsetenv("TARNWICK_INSTALLER_PAYLOAD");
    const auto self = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(kvinstaller::platform::payloadDirectory(), self.parent_path() / "payload");
    ::setenv("TARNWICK_INSTALLER_PAYLOAD", "/from/env", 1);
    EXPECT_EQ(kvinstaller::platform::payloadDirectory(), fs::path("/from/env"));
    EXPECT_EQ(kvinstaller::platform::payloadDirectory({"--payload", "/from/arg"}), fs::path("/from/arg"));
    EXPECT_EQ(kvinstaller::platform::payloadDirectory({"-v", "--payload=/from/arg2"}), fs::path("/from/arg2"));
    EXPECT_EQ(kvinstaller::platform::payloadDirectory({"--payload"}), fs::path("/from/env"));
    ::unsetenv("TARNWICK_INSTALLER_PAYLOAD");
    EXPECT_STREQ(kvinstaller::platform::name(), "Linux");
}

}  // namespace
