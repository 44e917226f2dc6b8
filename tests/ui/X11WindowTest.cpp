// The X11 backend against a real X server (a private Xvfb when DISPLAY has none):
// pixels that reach the server, input sent through the XTest extension, size hints,
// the close button, the clipboard between two connections and embedding.
#include <gtest/gtest.h>
// After gtest: Xlib's None and Bool macros would break its headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/XServer.h"
#include "ui/ApplicationWindow.h"
#include "ui/Canvas.h"
#include "ui/EventTimer.h"
#include "ui/Window.h"
#include "ui/x11/X11Window.h"

namespace {

using ui::ApplicationWindow;
using ui::x11::X11Window;

// Only ends a wait that would never end: every wait is for a state, not for a time.
constexpr int kWaitMs = 60000;

// A root frame that fills itself with one colour and keeps what reached it.
class Recorder : public ApplicationWindow {
public:
    Recorder() : ApplicationWindow("recorder") { setAcceptsKeystrokes(true); }

    void draw(ui::Canvas& c) override {
        c.setColor(colour);
        c.fill(0.f, 0.f, width(), height());
    }
    void mouseDown(const ui::MouseEvent& e) override {
        log.push_back("down b" + std::to_string(e.button) + " n" + std::to_string(e.repeatClickCount) + " at " +
                      point(e.position));
        if (relativeOnPress) setMouseRelativeMode(true);
    }
    void mouseUp(const ui::MouseEvent& e) override { log.push_back("up b" + std::to_string(e.button)); }
    void mouseDrag(const ui::MouseEvent& e) override { drags.push_back(e.position); }
    void mouseExit(const ui::MouseEvent&) override { log.push_back("exit"); }
    bool mouseWheel(const ui::MouseEvent& e) override {
        log.push_back("wheel " + std::to_string(static_cast<int>(e.wheelDeltaX)) + "," +
                      std::to_string(static_cast<int>(e.wheelDeltaY)));
        return true;
    }
    bool keyPress(const ui::KeyEvent& e) override {
        log.push_back("key " + std::to_string(static_cast<int>(e.keyCode)) + (e.isRepeat ? " repeat" : "") +
                      (e.isShiftDown() ? " shift" : ""));
        return true;
    }
    bool keyRelease(const ui::KeyEvent& e) override {
        log.push_back("release " + std::to_string(static_cast<int>(e.keyCode)));
        return true;
    }
    bool textInput(const std::string& utf8) override {
        log.push_back("text " + utf8);
        return true;
    }
    void focusChanged(bool focused, bool) override { log.push_back(focused ? "focus in" : "focus out"); }
    void keyboardLost() override { log.push_back("keyboard lost"); }

    static std::string point(ui::Point p) {
        return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
    }
    bool logged(const std::string& entry) const { return std::find(log.begin(), log.end(), entry) != log.end(); }

    std::uint32_t colour = 0xff204080;
    bool relativeOnPress = false;
    std::vector<std::string> log;
    std::vector<ui::Point> drags;
};

class X11WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(testhost::ensureXServer(&why)) << why;
        d = XOpenDisplay(nullptr);
        ASSERT_NE(d, nullptr);
    }
    void TearDown() override {
        if (d) XCloseDisplay(d);
        X11Window::setSharedMemoryAllowed(true);
    }

    // Runs the window as a host would (events, then a display frame) until `done` holds.
    static bool pumpUntil(ApplicationWindow& w, const std::function<bool()>& done, int timeoutMs = kWaitMs) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            if (!w.nativeWindow()) return done();
            w.nativeWindow()->processEvents();
            w.nativeWindow()->displayFrame();
            if (done()) return true;
            pollfd p{w.nativeWindow()->fileDescriptor(), POLLIN, 0};
            poll(&p, 1, 5);
        }
        return false;
    }

    // The colour the server holds at a window pixel, 0xRRGGBB.
    unsigned long pixelAt(::Window window, int x, int y) {
        XSync(d, False);
        XImage* image = XGetImage(d, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return 0xdeadbeef;
        const unsigned long p = XGetPixel(image, 0, 0) & 0xffffff;
        XDestroyImage(image);
        return p;
    }

    // Runs the window until the server shows `rgb` at (x, y); a failure names what it showed last.
    ::testing::AssertionResult waitForPixel(ApplicationWindow& w, int x, int y, unsigned long rgb) {
        const ::Window xid = static_cast<::Window>(w.nativeWindow()->handle());
        unsigned long seen = 0;
        if (pumpUntil(w, [&] { return (seen = pixelAt(xid, x, y)) == rgb; })) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the pixel at " << x << "," << y << " still shows #" << std::hex << seen << ", not #" << rgb;
    }

    // Shows a 300 x 200 recorder at scale 1 and waits until the server shows its colour:
    // mapped and drawn, so pointer and keys sent next reach it.
    ::testing::AssertionResult showRecorder(Recorder& root) {
        root.setWindowDimensions(300.f, 200.f);
        root.setPreferredDpiScale(1.f);
        if (!root.show()) return ::testing::AssertionFailure() << "the window did not open";
        return waitForPixel(root, 150, 100, 0x204080);
    }

    void movePointer(ApplicationWindow& w, int x, int y) {
        int rx = 0, ry = 0;
        ::Window child;
        XTranslateCoordinates(d, static_cast<::Window>(w.nativeWindow()->handle()), DefaultRootWindow(d), x, y, &rx,
                              &ry, &child);
        XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry, CurrentTime);
        XFlush(d);
    }
    void button(unsigned b, bool press) {
        XTestFakeButtonEvent(d, b, press, CurrentTime);
        XFlush(d);
    }
    void key(KeySym sym, bool press) {
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), press, CurrentTime);
        XFlush(d);
    }

    Display* d = nullptr;
};

TEST(X11Resources, DpiScaleFromResourceText) {
    struct Case {
        const char* resources;
        float scale;
    };
    const Case cases[] = {
        {"Xft.dpi:\t192\n", 2.f},     {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 1.5f},
        {"Xft.dpi: 96", 1.f},         {"", 0.f},
        {"Xft.antialias:\t1\n", 0.f}, {"Xft.dpi:\tlarge\n", 0.f},
        {"Xft.dpi:\t0\n", 0.f},       {"Xft.dpi:\tnan\n", 0.f},
        {"Xft.dpi:\t1e9\n", 0.f},     {"*.dpi:\t192\n", 0.f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(ui::x11::dpiScaleFromResources(c.resources), c.scale) << c.resources;
}

TEST_F(X11WindowTest, TopLevelWindowHintsTitleAndCloseButton) {
    Recorder root;
    root.setTitle("Tarnwick Installer");
    root.setWindowDimensions(1080.f, 750.f);
    root.setFixedAspectRatio(true);
    root.setMinimumDimensions(540.f, 375.f);
    root.setPreferredDpiScale(1.f);
    ASSERT_TRUE(root.show());
    const ::Window xid = static_cast<::Window>(root.nativeWindow()->handle());

    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(d, xid, &hints, &supplied));
    EXPECT_TRUE(hints.flags & PMinSize);
    EXPECT_EQ(hints.min_width, 540);
    EXPECT_EQ(hints.min_height, 375);
    ASSERT_TRUE(hints.flags & PAspect);
    EXPECT_EQ(hints.min_aspect.x, 36);
    EXPECT_EQ(hints.min_aspect.y, 25);
    EXPECT_EQ(hints.max_aspect.x, 36);
    EXPECT_EQ(hints.max_aspect.y, 25);

    char* name = nullptr;
    ASSERT_TRUE(XFetchName(d, xid, &name));
    EXPECT_STREQ(name, "Tarnwick Installer");
    XFree(name);

    Atom* protocols = nullptr;
    int count = 0;
    const Atom wmDelete = XInternAtom(d, "WM_DELETE_WINDOW", False);
    ASSERT_TRUE(XGetWMProtocols(d, xid, &protocols, &count));
    EXPECT_NE(std::find(protocols, protocols + count, wmDelete), protocols + count);
    XFree(protocols);

    // The window manager's close message ends the event loop; a watchdog stops it otherwise.
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = xid;
    close.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(wmDelete);
    XSendEvent(d, xid, False, NoEventMask, &close);
    XFlush(d);
    bool watchdogFired = false;
    ui::EventTimer watchdog;
    watchdog.onTimer = [&] {
        watchdogFired = true;
        ApplicationWindow::closeApplication();
    };
    watchdog.startTimer(kWaitMs);
    ApplicationWindow::runEventLoop();
    EXPECT_FALSE(watchdogFired);
    EXPECT_FALSE(root.isOpen());
}

TEST_F(X11WindowTest, PresentsOnlyTheDirtyPixelsWithAndWithoutSharedMemory) {
    for (bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "shared memory" : "through the connection");
        X11Window::setSharedMemoryAllowed(shared);
        Recorder root;
        root.setWindowDimensions(200.f, 100.f);
        root.setPreferredDpiScale(1.f);
        Recorder corner;  // a small frame in the top-left corner
        corner.colour = 0xffff0000;
        corner.setBounds(0.f, 0.f, 20.f, 20.f);
        root.addChild(&corner);
        ASSERT_TRUE(root.show());
        auto& native = static_cast<X11Window&>(*root.nativeWindow());
        if (shared)
            EXPECT_TRUE(native.usesSharedMemory()) << "Xvfb offers MIT-SHM to local clients";
        else
            EXPECT_FALSE(native.usesSharedMemory());
        ASSERT_TRUE(waitForPixel(root, 100, 50, 0x204080));
        ASSERT_TRUE(waitForPixel(root, 10, 10, 0xff0000));

        // Paint a mark outside the corner straight onto the server's window, then redraw the
        // corner only: the mark must survive, since only the corner's pixels travel.
        const ::Window xid = static_cast<::Window>(native.handle());
        GC gc = XCreateGC(d, xid, 0, nullptr);
        XSetForeground(d, gc, 0x00ff00);
        XFillRectangle(d, xid, gc, 150, 50, 10, 10);
        XFreeGC(d, gc);
        corner.colour = 0xffffffff;
        corner.redraw();
        ASSERT_TRUE(waitForPixel(root, 10, 10, 0xffffff));
        EXPECT_EQ(pixelAt(xid, 155, 55), 0x00ff00u);
        root.removeChild(&corner);
    }
}

TEST_F(X11WindowTest, PointerWheelKeysAndFocusArriveTranslated) {
    Recorder root;
    ASSERT_TRUE(showRecorder(root));

    movePointer(root, 40, 30);
    button(Button1, true);
    button(Button1, false);
    button(Button1, true);  // the same place within the double-click time: a second click
    button(Button1, false);
    button(Button3, true);
    button(Button3, false);
    ASSERT_TRUE(pumpUntil(root, [&] { return root.logged("up b4"); }));
    EXPECT_TRUE(root.logged("down b1 n1 at 40,30"));
    EXPECT_TRUE(root.logged("down b1 n2 at 40,30"));
    EXPECT_TRUE(root.logged("down b4 n3 at 40,30"));
    ASSERT_TRUE(pumpUntil(root, [&] { return root.logged("focus in"); })) << "a click gives the window the keys";

    struct Wheel {
        unsigned button;
        const char* entry;
    };
    for (const Wheel& w :
         {Wheel{Button4, "wheel 0,1"}, Wheel{Button5, "wheel 0,-1"}, Wheel{6, "wheel -1,0"}, Wheel{7, "wheel 1,0"}}) {
        button(w.button, true);
        button(w.button, false);
        EXPECT_TRUE(pumpUntil(root, [&] { return root.logged(w.entry); })) << w.entry;
    }

    // A held key repeats (the server's own auto-repeat, made quick here): the later presses
    // carry the repeat flag, and only one release follows.
    unsigned delay = 0, interval = 0;
    XkbGetAutoRepeatRate(d, XkbUseCoreKbd, &delay, &interval);
    XkbSetAutoRepeatRate(d, XkbUseCoreKbd, 30, 20);
    XAutoRepeatOn(d);
    root.log.clear();
    const std::string a = std::to_string(static_cast<int>(ui::KeyCode::A));
    key(XK_a, true);
    ASSERT_TRUE(pumpUntil(root, [&] { return root.logged("key " + a + " repeat"); }));
    key(XK_a, false);
    ASSERT_TRUE(pumpUntil(root, [&] { return root.logged("release " + a); }));
    // A focus change from the earlier click may still arrive in between on a busy server.
    std::erase_if(root.log, [](const std::string& e) { return e.rfind("focus", 0) == 0; });
    EXPECT_EQ(root.log.front(), "key " + a);
    EXPECT_EQ(root.log.back(), "release " + a);
    EXPECT_EQ(std::count(root.log.begin(), root.log.end(), "release " + a), 1);
    EXPECT_EQ(std::count(root.log.begin(), root.log.end(), "key " + a), 1);
    XkbSetAutoRepeatRate(d, XkbUseCoreKbd, delay, interval);

    root.log.clear();
    key(XK_Shift_L, true);
    key(XK_semicolon, true);
    key(XK_semicolon, false);
    key(XK_Shift_L, false);
    const std::string semicolon = std::to_string(static_cast<int>(ui::KeyCode::Semicolon));
    ASSERT_TRUE(pumpUntil(root, [&] { return root.logged("release " + semicolon); }));
    EXPECT_TRUE(root.logged("key " + semicolon + " shift")) << "keys by position: shift changes the text only";
    EXPECT_TRUE(root.logged("text :"));

    // Focus leaves with the pointer root; the pointer leaving the window is an exit.
    XSetInputFocus(d, DefaultRootWindow(d), RevertToNone, CurrentTime);
    movePointer(root, 400, 400);
    EXPECT_TRUE(pumpUntil(root, [&] { return root.logged("focus out") && root.logged("exit"); }));
}

TEST_F(X11WindowTest, RelativeModeHoldsThePointerAtThePress) {
    Recorder root;
    root.relativeOnPress = true;
    ASSERT_TRUE(showRecorder(root));
    movePointer(root, 100, 100);
    button(Button1, true);
    ASSERT_TRUE(pumpUntil(root, [&] { return root.nativeWindow()->window().isMouseRelativeMode(); }));
    movePointer(root, 130, 90);
    ASSERT_TRUE(pumpUntil(root, [&] { return !root.drags.empty(); }));
    EXPECT_EQ(Recorder::point(root.drags.front()), "130,90");
    // The pointer went back to the press point.
    const ::Window xid = static_cast<::Window>(root.nativeWindow()->handle());
    ASSERT_TRUE(pumpUntil(root, [&] {
        ::Window r, c;
        int rx, ry, x = 0, y = 0;
        unsigned mask;
        XQueryPointer(d, xid, &r, &c, &rx, &ry, &x, &y, &mask);
        return x == 100 && y == 100;
    }));
    button(Button1, false);
    ASSERT_TRUE(pumpUntil(root, [&] { return root.logged("up b1"); }));
    EXPECT_EQ(root.drags.size(), 1u) << "the warp back to the press point is not a drag";
}

TEST_F(X11WindowTest, PressWhoseReleaseNeverArrivesEndsAtTheNextPointerEvent) {
    // The window is unmapped while a button is down (a window manager hides it), so the
    // server hands the release to nobody; it keeps no keyboard focus that could end the press.
    struct Case {
        unsigned xButton;
        const char* down;
        const char* up;
    };
    for (const Case& c :
         {Case{Button1, "down b1 n1 at 100,100", "up b1"}, Case{Button2, "down b2 n1 at 100,100", "up b2"},
          Case{Button3, "down b4 n1 at 100,100", "up b4"}}) {
        SCOPED_TRACE(c.down);
        Recorder root;
        root.setAcceptsKeystrokes(false);
        ASSERT_TRUE(showRecorder(root));
        const ::Window xid = static_cast<::Window>(root.nativeWindow()->handle());
        movePointer(root, 100, 100);
        button(c.xButton, true);
        ASSERT_TRUE(pumpUntil(root, [&] { return root.logged(c.down); }));
        XUnmapWindow(d, xid);
        XSync(d, False);
        button(c.xButton, false);
        XMapWindow(d, xid);
        XSync(d, False);
        ASSERT_TRUE(waitForPixel(root, 150, 100, 0x204080));

        // The server says no button is down: the press is over, and the pointer moves and
        // presses as usual again.
        movePointer(root, 150, 120);
        ASSERT_TRUE(pumpUntil(root, [&] { return root.logged(c.up); }));
        EXPECT_EQ(root.nativeWindow()->window().capturedFrame(), nullptr);
        EXPECT_TRUE(root.drags.empty()) << "a movement without a button is no drag";
        EXPECT_EQ(root.nativeWindow()->window().hoveredFrame(), &root);
        root.log.clear();
        button(Button1, true);
        button(Button1, false);
        ASSERT_TRUE(pumpUntil(root, [&] { return root.logged("up b1"); }));
        EXPECT_TRUE(root.logged("down b1 n1 at 150,120"));
    }
}

TEST_F(X11WindowTest, PointerEventsAnotherClientSendsDuringADragLeaveThePressAlone) {
    // Another client may send pointer events with any state (an input tool, a remote
    // desktop): their state 0 says nothing about the buttons the server knows to be held.
    struct Case {
        const char* label;
        int type;
        long mask;
    };
    const Case cases[] = {{"a movement", MotionNotify, PointerMotionMask},
                          {"a wheel notch", ButtonPress, ButtonPressMask},
                          {"an entry", EnterNotify, EnterWindowMask}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Recorder root;
        ASSERT_TRUE(showRecorder(root));
        const ::Window xid = static_cast<::Window>(root.nativeWindow()->handle());
        movePointer(root, 100, 100);
        button(Button1, true);
        ASSERT_TRUE(pumpUntil(root, [&] { return root.logged("down b1 n1 at 100,100"); }));

        XEvent sent{};
        sent.type = c.type;
        sent.xany.window = xid;
        if (c.type == MotionNotify) {
            sent.xmotion.x = 120;
            sent.xmotion.y = 110;
            sent.xmotion.same_screen = True;
        } else if (c.type == ButtonPress) {
            sent.xbutton.button = Button4;
            sent.xbutton.x = 120;
            sent.xbutton.y = 110;
            sent.xbutton.same_screen = True;
        } else {
            sent.xcrossing.mode = NotifyNormal;
            sent.xcrossing.detail = NotifyAncestor;
            sent.xcrossing.x = 120;
            sent.xcrossing.y = 110;
            sent.xcrossing.same_screen = True;
        }
        XSendEvent(d, xid, False, c.mask, &sent);
        movePointer(root, 130, 110);
        const auto draggedOn = [&] { return !root.drags.empty() && Recorder::point(root.drags.back()) == "130,110"; };
        ASSERT_TRUE(pumpUntil(root, [&] { return draggedOn() || root.logged("up b1"); }));
        EXPECT_FALSE(root.logged("up b1")) << "the press goes on";
        EXPECT_TRUE(draggedOn());
        button(Button1, false);
        EXPECT_TRUE(pumpUntil(root, [&] { return root.logged("up b1"); }));
    }
}

TEST_F(X11WindowTest, KeyboardLostMakesTheNextPressOfAHeldKeyANewPress) {
    // A key held when the window loses the keyboard sends its release elsewhere: the frames
    // hear that the keyboard is gone, and the key's next press is a new press, not a repeat.
    XKeyboardState before{};
    XGetKeyboardControl(d, &before);
    XAutoRepeatOff(d);  // only the presses the test makes
    struct RestoreRepeat {
        Display* d;
        bool on;
        ~RestoreRepeat() {
            if (on) XAutoRepeatOn(d);
        }
    } restore{d, before.global_auto_repeat == AutoRepeatModeOn};

    const ::Window screenRoot = DefaultRootWindow(d);
    struct Case {
        const char* label;
        bool focusHere;  // else the keys come through the pointer over the window, the focus on the root
        std::function<void(::Window)> lose, regain;
        bool focusLeaves;
    };
    const Case cases[] = {
        {"another client grabs the keyboard", true,
         [&](::Window) { XGrabKeyboard(d, screenRoot, False, GrabModeAsync, GrabModeAsync, CurrentTime); },
         [&](::Window) { XUngrabKeyboard(d, CurrentTime); }, false},
        {"the focus leaves", true, [&](::Window) { XSetInputFocus(d, screenRoot, RevertToNone, CurrentTime); },
         [&](::Window xid) { XSetInputFocus(d, xid, RevertToParent, CurrentTime); }, true},
        {"the window is hidden", false, [&](::Window xid) { XUnmapWindow(d, xid); },
         [&](::Window xid) { XMapWindow(d, xid); }, false},
    };
    const std::string a = "key " + std::to_string(static_cast<int>(ui::KeyCode::A));
    const std::string release = "release " + std::to_string(static_cast<int>(ui::KeyCode::A));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Recorder root;
        ASSERT_TRUE(showRecorder(root));
        root.requestKeyboardFocus();
        const ::Window xid = static_cast<::Window>(root.nativeWindow()->handle());
        movePointer(root, c.focusHere ? 400 : 150, c.focusHere ? 400 : 100);
        XSetInputFocus(d, c.focusHere ? xid : screenRoot, RevertToParent, CurrentTime);
        XSync(d, False);
        key(XK_a, true);
        ASSERT_TRUE(pumpUntil(root, [&] { return root.logged(a); }));

        c.lose(xid);
        XSync(d, False);
        ASSERT_TRUE(pumpUntil(root, [&] { return root.logged("keyboard lost"); }));
        EXPECT_EQ(root.logged("focus out"), c.focusLeaves);
        root.log.clear();
        key(XK_a, false);  // heard elsewhere
        c.regain(xid);
        key(XK_a, true);
        ASSERT_TRUE(pumpUntil(root, [&] { return root.logged(a) || root.logged(a + " repeat"); }));
        EXPECT_TRUE(root.logged(a)) << "a new press";
        EXPECT_FALSE(root.logged(a + " repeat"));
        key(XK_a, false);
        EXPECT_TRUE(pumpUntil(root, [&] { return root.logged(release); }));
    }
}

TEST_F(X11WindowTest, WindowManagerSizeOffTheAspectLeavesTheFramesAtTheCorrectedSize) {
    // No window manager runs here: the test sizes the window as one that ignores the size
    // hints would. The window asks once more for a size at its ratio, and its frames end
    // there with it.
    struct Case {
        const char* label;
        unsigned width, height;
        int wantWidth, wantHeight;
    };
    const Case cases[] = {
        {"wider: the height follows", 576, 300, 576, 400},
        {"taller: the width follows", 432, 375, 540, 375},
        {"both, the width leads", 720, 350, 720, 500},
        {"both, the height leads", 500, 400, 576, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Recorder root;
        root.setWindowDimensions(432.f, 300.f);
        root.setFixedAspectRatio(true);
        root.setPreferredDpiScale(1.f);
        ASSERT_TRUE(root.show());
        ASSERT_TRUE(waitForPixel(root, 150, 100, 0x204080));
        const ::Window xid = static_cast<::Window>(root.nativeWindow()->handle());
        XResizeWindow(d, xid, c.width, c.height);
        XSync(d, False);
        const auto serverSize = [&] {
            XWindowAttributes at{};
            XGetWindowAttributes(d, xid, &at);
            return std::pair{at.width, at.height};
        };
        EXPECT_TRUE(pumpUntil(root,
                              [&] {
                                  return root.width() == static_cast<float>(c.wantWidth) &&
                                         root.height() == static_cast<float>(c.wantHeight);
                              }))
            << root.width() << " x " << root.height();
        EXPECT_EQ(serverSize(), (std::pair{c.wantWidth, c.wantHeight}));
        EXPECT_EQ(root.nativeWindow()->deviceWidth(), c.wantWidth);
        EXPECT_EQ(root.nativeWindow()->deviceHeight(), c.wantHeight);
    }
}

TEST_F(X11WindowTest, PointerTakenByAnotherClientLeavesTheWindowUntilItComesBack) {
    // A window manager's menu or keyboard resize grabs the pointer over the window: the
    // window hears of no movement until the grab ends, so nothing may stay hovered.
    Recorder root;
    ASSERT_TRUE(showRecorder(root));
    movePointer(root, 100, 100);
    ASSERT_TRUE(pumpUntil(root, [&] { return root.nativeWindow()->window().hoveredFrame() == &root; }));
    ASSERT_EQ(XGrabPointer(d, DefaultRootWindow(d), False, ButtonPressMask, GrabModeAsync, GrabModeAsync, 0, 0,
                           CurrentTime),
              GrabSuccess);
    XSync(d, False);
    EXPECT_TRUE(pumpUntil(root, [&] { return root.logged("exit"); }));
    EXPECT_EQ(root.nativeWindow()->window().hoveredFrame(), nullptr);
    XUngrabPointer(d, CurrentTime);
    XSync(d, False);
    EXPECT_TRUE(pumpUntil(root, [&] { return root.nativeWindow()->window().hoveredFrame() == &root; }))
        << "the pointer is back over the window";
}

// Another X client that owns the clipboard on a thread of its own (with its own connection)
// and hands its text to whoever asks.
class ClipboardOwner {
public:
    explicit ClipboardOwner(std::string text) : text(std::move(text)) {
        d = XOpenDisplay(nullptr);
        w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        clipboard = XInternAtom(d, "CLIPBOARD", False);
        utf8 = XInternAtom(d, "UTF8_STRING", False);
        XSetSelectionOwner(d, clipboard, w, CurrentTime);
        XSync(d, False);
        thread = std::thread([this] { serve(); });
    }
    ~ClipboardOwner() {
        stop = true;
        thread.join();
        XDestroyWindow(d, w);
        XCloseDisplay(d);
    }

private:
    void serve() {
        while (!stop) {
            while (XPending(d) > 0) {
                XEvent e;
                XNextEvent(d, &e);
                if (e.type != SelectionRequest) continue;
                const XSelectionRequestEvent& r = e.xselectionrequest;
                XEvent reply{};
                reply.xselection.type = SelectionNotify;
                reply.xselection.requestor = r.requestor;
                reply.xselection.selection = r.selection;
                reply.xselection.target = r.target;
                reply.xselection.time = r.time;
                reply.xselection.property = None;
                if (r.target == utf8) {
                    XChangeProperty(d, r.requestor, r.property, utf8, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
                    reply.xselection.property = r.property;
                }
                XSendEvent(d, r.requestor, False, NoEventMask, &reply);
                XFlush(d);
            }
            pollfd p{ConnectionNumber(d), POLLIN, 0};
            poll(&p, 1, 5);
        }
    }

    std::string text;
    Display* d = nullptr;
    ::Window w = 0;
    Atom clipboard = 0, utf8 = 0;
    std::atomic<bool> stop{false};
    std::thread thread;
};

TEST_F(X11WindowTest, ClipboardTravelsBetweenClients) {
    Recorder root;
    root.setWindowDimensions(100.f, 100.f);
    ASSERT_TRUE(root.show());
    const ::Window xid = static_cast<::Window>(root.nativeWindow()->handle());
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    const Atom property = XInternAtom(d, "TEST_PASTE", False);
    const ::Window requestor = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);

    for (const std::string text : {"Warm Pad 3", "Glöckchen \u266a", ""}) {
        SCOPED_TRACE(text);
        // Copy out of the window: another client pastes while the window runs its events.
        root.setClipboardText(text);
        EXPECT_EQ(root.readClipboardText(), text);
        EXPECT_EQ(XGetSelectionOwner(d, clipboard), xid);
        XConvertSelection(d, clipboard, utf8, property, requestor, CurrentTime);
        XFlush(d);
        XEvent e{};
        ASSERT_TRUE(pumpUntil(root, [&] { return XCheckTypedWindowEvent(d, requestor, SelectionNotify, &e) == True; }));
        ASSERT_EQ(e.xselection.property, property);
        Atom type;
        int format;
        unsigned long count, remaining;
        unsigned char* bytes = nullptr;
        XGetWindowProperty(d, requestor, property, 0, 1 << 16, True, AnyPropertyType, &type, &format, &count,
                           &remaining, &bytes);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), count), text);
        if (bytes) XFree(bytes);

        // Paste into the window from another client.
        ClipboardOwner owner("from elsewhere: " + text);
        EXPECT_EQ(root.readClipboardText(), "from elsewhere: " + text);
    }
    XDestroyWindow(d, requestor);
}

// The screen as the window sees it, from its own top-left corner: what the editor's grip
// may still take lies right of and below that corner, not the whole screen.
TEST_F(X11WindowTest, ScreenBoundsAreSeenFromTheWindowsCorner) {
    const ::Window parent = XCreateSimpleWindow(d, DefaultRootWindow(d), 250, 150, 400, 300, 0, 0, 0);
    XMapWindow(d, parent);
    XSync(d, False);
    Recorder root;
    root.setWindowDimensions(100.f, 80.f);
    root.setPreferredDpiScale(2.f);
    ASSERT_TRUE(root.show(parent));
    const float w = static_cast<float>(DisplayWidth(d, DefaultScreen(d))) / 2.f;
    const float h = static_cast<float>(DisplayHeight(d, DefaultScreen(d))) / 2.f;
    const ui::Bounds screen = root.screenBounds();
    EXPECT_EQ(screen.x, -125.f);
    EXPECT_EQ(screen.y, -75.f);
    EXPECT_EQ(screen.width, w);
    EXPECT_EQ(screen.height, h);
    root.close();
    XDestroyWindow(d, parent);
}

TEST_F(X11WindowTest, EmbeddedWindowMapsUnmapsAndSurvivesItsParent) {
    const ::Window parent = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 400, 300, 0, 0, 0);
    XMapWindow(d, parent);
    XSync(d, False);

    Recorder root;
    root.setWindowDimensions(400.f, 300.f);
    root.setPreferredDpiScale(2.f);
    ASSERT_TRUE(root.show(parent));
    auto children = [&] {
        ::Window r, p, *list = nullptr;
        unsigned n = 0;
        XQueryTree(d, parent, &r, &p, &list, &n);
        std::vector<::Window> out(list, list + n);
        if (list) XFree(list);
        return out;
    };
    const ::Window xid = static_cast<::Window>(root.nativeWindow()->handle());
    EXPECT_EQ(children(), std::vector<::Window>{xid});
    EXPECT_EQ(root.nativeWindow()->deviceWidth(), 800) << "device pixels = logical x DPI scale";
    EXPECT_EQ(root.nativeWindow()->deviceHeight(), 600);

    auto mapState = [&] {
        XWindowAttributes at{};
        XGetWindowAttributes(d, xid, &at);
        return at.map_state;
    };
    EXPECT_TRUE(pumpUntil(root, [&] { return mapState() == IsViewable; }));
    root.hide();
    EXPECT_TRUE(pumpUntil(root, [&] { return mapState() == IsUnmapped; }));
    ASSERT_TRUE(root.show(parent));
    EXPECT_TRUE(pumpUntil(root, [&] { return mapState() == IsViewable; }));

    // The host may destroy its window first; the editor's later requests must not end the process.
    // Its frames run until it has heard that its window went with the host's.
    XDestroyWindow(d, parent);
    XSync(d, False);
    root.redraw();
    EXPECT_TRUE(pumpUntil(root, [&] { return !root.nativeWindow()->isVisible(); }))
        << "the window never heard that it was destroyed";
    root.setNativeSize(500, 400);
    root.close();
    EXPECT_FALSE(root.isOpen());
}

}  // namespace
