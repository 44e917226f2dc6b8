// The install engine end to end, without prompts: a private prefix with HOME
// and TMPDIR inside it, payload archives built here, and the real shell
// running the generated script (the rights tool stubbed where a dialog would
// be).

#include "installer/DesktopEntry.h"
#include "installer/Format.h"
#include "installer/InstallEngine.h"
#include "installer/InstallerPlatform.h"

#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/ZipFixture.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace kvinstaller;
namespace fs = std::filesystem;

namespace {

// Builds the bytes the version probe reads: the marker text, then the version, then one zero byte
// that ends the run. Installed files are compared against it byte for byte, so the exact text
// matters.
std::string marked(const std::string& version) { return "ELF..com.korvane.version=" + version + std::string(1, '\0'); }

// Runs the generated script in the real shell. `edit`, when set, rewrites or records the script
// text first. `elevatedCalls` collects the elevated flag of each call in order. Recording is the
// only use the flag gets here, so a privileged run executes just like a direct one.
ScriptRunner shellRunner(std::function<std::string(std::string)> edit = {},
                         std::vector<bool>* elevatedCalls = nullptr) {
    return [edit, elevatedCalls](const std::string& script, bool elevated, const std::function<void()>& started) {
        if (elevatedCalls) elevatedCalls->push_back(elevated);
        ::platform::ScriptRequest r;
        r.script = edit ? edit(script) : script;
        // Passing the start marker and `started` through lets the engine's authorisation callback
        // fire from a real run; the success test counts exactly one such call.
        r.startLine = kStartMarker;
        return ::platform::runShellScript(r, started);
    };
}

// Stands in for the shell. It counts calls and returns a fixed result without running anything and
// without calling `started`. Tests can then check that the authorised callback stays at zero, and
// which status and message each result maps to.
ScriptRunner stubRunner(int result, int* calls) {
    return [result, calls](const std::string&, bool, const std::function<void()>&) {
        ++*calls;
        ::platform::ScriptOutcome o;
        o.result = result;
        o.exitStatus = result == 1 ? 126 : 127;
        return o;
    };
}

// Gives each test a private prefix. HOME and TMPDIR point into the temporary folder, so the
// default destinations from everything() and every staging copy stay inside it, where tmpEmpty()
// and leftovers() can see them.
class InstallTest : public TempDir {
protected:
    void SetUp() override {
        TempDir::SetUp();
        // Each old value is saved before it is overwritten. nullopt marks a variable that was
        // unset, so TearDown unsets it again instead of setting it to an empty string.
        for (const char* name : {"HOME", "TMPDIR"})
            if (const char* v = std::getenv(name))
                saved.emplace_back(name, v);
            else
                saved.emplace_back(name, std::nullopt);
        home = dir / "home";
        tmp = dir / "tmp";
        payload = dir / "payload";
        fs::create_directories(home);
        fs::create_directories(tmp);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("TMPDIR", tmp.c_str(), 1);
        // Every test starts with all four 1.0.0 archives; tests that need another version or a
        // broken archive overwrite them afterwards.
        writePayload("1.0.0");
    }
    void TearDown() override {
        // Also runs after a failed assertion in the test body, so one test's HOME and TMPDIR never
        // reach the next test.
        for (const auto& [name, value] : saved)
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        TempDir::TearDown();
    }

    // The version goes into every binary through marked() and into the factory preset's text, so a
    // second call with another version shows whether each destination was really replaced. Only
    // the binaries get mode 0755; moduleinfo.json is stored without a mode.
    void writePayload(const std::string& version) {
        testzip::write(payload / "vst3.zip",
                       {testzip::folder("Tarnwick.vst3/"),
                        testzip::file("Tarnwick.vst3/Contents/x86_64-linux/Tarnwick.so", marked(version), 0755),
                        testzip::file("Tarnwick.vst3/Contents/Resources/moduleinfo.json", "{}")});
        testzip::write(payload / "clap.zip", {testzip::file("Tarnwick.clap", marked(version), 0755)});
        testzip::write(payload / "standalone.zip", {testzip::file("Tarnwick-standalone", marked(version), 0755)});
        testzip::write(payload / "presets.zip", {testzip::file("Factory/Pad.kvpreset", "factory pad " + version),
                                                 testzip::file("User/Default.kvpreset", "archive default")});
    }

    // The InstallItem fields as these helpers fill them: the archive's name, its path in the
    // payload folder, the destination path, the entry the archive must contain, and relative paths
    // to keep. An archive lacking the named entry makes the whole install fail.
    InstallItem bundle(const std::string& zip, const fs::path& folder, const std::string& name) const {
        return {zip, payload / zip, folder / name, name, {}};
    }
    // The stand-alone in `folder`, with its desktop entry at `entry`.
    InstallItem standalone(const fs::path& folder, const fs::path& entry) const {
        // The same row as the stand-alone in everything(), plus a desktop entry path. Rows without
        // desktopEntry write no entry, as the end of the desktop entry test checks.
        InstallItem item = bundle("standalone.zip", folder, "Tarnwick-standalone");
        item.desktopEntry = entry;
        return item;
    }
    fs::path userEntry() const { return home / ".local/share/applications" / kDesktopEntryName; }
    // The preset row's destination is the folder itself and its entry name is empty.
    // User/Default.kvpreset is listed to keep, so an existing copy survives while Factory files
    // are overwritten.
    InstallItem presets(const fs::path& folder) const {
        return {"presets.zip", payload / "presets.zip", folder, "", {fs::path("User") / "Default.kvpreset"}};
    }
    fs::path presetFolder() const { return home / "Music/Korvane/Tarnwick/Presets"; }
    // The order matches platformFormats(): VST3, CLAP, stand-alone, presets. Tests swap items[1]
    // or items[2] by index, so reordering here changes what they test.
    std::vector<InstallItem> everything() const {
        return {bundle("vst3.zip", home / ".vst3", "Tarnwick.vst3"),
                bundle("clap.zip", home / ".clap", "Tarnwick.clap"),
                bundle("standalone.zip", home / ".local/bin", "Tarnwick-standalone"), presets(presetFolder())};
    }
    // Holds only when every staging copy under TMPDIR was removed, on success and on each failure
    // path.
    bool tmpEmpty() const { return fs::is_empty(tmp); }
    // Nothing named like a staging copy stays anywhere under the prefix.
    std::vector<fs::path> leftovers() const {
        // Walks the whole prefix, destinations included. It looks for staging names (".new.",
        // "kvinstaller-kept") and for the two files that the command substitutions in the hostile
        // names would create if a shell ever evaluated them.
        std::vector<fs::path> found;
        for (const auto& e : fs::recursive_directory_iterator(dir)) {
            const auto n = e.path().filename().string();
            if (n.find(".new.") != std::string::npos || n.find("kvinstaller-kept") != std::string::npos ||
                n == "PWNED" || n == "PWNED2")
                found.push_back(e.path());
        }
        return found;
    }

    fs::path home, tmp, payload;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// The Exec value of an installed entry; empty when it has none.
std::string execOf(const fs::path& entry) {
    // Returns the rest of the first line starting with "Exec="; rfind at position 0 matches only a
    // prefix. "Exec=/x/y" gives "/x/y", and a quoted value keeps its quotes.
    std::ifstream in(entry);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Exec=", 0) == 0) return line.substr(5);
    return "";
}

// Wraps the value in single quotes and turns each embedded quote into '\'' (close, escaped quote,
// reopen). Tracing "''": ' + '\'' + '\'' + ' gives ''\'''\'''. Dollar signs, backticks,
// backslashes and newlines are literal inside single quotes, so they pass through unchanged.
TEST(InstallScript, ShellQuoteTable) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"", "''"},
        {"/usr/lib/clap", "'/usr/lib/clap'"},
        {"it's", "'it'\\''s'"},
        {"''", "''\\'''\\'''"},
        {"$(touch PWNED) `x` \"q\" \\c\nnext", "'$(touch PWNED) `x` \"q\" \\c\nnext'"},
    };
    for (const auto& c : cases) EXPECT_EQ(shellQuote(c.in), c.out) << c.in;
}

// Only a line that starts with "KV_INSTALL_FAILED: " names a failed path, and the path is the rest
// of that line up to its newline or the end of the output. Any other output follows "The install
// script failed: ", and empty output means the script never ran.
TEST(InstallScript, FailureDescriptionTable) {
    struct Case {
        std::string output, message;
    };
    const Case cases[] = {
        {"KV_INSTALL_FAILED: /usr/lib/clap/Tarnwick.clap\n", "Could not install to /usr/lib/clap/Tarnwick.clap"},
        {"mkdir: denied\nKV_INSTALL_FAILED: /opt/x\nmore\n", "Could not install to /opt/x"},
        {"KV_INSTALL_FAILED: /no/line/end", "Could not install to /no/line/end"},
        // The marker inside a path (a tool's message) is not at a line start.
        {"mv: cannot move '/a/KV_INSTALL_FAILED: b'\n",
         "The install script failed: mv: cannot move '/a/KV_INSTALL_FAILED: b'\n"},
        {"x KV_INSTALL_FAILED: /a\nKV_INSTALL_FAILED: /b/KV_INSTALL_FAILED: c\n",
         "Could not install to /b/KV_INSTALL_FAILED: c"},
        // A backslash-c is text, not the end of the line.
        {"KV_INSTALL_FAILED: /a\\cb/Tarnwick.clap\n", "Could not install to /a\\cb/Tarnwick.clap"},
        {"sh: 1: syntax error\n", "The install script failed: sh: 1: syntax error\n"},
        {"", "The install script did not run."},
    };
    for (const auto& c : cases) EXPECT_EQ(describeScriptFailure(c.output), c.message) << c.output;
}

// An older bundle with an extra file shows that an update replaces the bundle rather than merging
// into it.
TEST_F(InstallTest, SuccessPutsEveryItemInPlaceAndLeavesNoStaging) {
    // An older installation to replace, with a file the new one lacks.
    put(home / ".vst3/Tarnwick.vst3/Contents/old-only.txt", "old");
    int authorised = 0;
    std::vector<InstallProgress> progress;
    InstallOptions options;
    options.runScript = shellRunner();
    options.onProgress = [&](const InstallProgress& p) { progress.push_back(p); };
    const auto r = runInstall(
        everything(), [&] { ++authorised; }, options);
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(r.message, "");
    // The three plugin rows share one direct run, so the callback fires exactly once.
    EXPECT_EQ(authorised, 1);

    const auto formats = platformFormats();
    EXPECT_EQ(probeFormat(formats[0], home / ".vst3/Tarnwick.vst3", "1.0.0").version, "1.0.0");
    EXPECT_EQ(probeFormat(formats[1], home / ".clap/Tarnwick.clap", "1.0.0").version, "1.0.0");
    EXPECT_EQ(probeFormat(formats[2], home / ".local/bin/Tarnwick-standalone", "1.0.0").version, "1.0.0");
    EXPECT_TRUE(probeFormat(formats[3], presetFolder(), "1.0.0").installed);
    EXPECT_FALSE(fs::exists(home / ".vst3/Tarnwick.vst3/Contents/old-only.txt")) << "old bundle merged, not replaced";
    // The executable keeps its 0755 from the archive. The bundle folder and moduleinfo.json, both
    // stored without a mode, end as 0755 and 0644.
    EXPECT_EQ(modeOf(home / ".local/bin/Tarnwick-standalone"), 0755u);
    EXPECT_EQ(modeOf(home / ".vst3/Tarnwick.vst3"), 0755u);
    EXPECT_EQ(modeOf(home / ".vst3/Tarnwick.vst3/Contents/Resources/moduleinfo.json"), 0644u);
    EXPECT_EQ(slurp(presetFolder() / "Factory/Pad.kvpreset"), "factory pad 1.0.0");
    EXPECT_TRUE(tmpEmpty());
    EXPECT_TRUE(leftovers().empty());

    // At least three reports, with fractions that never decrease. The first report names the first
    // archive unpacked, and the last is exactly 1.0 with "Done".
    ASSERT_GE(progress.size(), 3u);
    for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i].fraction, progress[i - 1].fraction);
    EXPECT_EQ(progress.front().text, "Unpacking vst3.zip");
    EXPECT_EQ(progress.back().fraction, 1.0);
    EXPECT_EQ(progress.back().text, "Done");

    // A newer payload replaces every bundle in place.
    writePayload("1.0.1");
    // The callback is optional here. Reading back the newer marker proves the files already in
    // place were replaced.
    ASSERT_EQ(runInstall(everything(), {}, options).status, 0);
    EXPECT_EQ(probeFormat(formats[1], home / ".clap/Tarnwick.clap", "1.0.0").version, "1.0.1");
    EXPECT_EQ(probeFormat(formats[0], home / ".vst3/Tarnwick.vst3", "1.0.0").version, "1.0.1");
    EXPECT_TRUE(tmpEmpty());
    EXPECT_TRUE(leftovers().empty());
}

// One archive lacking its entry stops everything before any script runs. Nothing is created, not
// even the VST3 bundle, whose row comes before the clap row, nor the presets.
TEST_F(InstallTest, AnArchiveWithoutItsItemInstallsNothing) {
    testzip::write(payload / "clap.zip", {testzip::file("Other.clap", marked("1.0.0"))});
    int calls = 0;
    InstallOptions options;
    options.runScript = stubRunner(0, &calls);
    const auto r = runInstall(everything(), {}, options);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.message, "clap.zip does not contain Tarnwick.clap");
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(tmpEmpty());
    EXPECT_FALSE(fs::exists(home / ".vst3"));
    EXPECT_FALSE(fs::exists(presetFolder()));

    // A damaged archive: the unpacker's message.
    put(payload / "clap.zip", "not a zip");
    // A file that is not a zip fails at unpacking. The message is the fixed prefix followed by the
    // unpacker's own text, so only the prefix is checked.
    const auto damaged = runInstall(everything(), {}, options);
    EXPECT_EQ(damaged.status, 2);
    EXPECT_EQ(damaged.message.rfind("Could not unpack clap.zip: ", 0), 0u) << damaged.message;
    EXPECT_TRUE(tmpEmpty());
}

// Runner result 1 maps to status 1 with the cancel message, and result 2 to status 2 with the
// rights message. The runner is called once and the callback never. The presets, which need no
// script, are not written after a failed run either.
TEST_F(InstallTest, CancelledAndRefusedElevation) {
    struct Case {
        int runnerResult;
        InstallResult expect;
    };
    const Case cases[] = {{1, {1, "Install cancelled."}}, {2, {2, "Could not get administrator rights to install."}}};
    for (const auto& c : cases) {
        int calls = 0;
        int authorised = 0;
        InstallOptions options;
        options.runScript = stubRunner(c.runnerResult, &calls);
        const auto r = runInstall(
            everything(), [&] { ++authorised; }, options);
        EXPECT_EQ(r.status, c.expect.status);
        EXPECT_EQ(r.message, c.expect.message);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(authorised, 0);
        EXPECT_TRUE(tmpEmpty());
        EXPECT_FALSE(fs::exists(home / ".clap"));
        EXPECT_FALSE(fs::exists(presetFolder())) << "presets installed after a failed elevation";
    }
}

// Each name becomes its own destination folder under dest. The names cover quotes, doubled and
// trailing spaces, command substitution, backticks, newlines, a backslash-c, an option-like "-rf"
// and a trailing newline. Any name the shell altered would land somewhere else.
TEST_F(InstallTest, HostileDestinationNamesLandExactly) {
    const std::string names[] = {
        "it's",         "with  spaces ", "$(touch PWNED)",    "back`touch PWNED2`quote", "line\nfeed",
        "back\\cslash", "-rf",           "trailing newline\n"};
    std::vector<InstallItem> items;
    for (const auto& n : names) items.push_back(bundle("clap.zip", dir / "dest" / n, "Tarnwick.clap"));
    InstallOptions options;
    options.runScript = shellRunner();
    const auto r = runInstall(items, {}, options);
    ASSERT_EQ(r.status, 0) << r.message;
    for (const auto& n : names) EXPECT_EQ(slurp(dir / "dest" / n / "Tarnwick.clap"), marked("1.0.0")) << n;
    // Exactly eight entries under dest: a name split at its newline or trimmed at its end would
    // show up as an extra or missing folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "dest"), {}), static_cast<long>(std::size(names)));
    EXPECT_TRUE(leftovers().empty());
    // A relative name is looked up in the test's working folder; leftovers() already covers the
    // prefix.
    EXPECT_FALSE(fs::exists("PWNED"));
    EXPECT_FALSE(fs::exists("PWNED2"));

    // Destinations from the settings file must be absolute.
    const auto relative = runInstall({bundle("clap.zip", "relative/dir", "Tarnwick.clap")}, {}, options);
    // A relative destination is refused with status 2, and the message gives the item path
    // followed by the reason.
    EXPECT_EQ(relative.status, 2);
    EXPECT_EQ(relative.message, "Could not install to relative/dir/Tarnwick.clap: not an absolute path");
}

TEST_F(InstallTest, MarkersInPathsCannotForgeTheOutcome) {
    // mkdir fails below a plain file; the folder's name holds the success
    // marker as a line of its own, then a backslash-c.
    put(dir / "blocker", "file");
    // mkdir fails below a file, and the failure line prints the folder path. The embedded newline
    // ends the reported path at "blocker/" and puts the forged KV_INSTALL_OK on a line of its own.
    // The outcome must still be a failure.
    const fs::path forged = dir / "blocker" / "\nKV_INSTALL_OK\n";
    InstallOptions options;
    options.runScript = shellRunner();
    auto r = runInstall({bundle("clap.zip", forged, "Tarnwick.clap")}, {}, options);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.message, "Could not install to " + (dir / "blocker").string() + "/");

    // The backslash-c must print as text: the whole folder path comes back in the message, so
    // output was not cut at it.
    const fs::path backslash = dir / "blocker" / "a\\cb";
    r = runInstall({bundle("clap.zip", backslash, "Tarnwick.clap")}, {}, options);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.message, "Could not install to " + backslash.string());
    EXPECT_TRUE(tmpEmpty());
}

TEST_F(InstallTest, AFailingMoveKeepsTheOldInstallation) {
    InstallOptions options;
    options.runScript = shellRunner();
    // A first successful 1.0.0 install gives the failing update something to keep.
    ASSERT_EQ(runInstall({bundle("vst3.zip", home / ".vst3", "Tarnwick.vst3")}, {}, options).status, 0);

    // A mv that refuses to move the new payload into place.
    const auto fakeBin = dir / "fakebin";
    put(fakeBin / "mv",
        "#!/bin/sh\ncase \"$*\" in *'/payload '*) echo 'mv: refused' >&2; exit 1 ;; esac\n"
        "exec /bin/mv \"$@\"\n");
    fs::permissions(fakeBin / "mv", fs::perms::owner_all);
    options.runScript = shellRunner([&](std::string script) {
        const std::string path = "PATH=/usr/sbin";
        script.replace(script.find(path), path.size(), "PATH=" + fakeBin.string() + ":/usr/sbin");
        return script;
    });
    writePayload("2.0.0");
    const auto r = runInstall({bundle("vst3.zip", home / ".vst3", "Tarnwick.vst3")}, {}, options);
    // The refused move reports the bundle path. The 1.0.0 bundle stays whole, with no staging copy
    // beside it.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.message, "Could not install to " + (home / ".vst3/Tarnwick.vst3").string());
    EXPECT_EQ(kvinstaller::platform::bundleVersion(home / ".vst3/Tarnwick.vst3"), "1.0.0");
    EXPECT_TRUE(fs::exists(home / ".vst3/Tarnwick.vst3/Contents/Resources/moduleinfo.json"));
    EXPECT_TRUE(leftovers().empty());
    EXPECT_TRUE(tmpEmpty());
}

// Default and Other already exist under User, and an old factory file exists. Other.kvpreset is
// not in the archive at all.
TEST_F(InstallTest, TheUsersDefaultPresetSurvivesWhileFactoryFilesAreReplaced) {
    put(presetFolder() / "User/Default.kvpreset", "my default");
    put(presetFolder() / "User/Other.kvpreset", "my other");
    put(presetFolder() / "Factory/Pad.kvpreset", "old factory pad");
    // Presets alone (no bundle): authorised at once, no script.
    int authorised = 0;
    int calls = 0;
    InstallOptions options;
    // Zero runner calls prove that presets alone run no script; the callback still fires once.
    options.runScript = stubRunner(0, &calls);
    ASSERT_EQ(runInstall(
                  {presets(presetFolder())}, [&] { ++authorised; }, options)
                  .status,
              0);
    EXPECT_EQ(authorised, 1);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(slurp(presetFolder() / "User/Default.kvpreset"), "my default");
    EXPECT_EQ(slurp(presetFolder() / "User/Other.kvpreset"), "my other");
    EXPECT_EQ(slurp(presetFolder() / "Factory/Pad.kvpreset"), "factory pad 1.0.0");
    EXPECT_TRUE(leftovers().empty());

    // Without a Default of the user's, the archive's is installed.
    fs::remove(presetFolder() / "User/Default.kvpreset");
    // With the user's copy gone, the archive's Default lands.
    ASSERT_EQ(runInstall({presets(presetFolder())}, {}, options).status, 0);
    EXPECT_EQ(slurp(presetFolder() / "User/Default.kvpreset"), "archive default");

    // A copy set aside by an install that never finished is the user's.
    put(presetFolder() / "User/Default.kvpreset.kvinstaller-kept", "kept by a crash");
    // A Default.kvpreset.kvinstaller-kept file wins over the Default.kvpreset already in place
    // ("archive default" from the previous run). No file with that suffix is left by the end of
    // the test.
    ASSERT_EQ(runInstall({presets(presetFolder())}, {}, options).status, 0);
    EXPECT_EQ(slurp(presetFolder() / "User/Default.kvpreset"), "kept by a crash");

    // A presets archive that fails to unpack still leaves the user's file.
    put(presetFolder() / "User/Default.kvpreset", "my default");
    // A broken presets archive fails with status 2 and leaves the user's Default untouched.
    put(payload / "presets.zip", "broken");
    const auto r = runInstall({presets(presetFolder())}, {}, options);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.message.rfind("Could not unpack presets.zip", 0), 0u) << r.message;
    EXPECT_EQ(slurp(presetFolder() / "User/Default.kvpreset"), "my default");
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(InstallTest, RightsAreAskedOnlyForFoldersTheUserCannotWrite) {
    std::vector<bool> runs;
    int authorised = 0;
    InstallOptions options;
    options.runScript = shellRunner({}, &runs);
    const fs::path systemWide = dir / "usr/lib/clap";
    // The predicate decides per destination folder whether a run needs rights. Only the clap
    // folder is refused here, so the items split into a privileged run, which comes first, and a
    // direct run, with one callback across both.
    options.userCanWrite = [&](const fs::path& folder) { return folder != systemWide; };
    auto items = everything();
    items[1] = bundle("clap.zip", systemWide, "Tarnwick.clap");
    const auto r = runInstall(
        items, [&] { ++authorised; }, options);
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(runs, (std::vector<bool>{true, false})) << "the privileged run comes first, once";
    EXPECT_EQ(authorised, 1);
    EXPECT_TRUE(fs::exists(systemWide / "Tarnwick.clap"));
    EXPECT_TRUE(fs::exists(home / ".vst3/Tarnwick.vst3"));

    // Every folder writable: one direct run.
    runs.clear();
    // An empty predicate leaves the choice to the engine. Everything under the prefix is writable,
    // so there is one direct run.
    options.userCanWrite = {};
    ASSERT_EQ(runInstall(everything(), {}, options).status, 0);
    EXPECT_EQ(runs, (std::vector<bool>{false}));
}

// A link on the way owned by the user is followed. The file lands under real, and the link stays a
// link rather than being replaced by a folder.
TEST_F(InstallTest, LinksOnTheWayMustBelongToRootOrTheUser) {
    InstallOptions options;
    options.runScript = shellRunner();
    fs::create_directories(dir / "real");
    fs::create_symlink(dir / "real", dir / "mine");
    ASSERT_EQ(runInstall({bundle("clap.zip", dir / "mine/clap", "Tarnwick.clap")}, {}, options).status, 0);
    EXPECT_TRUE(fs::exists(dir / "real/clap/Tarnwick.clap"));
    EXPECT_TRUE(fs::is_symlink(dir / "mine"));

    // Changing a link's owner needs root. The skip comes after the first half, whose checks still
    // count.
    if (::geteuid() != 0) GTEST_SKIP() << "handing a link to another owner needs root";
    fs::create_directories(dir / "target");
    fs::create_symlink(dir / "target", dir / "theirs");
    // lchown changes the link itself, not its target, to an owner that is neither root nor the
    // user. The engine then refuses, and the target stays empty.
    ASSERT_EQ(::lchown((dir / "theirs").c_str(), 4242, 4242), 0);
    const auto r = runInstall({bundle("clap.zip", dir / "theirs/clap", "Tarnwick.clap")}, {}, options);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.message, "Could not install to " + (dir / "theirs/clap").string());
    EXPECT_TRUE(fs::is_empty(dir / "target"));
}

TEST_F(InstallTest, AScriptCutShortRunsNothing) {
    fs::create_directories(dir / "staged");
    put(dir / "staged/Tarnwick.clap", "x");
    const std::string script =
        installScript({{dir / "staged/Tarnwick.clap", dir / "out", "Tarnwick.clap", dir / "out/Tarnwick.clap"}});
    // installScript takes, per item, the staged source, the destination folder, the name and the
    // destination path. Keeping 20 characters past the start of the first install_item call ends
    // the script mid-command.
    const std::size_t cut = script.find("install_item '");
    ASSERT_NE(cut, std::string::npos);
    ::platform::ScriptRequest request;
    request.script = script.substr(0, cut + 20);
    request.startLine = kStartMarker;
    const auto outcome = ::platform::runShellScript(request, {});
    // A nonzero exit, no success line and no destination folder: nothing of the cut script took
    // effect.
    EXPECT_NE(outcome.exitStatus, 0);
    EXPECT_FALSE(::platform::hasWholeLine(outcome.output, kSuccessMarker));
    EXPECT_FALSE(fs::exists(dir / "out"));
    // Whole, it runs.
    request.script = script;
    const auto whole = ::platform::runShellScript(request, {});
    EXPECT_EQ(whole.exitStatus, 0) << whole.output;
    // The whole script prints exactly the start and success markers, each on its own line, and
    // nothing else.
    EXPECT_EQ(whole.output, "KV_INSTALL_STARTED\nKV_INSTALL_OK\n");
    EXPECT_EQ(slurp(dir / "out/Tarnwick.clap"), "x");
}

TEST_F(InstallTest, TaskKeepsThePageUpAtLeastTwoAndAHalfSeconds) {
    double now = 100;
    // The clock is injected, so time moves only when `now` changes.
    InstallTask task([&] { return now; });
    auto waitFinishedWorker = [&] { ASSERT_TRUE(testhost::waitUntil([&] { return task.workerEnded(); })); };
    InstallOptions options;
    options.runScript = shellRunner();
    ASSERT_TRUE(task.start(everything(), options));
    // A second start is refused while the first task is still running.
    EXPECT_FALSE(task.start(everything(), options)) << "a second install while one runs";
    waitFinishedWorker();
    // The worker is done, yet the first poll shows the page and holds the result back. At +2.4 s
    // it is still held, and at +2.5 s it finishes. showPage is true only at that first poll.
    auto p = task.poll();
    EXPECT_TRUE(p.showPage);
    EXPECT_FALSE(p.finished);
    now += 2.4;
    p = task.poll();
    EXPECT_FALSE(p.showPage);
    EXPECT_FALSE(p.finished);
    now += 0.1;
    p = task.poll();
    EXPECT_TRUE(p.finished);
    EXPECT_EQ(task.result().status, 0);
    // After finishing, the same task accepts a new start below.
    EXPECT_FALSE(task.running());

    // A cancelled prompt: no page, the result at once.
    int calls = 0;
    // The stub never calls `started`, so no page is asked for, and the result arrives without
    // waiting even though the clock does not move.
    options.runScript = stubRunner(1, &calls);
    ASSERT_TRUE(task.start(everything(), options));
    EXPECT_TRUE(testhost::waitUntil([&] {
        p = task.poll();
        EXPECT_FALSE(p.showPage);
        return p.finished;
    }));
    EXPECT_EQ(task.result().status, 1);
    EXPECT_EQ(task.result().message, "Install cancelled.");
}

TEST_F(InstallTest, TheStandaloneBringsItsDesktopEntryAndAReinstallReplacesIt) {
    InstallOptions options;
    options.runScript = shellRunner();
    // The space in this folder's name makes the Exec value quoted; the folder below has none, and
    // its Exec is bare.
    const fs::path a = home / "apps A";
    ASSERT_EQ(runInstall({standalone(a, userEntry())}, {}, options).status, 0);
    EXPECT_EQ(slurp(a / "Tarnwick-standalone"), marked("1.0.0"));
    EXPECT_EQ(modeOf(a / "Tarnwick-standalone"), 0755u);
    ASSERT_TRUE(fs::is_regular_file(userEntry()));
    EXPECT_EQ(modeOf(userEntry()), 0644u);
    std::string want, reason;
    // desktopEntryText builds the expected text from the program path and fills reason when it
    // fails. The installed entry must match that text byte for byte.
    ASSERT_TRUE(desktopEntryText(a / "Tarnwick-standalone", want, reason)) << reason;
    EXPECT_EQ(slurp(userEntry()), want);
    EXPECT_EQ(execOf(userEntry()), "\"" + (a / "Tarnwick-standalone").string() + "\"");

    // Installed elsewhere, the one entry now names the new place.
    const fs::path b = home / "appsB";
    ASSERT_EQ(runInstall({standalone(b, userEntry())}, {}, options).status, 0);
    EXPECT_EQ(execOf(userEntry()), (b / "Tarnwick-standalone").string());
    EXPECT_EQ(modeOf(userEntry()), 0644u);
    // The entry's folder holds exactly one file after the reinstall: the entry was replaced in
    // place, with no copy or staging file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(userEntry().parent_path()), {}), 1);
    EXPECT_TRUE(leftovers().empty());
    EXPECT_TRUE(tmpEmpty());

    // Without a desktopEntry the other rows install no entry.
    fs::remove(userEntry());
    // The rows from everything() carry no desktopEntry, so the removed entry is not written again.
    ASSERT_EQ(runInstall(everything(), {}, options).status, 0);
    EXPECT_FALSE(fs::exists(userEntry()));
}

TEST_F(InstallTest, TheDesktopEntryGoesInTheRunItsFolderNeeds) {
    std::vector<bool> runs;
    std::vector<std::string> scripts;
    InstallOptions options;
    options.runScript = shellRunner(
        [&](std::string script) {
            scripts.push_back(script);
            return script;
        },
        &runs);
    const fs::path systemApps = dir / "usr/share/applications";
    const fs::path entry = systemApps / kDesktopEntryName;
    const fs::path program = home / ".local/bin/Tarnwick-standalone";
    // The entry's folder is refused and the program's folder is writable, so the two land in
    // different runs.
    options.userCanWrite = [&](const fs::path& folder) { return folder != systemApps; };
    auto items = everything();
    items[2] = standalone(program.parent_path(), entry);
    ASSERT_EQ(runInstall(items, {}, options).status, 0);
    ASSERT_EQ(runs, (std::vector<bool>{true, false}));
    ASSERT_EQ(scripts.size(), 2u);
    // Each path must appear, shell-quoted, only in its own run's script: the entry in the
    // privileged first run, the program in the direct second one.
    EXPECT_NE(scripts[0].find(shellQuote(entry.string())), std::string::npos) << "the entry in the privileged run";
    EXPECT_EQ(scripts[0].find(shellQuote(program.string())), std::string::npos);
    EXPECT_NE(scripts[1].find(shellQuote(program.string())), std::string::npos);
    EXPECT_EQ(scripts[1].find(shellQuote(entry.string())), std::string::npos);
    EXPECT_EQ(execOf(entry), program.string());
    EXPECT_EQ(slurp(program), marked("1.0.0"));

    // Both writable: one direct run, the program before its entry.
    runs.clear();
    scripts.clear();
    options.userCanWrite = {};
    ASSERT_EQ(runInstall(items, {}, options).status, 0);
    ASSERT_EQ(runs, (std::vector<bool>{false}));
    // In a single run, the line ending with the program's quoted path must come before the line
    // ending with the entry's.
    const std::size_t programAt = scripts[0].find(shellQuote(program.string()) + "\n");
    const std::size_t entryAt = scripts[0].find(shellQuote(entry.string()) + "\n");
    ASSERT_NE(programAt, std::string::npos);
    ASSERT_NE(entryAt, std::string::npos);
    EXPECT_LT(programAt, entryAt);
}

TEST_F(InstallTest, AnEntryThatCannotBeWrittenInstallsNothing) {
    struct Case {
        const char* label;
        fs::path folder;
        fs::path entry;
        std::string message;
    };
    const fs::path apps = home / ".local/share/applications";
    const std::string entryPath = (apps / kDesktopEntryName).string();
    // Four refused entries: a folder name with a newline, a folder name that is not UTF-8, a
    // relative entry path, and an entry path ending in "..". The last gets the same "not an
    // absolute path" reason as the relative one.
    const Case cases[] = {
        {"newline", dir / "line\nfeed", apps / kDesktopEntryName,
         "Could not install to " + entryPath + ": the folder's name holds a character a desktop entry cannot name"},
        {"invalid UTF-8", dir / "bad\xff", apps / kDesktopEntryName,
         "Could not install to " + entryPath + ": the folder's name is not UTF-8 text, which a desktop entry needs"},
        {"relative entry", home / ".local/bin", "applications/com.korvane.tarnwick.desktop",
         "Could not install to applications/com.korvane.tarnwick.desktop: not an absolute path"},
        {"entry without a name", home / ".local/bin", apps / "..",
         "Could not install to " + (apps / "..").string() + ": not an absolute path"},
    };
    // Each case is refused before any run: the stub is never called and TMPDIR stays empty. The
    // real shell then gives the same message, and none of the four rows is installed.
    for (const auto& c : cases) {
        int calls = 0;
        InstallOptions options;
        options.runScript = stubRunner(0, &calls);
        auto items = everything();
        items[2] = standalone(c.folder, c.entry);
        const auto r = runInstall(items, {}, options);
        EXPECT_EQ(r.status, 2) << c.label;
        EXPECT_EQ(r.message, c.message) << c.label;
        EXPECT_EQ(calls, 0) << c.label;
        EXPECT_TRUE(tmpEmpty()) << c.label;

        // The real shell too: nothing at all is installed.
        options.runScript = shellRunner();
        EXPECT_EQ(runInstall(items, {}, options).message, c.message) << c.label;
        EXPECT_FALSE(fs::exists(c.folder / "Tarnwick-standalone")) << c.label;
        EXPECT_FALSE(fs::exists(apps)) << c.label;
        EXPECT_FALSE(fs::exists(home / ".vst3")) << c.label;
        EXPECT_FALSE(fs::exists(presetFolder())) << c.label;
        EXPECT_TRUE(tmpEmpty()) << c.label;
    }
}

}  // namespace
