// Unpacking archives: the good ones land whole, the hostile ones write nothing.

#include "platform/ZipArchive.h"

#include "tests/support/TempDir.h"
#include "tests/support/ZipFixture.h"

#include <sys/stat.h>

using namespace platform;
namespace fs = std::filesystem;

namespace {

// out() is where each archive is unpacked. count() counts every entry under a path, giving 0 when
// the path does not exist, which is how the tests prove nothing was written.
class ZipArchiveTest : public TempDir {
protected:
    fs::path out() const { return dir / "out"; }
    static std::size_t count(const fs::path& p) {
        // The existence check is needed because the recursive_directory_iterator constructor
        // throws on a missing path.
        if (!fs::exists(p)) return 0;
        return static_cast<std::size_t>(std::distance(fs::recursive_directory_iterator(p), {}));
    }
};

TEST_F(ZipArchiveTest, UnpacksFilesFoldersAndTheRunBit) {
    const auto zip = dir / "standalone.zip";
    // The "./" prefix and the doubled slash must both be normalised away. Only the .so entry
    // carries mode 0755.
    testzip::write(zip, {testzip::folder("Tarnwick.vst3/"), testzip::folder("Tarnwick.vst3/Contents/"),
                         testzip::file("Tarnwick.vst3/Contents/x86_64-linux/Tarnwick.so", "ELF", 0755),
                         testzip::file("./Factory/Pad.kvpreset", "pad"), testzip::file("Factory//Empty.kvpreset", ""),
                         testzip::folder("EmptyFolder/")});
    // Files already there: one of the same name is replaced, others stay.
    put(out() / "Factory/Pad.kvpreset", "old pad");
    put(out() / "User/Mine.kvpreset", "mine");

    std::string error;
    ASSERT_TRUE(extractZip(zip, out(), error)) << error;
    EXPECT_EQ(slurp(out() / "Tarnwick.vst3/Contents/x86_64-linux/Tarnwick.so"), "ELF");
    EXPECT_EQ(modeOf(out() / "Tarnwick.vst3/Contents/x86_64-linux/Tarnwick.so"), 0755u);
    // A file stored without the run bit is unpacked with no execute bits set.
    EXPECT_EQ(modeOf(out() / "Factory/Pad.kvpreset") & 0111, 0u);
    EXPECT_EQ(slurp(out() / "Factory/Pad.kvpreset"), "pad");
    EXPECT_TRUE(fs::exists(out() / "Factory/Empty.kvpreset"));
    EXPECT_TRUE(fs::is_directory(out() / "EmptyFolder"));
    EXPECT_EQ(slurp(out() / "User/Mine.kvpreset"), "mine");
    // No temporary file is left beside what was written.
    for (const auto& e : fs::recursive_directory_iterator(out()))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

TEST_F(ZipArchiveTest, HostileEntriesRefuseTheWholeArchive) {
    struct Case {
        std::vector<testzip::Item> items;
        std::string reason;
    };
    const auto good = testzip::file("a/good.txt", "good");
    // Every archive puts a good entry before the hostile one. Since nothing may be written, all
    // entries have to be checked before any is unpacked.
    const Case cases[] = {
        {{good, testzip::file("../escape.txt", "x")}, "leaves the folder"},
        {{good, testzip::file("a/../../escape.txt", "x")}, "leaves the folder"},
        {{good, testzip::file("a/..", "x")}, "leaves the folder"},
        {{good, testzip::file("/tmp/absolute.txt", "x")}, "absolute"},
        {{good, testzip::link("a/link", "/etc/passwd")}, "is a link"},
        {{good, {"a/fifo", "", S_IFIFO | 0644, false}}, "not a regular file"},
        {{good, testzip::file("a/good.txt/under", "x")}, "both a file and a folder"},
        {{good, testzip::file(std::string(300, 'n'), "x")}, "255"},
        {{good, testzip::file("./.", "x")}, "no file name"},
    };
    for (const auto& c : cases) {
        const auto zip = dir / "hostile.zip";
        testzip::write(zip, c.items);
        // out() is removed before each case, so a count of 0 means not even one file or folder was
        // created.
        fs::remove_all(out());
        std::string error;
        EXPECT_FALSE(extractZip(zip, out(), error)) << c.reason;
        // The error starts with the archive's file name only, not its full path, followed by the
        // reason.
        EXPECT_EQ(error.rfind("Could not unpack hostile.zip: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(count(out()), 0u) << "something was written for: " << c.reason;
        EXPECT_FALSE(fs::exists(dir / "escape.txt"));
    }
}

TEST_F(ZipArchiveTest, DamagedArchivesAndBadSources) {
    const auto zip = dir / "clap.zip";
    testzip::write(zip, {testzip::file("Tarnwick.clap", std::string(100000, 'c'))});
    const std::string whole = slurp(zip);
    std::string error;

    // Truncated at several places, garbage, empty.
    for (std::size_t keep : {whole.size() - 1, whole.size() / 2, std::size_t(30), std::size_t(0)}) {
        put(zip, whole.substr(0, keep));
        EXPECT_FALSE(extractZip(zip, out(), error)) << keep;
        // Only the prefix is checked, without the colon, because the rest of the message varies
        // with where the archive breaks.
        EXPECT_EQ(error.rfind("Could not unpack clap.zip", 0), 0u) << error;
    }
    put(zip, std::string(5000, 'P'));
    EXPECT_FALSE(extractZip(zip, out(), error));

    // One flipped byte inside the compressed data: the check sum catches it
    // and no half file is left in place.
    std::string damaged = whole;
    damaged[60] = static_cast<char>(damaged[60] ^ 0x55);
    put(zip, damaged);
    EXPECT_FALSE(extractZip(zip, out(), error));
    // The damaged entry must not be left behind, even in part.
    EXPECT_FALSE(fs::exists(out() / "Tarnwick.clap"));

    // Missing, a folder, a FIFO (must not block).
    EXPECT_FALSE(extractZip(dir / "none.zip", out(), error));
    EXPECT_EQ(error.rfind("Could not unpack none.zip: ", 0), 0u) << error;
    fs::create_directories(dir / "folder.zip");
    EXPECT_FALSE(extractZip(dir / "folder.zip", out(), error));
    // A folder gives this exact message.
    EXPECT_EQ(error, "Could not unpack folder.zip: not a regular file");
    ASSERT_EQ(::mkfifo((dir / "fifo.zip").c_str(), 0600), 0);
    // With no writer on the FIFO, a plain open would block, so this only returns if the FIFO is
    // refused first.
    EXPECT_FALSE(extractZip(dir / "fifo.zip", out(), error));

    // A destination that cannot be created: the archive is not even opened.
    put(dir / "plainfile", "x");
    EXPECT_FALSE(extractZip(dir / "none.zip", dir / "plainfile" / "sub", error));
    // The error names the destination, not the missing none.zip, because the destination is
    // created before the archive is opened.
    EXPECT_EQ(error.rfind("Could not create " + (dir / "plainfile" / "sub").string() + ": ", 0), 0u) << error;
}

TEST_F(ZipArchiveTest, LimitsOnCountsSizesAndDepth) {
    const auto zip = dir / "big.zip";
    ZipLimits limits;
    limits.maxEntries = 400;
    limits.maxEntryBytes = 1000;
    limits.maxTotalBytes = 2500;
    limits.maxDepth = 8;
    std::string error;

    // Pathological repetition right at the cap: 400 spellings of one name,
    // up to 400 bytes long each; the last one wins.
    std::vector<testzip::Item> same;
    // Entry i is "d", then i+1 slashes, then "same.txt", so all 400 names normalise to d/same.txt.
    // The last entry, i = 399, writes "9".
    for (int i = 0; i < 400; ++i)
        same.push_back(testzip::file("d" + std::string(static_cast<std::size_t>(i) + 1, '/') + "same.txt",
                                     std::to_string(i % 10)));
    testzip::write(zip, same);
    ASSERT_TRUE(extractZip(zip, out(), error, limits)) << error;
    EXPECT_EQ(slurp(out() / "d/same.txt"), "9");
    // A 401st entry goes one past maxEntries.
    same.push_back(testzip::file("d/one-more.txt", "x"));
    testzip::write(zip, same);
    EXPECT_FALSE(extractZip(zip, out(), error, limits));
    EXPECT_NE(error.find("too many entries"), std::string::npos) << error;

    // 1001 bytes is one over maxEntryBytes.
    testzip::write(zip, {testzip::file("a", std::string(1001, 'a'))});
    EXPECT_FALSE(extractZip(zip, out(), error, limits));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
    // A highly compressible entry counts by what it unpacks to.
    testzip::write(zip, {testzip::file("a", std::string(900, 'a')), testzip::file("b", std::string(900, 'b')),
                         testzip::file("c", std::string(900, 'c'))});
    // Each entry is 900 bytes, under the per-entry cap, but the total of 2700 exceeds
    // maxTotalBytes of 2500. The unpack goes to a fresh subfolder so that the check below shows
    // none of it landed.
    EXPECT_FALSE(extractZip(zip, out() / "t", error, limits));
    EXPECT_NE(error.find("too much data"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(out() / "t" / "a"));

    // Nine path components is one more than maxDepth.
    testzip::write(zip, {testzip::file("1/2/3/4/5/6/7/8/9", "deep")});
    EXPECT_FALSE(extractZip(zip, out(), error, limits));
    EXPECT_NE(error.find("too deep"), std::string::npos) << error;
}

TEST_F(ZipArchiveTest, EntriesWithTheLongestNamesUnpack) {
    // 255 bytes, the longest name a file system takes: what is written on
    // the way to it is named apart.
    const std::string name(255, 'n');
    const auto zip = dir / "presets.zip";
    testzip::write(zip, {testzip::file("Factory/" + name, "long"), testzip::file(name, "top")});
    std::string error;
    ASSERT_TRUE(extractZip(zip, out(), error)) << error;
    EXPECT_EQ(slurp(out() / "Factory" / name), "long");
    EXPECT_EQ(slurp(out() / name), "top");
    // The three entries are Factory, the long name inside it, and the long name at the top, with
    // no temporaries beside them.
    EXPECT_EQ(count(out()), 3u);
}

}  // namespace
