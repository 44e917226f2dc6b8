// The installer program as a person runs it, on an X server (a private Xvfb
// when DISPLAY has none): it opens on the payload the package target made,
// Select All and Install put the packagings into a temporary HOME without a
// rights prompt, the installed module loads through clap_entry, and Ctrl-Q
// ends the program. Screenshots of the window land in this build folder. Every
// step waits for what the window shows once it is ready for the next one.

#include "hosts/claphost/PluginModule.h"
#include "tests/support/TempHome.h"
#include "tests/support/XInput.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <algorithm>
#include <cstring>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Only so that a hang ends with the test's own message: far beyond any working pace.
constexpr int kWaitMs = 60000;

// What the program draws, as the server shows it (0xRRGGBB). The window's own
// background, which the header also shows until its first rendered background
// arrives; the dot of a ticked row; the progress page's background once it has
// faded in; and the page's text at full strength, which the result's text reaches
// only as its fade-in ends (its 0.88 grey comes out 0xe1 a channel; text still
// fading is darker, and the sphere's dots, added to a background that is not grey,
// never make a grey).
constexpr unsigned long kWindowColour = 0x111111;
constexpr unsigned long kTickColour = 0x86cf7a;
constexpr unsigned long kPageColour = 0x030708;
constexpr unsigned long kPageTextColour = 0xe1e1e1;

class InstallerXvfbTest : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        std::string why;
        ASSERT_TRUE(testhost::ensureXServer(&why)) << why;
        d = XOpenDisplay(nullptr);
        ASSERT_NE(d, nullptr);
        // A window that went away mid-wait is a failure to report, not a reason
        // for Xlib to end the test program: a read of it then finds nothing.
        previousHandler = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    void TearDown() override {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (d) {
            XCloseDisplay(d);
            XSetErrorHandler(previousHandler);
        }
        TempHome::TearDown();
    }

    bool launch() {
        // The test's own environment (the sanitizers' options among it), with a
        // private HOME and temporary folder and the test's display.
        std::vector<std::string> env = {"HOME=" + home.string(), "TMPDIR=" + home.string(),
                                        std::string("DISPLAY=") + std::getenv("DISPLAY")};
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            if (v.rfind("HOME=", 0) != 0 && v.rfind("TMPDIR=", 0) != 0 && v.rfind("DISPLAY=", 0) != 0 &&
                v.rfind("XDG_", 0) != 0)
                env.push_back(v);
        }
        std::vector<std::string> args = {TARNWICK_INSTALLER_PATH, "--payload", TARNWICK_PAYLOAD_DIR};
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        return ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) == 0;
    }

    template <typename F>
    static bool waitFor(F done, int ms = kWaitMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return done();
    }

    // The installer's window once it is mapped (its pixels can be read only then).
    ::Window findWindow() {
        ::Window r, p, *list = nullptr;
        unsigned n = 0;
        ::Window found = 0;
        XQueryTree(d, DefaultRootWindow(d), &r, &p, &list, &n);
        for (unsigned i = 0; i < n && !found; ++i) {
            char* name = nullptr;
            if (XFetchName(d, list[i], &name) && name) {
                XWindowAttributes at{};
                if (std::strcmp(name, "Tarnwick Installer") == 0 && XGetWindowAttributes(d, list[i], &at) &&
                    at.map_state == IsViewable)
                    found = list[i];
                XFree(name);
            }
        }
        if (list) XFree(list);
        return found;
    }

    unsigned long pixelAt(int x, int y) { return testhost::XInput(d, window).pixel(x, y); }

    // How many pixels of the rectangle show `colour`; -1 when it cannot be read.
    int countOf(unsigned long colour, int x, int y, int w, int h) {
        const auto shown = testhost::XInput(d, window).pixels(x, y, w, h);
        if (shown.rgb.empty()) return -1;
        return static_cast<int>(std::count(shown.rgb.begin(), shown.rgb.end(), colour));
    }

    // A picture of the window for a failure's message: its path.
    std::string shot(const std::string& name) {
        const std::string path = std::string(TARNWICK_SCREENSHOT_DIR "/") + name;
        return testhost::writeWindowPng(d, window, path) ? path : "(no screenshot)";
    }

    // A press is aimed where the button event says and the window hit-tests it
    // itself, with no hover needed first: motion, press and release go at once.
    void click(int x, int y) {
        int rx = 0, ry = 0;
        ::Window child;
        XTranslateCoordinates(d, window, DefaultRootWindow(d), x, y, &rx, &ry, &child);
        XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry, CurrentTime);
        XTestFakeButtonEvent(d, Button1, True, CurrentTime);
        XTestFakeButtonEvent(d, Button1, False, CurrentTime);
        XSync(d, False);
    }

    void key(KeySym sym, bool withCtrl) {
        const KeyCode ctrl = XKeysymToKeycode(d, XK_Control_L), k = XKeysymToKeycode(d, sym);
        if (withCtrl) XTestFakeKeyEvent(d, ctrl, True, CurrentTime);
        XTestFakeKeyEvent(d, k, True, CurrentTime);
        XTestFakeKeyEvent(d, k, False, CurrentTime);
        if (withCtrl) XTestFakeKeyEvent(d, ctrl, False, CurrentTime);
        XFlush(d);
    }

    bool exited(int* status) {
        if (pid <= 0) return true;
        if (::waitpid(pid, status, WNOHANG) != pid) return false;
        pid = -1;
        return true;
    }

    Display* d = nullptr;
    XErrorHandler previousHandler = nullptr;
    ::Window window = 0;
    pid_t pid = -1;
};

}  // namespace

TEST_F(InstallerXvfbTest, InstallsIntoHomeAndTheModuleLoads) {
    ASSERT_TRUE(fs::is_regular_file(fs::path(TARNWICK_PAYLOAD_DIR) / "clap.zip"));
    ASSERT_TRUE(launch());
    ASSERT_TRUE(waitFor([&] { return (window = findWindow()) != 0; })) << "no installer window was mapped";
    XWindowAttributes at{};
    XGetWindowAttributes(d, window, &at);
    EXPECT_EQ(at.width, 600);
    EXPECT_EQ(at.height, 600);

    // The window's grid at 600 pixels: u = 6; two rows (CLAP, Standalone), six header buttons of 14u.
    const int u = 6, g = 14 * u, yb = 38 * u + 2 * 7 * u + u;
    // Drawn, and its header with a rendered background: no pixel of the header
    // still shows the window's own colour.
    const int headerHeight = 36 * u;
    const bool drawn = waitFor(
        [&] { return pixelAt(300, 88 * u) == kWindowColour && countOf(kWindowColour, 0, 0, 600, headerHeight) == 0; });
    ASSERT_TRUE(drawn) << std::hex << "background " << pixelAt(300, 88 * u) << std::dec << ", "
                       << countOf(kWindowColour, 0, 0, 600, headerHeight)
                       << " header pixels without a rendered background; " << shot("installer-not-drawn.png");
    EXPECT_TRUE(testhost::writeWindowPng(d, window, TARNWICK_SCREENSHOT_DIR "/installer-window.png"));

    // Select All ticks both rows; Install takes them once they show ticked.
    click(4 * u + g / 2, yb + 5 * u / 2);
    const int dotX = 4 * u + 3 * u, dotY = 38 * u + 3 * u;  // the centre of row 0's dot
    const bool ticked =
        waitFor([&] { return pixelAt(dotX, dotY) == kTickColour && pixelAt(dotX, dotY + 7 * u) == kTickColour; });
    ASSERT_TRUE(ticked) << std::hex << "the rows' dots show " << pixelAt(dotX, dotY) << " and "
                        << pixelAt(dotX, dotY + 7 * u) << "; " << shot("installer-not-ticked.png");
    click(96 * u - g / 2, yb + 5 * u / 2);

    // The install runs on the program's own thread, and the progress page stays up
    // for its least time on the program's own clock before it shows the result:
    // finished, the page shows its background and, where "Success!" or a failure's
    // text goes, text at full strength.
    const int textTop = 44 * u - 15 * u, textHeight = 30 * u;
    const bool finished = waitFor([&] {
        return pixelAt(300, 88 * u) == kPageColour && countOf(kPageTextColour, 0, textTop, 600, textHeight) > 0;
    });
    ASSERT_TRUE(finished) << std::hex << "background " << pixelAt(300, 88 * u) << std::dec << ", "
                          << countOf(kPageTextColour, 0, textTop, 600, textHeight)
                          << " pixels of the page's text at full strength; " << shot("installer-not-finished.png");
    EXPECT_TRUE(testhost::writeWindowPng(d, window, TARNWICK_SCREENSHOT_DIR "/installer-success.png"));

    // A click puts the finished page away. Below it the rows have gone, as they do
    // only after a successful install; after a failed one they are back, ticked.
    click(300, 88 * u);
    const auto settled = [](unsigned long px) { return px == kWindowColour || px == kTickColour; };
    const bool away = waitFor([&] {
        return pixelAt(300, 88 * u) == kWindowColour && settled(pixelAt(dotX, dotY)) &&
               settled(pixelAt(dotX, dotY + 7 * u));
    });
    ASSERT_TRUE(away) << std::hex << "the page still shows: background " << pixelAt(300, 88 * u) << ", the rows' dots "
                      << pixelAt(dotX, dotY) << " and " << pixelAt(dotX, dotY + 7 * u) << "; "
                      << shot("installer-page-stays.png");
    ASSERT_TRUE(pixelAt(dotX, dotY) == kWindowColour && pixelAt(dotX, dotY + 7 * u) == kWindowColour)
        << "the install failed: its rows are back; the page it ended on is in " TARNWICK_SCREENSHOT_DIR
           "/installer-success.png";
    const fs::path clap = home / ".clap/Tarnwick.clap";
    EXPECT_TRUE(fs::is_regular_file(clap));
    EXPECT_TRUE(fs::is_regular_file(home / ".local/bin/Tarnwick-standalone"));
    EXPECT_TRUE(fs::is_regular_file(home / "Music/Korvane/Tarnwick/Presets/Factory/Init.kvpreset"));
    EXPECT_TRUE(fs::is_regular_file(home / "Music/Korvane/SetupwrightSettings.txt"));

    std::string why;
    auto module = claphost::PluginModule::load(clap, &why);
    ASSERT_TRUE(module) << why;
    const auto* factory = module->pluginFactory();
    ASSERT_NE(factory, nullptr);
    EXPECT_GE(factory->get_plugin_count(factory), 1u);

    // Ctrl-Q ends the program.
    key(XK_q, true);
    int status = -1;
    EXPECT_TRUE(waitFor([&] { return exited(&status); })) << "Ctrl-Q did not quit; " << shot("installer-not-quit.png");
    if (pid == -1) {
        EXPECT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}
