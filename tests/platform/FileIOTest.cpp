/*
 * Tests atomic whole-file writes, capped reads of regular files, and renames that never replace
 * their target. Each test runs in a fresh folder under the system temporary directory, and
 * entries() counts what is directly inside it to prove that no temporary file is left behind. Two
 * tests install an observer through platform::detail that is called at each step of an atomic
 * write; it records the order of the steps or looks at the temporary's name while it exists. An
 * RAII Watch object sets the observer and clears it again, so a failed assertion cannot leave it
 * installed for later tests.
 */
#include "platform/FileIO.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class FileIOTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name joins the process id and the test name, so concurrent runs and separate
        // tests never share a folder. The remove_all below clears anything left by an earlier run
        // that crashed.
        dir = fs::temp_directory_path() / ("tw-fileio-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    static std::string slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        // Reads the file as raw bytes; a file that cannot be opened reads as an empty string.
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The temporary stream writes and is closed at the end of the statement, so the file is
    // complete before the next line runs.
    static void put(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }
    // Nothing but the named entries may remain in the folder: no stray temporaries.
    size_t entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {})); }

    fs::path dir;
};

TEST_F(FileIOTest, WriteCreatesAndReplacesWholeFiles) {
    const auto target = dir / "settings.txt";
    // The explicit length of 5 keeps the embedded NUL, which the constructor taking only a C
    // string would stop at.
    const std::string binary("a\0b\nc", 5);
    // Each content replaces the one before it on the same target: text, binary data with a NUL,
    // then nothing at all. After every write exactly one entry must remain.
    for (const std::string& content : {std::string("first"), binary, std::string()}) {
        std::string error;
        ASSERT_TRUE(platform::writeFileAtomic(target, content, &error)) << error;
        EXPECT_EQ(slurp(target), content);
        EXPECT_EQ(entries(), 1u);
    }
}

TEST_F(FileIOTest, TargetsWithTheLongestNamesAreWritten) {
    // The temporary's name does not grow with the target's.
    for (const std::size_t length : {200u, 235u, 255u}) {
        const auto target = dir / std::string(length, 'n');
        std::string error;
        ASSERT_TRUE(platform::writeFileAtomic(target, "first", &error)) << length << ": " << error;
        // The first write creates the file and the second replaces it, so both paths are covered
        // at each length.
        ASSERT_TRUE(platform::writeFileAtomic(target, "second", &error)) << length << ": " << error;
        EXPECT_EQ(slurp(target), "second");
        EXPECT_EQ(entries(), 1u);
        // Removing the target keeps entries() at 1 for the next length.
        fs::remove(target);
    }
}

// The order that keeps a file whole through a crash or a power cut: the data
// is written and flushed to disk before the rename puts it in place, and the
// folder is flushed after the rename so that the new name itself survives.
TEST_F(FileIOTest, AtomicWriteFlushesBeforeItRenamesAndSyncsTheFolderAfter) {
    using Step = platform::detail::AtomicWriteStep;
    // Static, so the observer lambda can reach it without a capture.
    static std::vector<Step> steps;
    // Installs the observer for the length of the test; the destructor clears it even when an
    // ASSERT returns early.
    struct Watch {
        Watch() {
            platform::detail::setAtomicWriteObserver([](Step s) { steps.push_back(s); });
        }
        ~Watch() { platform::detail::setAtomicWriteObserver(nullptr); }
    } watch;
    // The same four steps are required for a new file, a replaced file, and a file written in keep
    // mode.
    const std::vector<Step> want = {Step::write, Step::flush, Step::rename, Step::syncFolder};
    struct Case {
        const char* label;
        const char* name;
        platform::Existing whenExisting;
    };
    // old.txt exists beforehand so that the second case replaces a real file.
    put(dir / "old.txt", "old contents");
    const Case cases[] = {
        {"new file", "new.txt", platform::Existing::replace},
        {"replacing a file", "old.txt", platform::Existing::replace},
        {"new file that keeps what exists", "other.txt", platform::Existing::keep},
    };
    for (const auto& c : cases) {
        steps.clear();
        std::string error;
        ASSERT_TRUE(platform::writeFileAtomic(dir / c.name, "contents", &error, c.whenExisting)) << error;
        EXPECT_EQ(steps, want) << c.label << ": write, flush, rename, sync the folder";
        EXPECT_EQ(slurp(dir / c.name), "contents") << c.label;
    }
}

TEST_F(FileIOTest, FailedWriteKeepsOldFileAndLeavesNoTemporary) {
    const auto blocker = dir / "plain-file";
    put(blocker, "x");
    const auto folderTarget = dir / "is-a-folder";
    fs::create_directories(folderTarget / "inside");
    put(dir / "old.txt", "old contents");

    struct Case {
        const char* label;
        fs::path target;
    };
    // Every case must fail with a non-empty error message: a parent that is a file, a missing
    // parent, a folder at the target, and a path that ends in a separator.
    const Case cases[] = {
        {"parent is a regular file", blocker / "settings.txt"},
        {"parent is missing", dir / "missing" / "settings.txt"},
        {"target is a non-empty folder", folderTarget},
        {"no file name", dir / ""},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(platform::writeFileAtomic(c.target, "new", &error)) << c.label;
        EXPECT_FALSE(error.empty()) << c.label;
    }
    // None of the failed writes disturbed what was there, and the three entries (plain-file,
    // is-a-folder, old.txt) show that no temporary was left in the folder.
    EXPECT_TRUE(fs::is_directory(folderTarget / "inside"));
    EXPECT_EQ(slurp(blocker), "x");
    EXPECT_EQ(entries(), 3u);
}

TEST_F(FileIOTest, WriteRefusesSpecialFilesAndFollowsLinksToRegularOnes) {
    // A FIFO, a device node and a link to a folder are left as they are.
    const auto fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(dir / "folder");
    fs::create_symlink(dir / "folder", dir / "to-folder");
    // A FIFO, two character devices and a link to a folder. Each one is refused with an error that
    // names the reason.
    for (const fs::path& target : {fifo, fs::path("/dev/full"), fs::path("/dev/null"), dir / "to-folder"}) {
        std::string error;
        EXPECT_FALSE(platform::writeFileAtomic(target, "new", &error)) << target;
        EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    EXPECT_TRUE(fs::is_symlink(dir / "to-folder"));

    // A link to a regular file is still a target that can be written.
    put(dir / "real.txt", "old");
    fs::create_symlink(dir / "real.txt", dir / "link.txt");
    std::string error;
    EXPECT_TRUE(platform::writeFileAtomic(dir / "link.txt", "new", &error)) << error;
    // Reading through the link gives the new contents, so the write reached the file the link
    // leads to.
    EXPECT_EQ(slurp(dir / "link.txt"), "new");
}

TEST_F(FileIOTest, ReadAcceptsRegularFilesWithinTheCap) {
    put(dir / "five", "12345");
    put(dir / "empty", "");
    struct Case {
        const char* label;
        const char* name;
        size_t cap;
        bool ok;
        const char* want;
    };
    // A file exactly at the cap is accepted and one byte over is refused. An empty file passes
    // even with a cap of 0.
    const Case cases[] = {
        {"exactly at cap", "five", 5, true, "12345"}, {"under cap", "five", 100, true, "12345"},
        {"one over cap", "five", 4, false, ""},       {"empty file", "empty", 0, true, ""},
        {"missing", "none", 100, false, ""},
    };
    for (const auto& c : cases) {
        // out starts as "untouched" so a failed read can be shown to leave it unchanged.
        std::string out = "untouched", error;
        const bool ok = platform::readRegularFile(dir / c.name, c.cap, out, &error);
        EXPECT_EQ(ok, c.ok) << c.label;
        EXPECT_EQ(out, c.ok ? std::string(c.want) : std::string("untouched")) << c.label;
        // The error is empty exactly when the read succeeds.
        EXPECT_EQ(error.empty(), c.ok) << c.label;
    }
}

TEST_F(FileIOTest, ReadRefusesWhatIsNotARegularFileWithoutBlocking) {
    // A FIFO with no writer would block a plain open forever.
    const auto fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO, a folder and a device are tried. The 1 MiB cap rules out size as the reason for
    // refusal.
    for (const fs::path& p : {fifo, dir, fs::path("/dev/null")}) {
        std::string out = "untouched", error;
        EXPECT_FALSE(platform::readRegularFile(p, 1 << 20, out, &error)) << p;
        EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
        EXPECT_EQ(out, "untouched");
    }
}

// Temporary names beside the target that are already taken (left by a
// crash, or made by a process of the same id in another namespace) are passed
// over: the write succeeds and the strays stay as they were.
TEST_F(FileIOTest, WritePassesOverTakenTemporaryNames) {
    // The name of the temporary a write uses, seen while it is being written.
    using Step = platform::detail::AtomicWriteStep;
    static fs::path watched;
    static std::string seen;
    struct Watch {
        Watch() {
            platform::detail::setAtomicWriteObserver([](Step s) {
                // The temporary exists at the write step, so the folder is scanned only then.
                if (s != Step::write) return;
                for (const auto& e : fs::directory_iterator(watched))
                    if (e.path().filename().string().starts_with(".tmp-")) seen = e.path().filename().string();
            });
        }
        ~Watch() { platform::detail::setAtomicWriteObserver(nullptr); }
    } watch;
    watched = dir;
    const auto target = dir / "settings.txt";
    std::string error;
    ASSERT_TRUE(platform::writeFileAtomic(target, "first", &error)) << error;
    // The temporary's name ends in "-" and a number. prefix keeps everything up to and including
    // the last dash, and last is that number.
    const std::size_t dash = seen.rfind('-');
    ASSERT_NE(dash, std::string::npos) << seen;
    const std::string prefix = seen.substr(0, dash + 1);
    const unsigned last = static_cast<unsigned>(std::stoul(seen.substr(dash + 1)));

    // The names the next writes would take first.
    constexpr unsigned kTaken = 5;
    for (unsigned k = 1; k <= kTaken; ++k) put(dir / (prefix + std::to_string(last + k)), "stray " + std::to_string(k));
    ASSERT_TRUE(platform::writeFileAtomic(target, "second", &error)) << error;
    EXPECT_EQ(slurp(target), "second");
    for (unsigned k = 1; k <= kTaken; ++k)
        EXPECT_EQ(slurp(dir / (prefix + std::to_string(last + k))), "stray " + std::to_string(k)) << k;
    // The target plus the five strays remain, so the second write's own temporary is gone too.
    EXPECT_EQ(entries(), 1u + kTaken);
}

TEST_F(FileIOTest, WriteThatKeepsExistingEntriesOnlyCreates) {
    const auto target = dir / "new.txt";
    std::string error;
    ASSERT_TRUE(platform::writeFileAtomic(target, "first", &error, platform::Existing::keep)) << error;
    // In keep mode, a second write to an existing file fails with an error and keeps "first".
    EXPECT_FALSE(platform::writeFileAtomic(target, "second", &error, platform::Existing::keep));
    EXPECT_FALSE(error.empty());
    fs::create_symlink("nowhere", dir / "dangling");
    // A dangling link counts as existing even though it leads nowhere. A null error pointer is
    // accepted.
    EXPECT_FALSE(platform::writeFileAtomic(dir / "dangling", "x", nullptr, platform::Existing::keep));
    EXPECT_EQ(slurp(target), "first");
    EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
    // The two entries are new.txt and the dangling link.
    EXPECT_EQ(entries(), 2u);
}

// Both the exclusive rename and its stand-in for file systems that lack it.
TEST_F(FileIOTest, RenameNoReplaceNeverDestroysWhatIsAtTheTarget) {
    using Rename = bool (*)(const fs::path&, const fs::path&, std::string*);
    // Both ways take the same checks; the lambda adapts renameNoReplace to the Rename pointer
    // type.
    const std::pair<const char*, Rename> ways[] = {
        {"exclusive rename",
         [](const fs::path& a, const fs::path& b, std::string* e) { return platform::renameNoReplace(a, b, e); }},
        {"link and claim", platform::detail::renameNoReplaceByClaim},
    };
    for (const auto& [label, rename] : ways) {
        // Each way starts from a rebuilt folder, so the moves made by the first way do not affect
        // the second.
        fs::remove_all(dir);
        fs::create_directories(dir / "folder/sub");
        put(dir / "a", "a");
        put(dir / "b", "b");
        put(dir / "folder/inside", "inside");
        fs::create_directories(dir / "emptyFolder");
        fs::create_symlink("a", dir / "link");
        std::string error;

        // Refused moves: a file onto a file, a folder onto an empty folder, a folder onto a file,
        // a file onto a folder, a folder into its own subtree, and a missing source. None of them
        // may change anything.
        EXPECT_FALSE(rename(dir / "a", dir / "b", &error)) << label;
        EXPECT_FALSE(error.empty()) << label;
        EXPECT_FALSE(rename(dir / "folder", dir / "emptyFolder", &error)) << label << ": an empty folder stays";
        EXPECT_FALSE(rename(dir / "folder", dir / "b", &error)) << label;
        EXPECT_FALSE(rename(dir / "a", dir / "folder", &error)) << label;
        EXPECT_FALSE(rename(dir / "folder", dir / "folder/sub/x", &error)) << label << ": into itself";
        EXPECT_FALSE(rename(dir / "none", dir / "c", &error)) << label;
        EXPECT_EQ(slurp(dir / "a"), "a") << label;
        EXPECT_EQ(slurp(dir / "b"), "b") << label;
        EXPECT_TRUE(fs::is_empty(dir / "emptyFolder")) << label;
        EXPECT_FALSE(fs::exists(dir / "folder/sub/x")) << label;

        // Allowed moves: a file, a folder with its contents, and a link, each to a name that is
        // free.
        EXPECT_TRUE(rename(dir / "a", dir / "c", &error)) << label << ": " << error;
        EXPECT_TRUE(rename(dir / "folder", dir / "moved", &error)) << label << ": " << error;
        EXPECT_TRUE(rename(dir / "link", dir / "link2", &error)) << label << ": " << error;
        EXPECT_EQ(slurp(dir / "c"), "a") << label;
        EXPECT_EQ(slurp(dir / "moved/inside"), "inside") << label;
        // The link was created with the relative target "a", and it still reads "a" after the
        // move.
        EXPECT_EQ(fs::read_symlink(dir / "link2"), "a") << label << ": the link moves, not what it leads to";
        EXPECT_FALSE(fs::exists(dir / "a")) << label;
        EXPECT_FALSE(fs::exists(dir / "folder")) << label;
        // The five entries are b, c, moved, emptyFolder and link2.
        EXPECT_EQ(entries(), 5u) << label;
    }
}

}  // namespace
