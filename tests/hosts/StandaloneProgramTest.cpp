// The stand-alone program as built, run as its own process with the null audio device
// (TARNWICK_AUDIO=null): without an argument it runs the plug-in linked into it, needing
// no module anywhere; without an X display it says in one line that it plays into the
// null device, and on SIGTERM saves its files and ends with status 0; given a path it
// runs that module, and a path it cannot run is named in one line; when the X server
// it shows its window on goes away (the desktop session ending), it quits through the
// same shutdown. Xlib ends a process whose connection breaks unless told otherwise, so
// only a separate process can show what the program does then.

#include "tests/support/BrowserProbe.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/TempHome.h"
#include "tests/support/XInput.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros would break its headers.
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

using Clock = std::chrono::steady_clock;
using testhost::ChildProgram;

// The built program, with the null audio device and `changes` set over this
// process' environment.
bool startProgram(ChildProgram& program, std::map<std::string, std::string> changes,
                  std::vector<std::string> arguments = {}) {
    changes.emplace("TARNWICK_AUDIO", "null");
    changes.emplace("ASAN_OPTIONS", testhost::asanOptionsWithoutLeaks());
    arguments.insert(arguments.begin(), TARNWICK_STANDALONE_PATH);
    return program.start(arguments, changes);
}

bool mentions(const std::string& line, const char* part) { return line.find(part) != std::string::npos; }

class StandaloneProgramTest : public TempHome {
protected:
    std::filesystem::path stateFile() const { return home / "Music/Korvane/Tarnwick/Tarnwick-standalone.state"; }
    std::filesystem::path devicesFile() const { return home / "Music/Korvane/Tarnwick/Tarnwick-standalone.txt"; }
};

// HOME holds no module at all: the program runs the plug-in it carries.
TEST_F(StandaloneProgramTest, StartsWithoutAnArgumentAndQuitsOnSigterm) {
    ChildProgram program;
    ASSERT_TRUE(startProgram(program, {{"DISPLAY", ""}}));

    // The null device's line is the sign that it runs.
    const bool running =
        program.readUntil([](const std::string& l) { return mentions(l, "null device"); }, std::chrono::seconds(120));
    EXPECT_TRUE(running) << program.text();
    ASSERT_EQ(::kill(program.pid, SIGTERM), 0);
    const int status = program.finish(std::chrono::seconds(120));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // One line for the null device and one for the missing display; no
    // sound system's complaints, and nothing about a module not found.
    const std::string all = program.text();
    EXPECT_EQ(program.lines.size(), 2u) << all;
    EXPECT_EQ(all.find("cannot start"), std::string::npos) << all;
    EXPECT_FALSE(std::filesystem::exists(home / ".clap"));
    EXPECT_TRUE(std::filesystem::is_regular_file(stateFile())) << all;
    EXPECT_TRUE(std::filesystem::is_regular_file(devicesFile())) << all;
}

// A path runs that module, not the program's own plug-in: the built module plays,
// and a module of another plug-in is refused. A path it cannot run ends the program
// with status 1 and one line that names the file, says what is wrong with it and
// gives the system's reason.
TEST_F(StandaloneProgramTest, AnExplicitModuleRunsAndOneItCannotRunIsNamedInOneLine) {
    const auto text = home / "Tarnwick.clap";
    put(text, "not a module");
    const auto fifo = home / "fifo.clap";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string says;  // empty: it runs
    };
    const Case cases[] = {
        {TARNWICK_CLAP_PATH, ""},
        {TARNWICK_FAKE_CLAP_PATH, "\"" TARNWICK_FAKE_CLAP_PATH "\" holds no Tarnwick plug-in"},
        {(home / "none.clap").string(),
         "there is no plug-in \"" + (home / "none.clap").string() + "\" (No such file or directory)"},
        {text.string(), "\"" + text.string() + "\" is not a plug-in module this computer can load (file too short)"},
        {home.string(), "\"" + home.string() + "\" is not a plug-in module but a folder or device"},
        {fifo.string(), "\"" + fifo.string() + "\" is not a plug-in module but a folder or device"},
    };
    for (const auto& c : cases) {
        ChildProgram program;
        ASSERT_TRUE(startProgram(program, {{"DISPLAY", ""}}, {c.path}));
        if (c.says.empty()) {
            EXPECT_TRUE(program.readUntil([](const std::string& l) { return mentions(l, "null device"); },
                                          std::chrono::seconds(120)))
                << c.path << "\n"
                << program.text();
            ::kill(program.pid, SIGTERM);
        }
        const int status = program.finish(std::chrono::seconds(120));
        const std::string all = program.text();
        if (c.says.empty()) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.path << "\n" << all;
            EXPECT_EQ(all.find("cannot start"), std::string::npos) << all;
            continue;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.path << " " << status << "\n" << all;
        ASSERT_EQ(program.lines.size(), 1u) << c.path << "\n" << all;
        EXPECT_EQ(program.lines[0].rfind("tarnwick: cannot start: ", 0), 0u) << all;
        EXPECT_TRUE(mentions(all, c.says.c_str())) << c.says << "\n" << all;
    }
}

// The desktop session ends under the program (its X server goes away) while the preset
// browser is open with a user preset's notes and author typed and not stored: the
// program leaves its loop and quits through its shutdown, so the typed text, its state
// and its devices are written, and it says so in one line of its own.
TEST_F(StandaloneProgramTest, LosingTheXServerSavesEverythingAndSaysSoInOneLine) {
    namespace probe = testhost::probe;
    testhost::PrivateXServer server;
    std::string why;
    ASSERT_TRUE(server.start(&why)) << why;
    // The probe preset as the user's default one, so the program starts on it.
    const auto file = home / "Music/Korvane/Tarnwick/Presets/User/Default.kvpreset";
    put(file, probe::kPresetText);

    ChildProgram program;
    ASSERT_TRUE(startProgram(program, {{"DISPLAY", server.name()}}));
    Display* d = XOpenDisplay(server.name().c_str());
    ASSERT_NE(d, nullptr);

    // Its window, once the editor inside it shows.
    ::Window editor = 0;
    XWindowAttributes at{};
    const auto findEditor = [&] {
        editor = testhost::findShownChild(d, "tarnwick");
        return editor && XGetWindowAttributes(d, editor, &at);
    };
    // The program runs its own loop: a step of the probe only looks again, until the
    // window shows what it waits for or the deadline passes.
    const probe::Pump watch = [](const std::function<bool()>& done) {
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (Clock::now() > deadline) return false;
            pollfd none{-1, 0, 0};
            ::poll(&none, 0, 5);
        }
        return true;
    };
    ASSERT_TRUE(watch(findEditor)) << "no top-level window \"tarnwick\" with its editor viewable; the program said:\n"
                                   << program.text();
    testhost::XInput input(d, editor);
    std::string failed;
    ASSERT_TRUE(probe::typeIntoDetails(input, at.width / 1080.0, watch, &failed)) << failed << "\n" << program.text();
    ASSERT_EQ(slurp(file), probe::kPresetText) << "nothing is written before";
    ASSERT_FALSE(std::filesystem::exists(stateFile()));

    XCloseDisplay(d);
    server.end();
    const int status = program.finish(std::chrono::seconds(120));
    const std::string all = program.text();
    // It ended by itself, neither by a signal nor by Xlib's exit in the middle of a call.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << "\n" << all;
    int lostLines = 0;
    for (const auto& line : program.lines) lostLines += mentions(line, "X connection") || mentions(line, "XIO");
    EXPECT_EQ(lostLines, 1) << all;
    EXPECT_TRUE(mentions(all, "tarnwick: the X connection was lost")) << all;

    const std::string text = slurp(file);
    EXPECT_NE(text.find("Author=\"Mara Alpha\""), std::string::npos) << text << "\n" << all;
    EXPECT_NE(text.find("<Notes>Own note Alpha</Notes>"), std::string::npos) << text << "\n" << all;
    EXPECT_TRUE(std::filesystem::is_regular_file(stateFile())) << all;
    EXPECT_TRUE(std::filesystem::is_regular_file(devicesFile())) << all;
}

}  // namespace
