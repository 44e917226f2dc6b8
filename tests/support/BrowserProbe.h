#pragma once
// A user's preset, notes and author typed into the editor's preset browser through the
// X server, with no Return and no other preset chosen: what the hosting and stand-alone
// tests leave pending before they take the editor away. Places are in the editor's
// design units (its 1080 x 750 grid), times the window's width / 1080 for its pixels.

#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/XInput.h"

namespace testhost::probe {

// "Probe Note", author "Mara", notes "Own note": a preset of the user's own.
extern const char* const kPresetText;
std::filesystem::path presetFile(const std::filesystem::path& home);

// Runs the host's loop until `done` answers true, or gives up and answers false.
using Pump = std::function<bool(const std::function<bool()>& done)>;

// With the probe preset loaded as the current one: once the editor shows the preset's
// name, opens the browser by a click on it (it shows the current preset), clicks into
// Notes, presses Ctrl+End, types " Alpha" and selects all (Ctrl+A), then clicks into
// Author, presses End, types " Alpha" and selects all. Each input waits until the window
// shows the state it needs (the notes field on the browser, a caret, the selection that
// tells every key before it was taken), never for a mere change or a time. False on
// failure, with the step that did not come and what the window showed instead.
bool typeIntoDetails(XInput& input, double scale, const Pump& pump, std::string* failed);

}  // namespace testhost::probe
