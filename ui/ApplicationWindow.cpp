/*
 * Binds a Frame to an X11 native window and drives every top-level window from one event loop.
 * open either reuses the existing native window or replaces it, and only non-embedded windows join
 * a static list. runEventLoop polls their descriptors until the next 16 ms frame, processes
 * events, closes broken windows and handles close requests, then displays a frame on each window.
 * closeApplication sets a shared quit flag; inside the loop the closing is left to the loop's end.
 * Size requests are clamped by constrainSize and converted between device pixels and logical units
 * with the DPI scale.
 */
#include "ui/ApplicationWindow.h"

#include <poll.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/Clock.h"
#include "ui/Window.h"
#include "ui/x11/X11Window.h"

namespace ui {

namespace {

// Frame period of the loop, about 62 frames per second.
constexpr std::int64_t kFrameMs = 16;

// The open top-level windows that runEventLoop drives.
std::vector<ApplicationWindow*>& topLevelWindows() {
    static std::vector<ApplicationWindow*> windows;
    return windows;
}

// Shared by runEventLoop and closeApplication, so a quit asked for inside the loop is deferred to
// its end.
bool quitRequested = false;
bool loopRunning = false;

}  // namespace

ApplicationWindow::ApplicationWindow(std::string name) : Frame(std::move(name)) {
    onResize += [this] { onContentsResized.callback(); };
}

ApplicationWindow::~ApplicationWindow() { close(); }

// Captures the current width-to-height ratio: 800 × 600 gives 1.333. Passing false, or having zero
// height, stores 0, which turns the constraint off.
void ApplicationWindow::setFixedAspectRatio(bool fixed) { aspect = fixed && height() > 0.f ? width() / height() : 0.f; }

// Clamps to the minimums. With a ratio set, the side that changed drives the other; otherwise the
// larger fit wins. Then both sides scale up until the minimums hold. Example: with ratio 2,
// minHeight 400 and a width-only change to 600, h becomes 300 and the scale 400/300 gives 800 ×
// 400.
Bounds ApplicationWindow::constrainSize(float w, float h, bool widthChanged, bool heightChanged) const {
    w = std::max(w, minWidth);
    h = std::max(h, minHeight);
    if (aspect <= 0.f) return {0.f, 0.f, w, h};
    if (widthChanged && !heightChanged)
        h = w / aspect;
    else if (heightChanged && !widthChanged)
        w = h * aspect;
    else if (w / aspect >= h)
        h = w / aspect;
    else
        w = h * aspect;
    // Respect the minimum in both directions while keeping the ratio.
    const float scale = std::max({1.f, minWidth > 0.f ? minWidth / w : 1.f, minHeight > 0.f ? minHeight / h : 1.f});
    return {0.f, 0.f, w * scale, h * scale};
}

bool ApplicationWindow::open(std::uintptr_t parent) {
    // Reuses the native window when it exists and was embedded in the same way. An embedded one is
    // moved under the new parent.
    if (native && embedded == (parent != 0)) {
        auto* x = static_cast<x11::X11Window*>(native.get());
        if (parent != 0) x->reparent(parent);
        native->setVisible(true);
        return true;
    }
    // Otherwise the old native window is closed, which also removes it from the loop's list,
    // before a new one is opened.
    close();
    native = x11::X11Window::open(*this, parent, preferredDpi);
    if (!native) return false;
    embedded = parent != 0;
    if (!embedded) topLevelWindows().push_back(this);
    return true;
}

bool ApplicationWindow::show() { return open(0); }

// A zero parent returns false here instead of opening a top-level window.
bool ApplicationWindow::show(std::uintptr_t parentWindow) { return parentWindow != 0 && open(parentWindow); }

void ApplicationWindow::hide() {
    if (native) native->setVisible(false);
}

void ApplicationWindow::close() {
    if (!native) return;
    auto& windows = topLevelWindows();
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
    native.reset();
}

void ApplicationWindow::setNativeSize(int deviceWidth, int deviceHeight) {
    if (native) {
        native->setDeviceSize(deviceWidth, deviceHeight);
        return;
    }
    // With no native window, device pixels are divided by the preferred DPI, or by 1 if none is
    // set: 1600 × 1200 at 2 gives 800 × 600.
    const float dpi = preferredDpi > 0.f ? preferredDpi : 1.f;
    setWindowDimensions(static_cast<float>(deviceWidth) / dpi, static_cast<float>(deviceHeight) / dpi);
}

void ApplicationWindow::resizeWindow(float w, float h) {
    // Ignores NaN, infinite and non-positive sizes.
    if (!std::isfinite(w) || !std::isfinite(h) || w <= 0.f || h <= 0.f) return;
    if (onResizeRequest) {
        onResizeRequest(w, h);
        return;
    }
    if (!native) {
        setWindowDimensions(w, h);
        return;
    }
    const float dpi = native->dpiScale();
    // Converts logical units to rounded device pixels: 801 at a DPI scale of 1.5 becomes 1202.
    native->setDeviceSize(static_cast<int>(std::lround(w * dpi)), static_cast<int>(std::lround(h * dpi)));
}

void ApplicationWindow::runEventLoop() {
    quitRequested = false;
    loopRunning = true;
    std::int64_t nextFrame = nowMs();
    // Runs until a quit is requested or the last top-level window has closed.
    while (!quitRequested && !topLevelWindows().empty()) {
        std::vector<pollfd> fds;
        for (ApplicationWindow* w : topLevelWindows()) {
            const int fd = w->native->fileDescriptor();
            if (fd >= 0) fds.push_back({fd, POLLIN, 0});
        }
        // Sleeps in poll at most until the next frame is due; input on any window wakes it early.
        const std::int64_t wait = std::max<std::int64_t>(0, nextFrame - nowMs());
        if (!fds.empty()) poll(fds.data(), fds.size(), static_cast<int>(wait));

        // A window may close itself, or another, while its events run: walk a copy.
        const std::vector<ApplicationWindow*> windows = topLevelWindows();
        auto isOpen = [](ApplicationWindow* w) {
            const auto& open = topLevelWindows();
            return std::find(open.begin(), open.end(), w) != open.end();
        };
        for (ApplicationWindow* w : windows) {
            // Skips windows that an earlier window's events closed.
            if (!isOpen(w)) continue;
            w->native->processEvents();
            if (w->native->isBroken()) {
                w->close();
                continue;
            }
            if (w->native->takeCloseRequest()) {
                // With no handler attached, a close request closes the window directly.
                if (w->onCloseRequested.isEmpty())
                    w->close();
                else
                    w->onCloseRequested.callback();
            }
        }
        const std::int64_t now = nowMs();
        // Before the frame time, the loop goes back to polling.
        if (now < nextFrame) continue;
        nextFrame += kFrameMs;
        // For example, if the loop wakes 50 ms after the frame was due, the next frame is set to
        // now + 16 instead of firing three extra frames.
        if (nextFrame <= now) nextFrame = now + kFrameMs;  // behind: skip frames rather than catch up
        for (ApplicationWindow* w : std::vector<ApplicationWindow*>(topLevelWindows())) {
            if (isOpen(w)) w->native->displayFrame();
        }
    }
    // Windows asked to close from inside their own event handling close here,
    // once no native window is in the middle of its events.
    if (quitRequested)
        for (ApplicationWindow* w : std::vector<ApplicationWindow*>(topLevelWindows())) w->close();
    // Both flags are cleared so a later runEventLoop starts fresh.
    loopRunning = false;
    quitRequested = false;
}

void ApplicationWindow::closeApplication() {
    quitRequested = true;
    // Inside the loop the call may come from a window's own event handler (a
    // key or a menu choice): closing that window now would free it under its
    // running handler, so the loop closes every window as it ends.
    if (loopRunning) return;
    // Outside the loop no handler can be running, so every window closes at once.
    for (ApplicationWindow* w : std::vector<ApplicationWindow*>(topLevelWindows())) w->close();
}

Bounds ApplicationWindow::displaySize() { return x11::screenSize(); }

float ApplicationWindow::platformDpiScale() {
    const float scale = x11::resourceDpiScale();
    // Falls back to 1 when the reported scale is zero or negative.
    return scale > 0.f ? scale : 1.f;
}

}  // namespace ui
