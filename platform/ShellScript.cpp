/*
 * Runs a shell script fed on standard input, directly or through an elevating command, with errors
 * merged into the captured output. While the child runs, the output is checked for a whole start
 * line, and onStarted is called once when that line appears. The result is 0 when the line
 * appeared, 1 when an elevated run exited with status 126 without it, and 2 otherwise.
 */
#include "platform/ShellScript.h"

#include "platform/ChildProcess.h"

namespace platform {

bool hasWholeLine(const std::string& text, const std::string& line) {
    if (line.empty()) return false;
    // The search resumes one byte past each hit, so overlapping occurrences are still checked.
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
        // The match must fill a whole line. For "started", the text "ok\nstarted\n" matches, but
        // "restarted" does not.
        const bool startsLine = at == 0 || text[at - 1] == '\n';
        const std::size_t end = at + line.size();
        if (startsLine && (end == text.size() || text[end] == '\n')) return true;
    }
    return false;
}

ScriptOutcome runShellScript(const ScriptRequest& request, const std::function<void()>& onStarted) {
    ScriptOutcome outcome;
    SpawnOptions options;
    if (request.elevated)
        options.argv = request.elevatedCommand.empty() ? std::vector<std::string>{"/usr/bin/pkexec", "/bin/sh", "-s"}
                                                       : request.elevatedCommand;
    else
        options.argv =
            request.directCommand.empty() ? std::vector<std::string>{"/bin/sh", "-s"} : request.directCommand;
    options.sendInput = true;
    options.input = request.script;
    options.captureOutput = true;
    options.mergeErrors = true;

    auto child = ChildProcess::start(options, &outcome.output);
    if (!child) return outcome;

    bool started = false;
    auto lookForStart = [&] {
        if (!started && hasWholeLine(child->output(), request.startLine)) {
            started = true;
            if (onStarted) onStarted();
        }
    };
    while (!child->wait(50)) lookForStart();
    // A final check after exit catches a start line written just before the script ended.
    lookForStart();

    outcome.output = child->output();
    outcome.exitStatus = child->exitCode();
    // Once the start line was seen, the exit status no longer affects the result.
    if (started)
        outcome.result = 0;
    else if (request.elevated && outcome.exitStatus == 126)
        outcome.result = 1;
    else
        outcome.result = 2;
    return outcome;
}

}  // namespace platform
