// The installer program as a person runs it, on an X server (a private Xvfb
// when DISPLAY has none): it opens on the payload the package target made,
// Select All and Install put the packagings into a temporary HOME without a
// rights prompt, the installed module loads through clap_entry, and Ctrl-Q
// ends the program. Screenshots of the window land in this build folder.

#include "hosts/claphost/PluginModule.h"
#include "tests/support/TempHome.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <cstring>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kWaitMs = 20000;

class InstallerXvfbTest : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        std::string why;
        ASSERT_TRUE(testhost::ensureXServer(&why)) << why;
        d = XOpenDisplay(nullptr);
        ASSERT_NE(d, nullptr);
    }
    void TearDown() override {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (d) XCloseDisplay(d);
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

    ::Window findWindow() {
        ::Window r, p, *list = nullptr;
        unsigned n = 0;
        ::Window found = 0;
        XQueryTree(d, DefaultRootWindow(d), &r, &p, &list, &n);
        for (unsigned i = 0; i < n && !found; ++i) {
            char* name = nullptr;
            if (XFetchName(d, list[i], &name) && name) {
                if (std::strcmp(name, "Tarnwick Installer") == 0) found = list[i];
                XFree(name);
            }
        }
        if (list) XFree(list);
        return found;
    }

    unsigned long pixelAt(int x, int y) {
        XSync(d, False);
        XImage* image = XGetImage(d, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return 0xdeadbeef;
        const unsigned long px = XGetPixel(image, 0, 0) & 0xffffff;
        XDestroyImage(image);
        return px;
    }

    void click(int x, int y) {
        int rx = 0, ry = 0;
        ::Window child;
        XTranslateCoordinates(d, window, DefaultRootWindow(d), x, y, &rx, &ry, &child);
        XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry, CurrentTime);
        XFlush(d);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        XTestFakeButtonEvent(d, Button1, True, CurrentTime);
        XFlush(d);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        XTestFakeButtonEvent(d, Button1, False, CurrentTime);
        XFlush(d);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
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
    ::Window window = 0;
    pid_t pid = -1;
};

}  // namespace

TEST_F(InstallerXvfbTest, InstallsIntoHomeAndTheModuleLoads) {
    ASSERT_TRUE(fs::is_regular_file(fs::path(TARNWICK_PAYLOAD_DIR) / "clap.zip"));
    ASSERT_TRUE(launch());
    ASSERT_TRUE(waitFor([&] { return (window = findWindow()) != 0; })) << "no installer window";
    XWindowAttributes at{};
    XGetWindowAttributes(d, window, &at);
    EXPECT_EQ(at.width, 600);
    EXPECT_EQ(at.height, 600);

    // The window's grid at 600 pixels: u = 6; two rows (CLAP, Standalone), six header buttons of 14u.
    const int u = 6, g = 14 * u, yb = 38 * u + 2 * 7 * u + u;
    ASSERT_TRUE(waitFor([&] { return pixelAt(300, 88 * u) == 0x111111; })) << std::hex << pixelAt(300, 88 * u);
    // Let the header's background arrive before the picture.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_TRUE(testhost::writeWindowPng(d, window, TARNWICK_SCREENSHOT_DIR "/installer-window.png"));

    click(4 * u + g / 2, yb + 5 * u / 2);   // Select All
    click(96 * u - g / 2, yb + 5 * u / 2);  // Install
    const fs::path clap = home / ".clap/Tarnwick.clap";
    const bool installed = waitFor([&] { return fs::is_regular_file(clap); });
    if (!installed) testhost::writeWindowPng(d, window, TARNWICK_SCREENSHOT_DIR "/installer-not-installed.png");
    ASSERT_TRUE(installed) << "nothing installed";
    // The progress page ends in "Success!" after its 2.5 s.
    std::this_thread::sleep_for(std::chrono::milliseconds(4200));
    EXPECT_TRUE(fs::is_regular_file(home / ".local/bin/Tarnwick-standalone"));
    EXPECT_TRUE(fs::is_regular_file(home / "Music/Korvane/Tarnwick/Presets/Factory/Init.kvpreset"));
    EXPECT_TRUE(fs::is_regular_file(home / "Music/Korvane/SetupwrightSettings.txt"));
    EXPECT_TRUE(testhost::writeWindowPng(d, window, TARNWICK_SCREENSHOT_DIR "/installer-success.png"));

    std::string why;
    auto module = claphost::PluginModule::load(clap, &why);
    ASSERT_TRUE(module) << why;
    const auto* factory = module->pluginFactory();
    ASSERT_NE(factory, nullptr);
    EXPECT_GE(factory->get_plugin_count(factory), 1u);

    // Ctrl-Q ends the program.
    click(300, 88 * u);  // puts the finished page away
    key(XK_q, true);
    int status = -1;
    EXPECT_TRUE(waitFor([&] { return exited(&status); }, 5000)) << "Ctrl-Q did not quit";
    if (pid == -1) {
        EXPECT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}
