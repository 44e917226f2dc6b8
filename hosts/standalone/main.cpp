// tarnwick: Tarnwick as a program of its own, without a DAW.
// Usage: tarnwick [path/to/Tarnwick.clap]
#include "hosts/standalone/StandaloneHost.h"

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace {

std::filesystem::path defaultModule() {
    // Beside the program first, then where the CLAP packaging installs it.
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && std::filesystem::is_regular_file(self.parent_path() / "Tarnwick.clap", ec))
        return self.parent_path() / "Tarnwick.clap";
    if (const char* home = std::getenv("HOME")) return std::filesystem::path(home) / ".clap" / "Tarnwick.clap";
    return "Tarnwick.clap";
}
}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path module = argc > 1 ? std::filesystem::path(argv[1]) : defaultModule();
    standalone::StandaloneHost host;
    std::string why;
    // Before start: the threads it starts inherit the blocked quit signals.
    if (!host.quitOnSignals(&why)) std::fprintf(stderr, "tarnwick: %s\n", why.c_str());
    if (!host.start(module, &why)) {
        std::fprintf(stderr, "tarnwick: cannot start: %s\n", why.c_str());
        return 1;
    }
    while (!host.quitRequested()) host.runOnce(1000);
    host.shutdown();
    // Everything is saved either way; the status tells that the session ended under it.
    return host.displayLost() ? 1 : 0;
}
