#pragma once
// Running a generated shell script, with administrator rights when asked
// (the installer's privileged step). The script travels on the shell's
// standard input ("/bin/sh -s"), so no file that the user could change
// between writing and running is ever run by root; rights come from pkexec,
// which shows the desktop's authentication dialog. Blocks the calling (worker)
// thread until the script has ended.

#include <functional>
#include <string>
#include <vector>

namespace platform {

struct ScriptOutcome {
    // 0: the script started (it printed its start line) and has ended;
    // 1: the rights dialog was dismissed (pkexec's 126 before the start);
    // 2: anything else: rights refused (127), pkexec or the shell missing.
    int result = 2;
    // The shell's exit code, -1 when it was killed or never ran.
    int exitStatus = -1;
    // Everything the script (and pkexec) printed, standard error included.
    std::string output;
};

struct ScriptRequest {
    std::string script;
    bool elevated = false;
    // A whole line that the script prints before anything else: seeing it
    // tells that the rights were granted and the shell is running.
    std::string startLine;
    // The programs that run the script; empty for the defaults
    // ("/usr/bin/pkexec /bin/sh -s" elevated, "/bin/sh -s" otherwise).
    std::vector<std::string> elevatedCommand;
    std::vector<std::string> directCommand;
};

// Runs the script; onStarted (when set) is called once, on this thread, as
// soon as the start line has been read.
ScriptOutcome runShellScript(const ScriptRequest& request, const std::function<void()>& onStarted);

// True when `line` stands alone on a line of `text` (the text's start or a
// line feed before it, a line feed or the end after it).
bool hasWholeLine(const std::string& text, const std::string& line);

}  // namespace platform
