#pragma once
// The host side of CLAP for tests and the offline render host.
//
// TestHost offers every host extension the plug-in may ask for (log, thread
// check, params, state, latency, tail, preset load, gui, timer and fd
// support) and records each call, so tests can assert on what the plug-in
// asked of its host. A test can withdraw an extension or offer it with a
// missing function. The thread that builds the host is its main thread;
// runOnAudioThread runs work on a thread the host reports as its audio
// thread.

#include "clap/Clap.h"

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace testhost {

enum class Call {
    RequestRestart,
    RequestProcess,
    RequestCallback,
    ParamsRescan,
    ParamsClear,
    ParamsRequestFlush,
    StateMarkDirty,
    LatencyChanged,
    TailChanged,
    PresetLoadError,
    PresetLoaded,
    GuiResizeHintsChanged,
    GuiRequestResize,
    GuiRequestShow,
    GuiRequestHide,
    GuiClosed,
    TimerRegister,
    TimerUnregister,
    FdRegister,
    FdModify,
    FdUnregister,
    Count,
};

struct LogEntry {
    clap_log_severity severity;
    std::string message;
};

struct PresetLoadReport {
    bool isError;
    uint32_t kind;
    std::string location;
    std::string loadKey;
    int32_t osError;
    std::string message;
};

class TestHost {
public:
    explicit TestHost(std::string name = "Tarnwick Test Host", std::string version = "1.0");
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    const clap_host_t* clapHost() const { return &record; }

    // ---- what the host offers ----
    void withdraw(std::string_view extensionId);
    void offerIncomplete(std::string_view extensionId);  // the table has a null function
    void setGuiResizeAnswer(bool accept) { guiResizeAnswer = accept; }
    // Offers one more extension table under this id (kept by the caller).
    void offer(std::string_view extensionId, const void* table);

    // ---- threads ----
    void runOnAudioThread(const std::function<void()>& work);
    bool isMainThread() const;
    bool isAudioThread() const;
    // Marks the calling thread as the audio thread (the render host's worker).
    void becomeAudioThread() { audioThread.store(std::this_thread::get_id(), std::memory_order_release); }

    // ---- what the plug-in did ----
    int calls(Call call) const { return counts[static_cast<size_t>(call)].load(std::memory_order_acquire); }
    std::vector<LogEntry> logs() const;
    bool logged(clap_log_severity severity, std::string_view part) const;
    std::vector<std::string> extensionQueries() const;
    std::vector<clap_param_rescan_flags> rescans() const;
    std::vector<PresetLoadReport> presetLoadReports() const;
    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests() const;
    std::map<clap_id, uint32_t> timers() const;        // id -> period in ms
    std::map<int, clap_posix_fd_flags_t> fds() const;  // registered descriptors
    // Takes a pending request_callback: true once per request.
    bool takeCallbackRequest() { return callbackPending.exchange(false, std::memory_order_acq_rel); }
    void clearRecords();

private:
    struct Tables;
    static TestHost& from(const clap_host_t* host) { return *static_cast<TestHost*>(host->host_data); }
    void bump(Call call) { counts[static_cast<size_t>(call)].fetch_add(1, std::memory_order_acq_rel); }
    const void* extension(const char* id);

    clap_host_t record{};
    std::string hostName, hostVersion;
    std::thread::id mainThread;
    std::atomic<std::thread::id> audioThread{};
    bool guiResizeAnswer = true;

    std::array<std::atomic<int>, static_cast<size_t>(Call::Count)> counts{};
    std::atomic<bool> callbackPending{false};

    mutable std::mutex mutex;  // guards everything below
    std::set<std::string, std::less<>> withdrawn, incomplete;
    std::map<std::string, const void*, std::less<>> extraOffers;
    std::vector<LogEntry> logEntries;
    std::vector<std::string> queries;
    std::vector<clap_param_rescan_flags> rescanFlags;
    std::vector<PresetLoadReport> presetReports;
    std::vector<std::pair<uint32_t, uint32_t>> resizes;
    std::map<clap_id, uint32_t> timerPeriods;
    clap_id nextTimerId = 1;
    std::map<int, clap_posix_fd_flags_t> fdFlags;
};

}  // namespace testhost
