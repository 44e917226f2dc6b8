#pragma once
// The install itself: unpacks the chosen packagings into a private staging
// folder, checks them, moves them into place with one generated shell script
// (run through pkexec when a destination needs administrator rights), then
// installs the presets into the user's preset folder without extra rights,
// keeping the user's own Default preset. A bundle may bring a desktop entry,
// generated here and moved into place by the same script beside it.
//
// runInstall runs on a worker thread and touches no window object; the
// window learns about it through onAuthorised, the progress callback and the
// result. InstallTask is that hand-over: the worker thread, its flags and the
// least time the progress page stays up.

#include "platform/ShellScript.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kvinstaller {

struct InstallItem {
    std::string zip;                              // archive name, "clap.zip"
    std::filesystem::path archivePath;            // payload folder / zip
    std::filesystem::path target;                 // installed path; the preset folder for the presets
    std::string bundleName;                       // product + extension; empty marks the presets
    std::vector<std::filesystem::path> preserve;  // relative to target: files the presets must keep
    std::filesystem::path desktopEntry{};         // where the program's desktop entry goes; empty for none
};

struct InstallResult {
    int status = 0;  // 0 installed, 1 cancelled at the rights prompt, 2 failed
    std::string message;
};

struct InstallProgress {
    double fraction = 0;  // 0 to 1
    std::string text;
};

// Runs a script's text; `elevated` asks for administrator rights. onStarted
// must be called once the script is running (its start line was read).
using ScriptRunner = std::function<::platform::ScriptOutcome(const std::string& script, bool elevated,
                                                             const std::function<void()>& onStarted)>;

struct InstallOptions {
    // Empty: the platform layer's runner (pkexec or a direct /bin/sh -s).
    ScriptRunner runScript;
    // Called on the worker thread before each step.
    std::function<void(const InstallProgress&)> onProgress;
    // Whether the user may create and replace entries in a folder without
    // rights; empty: the nearest existing folder on the way is writable.
    std::function<bool(const std::filesystem::path& folder)> userCanWrite;
};

// The lines the script prints: first, on success (alone on a line, with exit
// status 0), and at the start of a line before the failing path.
inline constexpr char kStartMarker[] = "KV_INSTALL_STARTED";
inline constexpr char kSuccessMarker[] = "KV_INSTALL_OK";
inline constexpr char kFailureMarker[] = "KV_INSTALL_FAILED: ";

InstallResult runInstall(const std::vector<InstallItem>& items, const std::function<void()>& onAuthorised,
                         const InstallOptions& options = {});

// The text as one single-quoted shell word ('\'' for a quote).
std::string shellQuote(const std::string& text);

// The message for a script that ran without success: the path after the
// first failure marker that starts a line, else the whole output, else that
// the script did not run.
std::string describeScriptFailure(const std::string& output);

// One bundle for the script: staged payload, destination folder as given,
// the installed name, and the full target for messages.
struct ScriptItem {
    std::filesystem::path staged;
    std::filesystem::path folder;
    std::string name;
    std::filesystem::path target;
};

// The generated script (its text goes to the shell on standard input).
std::string installScript(const std::vector<ScriptItem>& items);

// The install's worker thread and its hand-over to the window's 50 ms timer.
class InstallTask {
public:
    // Seconds on a steady clock; empty: std::chrono::steady_clock.
    using Clock = std::function<double()>;
    static constexpr double kMinimumPageSeconds = 2.5;

    explicit InstallTask(Clock clock = {});
    // Waits for a running install to end.
    ~InstallTask();
    InstallTask(const InstallTask&) = delete;
    InstallTask& operator=(const InstallTask&) = delete;

    // Starts the worker; false (nothing started) while one is running.
    bool start(std::vector<InstallItem> items, InstallOptions options = {});

    struct Poll {
        bool showPage = false;  // once: the rights were granted, show the progress page now
        bool finished = false;  // once: the result is ready (the page has been up long enough)
    };
    // The window's timer: main thread only.
    Poll poll();

    bool running() const { return active; }
    // Whether the worker has ended (any thread); poll() still decides when
    // the result is handed over.
    bool workerEnded() const { return finished.load(std::memory_order_acquire); }
    // Valid after poll() answered finished.
    const InstallResult& result() const { return outcome; }
    // The latest progress report (any thread).
    InstallProgress progress() const;

private:
    Clock clock;
    std::thread worker;
    std::atomic<bool> authorised{false};
    std::atomic<bool> finished{false};
    bool active = false;
    bool pageShown = false;
    double pageShownAt = 0;
    InstallResult outcome;
    int workerStatus = 2;
    std::string workerMessage;
    mutable std::mutex progressLock;
    InstallProgress latest;
};

}  // namespace kvinstaller
