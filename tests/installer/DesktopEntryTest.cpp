// The stand-alone's desktop entry: where it goes, its keys, and the quoting
// of its Exec line, proved by desktop-file-validate and by GLib's own
// desktop-entry launcher running a program at each hostile path.

#include "installer/DesktopEntry.h"
#include "installer/Format.h"
#include "installer/InstallEngine.h"

#include "tests/support/DesktopLaunch.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <sys/wait.h>

using namespace kvinstaller;
namespace fs = std::filesystem;

namespace {

// Sets an environment variable (removes it for null) for the object's life.
class ScopedEnv {
public:
    // Keeps the old value only when the variable was set, so the destructor can tell "restore"
    // apart from "unset".
    ScopedEnv(const char* name, const char* value) : name(name) {
        if (const char* old = std::getenv(name)) saved = old;
        set(value);
    }
    // Copies are deleted so that the restore happens exactly once.
    ~ScopedEnv() { set(saved ? saved->c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // A null value removes the variable instead of setting it to an empty string.
    void set(const char* value) {
        if (value)
            ::setenv(name.c_str(), value, 1);
        else
            ::unsetenv(name.c_str());
    }
    std::string name;
    // Empty when the variable was unset at construction.
    std::optional<std::string> saved;
};

// Splits at line feeds. A final line feed adds no empty line, and empty text gives no lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The value of `key` in an entry's text; nullopt when the key is missing.
std::optional<std::string> valueOf(const std::string& text, const std::string& key) {
    // The prefix includes "=", so "Exec" never matches a longer key such as "ExecX". The first
    // matching line wins.
    for (const auto& line : lines(text))
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return std::nullopt;
}

// The per-user folder is chosen only when HOME is absolute and not empty, and the program lies
// inside it once ".." is resolved. The check works by path component, so /home/ab is not inside
// /home/a. XDG_DATA_HOME counts only when absolute. The result keeps HOME as it is spelt.
TEST(DesktopEntryFolder, PerUserInsideHomeElseSystemWide) {
    struct Case {
        const char* label;
        const char* home;  // null: unset
        const char* xdgDataHome;
        const char* program;
        const char* want;
    };
    const Case cases[] = {
        {"inside home", "/home/a", nullptr, "/home/a/.local/bin/Tarnwick-standalone",
         "/home/a/.local/share/applications"},
        {"XDG_DATA_HOME absolute", "/home/a", "/srv/data/a", "/home/a/.local/bin/Tarnwick-standalone",
         "/srv/data/a/applications"},
        {"XDG_DATA_HOME relative is ignored", "/home/a", "data", "/home/a/.local/bin/Tarnwick-standalone",
         "/home/a/.local/share/applications"},
        {"XDG_DATA_HOME empty is ignored", "/home/a", "", "/home/a/bin/Tarnwick-standalone",
         "/home/a/.local/share/applications"},
        {"HOME with a trailing slash", "/home/a/", nullptr, "/home/a/bin/Tarnwick-standalone",
         "/home/a/.local/share/applications"},
        {"outside home", "/home/a", nullptr, "/opt/Korvane/Tarnwick-standalone", "/usr/share/applications"},
        {"outside home, XDG_DATA_HOME set", "/home/a", "/srv/data/a", "/opt/Korvane/Tarnwick-standalone",
         "/usr/share/applications"},
        {"a sibling whose name starts like home", "/home/a", nullptr, "/home/ab/bin/Tarnwick-standalone",
         "/usr/share/applications"},
        {"HOME relative", "home/a", nullptr, "home/a/bin/Tarnwick-standalone", "/usr/share/applications"},
        {"HOME relative, program absolute", "home/a", nullptr, "/home/a/bin/Tarnwick-standalone",
         "/usr/share/applications"},
        {"HOME empty", "", nullptr, "/home/a/bin/Tarnwick-standalone", "/usr/share/applications"},
        {"HOME unset", nullptr, "/srv/data/a", "/opt/Korvane/Tarnwick-standalone", "/usr/share/applications"},
        {".. out of home", "/home/a", nullptr, "/home/a/../b/bin/Tarnwick-standalone", "/usr/share/applications"},
        {".. within home", "/home/a", nullptr, "/home/a/x/../bin/Tarnwick-standalone",
         "/home/a/.local/share/applications"},
        {".. into home from outside", "/home/a", nullptr, "/opt/../home/a/bin/Tarnwick-standalone",
         "/home/a/.local/share/applications"},
        {"HOME spelt with ..", "/home/x/../a", nullptr, "/home/a/bin/Tarnwick-standalone",
         "/home/x/../a/.local/share/applications"},
    };
    for (const auto& c : cases) {
        // Both variables are set per row and restored at the end of each pass, so no row leaks
        // into the next or into other tests.
        const ScopedEnv home("HOME", c.home);
        const ScopedEnv data("XDG_DATA_HOME", c.xdgDataHome);
        EXPECT_EQ(desktopEntryFolder(c.program), fs::path(c.want)) << c.label;
    }
}

// Formats without a default folder get a target under /home/a/presets. Only the Standalone row
// yields a path; every other row yields an empty one.
TEST(DesktopEntryFolder, OnlyTheStandaloneRowHasAnEntry) {
    const ScopedEnv home("HOME", "/home/a");
    const ScopedEnv data("XDG_DATA_HOME", nullptr);
    const auto formats = platformFormats();
    ASSERT_EQ(formats.size(), 4u);
    for (const auto& f : formats) {
        const fs::path target =
            fs::path(f.defaultFolder.empty() ? "/home/a/presets" : f.defaultFolder) / ("Tarnwick" + f.extension);
        const fs::path entry = desktopEntryPath(f, target);
        if (f.name == "Standalone")
            EXPECT_EQ(entry, fs::path("/home/a/.local/share/applications/com.korvane.tarnwick.desktop"));
        else
            EXPECT_TRUE(entry.empty()) << f.name << ": " << entry;
    }
    // The third format is taken as the stand-alone one. Installed under /opt, it is outside HOME,
    // so its entry goes system-wide.
    const Format& standalone = formats[2];
    EXPECT_EQ(desktopEntryPath(standalone, "/opt/Korvane/Tarnwick-standalone"),
              fs::path("/usr/share/applications/com.korvane.tarnwick.desktop"));
}

// The order of keys is not fixed, so both lists are sorted before comparing. Only the group header
// must come first.
TEST(DesktopEntryText, HasExactlyTheProgramsKeys) {
    std::string text, reason;
    ASSERT_TRUE(desktopEntryText("/home/a/.local/bin/Tarnwick-standalone", text, reason)) << reason;
    auto got = lines(text);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), "[Desktop Entry]");
    got.erase(got.begin());
    std::vector<std::string> want = {
        "Type=Application",
        "Version=1.4",
        "Name=Tarnwick",
        "GenericName=Synthesizer",
        "Comment=Polyphonic four-operator FM synthesizer",
        "Exec=/home/a/.local/bin/Tarnwick-standalone",
        "Terminal=false",
        "Categories=AudioVideo;Audio;Music;",
        "StartupWMClass=Tarnwick",
        "Keywords=synthesizer;synth;FM;",
    };
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    // This is safe to read, because the earlier assert made sure the text is not empty. The entry
    // must end with a line feed.
    EXPECT_EQ(text.back(), '\n');
}

// Folders a program may be installed in, and the Exec value its entry gets
// for /opt/<folder>/Tarnwick-standalone; a null `exec` means refused, with
// `reason`.
struct HostileCase {
    // `folder` is the one path component put between /opt and the program name. `exec` and
    // `reason` are mutually exclusive.
    const char* label;
    const char* folder;
    const char* exec;
    const char* reason;
};

constexpr HostileCase kHostileCases[] = {
    {"plain", "Korvane", "/opt/Korvane/Tarnwick-standalone", nullptr},
    {"UTF-8 letters", "Kl\xc3\xa4nge\xe2\x99\xab\xf0\x9f\x8e\xb9",
     "/opt/Kl\xc3\xa4nge\xe2\x99\xab\xf0\x9f\x8e\xb9/Tarnwick-standalone", nullptr},
    {"space", "Korvane Apps", "\"/opt/Korvane Apps/Tarnwick-standalone\"", nullptr},
    {"double quote", "say \"hi\"", R"("/opt/say \\"hi\\"/Tarnwick-standalone")", nullptr},
    {"single quote", "it's", "\"/opt/it's/Tarnwick-standalone\"", nullptr},
    {"dollar", "$HOME", R"("/opt/\\$HOME/Tarnwick-standalone")", nullptr},
    {"backquote", "`id`", R"("/opt/\\`id\\`/Tarnwick-standalone")", nullptr},
    {"backslash", "back\\slash", R"("/opt/back\\\\slash/Tarnwick-standalone")", nullptr},
    {"percent", "100%", "/opt/100%%/Tarnwick-standalone", nullptr},
    {"percent field code", "%f %U", "\"/opt/%%f %%U/Tarnwick-standalone\"", nullptr},
    {"semicolon", "a;b", "\"/opt/a;b/Tarnwick-standalone\"", nullptr},
    {"tilde", "~root", "\"/opt/~root/Tarnwick-standalone\"", nullptr},
    {"other reserved", "a&b|c<d>e*f?g#h(i)", "\"/opt/a&b|c<d>e*f?g#h(i)/Tarnwick-standalone\"", nullptr},
    {"equals", "a=b", "/opt/a=b/Tarnwick-standalone", nullptr},
    {"newline", "line\nfeed", nullptr, "the folder's name holds a character a desktop entry cannot name"},
    {"tab", "a\tb", nullptr, "the folder's name holds a character a desktop entry cannot name"},
    {"delete", "a\x7f", nullptr, "the folder's name holds a character a desktop entry cannot name"},
    {"invalid UTF-8", "a\xff", nullptr, "the folder's name is not UTF-8 text, which a desktop entry needs"},
    {"overlong UTF-8", "a\xc0\xaf", nullptr, "the folder's name is not UTF-8 text, which a desktop entry needs"},
    {"overlong three-byte UTF-8", "a\xe0\x80\xaf", nullptr,
     "the folder's name is not UTF-8 text, which a desktop entry needs"},
    {"beyond U+10FFFF", "a\xf4\x90\x80\x80", nullptr,
     "the folder's name is not UTF-8 text, which a desktop entry needs"},
    {"UTF-8 cut short", "a\xc3", nullptr, "the folder's name is not UTF-8 text, which a desktop entry needs"},
    {"UTF-16 surrogate", "a\xed\xa0\x80", nullptr, "the folder's name is not UTF-8 text, which a desktop entry needs"},
};

// A refusal must leave `text` untouched and give the exact reason. An accepted path is checked
// only through its Exec value.
TEST(DesktopEntryText, HostilePathsAreQuotedOrRefused) {
    for (const auto& c : kHostileCases) {
        const fs::path program = fs::path("/opt") / c.folder / "Tarnwick-standalone";
        std::string text = "untouched", reason;
        const bool made = desktopEntryText(program, text, reason);
        if (!c.exec) {
            EXPECT_FALSE(made) << c.label;
            EXPECT_EQ(reason, c.reason) << c.label;
            EXPECT_EQ(text, "untouched") << c.label;
            continue;
        }
        ASSERT_TRUE(made) << c.label << ": " << reason;
        EXPECT_EQ(valueOf(text, "Exec"), std::string(c.exec)) << c.label;
    }

    // The fault in the program's own name is named as such.
    std::string text, reason;
    // A bad character in the last component is blamed on the program's name, not the folder's.
    EXPECT_FALSE(desktopEntryText("/opt/Korvane/Tarnwick\n", text, reason));
    EXPECT_EQ(reason, "the program's name holds a character a desktop entry cannot name");
}

class DesktopEntryLaunch : public TempDir {};

// Each accepted row gets a real script at its hostile path. The script writes its $0 and argument
// count to a marker, so "path, then 0" proves the right file ran with no added arguments.
TEST_F(DesktopEntryLaunch, EveryAcceptedPathValidatesAndRunsExactlyThatProgram) {
    // n gives each row its own folder, so paths and markers never collide between rows.
    int n = 0;
    for (const auto& c : kHostileCases) {
        if (!c.exec) continue;
        const fs::path base = dir / std::to_string(n++);
        const fs::path program = base / c.folder / "Tarnwick-standalone";
        const fs::path marker = base / "ran";
        // The marker path is shell-quoted because it is embedded in the script's text.
        put(program, "#!/bin/sh\nprintf '%s\\n%s\\n' \"$0\" \"$#\" >" + shellQuote(marker.string()) + "\n");
        fs::permissions(program, fs::perms::owner_all);

        // GLib's loader looks for the Exec line's program before it expands
        // the field codes, so it would take a program whose path holds a %
        // (written %%) for a missing one. A decoy at the doubled path lets it
        // load the entry; the launch must still run the real program.
        std::string doubled;
        // Doubles every %, so /x/100%/T becomes /x/100%%/T.
        for (const char ch : program.string()) doubled += ch == '%' ? std::string("%%") : std::string(1, ch);
        // A decoy is needed only when the path holds a %. If it ran, the marker would read
        // "decoy".
        if (doubled != program.string()) {
            put(doubled, "#!/bin/sh\nprintf decoy >" + shellQuote(marker.string()) + "\n");
            fs::permissions(doubled, fs::perms::owner_all);
        }

        std::string text, reason;
        ASSERT_TRUE(desktopEntryText(program, text, reason)) << c.label << ": " << reason;
        const fs::path entry = base / "applications" / kDesktopEntryName;
        put(entry, text);

        // The validator must exit with 0 and print nothing, so a warning fails the case too.
        const auto verdict = testhost::validateDesktopEntry(entry);
        EXPECT_EQ(verdict.status, 0) << c.label << ": " << verdict.said;
        EXPECT_EQ(verdict.said, "") << c.label;

        std::string why;
        const pid_t pid = testhost::launchDesktopEntry(entry, {}, -1, &why);
        // A failed launch is recorded, and the remaining rows still run.
        if (pid <= 0) {
            ADD_FAILURE() << c.label << ": " << why;
            continue;
        }
        int status = 0;
        // The marker is read only after the child has been reaped, so its contents are complete.
        EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.label;
        EXPECT_EQ(slurp(marker), program.string() + "\n0\n") << c.label;
    }
}

}  // namespace
