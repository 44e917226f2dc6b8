/*
 * Gives tests an X display and reads windows from it. ensureXServer uses the server that DISPLAY
 * names when it answers; otherwise it creates one process-wide PrivateXServer in `shared`, has
 * stopShared end it at exit, starts Xvfb and points DISPLAY at it. PrivateXServer::start spawns
 * Xvfb with -displayfd, reads the display number from a pipe under a deadline, then confirms it by
 * connecting. findShownChild and writeWindowPng work on a Display the caller has already opened.
 */
#include "tests/support/XServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

// Declared here so posix_spawnp can hand this process's environment to Xvfb.
extern char** environ;

namespace testhost {
namespace {

// Xvfb took over ten seconds to answer on a loaded machine; the limit only
// ends a server that hangs.
constexpr int kStartTimeoutMs = 120000;
// How long end waits after SIGTERM before it sends SIGKILL.
constexpr int kStopTimeoutMs = 2000;

// Allocated once and never deleted; stopShared ends its server at exit. Once it is set,
// ensureXServer never starts another.
PrivateXServer* shared = nullptr;  // the one ensureXServer started, if any

// A server counts as answering only if a connection opens; a null or empty name, as with DISPLAY
// unset, is false without any connection attempt.
bool displayAnswers(const char* name) {
    if (!name || !*name) return false;
    Display* d = XOpenDisplay(name);
    if (!d) return false;
    XCloseDisplay(d);
    return true;
}

// Registered with atexit; does nothing when no private server was made.
void stopShared() {
    if (shared) shared->end();
}

}  // namespace

void PrivateXServer::end() {
    // A pid of zero or less means never started or already ended, so a second end, or the
    // destructor after end, does nothing.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopTimeoutMs);
    // Checks every 10 ms without blocking; past the deadline it kills the child and blocks until
    // it is reaped. A waitpid error also ends the loop.
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid = -1;
}

bool PrivateXServer::start(std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    // Ends any server this object already runs, so a restart gets a fresh display.
    end();
    int fds[2];
    if (pipe(fds) != 0) return fail("no pipe for Xvfb");
    // The read end is close-on-exec, so Xvfb inherits only the write end, whose number it is given
    // on -displayfd.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const std::string writeEnd = std::to_string(fds[1]);
    // -displayfd lets Xvfb choose a free display number and write it to that descriptor; -noreset
    // keeps it from resetting when its last client disconnects.
    const char* argv[] = {"Xvfb",      "-displayfd", writeEnd.c_str(), "-screen", "0", "2560x1600x24",
                          "-nolisten", "tcp",        "-noreset",       nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Xvfb's stdout and stderr go to /dev/null.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end is closed at once, so if Xvfb exits, read sees end of file instead of
    // waiting for the deadline.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return fail("cannot start Xvfb (install the xvfb package)");
    }
    pid = child;

    // The server writes its display number once it accepts connections.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    // Reads one byte at a time until a newline. Each poll waits only for the time left, and a
    // timeout, a poll error or end of file ends the loop.
    while (number.empty() || number.back() != '\n') {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd p{fds[0], POLLIN, 0};
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
        char c;
        if (read(fds[0], &c, 1) != 1) break;
        number.push_back(c);
    }
    close(fds[0]);
    // At least one digit before the newline is required: "12\n" becomes ":12", while a lone "\n"
    // is refused. end() then stops the child that was spawned.
    if (number.size() < 2 || number.back() != '\n') {
        end();
        return fail("Xvfb did not report a display in time");
    }
    number.pop_back();
    displayName = ":" + number;
    // fail returns false, so this is true only when the display answers; otherwise the pid stays
    // set for end or the destructor.
    return displayAnswers(displayName.c_str()) || fail("Xvfb started but does not answer");
}

bool ensureXServer(std::string* error) {
    if (displayAnswers(std::getenv("DISPLAY"))) return true;
    // After a private server has been made in this process, a later call never starts a second
    // one.
    if (shared) {
        if (error) *error = "the private Xvfb stopped answering";
        return false;
    }
    shared = new PrivateXServer;  // ended at exit, and kept for the whole run
    std::atexit(stopShared);
    if (!shared->start(error)) return false;
    setenv("DISPLAY", shared->name().c_str(), 1);
    return true;
}

// Walks the root's children in the order XQueryTree gives. For each whose WM_CLASS instance name
// matches, it tests only that window's first child, and it stops at the first one that is
// viewable.
unsigned long findShownChild(void* display, const std::string& resName, std::string* resClass) {
    auto* d = static_cast<Display*>(display);
    ::Window root, parent, *tops = nullptr, found = 0;
    unsigned count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &tops, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        XClassHint hint{};
        if (!XGetClassHint(d, tops[i], &hint)) continue;
        const bool ours = hint.res_name && resName == hint.res_name;
        // Written for every matching top-level window, so it holds the class of the last one
        // examined.
        if (ours && resClass) *resClass = hint.res_class ? hint.res_class : "";
        XFree(hint.res_name);
        XFree(hint.res_class);
        ::Window* children = nullptr;
        unsigned n = 0;
        XWindowAttributes at{};
        // IsViewable needs the child and all its ancestors mapped, so an editor that is not yet
        // shown yields 0.
        if (ours && XQueryTree(d, tops[i], &root, &parent, &children, &n) && n > 0 &&
            XGetWindowAttributes(d, children[0], &at) && at.map_state == IsViewable)
            found = children[0];
        if (children) XFree(children);
    }
    if (tops) XFree(tops);
    return found;
}

bool writeWindowPng(void* display, unsigned long window, const std::string& path) {
    auto* d = static_cast<Display*>(display);
    XWindowAttributes at{};
    XGetWindowAttributes(d, window, &at);
    XImage* image = XGetImage(d, window, 0, 0, at.width, at.height, AllPlanes, ZPixmap);
    if (!image) return false;
    // CAIRO_FORMAT_RGB24 keeps one native-endian 32-bit word per pixel with the top byte unused,
    // so the low 24 bits of each X pixel are copied as they are.
    cairo_surface_t* png = cairo_image_surface_create(CAIRO_FORMAT_RGB24, at.width, at.height);
    unsigned char* data = cairo_image_surface_get_data(png);
    const int stride = cairo_image_surface_get_stride(png);
    for (int y = 0; y < at.height; ++y)
        for (int x = 0; x < at.width; ++x) {
            const auto rgb = static_cast<uint32_t>(XGetPixel(image, x, y) & 0xffffff);
            // Rows are addressed by cairo's stride, which may be wider than four bytes times the
            // width.
            std::memcpy(data + y * stride + x * 4, &rgb, 4);
        }
    // Tells cairo its pixel data was written directly before it encodes the PNG.
    cairo_surface_mark_dirty(png);
    const bool ok = cairo_surface_write_to_png(png, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(png);
    XDestroyImage(image);
    return ok;
}

}  // namespace testhost
