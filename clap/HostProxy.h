#pragma once
// The plug-in's view of its host: one wrapper per host call.
//
// The host's extension tables are looked up once, at init; a table with a
// missing function is reported once and then treated as absent, so callers
// only ask canUseX() and never test function pointers. Each wrapper checks
// the thread the call must come from and does nothing (answering false)
// when the host lacks the extension. Owned by the plug-in base; one per
// instance. Thread rules per wrapper are noted below.

#include "clap/Clap.h"
#include "clap/Misbehaviour.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace clap {

class HostProxy {
public:
    HostProxy(const clap_host_t* host, MisbehaviourPolicy policy);
    HostProxy(const HostProxy&) = delete;
    HostProxy& operator=(const HostProxy&) = delete;

    // Looks up the extension tables; called by the base at the start of init.
    void init();

    const clap_host_t* clapHost() const { return host; }
    MisbehaviourPolicy policy() const { return misbehaviourPolicy; }
    // Host identity; empty texts when the host gives none.
    const char* name() const;
    const char* version() const;
    // Any other host extension, looked up directly (main thread, after init).
    const void* getExtension(const char* id) const;

    // Reports a broken rule. The texts must be literals: this may run on the
    // audio thread, where nothing may be formatted or allocated. Each kind of
    // slip (its text) reaches the host's log once per instance: a host that
    // breaks a rule at every block would otherwise flood its own message pane.
    void hostMisbehaving(const char* what) const;
    void pluginMisbehaving(const char* what) const;
    // Logs a literal once per instance, counting later repeats; for slips
    // that are noted but not refused. Any thread.
    void logOnce(clap_log_severity severity, const char* what) const;
    // Logs how often each kind of slip happened, for the kinds that happened
    // more than once. Main thread, when the instance is destroyed.
    void logRepeats() const;
    // How many broken rules were reported; before init there is no host log
    // to tell, so this is the only trace of a slip that came that early.
    uint32_t misbehaviourCount() const { return slips.load(std::memory_order_relaxed); }

    // [any thread] core requests
    void requestRestart() const;
    void requestProcess() const;
    void requestCallback() const;

    // [any thread] log; dropped when the host has no log
    bool canUseLog() const { return hostLog != nullptr; }
    void log(clap_log_severity severity, const char* message) const;

    // [any thread] thread check; without it every question answers true,
    // since nothing can be told apart
    bool canUseThreadCheck() const { return threadCheck != nullptr; }
    bool isMainThread() const;
    bool isAudioThread() const;

    // [main thread] parameters; request_flush from any thread but the audio thread
    bool canUseParams() const { return params != nullptr; }
    void paramsRescan(clap_param_rescan_flags flags) const;
    void paramsClear(clap_id id, clap_param_clear_flags flags) const;
    void paramsRequestFlush() const;

    // [main thread]
    bool canUseState() const { return state != nullptr; }
    void stateMarkDirty() const;

    // [main thread]
    bool canUseLatency() const { return latency != nullptr; }
    void latencyChanged() const;

    // [audio thread]
    bool canUseTail() const { return tail != nullptr; }
    void tailChanged() const;

    // [main thread]
    bool canUsePresetLoad() const { return presetLoad != nullptr; }
    void presetLoadOnError(uint32_t kind, const char* location, const char* loadKey, int32_t osError,
                           const char* message) const;
    void presetLoadLoaded(uint32_t kind, const char* location, const char* loadKey) const;

    // [any thread]
    bool canUseGui() const { return gui != nullptr; }
    void guiResizeHintsChanged() const;
    bool guiRequestResize(uint32_t width, uint32_t height) const;
    bool guiRequestShow() const;
    bool guiRequestHide() const;
    void guiClosed(bool wasDestroyed) const;

    // [main thread]
    bool canUseTimerSupport() const { return timerSupport != nullptr; }
    bool timerSupportRegister(uint32_t periodMs, clap_id* timerId) const;
    bool timerSupportUnregister(clap_id timerId) const;

    // [main thread]
    bool canUsePosixFdSupport() const { return posixFdSupport != nullptr; }
    bool posixFdSupportRegister(int fd, clap_posix_fd_flags_t flags) const;
    bool posixFdSupportModify(int fd, clap_posix_fd_flags_t flags) const;
    bool posixFdSupportUnregister(int fd) const;

private:
    bool onMainThreadFor(const char* what) const;
    bool offAudioThreadFor(const char* what) const;
    bool onAudioThreadFor(const char* what) const;
    void report(clap_log_severity severity, const char* what) const;

    const clap_host_t* host;
    MisbehaviourPolicy misbehaviourPolicy;
    mutable std::atomic<uint32_t> slips{0};

    // The kinds logged so far, claimed without locks; a slip whose kind finds
    // no free slot is counted in `unsorted` and not logged again.
    struct Kind {
        std::atomic<const char*> what{nullptr};
        std::atomic<clap_log_severity> severity{CLAP_LOG_HOST_MISBEHAVING};
        std::atomic<uint32_t> count{0};
    };
    static constexpr std::size_t kKinds = 48;
    mutable std::array<Kind, kKinds> kinds;
    mutable std::atomic<uint32_t> unsorted{0};

    const clap_host_log_t* hostLog = nullptr;
    const clap_host_thread_check_t* threadCheck = nullptr;
    const clap_host_params_t* params = nullptr;
    const clap_host_state_t* state = nullptr;
    const clap_host_latency_t* latency = nullptr;
    const clap_host_tail_t* tail = nullptr;
    const clap_host_preset_load_t* presetLoad = nullptr;
    const clap_host_gui_t* gui = nullptr;
    const clap_host_timer_support_t* timerSupport = nullptr;
    const clap_host_posix_fd_support_t* posixFdSupport = nullptr;
};

}  // namespace clap
