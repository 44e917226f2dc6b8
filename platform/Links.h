#pragma once
// Opening a web or mail link with the desktop's own handler (xdg-open), for
// the info page and the installer. Main thread.
//
// The address goes to xdg-open as one argument (no shell ever sees it), only
// for the schemes a link of ours uses, and never with control characters, so
// a crafted text can neither reach a local file or program nor smuggle an
// option in. The opener runs detached with its standard streams on /dev/null
// and is reaped later without waiting for it.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// True for a non-empty address after "https://", "http://" or "mailto:", at
// most 16 KiB long, without control characters (bytes below 0x20 and 0x7f).
bool isOpenableUrl(std::string_view url);

// Starts an argument vector and lets it run on by itself; false when it
// could not be started. Tests pass a fake one.
using Launcher = std::function<bool(const std::vector<std::string>& argv)>;

// The launcher openUrl uses when given none: ChildProcess, detached.
bool launchDetached(const std::vector<std::string>& argv);

// Hands an openable address to "xdg-open"; false when the address is refused
// or the opener could not be started. What the handler does is not awaited.
bool openUrl(const std::string& url, const Launcher& launch = launchDetached);

}  // namespace platform
