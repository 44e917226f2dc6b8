/*
 * Runs a folder chooser program as a child process and delivers its answer to one stored callback.
 * open() settles any chooser still pending, starts the program through the starter with its output
 * captured, and stores the callback; poll() is then called repeatedly until the child has ended. A
 * non-empty callback is the only sign that a chooser is open, so open() always stores one and
 * poll() empties it before calling it.
 */
#include "platform/FolderChooser.h"

namespace platform {

std::vector<std::string> FolderChooser::zenityArguments(const std::string& title, const std::filesystem::path& start) {
    std::vector<std::string> argv{"zenity", "--file-selection", "--directory", "--title=" + title};
    // Appending an empty element ends the path with a separator, so /home/me becomes /home/me/.
    if (start.is_absolute()) argv.push_back("--filename=" + (start / "").string());
    return argv;
}

FolderChooser::FolderChooser(Starter s) : starter(std::move(s)) {
    if (!starter) starter = [](const SpawnOptions& options) { return ChildProcess::start(options); };
}

FolderChooser::~FolderChooser() = default;

void FolderChooser::open(const std::string& title, const std::filesystem::path& start, Callback onChosen) {
    if (callback) {
        // The field is emptied before the old callback runs, so that callback sees no chooser
        // open.
        child.reset();
        auto previous = std::move(callback);
        callback = nullptr;
        previous({});
    }
    SpawnOptions options;
    options.argv = zenityArguments(title, start);
    options.captureOutput = true;
    // One byte over the limit lets poll() tell an over-long answer from one of exactly kMaxAnswer
    // bytes and reject it.
    options.maxOutput = kMaxAnswer + 1;
    child = starter(options);
    // A null onChosen becomes a no-op, because a non-empty callback is what marks a chooser as
    // open, even when the starter returned null.
    callback = onChosen ? std::move(onChosen) : Callback([](std::filesystem::path) {});
}

bool FolderChooser::poll() {
    if (!callback) return false;
    std::filesystem::path chosen;
    if (child) {
        if (!child->poll()) return true;
        std::string answer = child->output();
        // Only one trailing newline is removed before the checks.
        if (!answer.empty() && answer.back() == '\n') answer.pop_back();
        if (child->exitCode() == 0 && answer.size() <= kMaxAnswer && !answer.empty() && answer.front() == '/')
            chosen = answer;
        child.reset();
    }
    // Moved out before the call, so a callback that opens a new chooser leaves that chooser's
    // callback in place.
    auto done = std::move(callback);
    callback = nullptr;
    done(chosen);
    return false;
}

}  // namespace platform
