// The stand-alone program as a musician who wants only the program installs it: the
// installer's window (offscreen) on the payload the package target made, only its
// Standalone row ticked, installs through its own install path into a fresh HOME
// with no CLAP module anywhere. The desktop entry it puts where the application menu
// looks is valid and names the installed program; started the way the desktop starts
// it (GLib's launcher, no argument) on a private X server with the null audio device,
// the program shows its window and saves its state on SIGTERM, also when the CLAP
// folder holds a file by the module's name that is no module.

#include "installer/InstallerWindow.h"
#include "kvclap/VersionMarker.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/DesktopLaunch.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XServer.h"
#include "ui/offscreen/TestWindow.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros would break its headers.
#include <X11/Xlib.h>

#include <fcntl.h>
#include <functional>
#include <sys/wait.h>

namespace fs = std::filesystem;
using testhost::ChildProgram;

namespace {

class StandaloneInstallTest : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        // The entry's folder follows XDG_DATA_HOME; this test looks where it is unset.
        if (const char* v = std::getenv("XDG_DATA_HOME")) savedDataHome = v;
        ::unsetenv("XDG_DATA_HOME");
    }
    void TearDown() override {
        if (savedDataHome) ::setenv("XDG_DATA_HOME", savedDataHome->c_str(), 1);
        TempHome::TearDown();
    }

    // Ticks the Standalone row alone and presses Install, as a person would; the
    // status the row shows afterwards.
    std::string installTheStandaloneRowAlone() {
        kvinstaller::InstallerWindow::Services services;
        services.payloadDir = TARNWICK_PAYLOAD_DIR;
        services.openUrl = [](const std::string&) {};
        services.onQuit = [] {};
        kvinstaller::InstallerWindow window(std::move(services));
        ui::offscreen::TestWindow tw(window, 600.f, 600.f);
        tw.render();
        const auto centreOf = [&](const ui::Frame& f) {
            tw.click(f.positionInWindow().x + f.width() / 2, f.positionInWindow().y + f.height() / 2);
        };
        for (const auto& e : window.entryList())
            if (e.row->name() == "Standalone") centreOf(*e.row);
        for (const auto& e : window.entryList()) EXPECT_EQ(e.selected, e.row->name() == "Standalone") << e.row->name();
        centreOf(window.install());
        EXPECT_TRUE(window.isBusy()) << window.message();

        // The window's timer, as the event loop would call it; the progress page stays
        // up for its least time on the window's clock.
        EXPECT_TRUE(testhost::waitUntil([&] {
            window.timerCallback();
            return window.installWorkerEnded();
        })) << "the install did not end; the window says \""
            << window.message() << '"';
        tw.clock().advance(static_cast<int>(kvinstaller::InstallTask::kMinimumPageSeconds * 1000));
        EXPECT_TRUE(testhost::waitUntil([&] {
            window.timerCallback();
            return !window.isBusy();
        })) << "still busy after the page's least time; the window says \""
            << window.message() << '"';
        EXPECT_TRUE(window.hasSucceeded()) << window.message();
        for (const auto& e : window.entryList())
            if (e.row->name() == "Standalone") return e.row->status();
        return "";
    }

    // Every file under HOME that a CLAP host would take for a module.
    std::vector<fs::path> clapModules() const {
        std::vector<fs::path> found;
        for (const auto& e : fs::recursive_directory_iterator(home))
            if (e.path().extension() == ".clap") found.push_back(e.path());
        return found;
    }

    fs::path program() const { return home / ".local/bin/Tarnwick-standalone"; }
    fs::path entry() const { return home / ".local/share/applications/com.korvane.tarnwick.desktop"; }
    fs::path stateFile() const { return home / "Music/Korvane/Tarnwick/Tarnwick-standalone.state"; }

    std::optional<std::string> savedDataHome;
};

}  // namespace

TEST_F(StandaloneInstallTest, TheStandaloneRowAloneInstallsAProgramTheDesktopListsAndStarts) {
    const std::string status = installTheStandaloneRowAlone();
    EXPECT_EQ(status, std::string("v") + kvclap::kProductVersion + " installed");
    ASSERT_TRUE(fs::is_regular_file(program()));
    EXPECT_TRUE(clapModules().empty()) << clapModules().front();

    // The entry: valid, and naming the installed program by its whole path.
    ASSERT_TRUE(fs::is_regular_file(entry()));
    const auto verdict = testhost::validateDesktopEntry(entry());
    EXPECT_EQ(verdict.status, 0) << verdict.said;
    EXPECT_EQ(verdict.said, "");
    EXPECT_EQ(testhost::desktopEntryValue(entry(), "Exec"), program().string());
    EXPECT_EQ(testhost::desktopEntryValue(entry(), "Name"), "Tarnwick");
    const std::string wmClass = testhost::desktopEntryValue(entry(), "StartupWMClass");

    testhost::PrivateXServer server;
    std::string why;
    ASSERT_TRUE(server.start(&why)) << why;
    Display* d = XOpenDisplay(server.name().c_str());
    ASSERT_NE(d, nullptr);

    struct Row {
        const char* label;
        std::function<void()> prepare;
    };
    const Row rows[] = {
        {"no CLAP module anywhere", [] {}},
        {"a file that is no module at the module's place", [&] { put(home / ".clap/Tarnwick.clap", "not a module"); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        row.prepare();
        fs::remove(stateFile());

        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        // PATH holds no folder of HOME: the entry alone tells where the program is.
        const pid_t pid = testhost::launchDesktopEntry(entry(),
                                                       {{"DISPLAY", server.name()},
                                                        {"HOME", home.string()},
                                                        {"PATH", "/usr/bin:/bin"},
                                                        {"TARNWICK_AUDIO", "null"},
                                                        {"ASAN_OPTIONS", testhost::asanOptionsWithoutLeaks()}},
                                                       fds[1], &why);
        ::close(fds[1]);
        ChildProgram launched;
        launched.adopt(pid, fds[0]);
        ASSERT_GT(pid, 0) << why;

        // Its window, once the editor inside it shows; the class the entry names.
        std::string shownClass;
        int endedEarly = -1;
        const bool shown = testhost::waitUntil([&] {
            launched.readAvailable();
            return testhost::findShownChild(d, "tarnwick", &shownClass) != 0 ||
                   ::waitpid(pid, &endedEarly, WNOHANG) != 0;
        });
        if (!shown || !testhost::findShownChild(d, "tarnwick")) {
            ADD_FAILURE() << (shown ? "the program ended (status " + std::to_string(endedEarly) + ")"
                                    : std::string("the program runs"))
                          << " without showing a window; it printed:\n"
                          << launched.text();
            continue;
        }
        EXPECT_EQ(shownClass, wmClass);

        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        const int ended = launched.finish(std::chrono::seconds(120));
        EXPECT_TRUE(WIFEXITED(ended) && WEXITSTATUS(ended) == 0) << ended << "\n" << launched.text();
        EXPECT_EQ(launched.text().find("cannot start"), std::string::npos) << launched.text();
        EXPECT_TRUE(fs::is_regular_file(stateFile())) << launched.text();
        // The window is gone before the next row looks for one.
        EXPECT_TRUE(testhost::waitUntil([&] { return !testhost::findShownChild(d, "tarnwick"); }))
            << "its window still shows after it ended";
    }
    XCloseDisplay(d);
}
