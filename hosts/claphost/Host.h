#pragma once
// The host side of CLAP that Tarnwick's own programs stand on.
//
// Host offers every host extension the plug-in may ask for (log, thread
// check, params, state, latency, tail, preset load, gui, timer and fd
// support) and keeps the live state a running host needs: the timers and
// descriptors the plug-in registered, a pending main-thread callback and the
// latest resize request. What the plug-in says beyond that reaches the
// hooks below, which do nothing here: a program prints what it wants to
// show, a test host records what it wants to check. The thread that builds
// the host is its main thread; runOnAudioThread runs work on a thread the
// host reports as its audio thread.

#include "clap/Clap.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace claphost {

// Every call the plug-in makes of its host, as the `called` hook names it.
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

// What the plug-in reported through the preset-load extension.
struct PresetLoadReport {
    bool isError;
    uint32_t kind;
    std::string location;
    std::string loadKey;
    int32_t osError;
    std::string message;
};

class Host {
public:
    Host(std::string name, std::string version, std::string vendor = "Korvane");
    virtual ~Host() = default;
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    const clap_host_t* clapHost() const { return &record; }

    // ---- what the host offers ----
    void withdraw(std::string_view extensionId);
    // Offers one more extension table under this id (kept by the caller).
    void offer(std::string_view extensionId, const void* table);

    // ---- threads ----
    void runOnAudioThread(const std::function<void()>& work);
    bool isMainThread() const;
    bool isAudioThread() const;
    // Marks the calling thread as the audio thread (a program's render worker).
    void becomeAudioThread() { audioThread.store(std::this_thread::get_id(), std::memory_order_release); }

    // ---- live state ----
    // Takes a pending request_callback: true once per request.
    bool takeCallbackRequest() { return callbackPending.exchange(false, std::memory_order_acq_rel); }
    // Takes the latest accepted resize request not taken yet.
    std::optional<std::pair<uint32_t, uint32_t>> takeResizeRequest();
    std::map<clap_id, uint32_t> timers() const;        // id -> period in ms
    std::map<int, clap_posix_fd_flags_t> fds() const;  // registered descriptors

protected:
    // Hooks for what the plug-in says, called on whichever thread it calls
    // from (the log may come from any).
    virtual void called(Call) {}
    virtual void log(clap_log_severity, std::string_view) {}
    virtual void rescanned(clap_param_rescan_flags) {}
    virtual void presetLoadReported(const PresetLoadReport&) {}
    // Answers a resize request; an accepted one becomes the pending request.
    virtual bool resizeRequested(uint32_t, uint32_t) { return true; }
    // The table offered under `id`, or null (withdrawn or unknown).
    virtual const void* extension(std::string_view id);

private:
    struct Tables;
    static Host& from(const clap_host_t* host) { return *static_cast<Host*>(host->host_data); }

    clap_host_t record{};
    std::string hostName, hostVersion, hostVendor;
    std::thread::id mainThread;
    std::atomic<std::thread::id> audioThread{};
    std::atomic<bool> callbackPending{false};

    mutable std::mutex mutex;  // guards everything below
    std::set<std::string, std::less<>> withdrawn;
    std::map<std::string, const void*, std::less<>> extraOffers;
    std::map<clap_id, uint32_t> timerPeriods;
    clap_id nextTimerId = 1;
    std::map<int, clap_posix_fd_flags_t> fdFlags;
    std::optional<std::pair<uint32_t, uint32_t>> pendingResize;
};

// One of the plug-in's log lines as a program prints it on stderr:
// "PROGRAM: SEVERITY: MESSAGE", on one line (line breaks in the message
// become spaces), written with one call so lines from two threads never mix.
void printLogLine(std::string_view program, clap_log_severity severity, std::string_view message);

}  // namespace claphost
