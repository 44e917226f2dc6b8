// The stand-alone program as built, run as its own process from the build tree without
// an argument, with the null audio device (TARNWICK_AUDIO=null): without an X display it
// finds the module beside itself, says in one line that it plays into the null device,
// and on SIGTERM saves its files and ends with status 0; when the X server it shows its
// window on goes away (the desktop session ending), it quits through the same shutdown.
// Xlib ends a process whose connection breaks unless told otherwise, so only a separate
// process can show what the program does then.

#include "tests/support/BrowserProbe.h"
#include "tests/support/TempHome.h"
#include "tests/support/XInput.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros would break its headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstring>
#include <functional>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Under the sanitizer build these check starting and quitting, not what the
// libraries keep at exit.
std::string asanOptions() {
    const char* asan = std::getenv("ASAN_OPTIONS");
    return std::string(asan && *asan ? std::string(asan) + ":" : "") + "detect_leaks=0";
}

// The built program, its stdout and stderr read line by line as they come.
class Program {
public:
    // Starts it with this process' environment, `changes` set over it (an empty
    // value removes the variable).
    bool start(const std::map<std::string, std::string>& changes) {
        std::vector<std::string> entries;
        for (char** e = environ; *e; ++e) {
            const std::string entry(*e);
            if (!changes.count(entry.substr(0, entry.find('=')))) entries.push_back(entry);
        }
        for (const auto& [name, value] : changes)
            if (!value.empty()) entries.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (auto& e : entries) envp.push_back(e.data());
        envp.push_back(nullptr);

        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        char program[] = TARNWICK_STANDALONE_PATH;
        char* argv[] = {program, nullptr};
        const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out = fds[0];
        return spawned == 0;
    }
    ~Program() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (out >= 0) ::close(out);
    }

    // Reads lines until `done` answers true for the newest, its output ends or the
    // deadline passes; true when `done` answered true.
    bool readUntil(const std::function<bool(const std::string&)>& done, std::chrono::seconds limit) {
        const auto deadline = Clock::now() + limit;
        for (;;) {
            for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
                lines.push_back(pending.substr(0, end + 1));
                pending.erase(0, end + 1);
                if (done(lines.back())) return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd p{out, POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
            char buffer[512];
            const ssize_t n = ::read(out, buffer, sizeof buffer);
            if (n <= 0) return false;
            pending.append(buffer, static_cast<size_t>(n));
        }
    }
    // Reads to the end of its output and waits for it to end; its wait status, or -1
    // when it did not end by the deadline.
    int finish(std::chrono::seconds limit) {
        readUntil([](const std::string&) { return false; }, limit);
        int status = 0;
        const auto deadline = Clock::now() + limit;
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) return -1;
            pollfd none{-1, 0, 0};
            ::poll(&none, 0, 10);
        }
        pid = -1;
        return status;
    }
    std::string text() const {
        std::string all;
        for (const auto& l : lines) all += l;
        return all + pending;
    }

    pid_t pid = -1;
    int out = -1;
    std::vector<std::string> lines;

private:
    std::string pending;
};

bool mentions(const std::string& line, const char* part) { return line.find(part) != std::string::npos; }

class StandaloneProgramTest : public TempHome {
protected:
    std::filesystem::path stateFile() const { return home / "Music/Korvane/Tarnwick/Tarnwick-standalone.state"; }
    std::filesystem::path devicesFile() const { return home / "Music/Korvane/Tarnwick/Tarnwick-standalone.txt"; }
};

TEST_F(StandaloneProgramTest, StartsFromTheBuildTreeWithoutAnArgumentAndQuitsOnSigterm) {
    Program program;
    ASSERT_TRUE(program.start({{"TARNWICK_AUDIO", "null"}, {"ASAN_OPTIONS", asanOptions()}, {"DISPLAY", ""}}));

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
    EXPECT_TRUE(std::filesystem::is_regular_file(stateFile())) << all;
    EXPECT_TRUE(std::filesystem::is_regular_file(devicesFile())) << all;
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

    Program program;
    ASSERT_TRUE(
        program.start({{"TARNWICK_AUDIO", "null"}, {"ASAN_OPTIONS", asanOptions()}, {"DISPLAY", server.name()}}));
    Display* d = XOpenDisplay(server.name().c_str());
    ASSERT_NE(d, nullptr);

    // Its window, once the editor inside it shows.
    ::Window editor = 0;
    XWindowAttributes at{};
    const auto findEditor = [&] {
        ::Window root, parent, *tops = nullptr;
        unsigned count = 0;
        XQueryTree(d, DefaultRootWindow(d), &root, &parent, &tops, &count);
        for (unsigned i = 0; i < count && !editor; ++i) {
            XClassHint hint{};
            if (!XGetClassHint(d, tops[i], &hint)) continue;
            const bool ours = hint.res_name && std::strcmp(hint.res_name, "tarnwick") == 0;
            XFree(hint.res_name);
            XFree(hint.res_class);
            ::Window* children = nullptr;
            unsigned n = 0;
            if (ours && XQueryTree(d, tops[i], &root, &parent, &children, &n) && n > 0 &&
                XGetWindowAttributes(d, children[0], &at) && at.map_state == IsViewable)
                editor = children[0];
            if (children) XFree(children);
        }
        if (tops) XFree(tops);
        return editor != 0;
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
    ASSERT_TRUE(watch(findEditor)) << program.text();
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
