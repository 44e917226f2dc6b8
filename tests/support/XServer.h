#pragma once
// An X display for tests: the one DISPLAY names when it answers, otherwise a private
// Xvfb that this process starts (with a display number the server picks itself, so
// parallel test programs never collide) and stops when it exits. Every wait is bounded.

#include <string>

namespace testhost {

// Makes DISPLAY name a working X server; false with the reason when none can be had.
bool ensureXServer(std::string* error = nullptr);

// What the server shows of a window, as a PNG for a person to look at. `display` is an
// open Display*, `window` an X window id.
bool writeWindowPng(void* display, unsigned long window, const std::string& path);

}  // namespace testhost
