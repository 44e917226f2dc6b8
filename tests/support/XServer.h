#pragma once
// An X display for tests: the one DISPLAY names when it answers, otherwise a private
// Xvfb that this process starts (with a display number the server picks itself, so
// parallel test programs never collide) and stops when it exits. Every wait is bounded.

#include <string>

namespace testhost {

// Makes DISPLAY name a working X server; false with the reason when none can be had.
bool ensureXServer(std::string* error = nullptr);

// An Xvfb of one test's own, for a test that ends the server under a program: started
// by start, ended by end (as a desktop session's server goes) or when the object goes.
class PrivateXServer {
public:
    PrivateXServer() = default;
    ~PrivateXServer() { end(); }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // False with the reason when no Xvfb answers in time.
    bool start(std::string* error = nullptr);
    // The display's name, ":N", once started.
    const std::string& name() const { return displayName; }
    // Ends the server (SIGTERM, then SIGKILL if it lingers) and waits for it.
    void end();

private:
    int pid = -1;
    std::string displayName;
};

// The window inside the first top-level window whose WM_CLASS instance name is
// `resName`, once it is viewable (a program's editor shown in its window); 0 until
// then. `resClass` receives the top-level window's class name. `display` is an open
// Display*.
unsigned long findShownChild(void* display, const std::string& resName, std::string* resClass = nullptr);

// What the server shows of a window, as a PNG for a person to look at. `display` is an
// open Display*, `window` an X window id.
bool writeWindowPng(void* display, unsigned long window, const std::string& path);

}  // namespace testhost
