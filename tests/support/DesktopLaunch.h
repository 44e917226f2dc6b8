#pragma once
// Desktop entries as a desktop reads them: GLib loads an entry and runs its Exec
// line, quoting and all, as a desktop's application menu does, and
// desktop-file-validate (package desktop-file-utils) judges it. Library
// tw_testdesktop.

#include <filesystem>
#include <map>
#include <string>
#include <sys/types.h>

namespace testhost {

// Launches the entry at `entry` with no file, `environment` set over this process'
// own (an empty value removes the variable), its stdout and stderr on `output` (-1:
// this process' own). The child's pid, left for the caller to reap, or -1 with the
// reason in `error`. GLib is kept off any session bus, which it would tell about
// the launch (or start one for).
pid_t launchDesktopEntry(const std::filesystem::path& entry, const std::map<std::string, std::string>& environment,
                         int output = -1, std::string* error = nullptr);

// The value of `key` in the entry's [Desktop Entry] group as GLib reads it (escapes
// undone); empty when it has none or cannot be read.
std::string desktopEntryValue(const std::filesystem::path& entry, const std::string& key);

// What desktop-file-validate says of the entry at `entry`: its exit status (-1 when
// it did not run) and everything it printed, empty for a valid entry.
struct Verdict {
    int status = -1;
    std::string said;
};
Verdict validateDesktopEntry(const std::filesystem::path& entry);

}  // namespace testhost
