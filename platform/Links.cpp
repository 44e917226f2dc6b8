/*
 * Checks a link address against an allow-list of schemes and against control bytes, then passes it
 * to xdg-open as a single argument through a launcher. The default launcher starts the argument
 * vector as a ChildProcess and detaches it.
 */
#include "platform/Links.h"

#include "platform/ChildProcess.h"

namespace platform {

bool isOpenableUrl(std::string_view url) {
    constexpr std::size_t kMaxUrl = 16384;
    if (url.size() > kMaxUrl) return false;
    std::size_t schemeLength = 0;
    for (std::string_view scheme : {"https://", "http://", "mailto:"})
        if (url.substr(0, scheme.size()) == scheme) schemeLength = scheme.size();
    // A bare scheme is refused: for "mailto:", the length equals schemeLength.
    if (schemeLength == 0 || url.size() == schemeLength) return false;
    // The whole address is scanned, the scheme included.
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

bool launchDetached(const std::vector<std::string>& argv) {
    SpawnOptions options;
    options.argv = argv;
    auto child = ChildProcess::start(options);
    if (!child) return false;
    child->detach();
    return true;
}

bool openUrl(const std::string& url, const Launcher& launch) {
    if (!isOpenableUrl(url) || !launch) return false;
    return launch({"xdg-open", url});
}

}  // namespace platform
