// tarnwick: Tarnwick as a program of its own, without a DAW. It carries the
// plug-in it runs, linked into itself, and reaches it through its own
// clap_entry as a host reaches a module: installed alone, it needs no CLAP
// module anywhere, and whatever ~/.clap holds, it runs its own version.
// Usage: tarnwick [path/to/Tarnwick.clap]
// With a path it runs that module instead (another build, under test).
#include "hosts/claphost/PluginModule.h"
#include "hosts/standalone/StandaloneHost.h"
#include "plugin/ClapEntry.h"

#include <cstdio>
#include <filesystem>

namespace {

std::filesystem::path ownPath(const char* argv0) {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path(argv0 ? argv0 : "tarnwick") : self;
}

}  // namespace

int main(int argc, char** argv) {
    standalone::StandaloneHost host;
    std::string why;
    // Before start: the threads it starts inherit the blocked quit signals.
    if (!host.quitOnSignals(&why)) std::fprintf(stderr, "tarnwick: %s\n", why.c_str());
    auto plugin = argc > 1 ? claphost::PluginModule::load(argv[1], &why)
                           : claphost::PluginModule::linked(clap_entry, ownPath(argv[0]), &why);
    if (!plugin || !host.start(std::move(plugin), &why)) {
        std::fprintf(stderr, "tarnwick: cannot start: %s\n", why.c_str());
        return 1;
    }
    while (!host.quitRequested()) host.runOnce(1000);
    host.shutdown();
    // Everything is saved either way; the status tells that the session ended under it.
    return host.displayLost() ? 1 : 0;
}
