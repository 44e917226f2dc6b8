// The editor inside a host, end to end: the built Tarnwick.clap is loaded as a host
// loads it, the host makes an X11 window, and the plug-in's GUI lives in it, driven
// only by the host's timer and fd callbacks. Input travels through the X server
// (XTest); what the test checks is what the server shows.
#include "tests/support/BrowserProbe.h"
#include "tests/support/TestHost.h"
#include "hosts/claphost/PluginInstance.h"
#include "hosts/claphost/PluginModule.h"
#include "kvclap/Globals.h"
#include "tests/support/TempHome.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>
// After gtest: Xlib's None and Bool macros would break its headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>

#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// What belongs to the whole process, and so to the host: Xlib's error handlers and what
// the signals a program quits on do.
struct ProcessWide {
    XErrorHandler error;
    XIOErrorHandler io;
    std::vector<void (*)(int)> signals;
    bool operator==(const ProcessWide&) const = default;

    static ProcessWide now() {
        ProcessWide p{XSetErrorHandler(nullptr), XSetIOErrorHandler(nullptr), {}};
        XSetErrorHandler(p.error);
        XSetIOErrorHandler(p.io);
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
            struct sigaction action {};
            sigaction(signal, nullptr, &action);
            p.signals.push_back(action.sa_handler);
        }
        return p;
    }
};

constexpr const char* kModulePath = TARNWICK_CLAP_PATH;
constexpr const char* kPluginId = "com.korvane.tarnwick";
// Only ends a wait that would never end: every wait is for a state, not for a time.
constexpr int kWaitMs = 60000;
constexpr unsigned long kAccentRgb = 0xffc44d;  // the selected page icon
constexpr unsigned long kIdleRgb = 0x6e6e6e;    // the other page icons
constexpr int kTolerance = 24;

// The first point of the Synthesizer icon's sine, which never moves, in logical pixels
// at pixel scale s (the icon sits at 253, 13 and is 30 units square).
std::pair<int, int> sinePoint(double s) {
    return {static_cast<int>((253.0 + 0.16 * 30.0) * s), static_cast<int>(28.0 * s)};
}

// The bar at the foot of the Genetics icon (it sits at 215, 13), solid in the icon's colour.
std::pair<int, int> geneticsBar(double s) { return {static_cast<int>(230.0 * s), static_cast<int>(33.5 * s)}; }

// The breeding tree's node fill, drawn opaque once a node has faded in, and the column of
// its deepest generation (always the third below the root) in logical pixels.
constexpr unsigned long kNodeFillRgb = 0x232323;
constexpr double kLastGenerationX = 870.0;

size_t openDescriptors() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

class EditorHostingTest : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        std::string why;
        ASSERT_TRUE(testhost::ensureXServer(&why)) << why;
        d = XOpenDisplay(nullptr);
        ASSERT_NE(d, nullptr);
        module = claphost::PluginModule::load(kModulePath, &why);
        ASSERT_TRUE(module) << why;
    }
    void TearDown() override {
        instance.reset();
        module.reset();
        if (parent) XDestroyWindow(d, parent);
        if (d) XCloseDisplay(d);
        TempHome::TearDown();
    }

    const clap_plugin_gui_t* start() {
        storeUiSize(864, 600);
        instance = std::make_unique<claphost::PluginInstance>(module->pluginFactory(), host, kPluginId);
        if (!*instance || !instance->init()) return nullptr;
        return instance->extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
    }
    const clap_plugin_t* plugin() const { return instance->get(); }

    ::Window makeParent(unsigned width, unsigned height) {
        parent = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, width, height, 0, 0, 0);
        XMapWindow(d, parent);
        XSync(d, False);
        return parent;
    }

    // The host's main loop: the plug-in's descriptor when it is readable, its timer every
    // period, and the main-thread callback when asked for, until `done` or the time limit.
    bool runHost(const std::function<bool()>& done, int timeoutMs = kWaitMs) {
        const auto* timers = instance->extension<clap_plugin_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
        const auto* fds = instance->extension<clap_plugin_posix_fd_support_t>(CLAP_EXT_POSIX_FD_SUPPORT);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        auto nextTick = std::chrono::steady_clock::now();
        for (;;) {
            if (done()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::vector<pollfd> polled;
            for (const auto& [fd, flags] : host.fds()) polled.push_back({fd, POLLIN, 0});
            poll(polled.data(), polled.size(), 4);
            for (const pollfd& p : polled)
                if (p.revents & POLLIN) fds->on_fd(plugin(), p.fd, CLAP_POSIX_FD_READ);
            if (std::chrono::steady_clock::now() >= nextTick) {
                for (const auto& [id, period] : host.timers()) timers->on_timer(plugin(), id);
                nextTick += std::chrono::milliseconds(16);
            }
            if (serviceCallbacks && host.takeCallbackRequest()) plugin()->on_main_thread(plugin());
        }
    }

    unsigned long pixelAt(int x, int y) { return testhost::XInput(d, parent).pixel(x, y); }
    static bool near(unsigned long a, unsigned long b) {
        return testhost::rgbNear(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b), kTolerance);
    }
    // Runs the loop until the server shows about `rgb` at (x, y); a failure names what it showed last.
    ::testing::AssertionResult waitForPixel(int x, int y, unsigned long rgb) {
        unsigned long seen = 0;
        if (runHost([&] { return near(seen = pixelAt(x, y), rgb); })) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the pixel at " << x << "," << y << " still shows #" << std::hex << seen << ", not #" << rgb;
    }
    ::testing::AssertionResult waitForPixel(std::pair<int, int> at, unsigned long rgb) {
        return waitForPixel(at.first, at.second, rgb);
    }
    // Whether a node of the tree's last generation shows its fill at full strength, a block
    // of 3 x 3 pixels of it in that generation's column: every generation has faded in.
    bool lastGenerationShown(double s) {
        XSync(d, False);
        XWindowAttributes at{};
        XGetWindowAttributes(d, parent, &at);
        XImage* column = XGetImage(d, parent, static_cast<int>(kLastGenerationX * s) - 1, 0, 3,
                                   static_cast<unsigned>(at.height), AllPlanes, ZPixmap);
        if (!column) return false;
        int filled = 0;  // rows in a run whose three pixels are all the fill
        for (int y = 0; y < at.height && filled < 3; ++y) {
            bool row = true;
            for (int x = 0; x < 3; ++x) row = row && (XGetPixel(column, x, y) & 0xffffff) == kNodeFillRgb;
            filled = row ? filled + 1 : 0;
        }
        XDestroyImage(column);
        return filled >= 3;
    }

    // Runs the loop until the editor has taken everything the server sent it so far and
    // has drawn a frame after it: the server has answered the test (a second answer comes
    // after the flush that carried the editor's events from before the first), the
    // editor's connection has nothing left to read, a timer tick has taken what Xlib read
    // ahead, and no main-thread callback it asked for waits. Again while a round found
    // something, since what the editor did may bring answers of its own.
    bool settle() {
        const auto* timers = instance->extension<clap_plugin_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        for (;;) {
            XSync(d, False);
            XSync(d, False);
            const auto fds = host.fds();
            const auto ticks = host.timers();
            if (fds.empty() || ticks.empty()) return false;
            const int fd = fds.begin()->first;
            const auto readable = [fd] {
                pollfd p{fd, POLLIN, 0};
                return poll(&p, 1, 0) > 0;
            };
            bool heard = readable();
            if (!runHost([&] { return !readable(); })) return false;
            timers->on_timer(plugin(), ticks.begin()->first);
            if (serviceCallbacks && host.takeCallbackRequest()) {
                plugin()->on_main_thread(plugin());
                heard = true;
            }
            if (!heard) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
        }
    }
    // Opens at 864 x 600 logical pixels: the size stored by an earlier session wins.
    void storeUiSize(int width, int height) {
        put(settingsFile(), kvclap::Globals::format("Tarnwick", {{"uiWidth", std::to_string(width)},
                                                                 {"uiHeight", std::to_string(height)}}));
    }

    // An editor created at scale 1 in a new 864 x 600 host window, drawn; null on failure.
    const clap_plugin_gui_t* attachAtDefaultSize() {
        const auto* gui = start();
        if (!gui || !gui->create(plugin(), CLAP_WINDOW_API_X11, false) || !gui->set_scale(plugin(), 1.0))
            return nullptr;
        const clap_window_t window{CLAP_WINDOW_API_X11, {.x11 = makeParent(864, 600)}};
        if (!gui->set_parent(plugin(), &window) || !waitForPixel(sinePoint(0.8), kAccentRgb)) return nullptr;
        return gui;
    }

    // Presses the resize corner and drags it 136 pixels right (the editor then wants 1000 x 694).
    void pressAndDragCorner() {
        pointerTo(858, 594);
        button(true);
        pointerTo(994, 594);
    }

    std::vector<::Window> children() {
        ::Window r, p, *list = nullptr;
        unsigned n = 0;
        XQueryTree(d, parent, &r, &p, &list, &n);
        std::vector<::Window> out(list, list + n);
        if (list) XFree(list);
        return out;
    }
    std::pair<int, int> childSize() {
        const auto kids = children();
        if (kids.size() != 1) return {-1, -1};
        XWindowAttributes at{};
        XGetWindowAttributes(d, kids.front(), &at);
        return {at.width, at.height};
    }
    // What a failed wait for a size saw last.
    std::string childSizeSeen() {
        const auto [w, h] = childSize();
        return w < 0 ? std::to_string(children().size()) + " child windows"
                     : "the child window at " + std::to_string(w) + " x " + std::to_string(h);
    }

    void pointerTo(int x, int y) {
        int rx = 0, ry = 0;
        ::Window child;
        XTranslateCoordinates(d, parent, DefaultRootWindow(d), x, y, &rx, &ry, &child);
        XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry, CurrentTime);
        XFlush(d);
    }
    void button(bool press) {
        XTestFakeButtonEvent(d, Button1, press, CurrentTime);
        XFlush(d);
    }

    Display* d = nullptr;
    ::Window parent = 0;
    bool serviceCallbacks = true;
    testhost::TestHost host;
    std::unique_ptr<claphost::PluginModule> module;
    std::unique_ptr<claphost::PluginInstance> instance;
};

TEST_F(EditorHostingTest, EditorLivesInTheHostsWindowAndLeavesNothingBehind) {
    const size_t descriptorsBefore = openDescriptors();
    const ProcessWide hostsOwn = ProcessWide::now();
    const auto* gui = start();
    ASSERT_NE(gui, nullptr);
    EXPECT_TRUE(gui->is_api_supported(plugin(), CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE(gui->is_api_supported(plugin(), CLAP_WINDOW_API_X11, true));
    EXPECT_FALSE(gui->is_api_supported(plugin(), CLAP_WINDOW_API_COCOA, false));
    EXPECT_FALSE(gui->create(plugin(), CLAP_WINDOW_API_X11, true)) << "no floating window";

    ASSERT_TRUE(gui->create(plugin(), CLAP_WINDOW_API_X11, false));
    EXPECT_TRUE(gui->set_scale(plugin(), 1.0));
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(gui->get_size(plugin(), &w, &h));
    EXPECT_EQ(w, 864u);
    EXPECT_EQ(h, 600u);
    EXPECT_TRUE(gui->can_resize(plugin()));
    clap_gui_resize_hints_t hints{};
    ASSERT_TRUE(gui->get_resize_hints(plugin(), &hints));
    EXPECT_TRUE(hints.can_resize_horizontally);
    EXPECT_TRUE(hints.can_resize_vertically);
    EXPECT_TRUE(hints.preserve_aspect_ratio);
    EXPECT_EQ(hints.aspect_ratio_width, 1080u);
    EXPECT_EQ(hints.aspect_ratio_height, 750u);
    EXPECT_TRUE(host.timers().empty()) << "nothing runs before there is a window";
    EXPECT_TRUE(host.fds().empty()) << "nothing runs before there is a window";

    // Attach and show: one descriptor and one frame timer join the host's loop.
    const clap_window_t bogus{CLAP_WINDOW_API_X11, {.x11 = 0x7fffff01}};
    EXPECT_FALSE(gui->set_parent(plugin(), &bogus)) << "a window that does not exist";
    EXPECT_TRUE(host.timers().empty());
    EXPECT_TRUE(host.fds().empty());
    const clap_window_t window{CLAP_WINDOW_API_X11, {.x11 = makeParent(864, 600)}};
    ASSERT_TRUE(gui->set_parent(plugin(), &window));
    ASSERT_TRUE(gui->show(plugin()));
    EXPECT_EQ(host.fds().size(), 1u);
    ASSERT_EQ(host.timers().size(), 1u);
    EXPECT_EQ(host.timers().begin()->second, 16u);
    EXPECT_EQ(children().size(), 1u);
    ASSERT_TRUE(waitForPixel(sinePoint(0.8), kAccentRgb)) << "the top bar, Synthesizer page selected";
    EXPECT_TRUE(ProcessWide::now() == hostsOwn) << "no process-wide X handler or signal action of the editor's";

    // The host fits a size, then sets it; the window follows without asking back.
    struct Fit {
        uint32_t w, h, fittedW, fittedH;
    };
    for (const Fit& f : {Fit{400, 100, 500, 347}, Fit{3000, 3000, 2000, 1389}, Fit{1000, 900, 1296, 900},
                         Fit{0, 0, 500, 347}, Fit{0, UINT32_MAX, 2000, 1389}, Fit{UINT32_MAX, 1, 2000, 1389}}) {
        w = f.w, h = f.h;
        ASSERT_TRUE(gui->adjust_size(plugin(), &w, &h));
        EXPECT_EQ(w, f.fittedW) << f.w << " x " << f.h;
        EXPECT_EQ(h, f.fittedH) << f.w << " x " << f.h;
    }
    XResizeWindow(d, parent, 1296, 900);
    ASSERT_TRUE(gui->set_size(plugin(), 1296, 900));
    ASSERT_TRUE(gui->get_size(plugin(), &w, &h));
    EXPECT_EQ(w, 1296u);
    EXPECT_EQ(h, 900u);
    EXPECT_TRUE(runHost([&] { return childSize() == std::pair{1296, 900}; })) << childSizeSeen();
    EXPECT_EQ(host.calls(testhost::Call::GuiRequestResize), 0);
    ASSERT_TRUE(waitForPixel(sinePoint(1.2), kAccentRgb)) << "redrawn at the new size";
    EXPECT_NE(slurp(settingsFile()).find("uiWidth"), std::string::npos);

    // The Synthesizer page first, then a click through the X server on the Effects icon
    // switches the page: the Synthesizer icon turns grey.
    const std::string synthShot = std::string(TARNWICK_SCREENSHOT_DIR) + "/editor-in-host-synthesizer.png";
    EXPECT_TRUE(testhost::writeWindowPng(d, parent, synthShot)) << synthShot;
    pointerTo(static_cast<int>(306 * 1.2), static_cast<int>(28 * 1.2));
    button(true);
    button(false);
    EXPECT_TRUE(waitForPixel(sinePoint(1.2), kIdleRgb));
    pointerTo(700, 300);
    EXPECT_TRUE(settle()) << "the editor's connection never went quiet after the pointer left the icon";
    const std::string shot = std::string(TARNWICK_SCREENSHOT_DIR) + "/editor-in-host.png";
    EXPECT_TRUE(testhost::writeWindowPng(d, parent, shot)) << shot;

    // The Genetics page, then its GENETICS button: a tree grows from the playing sound, its
    // root in teal at the left of the tree area.
    pointerTo(static_cast<int>(230 * 1.2), static_cast<int>(28 * 1.2));
    button(true);
    button(false);
    ASSERT_TRUE(waitForPixel(geneticsBar(1.2), kAccentRgb)) << "the Genetics page, before its button is clicked";
    pointerTo(static_cast<int>(148 * 1.2), static_cast<int>(82 * 1.2));
    button(true);
    button(false);
    EXPECT_TRUE(waitForPixel(static_cast<int>(210 * 1.2), static_cast<int>(358 * 1.2), 0x3fadae));
    EXPECT_TRUE(runHost([&] { return lastGenerationShown(1.2); })) << "the later generations fade in";
    const std::string treeShot = std::string(TARNWICK_SCREENSHOT_DIR) + "/editor-in-host-genetics.png";
    EXPECT_TRUE(testhost::writeWindowPng(d, parent, treeShot)) << treeShot;

    // Hide and show unmap and map the editor's window.
    auto mapped = [&] {
        XWindowAttributes at{};
        const auto kids = children();
        return !kids.empty() && XGetWindowAttributes(d, kids.front(), &at) && at.map_state == IsViewable;
    };
    ASSERT_TRUE(gui->hide(plugin()));
    EXPECT_TRUE(runHost([&] { return !mapped(); })) << "the editor's window is still viewable";
    ASSERT_TRUE(gui->show(plugin()));
    EXPECT_TRUE(runHost([&] { return mapped(); })) << "the editor's window is not viewable";

    // Destroy: the loop registrations, the child window and the X connection all go.
    gui->destroy(plugin());
    EXPECT_TRUE(host.timers().empty());
    EXPECT_TRUE(host.fds().empty());
    XSync(d, False);
    EXPECT_TRUE(children().empty());
    EXPECT_FALSE(gui->get_size(plugin(), &w, &h));
    gui->destroy(plugin());  // again: nothing to do
    instance.reset();
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
    EXPECT_TRUE(ProcessWide::now() == hostsOwn);
}

TEST_F(EditorHostingTest, EditorAsksTheHostBeforeItChangesSize) {
    const auto* gui = attachAtDefaultSize();
    ASSERT_NE(gui, nullptr);

    // Drag the resize corner 136 pixels to the right: the editor wants 1000 x 694.
    auto dragCorner = [&] {
        pressAndDragCorner();
        const bool asked = runHost([&] { return host.calls(testhost::Call::GuiRequestResize) > 0; });
        button(false);
        EXPECT_TRUE(settle()) << "the release never reached the editor";
        return asked;
    };
    host.setGuiResizeAnswer(false);
    ASSERT_TRUE(dragCorner());
    EXPECT_EQ(host.resizeRequests().back(), (std::pair<uint32_t, uint32_t>{1000, 694}));
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(gui->get_size(plugin(), &w, &h));
    EXPECT_EQ(w, 864u) << "the host said no: the editor keeps its size";
    EXPECT_EQ(childSize(), (std::pair{864, 600}));

    host.clearRecords();
    host.setGuiResizeAnswer(true);
    ASSERT_TRUE(dragCorner());
    ASSERT_TRUE(gui->get_size(plugin(), &w, &h));
    EXPECT_EQ(w, 1000u);
    EXPECT_EQ(h, 694u);
    EXPECT_TRUE(runHost([&] { return childSize() == std::pair{1000, 694}; })) << childSizeSeen();
    const std::string stored = slurp(settingsFile());
    EXPECT_NE(stored.find("1000"), std::string::npos) << stored;
    gui->destroy(plugin());
}

TEST_F(EditorHostingTest, HostSizesInQuickSuccessionAreNotAskedBack) {
    const auto* gui = attachAtDefaultSize();
    ASSERT_NE(gui, nullptr);

    // A window manager drags the host's window larger in steps; the host passes each step
    // on before the editor reads its events. The server answers every step in turn: the
    // answers to the earlier steps are no size to take up or to ask the host for again.
    const std::pair<uint32_t, uint32_t> steps[] = {{900, 625}, {1000, 694}, {1080, 750}};
    for (const auto& [w, h] : steps) {
        XResizeWindow(d, parent, w, h);
        ASSERT_TRUE(gui->set_size(plugin(), w, h));
    }
    XSync(d, False);
    EXPECT_TRUE(runHost([&] { return childSize() == std::pair{1080, 750}; })) << childSizeSeen();
    ASSERT_TRUE(settle()) << "every answer read";
    EXPECT_EQ(host.resizeRequests(), (std::vector<std::pair<uint32_t, uint32_t>>{}))
        << "the host's own sizes, or earlier ones, are not asked back";
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(gui->get_size(plugin(), &w, &h));
    EXPECT_EQ((std::pair{w, h}), (std::pair<uint32_t, uint32_t>{1080, 750}));
    EXPECT_EQ(childSize(), (std::pair{1080, 750}));
    ASSERT_TRUE(waitForPixel(sinePoint(1.0), kAccentRgb)) << "drawn at the last size";
    gui->destroy(plugin());
}

TEST_F(EditorHostingTest, HostSizeThenScaleAsksTheHostOnlyForTheFinalSize) {
    // The host sets a size and at once a new scale, before the editor reads its events: the
    // server's answer to the first size, read at the new scale, is no size to ask the host for.
    struct Case {
        uint32_t width, height;
        double scale;
        std::pair<uint32_t, uint32_t> final;
    };
    for (const Case& c :
         {Case{1000, 694, 2.0, {2000, 1388}}, Case{1296, 900, 1.5, {1944, 1350}}, Case{1296, 900, 0.5, {648, 450}}}) {
        SCOPED_TRACE(c.scale);
        const auto* gui = attachAtDefaultSize();
        ASSERT_NE(gui, nullptr);
        host.clearRecords();
        XResizeWindow(d, parent, c.width, c.height);
        ASSERT_TRUE(gui->set_size(plugin(), c.width, c.height));
        ASSERT_TRUE(gui->set_scale(plugin(), c.scale));
        XResizeWindow(d, parent, c.final.first, c.final.second);
        XSync(d, False);
        ASSERT_TRUE(runHost([&] {
            return childSize() == std::pair{static_cast<int>(c.final.first), static_cast<int>(c.final.second)};
        })) << childSizeSeen();
        // The server queued its answers to both sizes before the child took the last one:
        // run until the editor's connection has nothing left to read, then once more for
        // what Xlib read ahead.
        const int fd = host.fds().begin()->first;
        ASSERT_TRUE(runHost([&] {
            pollfd p{fd, POLLIN, 0};
            return poll(&p, 1, 0) == 0;
        }));
        instance->extension<clap_plugin_timer_support_t>(CLAP_EXT_TIMER_SUPPORT)
            ->on_timer(plugin(), host.timers().begin()->first);
        EXPECT_EQ(host.resizeRequests(), (std::vector<std::pair<uint32_t, uint32_t>>{c.final}));
        uint32_t w = 0, h = 0;
        ASSERT_TRUE(gui->get_size(plugin(), &w, &h));
        EXPECT_EQ((std::pair{w, h}), c.final);
        gui->destroy(plugin());
        instance.reset();
        XDestroyWindow(d, parent);
        parent = 0;
    }
}

TEST_F(EditorHostingTest, HostThatCannotTellItsThreadHearsOfTheResizeInTheMainThreadCallback) {
    host.withdraw(CLAP_EXT_THREAD_CHECK);
    const auto* gui = attachAtDefaultSize();
    ASSERT_NE(gui, nullptr);

    pressAndDragCorner();
    serviceCallbacks = false;
    ASSERT_TRUE(runHost([&] { return host.calls(testhost::Call::RequestCallback) > 0; }));
    EXPECT_EQ(host.calls(testhost::Call::GuiRequestResize), 0) << "nothing before the callback";
    serviceCallbacks = true;
    ASSERT_TRUE(runHost([&] { return host.calls(testhost::Call::GuiRequestResize) > 0; }));
    button(false);
    ASSERT_TRUE(settle()) << "the release never reached the editor";
    EXPECT_EQ(host.calls(testhost::Call::GuiRequestResize), 1);
    EXPECT_EQ(host.resizeRequests().back(), (std::pair<uint32_t, uint32_t>{1000, 694}));
    EXPECT_TRUE(runHost([&] { return childSize() == std::pair{1000, 694}; })) << childSizeSeen();
    gui->destroy(plugin());
}

TEST_F(EditorHostingTest, HostScaleSetsTheDevicePixels) {
    const auto* gui = start();
    ASSERT_NE(gui, nullptr);
    ASSERT_TRUE(gui->create(plugin(), CLAP_WINDOW_API_X11, false));
    for (double refused : {0.0, -1.0, 100.0, std::nan("")}) EXPECT_FALSE(gui->set_scale(plugin(), refused)) << refused;
    ASSERT_TRUE(gui->set_scale(plugin(), 2.0));
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(gui->get_size(plugin(), &w, &h));
    EXPECT_EQ(w, 1728u);
    EXPECT_EQ(h, 1200u);
    w = 1000, h = 900;  // host sizes are device pixels: 500 x 450 logical fit to 648 x 450
    ASSERT_TRUE(gui->adjust_size(plugin(), &w, &h));
    EXPECT_EQ(w, 1296u);
    EXPECT_EQ(h, 900u);
    const clap_window_t window{CLAP_WINDOW_API_X11, {.x11 = makeParent(1728, 1200)}};
    ASSERT_TRUE(gui->set_parent(plugin(), &window));
    EXPECT_TRUE(runHost([&] { return childSize() == std::pair{1728, 1200}; })) << childSizeSeen();
    const auto [x, y] = sinePoint(0.8);
    ASSERT_TRUE(waitForPixel(2 * x, 2 * y, kAccentRgb)) << "the top bar at 2 device pixels per logical one";
    EXPECT_EQ(pixelAt(1000, 600), 0x0d0d07u) << "the page's background";
    gui->destroy(plugin());
}

// The host takes the editor away while its preset browser is open, with a user preset's
// notes and author typed and not stored (no Return, no other preset chosen): by hiding
// the window, by destroying the editor, or by destroying the instance with its editor.
// Each writes what was typed, as the browser's own exits do. When the preset went away
// meanwhile (faults that bind root too), the host's log holds one warning that names the
// preset and says why, however the editor went and whatever followed.
TEST_F(EditorHostingTest, TypedDetailsAreStoredOrToldInTheLogWhenTheHostTakesTheEditorAway) {
    namespace probe = testhost::probe;
    const std::filesystem::path file = probe::presetFile(home);
    const struct {
        const char* away;
        std::function<void()> fault;  // after the typing; none when empty
        const char* reason;
    } cases[] = {
        {"hide", {}, ""},
        {"destroy the editor", {}, ""},
        {"destroy the instance", {}, ""},
        {"hide", [&] { std::filesystem::remove(file); }, "no such file or directory"},
        {"destroy the editor",
         [&] {
             std::filesystem::remove(file);
             std::filesystem::create_directory(file);
         },
         "not a regular file"},
        {"destroy the instance", [&] { std::filesystem::remove_all(file.parent_path()); }, "no such file or directory"},
    };
    for (const auto& c : cases) {
        const std::string row = std::string(c.away) + (c.fault ? ", refused: " + std::string(c.reason) : "");
        std::filesystem::remove_all(file);
        put(file, probe::kPresetText);
        const auto* gui = attachAtDefaultSize();
        ASSERT_NE(gui, nullptr) << row;
        const auto* presets = instance->extension<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD);
        ASSERT_TRUE(presets->from_location(plugin(), CLAP_PRESET_DISCOVERY_LOCATION_FILE, file.c_str(), nullptr));
        ASSERT_EQ(children().size(), 1u);
        testhost::XInput input(d, children().front());
        std::string failed;
        ASSERT_TRUE(probe::typeIntoDetails(
            input, 0.8, [&](const std::function<bool()>& done) { return runHost(done); }, &failed))
            << row << ": " << failed;
        ASSERT_EQ(slurp(file), probe::kPresetText) << row << ": nothing is written before";

        if (c.fault) c.fault();
        host.clearRecords();
        if (std::string(c.away) == "hide") {
            ASSERT_TRUE(gui->hide(plugin()));
        } else if (std::string(c.away) == "destroy the editor") {
            gui->destroy(plugin());
        } else {
            instance.reset();
        }
        if (!c.fault) {
            const std::string text = slurp(file);
            EXPECT_NE(text.find("Author=\"Mara Alpha\""), std::string::npos) << row << ":\n" << text;
            EXPECT_NE(text.find("<Notes>Own note Alpha</Notes>"), std::string::npos) << row << ":\n" << text;
            EXPECT_NE(text.find("<PARAM id=\"1000\" name=\"Master\" value=\"42\"/>"), std::string::npos) << row;
        }

        if (instance) gui->destroy(plugin());
        instance.reset();
        XDestroyWindow(d, parent);
        parent = 0;
        std::vector<testhost::LogEntry> told;
        for (const auto& entry : host.logs())
            if (entry.message.find(file.string()) != std::string::npos) told.push_back(entry);
        if (!c.fault) {
            EXPECT_TRUE(told.empty()) << row << ": " << told.front().message;
            continue;
        }
        ASSERT_EQ(told.size(), 1u) << row;
        EXPECT_EQ(told[0].severity, CLAP_LOG_WARNING) << row;
        EXPECT_NE(told[0].message.find(c.reason), std::string::npos) << row << ": " << told[0].message;
    }
}

TEST_F(EditorHostingTest, HostWithoutTimerOrFdSupportGetsNoEditor) {
    struct Case {
        const char* label;
        std::vector<const char*> withdrawn;
        std::vector<const char*> incomplete;
    };
    const Case cases[] = {
        {"no timer support", {CLAP_EXT_TIMER_SUPPORT}, {}},
        {"no fd support", {CLAP_EXT_POSIX_FD_SUPPORT}, {}},
        {"neither", {CLAP_EXT_TIMER_SUPPORT, CLAP_EXT_POSIX_FD_SUPPORT}, {}},
        {"timer support with a missing function", {}, {CLAP_EXT_TIMER_SUPPORT}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        testhost::TestHost bareHost;
        for (const char* id : c.withdrawn) bareHost.withdraw(id);
        for (const char* id : c.incomplete) bareHost.offerIncomplete(id);
        claphost::PluginInstance bare(module->pluginFactory(), bareHost, kPluginId);
        ASSERT_TRUE(bare.init());
        const auto* gui = bare.extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
        ASSERT_NE(gui, nullptr);
        EXPECT_FALSE(gui->create(bare.get(), CLAP_WINDOW_API_X11, false));
        EXPECT_TRUE(bareHost.logged(CLAP_LOG_WARNING, "no editor"));
        uint32_t w = 0, h = 0;
        EXPECT_FALSE(gui->get_size(bare.get(), &w, &h));
        EXPECT_TRUE(bareHost.timers().empty());
        EXPECT_TRUE(bareHost.fds().empty());
        gui->destroy(bare.get());
    }
}

}  // namespace
