// The spawn helper, the link opener, the script runner and the folder chooser:
// real child processes for what the system does, fake starters for what a
// desktop would show.

#include "platform/ChildProcess.h"
#include "platform/FileChooser.h"
#include "platform/FolderChooser.h"
#include "platform/Links.h"
#include "platform/ShellScript.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

using namespace platform;

namespace {

// The moment a child's last words can slip by: the parent reads, finds nothing,
// and the child writes and ends before the parent reaps it. Armed, the next read
// answers "nothing yet" without reading, and the reap after it waits for the end.
bool armLastWords = false;
bool reapWaitsForTheEnd = false;

}  // namespace

// Stand in for the C library's read and waitpid in this test program; unarmed they
// only pass the call on.
extern "C" ssize_t read(int fd, void* buffer, size_t size) {
    using Real = ssize_t (*)(int, void*, size_t);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "read"));
    if (std::exchange(armLastWords, false)) {
        reapWaitsForTheEnd = true;
        errno = EAGAIN;
        return -1;
    }
    return real(fd, buffer, size);
}

extern "C" pid_t waitpid(pid_t pid, int* status, int options) {
    using Real = pid_t (*)(pid_t, int*, int);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "waitpid"));
    if (std::exchange(reapWaitsForTheEnd, false)) options &= ~WNOHANG;
    return real(pid, status, options);
}

namespace {

std::unique_ptr<ChildProcess> run(std::vector<std::string> argv, bool capture = true) {
    SpawnOptions o;
    o.argv = std::move(argv);
    o.captureOutput = capture;
    o.mergeErrors = capture;
    return ChildProcess::start(o);
}

TEST(ChildProcess, CollectsOutputErrorsAndExitCode) {
    auto child = run({"/bin/sh", "-c", "printf out; printf err >&2; exit 3"});
    ASSERT_TRUE(child);
    child->wait();
    EXPECT_EQ(child->output(), "outerr");
    EXPECT_EQ(child->exitCode(), 3);
    // Standard input is /dev/null when nothing is sent: cat ends at once.
    auto cat = run({"cat"});
    ASSERT_TRUE(cat);
    cat->wait();
    EXPECT_EQ(cat->output(), "");
    EXPECT_EQ(cat->exitCode(), 0);
}

TEST(ChildProcess, SendsLargeInputWhileReadingOutputWithoutDeadlock) {
    SpawnOptions o;
    o.argv = {"cat"};
    o.sendInput = true;
    o.input.assign(3 << 20, 'x');  // far beyond both pipe buffers
    o.input[12345] = 'y';
    o.captureOutput = true;
    o.maxOutput = 4 << 20;
    auto child = ChildProcess::start(o);
    ASSERT_TRUE(child);
    child->wait();
    EXPECT_EQ(child->output(), o.input);
    // The output cap drops what lies beyond it, and the child still ends.
    o.maxOutput = 100;
    child = ChildProcess::start(o);
    child->wait();
    EXPECT_EQ(child->output(), o.input.substr(0, 100));
    EXPECT_EQ(child->exitCode(), 0);
}

TEST(ChildProcess, LeaksNoDescriptorIntoTheChild) {
    // A descriptor a host opened without close-on-exec.
    const int leaky = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaky, 0);
    const int high = ::dup2(leaky, 77);
    ASSERT_EQ(high, 77);
    auto child = run({"/bin/sh", "-c", "ls /proc/$$/fd"});
    ASSERT_TRUE(child);
    child->wait();
    ::close(leaky);
    ::close(high);
    EXPECT_EQ(child->output(), "0\n1\n2\n");
}

TEST(ChildProcess, PollNeverBlocksAndTerminateEndsTheChild) {
    auto child = run({"sleep", "30"}, false);
    ASSERT_TRUE(child);
    EXPECT_FALSE(child->poll());
    EXPECT_FALSE(child->wait(10));
    child->terminate();
    EXPECT_TRUE(child->wait());
    EXPECT_EQ(child->exitCode(), -1);  // killed by a signal
}

TEST(ChildProcess, DetachedChildrenAreReapedLater) {
    auto child = run({"/bin/true"}, false);
    ASSERT_TRUE(child);
    const pid_t pid = child->pid();
    child->detach();
    child.reset();
    testhost::waitUntil([] {
        reapDetached();
        return detachedCount() == 0;
    });
    EXPECT_EQ(detachedCount(), 0u);
    EXPECT_EQ(::kill(pid, 0), -1) << "the detached child is still a zombie";
}

TEST(ChildProcess, MissingProgramIsReported) {
    std::string error;
    SpawnOptions o;
    o.argv = {"tw-no-such-program"};
    EXPECT_FALSE(ChildProcess::start(o, &error));
    EXPECT_NE(error.find("tw-no-such-program"), std::string::npos);
    o.argv = {};
    EXPECT_FALSE(ChildProcess::start(o, &error));
}

TEST(Links, OnlyPlainWebAndMailAddressesAreOpenable) {
    struct Case {
        std::string url;
        bool ok;
    };
    const Case cases[] = {
        {"https://korvane.com/tarnwick", true},
        {"http://korvane.com", true},
        {"mailto:support@korvane.com?subject=Tarnwick%20help", true},
        {"", false},
        {"https://", false},
        {"ftp://korvane.com", false},
        {"file:///etc/passwd", false},
        {"HTTPS://korvane.com", false},
        {"-https://x", false},
        {"https://korvane.com/\nrm", false},
        {"https://korvane.com/\x7f", false},
        {"mailto:a@b\tc", false},
        {"https://" + std::string(16384, 'a'), false},
    };
    for (const auto& c : cases) EXPECT_EQ(isOpenableUrl(c.url), c.ok) << c.url;
}

TEST(Links, OpenUrlHandsTheAddressToXdgOpenAsOneArgument) {
    std::vector<std::vector<std::string>> launched;
    auto fake = [&](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        return true;
    };
    const std::string url = "https://korvane.com/a b'c$(touch x)";
    EXPECT_TRUE(openUrl(url, fake));
    EXPECT_FALSE(openUrl("file:///etc/passwd", fake));
    EXPECT_FALSE(openUrl("javascript:alert(1)", fake));
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", url}));
    // The real launcher starts a detached program and never waits for it.
    EXPECT_TRUE(launchDetached({"/bin/true"}));
    EXPECT_FALSE(launchDetached({"tw-no-such-program"}));
}

TEST(ShellScript, WholeLinesOnly) {
    EXPECT_TRUE(hasWholeLine("OK", "OK"));
    EXPECT_TRUE(hasWholeLine("a\nOK\n", "OK"));
    EXPECT_TRUE(hasWholeLine("a\nOKx\nOK", "OK"));
    EXPECT_FALSE(hasWholeLine("a OK\n", "OK"));
    EXPECT_FALSE(hasWholeLine("OK \n", "OK"));
    EXPECT_FALSE(hasWholeLine("/tmp/xOK\n", "OK"));
    EXPECT_FALSE(hasWholeLine("", "OK"));
    EXPECT_FALSE(hasWholeLine("x", ""));
}

TEST(ShellScript, DirectRunFeedsTheScriptOnStandardInput) {
    ScriptRequest r;
    r.script = "printf '%s\\n' STARTED\nprintf '%s|' \"$0\"\nexit 4\nnot reached\n";
    r.startLine = "STARTED";
    int started = 0;
    const auto outcome = runShellScript(r, [&] { ++started; });
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.exitStatus, 4);
    EXPECT_EQ(outcome.output, "STARTED\n/bin/sh|");
    EXPECT_EQ(started, 1);
}

TEST(ShellScript, ElevationOutcomesFromTheRightsTool) {
    struct Case {
        std::vector<std::string> tool;
        int result;
        int startedCalls;
    };
    const Case cases[] = {
        {{"/bin/sh", "-c", "exit 126"}, 1, 0},  // dialog dismissed
        {{"/bin/sh", "-c", "exit 127"}, 2, 0},  // rights refused
        {{"/bin/sh", "-c", "echo nope; exit 1"}, 2, 0},
        {{"tw-no-such-pkexec"}, 2, 0},  // tool missing
        {{"/bin/sh", "-s"}, 0, 1},      // granted: the shell runs
    };
    for (const auto& c : cases) {
        ScriptRequest r;
        r.script = "printf '%s\\n' STARTED\nexit 126\n";  // a script's own 126 is not a cancel
        r.startLine = "STARTED";
        r.elevated = true;
        r.elevatedCommand = c.tool;
        int started = 0;
        const auto outcome = runShellScript(r, [&] { ++started; });
        EXPECT_EQ(outcome.result, c.result) << c.tool[0];
        EXPECT_EQ(started, c.startedCalls) << c.tool[0];
    }
}

// What a child writes right before it ends reaches its reader, even when the
// child ends between the parent's read and its reap: the file dialog's answer and
// the install script's last line.
TEST(ChildProcess, LastWordsBeforeTheEndAreDelivered) {
    // The dialog answers and ends; one poll sees both.
    auto chooser = FileChooser::spawn({"/bin/sh", "-c", "printf '/home/u/last.tun\\n'"});
    ASSERT_TRUE(chooser);
    armLastWords = true;
    EXPECT_EQ(chooser->poll(), FileChooser::Status::Chosen) << "the dialog's answer was lost";
    EXPECT_EQ(chooser->chosen(), "/home/u/last.tun");

    ScriptRequest r;
    r.script = "printf '%s\\n' STARTED\nprintf 'installed\\n'\n";
    r.startLine = "STARTED";
    int started = 0;
    armLastWords = true;
    const auto outcome = runShellScript(r, [&] { ++started; });
    EXPECT_FALSE(armLastWords) << "the script was never read from";
    EXPECT_EQ(outcome.output, "STARTED\ninstalled\n");
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(started, 1);
}

TEST(FolderChooser, ZenityArgumentsKeepTextsInsideTheirOptions) {
    EXPECT_EQ(FolderChooser::zenityArguments("Choose the CLAP install folder", "/home/u/.clap"),
              (std::vector<std::string>{"zenity", "--file-selection", "--directory",
                                        "--title=Choose the CLAP install folder", "--filename=/home/u/.clap/"}));
    EXPECT_EQ(FolderChooser::zenityArguments("--help", "--version"),
              (std::vector<std::string>{"zenity", "--file-selection", "--directory", "--title=--help"}));
}

TEST(FolderChooser, AnswersLaterThroughPoll) {
    struct Case {
        std::string program;
        std::string expect;
    };
    const Case cases[] = {
        {"printf '/chosen/dir with space\\n'", "/chosen/dir with space"},
        {"exit 1", ""},                  // cancelled
        {"printf 'relative\\n'", ""},    // not an absolute path
        {"printf '/x\\n'; exit 5", ""},  // failed
    };
    for (const auto& c : cases) {
        std::vector<std::string> seenArgv;
        FolderChooser chooser([&](const SpawnOptions& o) {
            seenArgv = o.argv;
            SpawnOptions fake = o;
            fake.argv = {"/bin/sh", "-c", c.program};
            return ChildProcess::start(fake);
        });
        int calls = 0;
        std::filesystem::path chosen = "unset";
        chooser.open("Pick", "/start", [&](std::filesystem::path p) {
            ++calls;
            chosen = p;
        });
        EXPECT_EQ(calls, 0) << "the callback ran inside open()";
        EXPECT_EQ(seenArgv.at(0), "zenity");
        testhost::waitUntil([&] { return !chooser.poll(); });
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(chosen, std::filesystem::path(c.expect)) << c.program;
        EXPECT_FALSE(chooser.poll());
        EXPECT_EQ(calls, 1);
    }
}

TEST(FolderChooser, AChooserThatCannotStartAnswersEmptyAtTheNextPoll) {
    FolderChooser chooser([](const SpawnOptions&) { return std::unique_ptr<ChildProcess>(); });
    int calls = 0;
    std::filesystem::path chosen = "unset";
    chooser.open("Pick", {}, [&](std::filesystem::path p) {
        ++calls;
        chosen = p;
    });
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(chooser.isOpen());
    EXPECT_FALSE(chooser.poll());
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(chosen.empty());
}

}  // namespace
