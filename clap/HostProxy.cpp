/*
 * Forwards a plug-in's calls to its host's C tables, first checking that the table exists and that
 * the call comes from the thread the rules require. init looks each extension up once and keeps it
 * only when every function its wrappers call is present, so each wrapper need test only the stored
 * pointer. Rule breaks go through report. It counts them, logs each distinct text once through a
 * lock-free slot table and, under the Terminate policy, stops the process. logRepeats adds the
 * totals at teardown.
 */
#include "clap/HostProxy.h"

#include <cstdio>
#include <cstring>
#include <exception>

namespace clap {

HostProxy::HostProxy(const clap_host_t* host, MisbehaviourPolicy policy) : host(host), misbehaviourPolicy(policy) {}

namespace {

// A null host, or a host without get_extension, yields null, so every lookup can run even on a
// half-filled host record. The host's answer is cast to the table type the caller names.
template <typename Table>
const Table* find(const clap_host_t* host, const char* id) {
    if (!host || !host->get_extension) return nullptr;
    return static_cast<const Table*>(host->get_extension(host, id));
}

}  // namespace

void HostProxy::init() {
    // The log comes first so that incomplete tables can be reported through it.
    hostLog = find<clap_host_log_t>(host, CLAP_EXT_LOG);
    // A log table without its log function counts as absent; keeping it would make log() call
    // through null.
    if (hostLog && !hostLog->log) hostLog = nullptr;

    // Returns the table when it is complete, else logs the warning and returns null.
    // decltype(table)(nullptr) gives both returns the same pointer type, which the lambda's
    // deduced return type requires; a bare nullptr would not compile.
    auto keep = [this](const auto* table, bool complete, const char* warning) {
        if (table && !complete) {
            log(CLAP_LOG_WARNING, warning);
            return decltype(table)(nullptr);
        }
        return table;
    };

    // If the thread check is absent or dropped here, isMainThread and isAudioThread answer true
    // from then on, so no wrapper refuses a call for its thread.
    auto* tc = find<clap_host_thread_check_t>(host, CLAP_EXT_THREAD_CHECK);
    threadCheck = keep(tc, tc && tc->is_main_thread && tc->is_audio_thread,
                       "host's clap.thread-check is incomplete; it will not be used");

    auto* p = find<clap_host_params_t>(host, CLAP_EXT_PARAMS);
    params = keep(p, p && p->rescan && p->clear && p->request_flush,
                  "host's clap.params is incomplete; it will not be used");

    auto* s = find<clap_host_state_t>(host, CLAP_EXT_STATE);
    state = keep(s, s && s->mark_dirty, "host's clap.state is incomplete; it will not be used");

    auto* l = find<clap_host_latency_t>(host, CLAP_EXT_LATENCY);
    latency = keep(l, l && l->changed, "host's clap.latency is incomplete; it will not be used");

    auto* t = find<clap_host_tail_t>(host, CLAP_EXT_TAIL);
    tail = keep(t, t && t->changed, "host's clap.tail is incomplete; it will not be used");

    auto* pl = find<clap_host_preset_load_t>(host, CLAP_EXT_PRESET_LOAD);
    // The final id is tried first; the compat id is tried only when the host offers nothing under
    // the final one. Both are read through the same struct.
    if (!pl) pl = find<clap_host_preset_load_t>(host, CLAP_EXT_PRESET_LOAD_COMPAT);
    presetLoad =
        keep(pl, pl && pl->on_error && pl->loaded, "host's clap.preset-load is incomplete; it will not be used");

    auto* g = find<clap_host_gui_t>(host, CLAP_EXT_GUI);
    gui = keep(g, g && g->resize_hints_changed && g->request_resize && g->request_show && g->request_hide && g->closed,
               "host's clap.gui is incomplete; it will not be used");

    auto* ts = find<clap_host_timer_support_t>(host, CLAP_EXT_TIMER_SUPPORT);
    timerSupport = keep(ts, ts && ts->register_timer && ts->unregister_timer,
                        "host's clap.timer-support is incomplete; it will not be used");

    auto* fd = find<clap_host_posix_fd_support_t>(host, CLAP_EXT_POSIX_FD_SUPPORT);
    posixFdSupport = keep(fd, fd && fd->register_fd && fd->modify_fd && fd->unregister_fd,
                          "host's clap.posix-fd-support is incomplete; it will not be used");
}

// A null host or a null field gives "", so callers can print or compare the result without a null
// test.
const char* HostProxy::name() const { return host && host->name ? host->name : ""; }

const char* HostProxy::version() const { return host && host->version ? host->version : ""; }

// A null id returns null without asking the host.
const void* HostProxy::getExtension(const char* id) const { return id ? find<void>(host, id) : nullptr; }

void HostProxy::logOnce(clap_log_severity severity, const char* what) const {
    if (!what) return;
    // Slots fill from the front and are never released, so a matching text, if any, lies before
    // the first empty slot. With all 48 slots taken, the loop ends and the call falls to the
    // unsorted counter.
    for (Kind& kind : kinds) {
        const char* held = kind.what.load(std::memory_order_acquire);
        if (!held) {
            // Claim the free slot; another thread may take it first with its own kind.
            if (kind.what.compare_exchange_strong(held, what, std::memory_order_acq_rel)) {
                kind.severity.store(severity, std::memory_order_relaxed);
                kind.count.fetch_add(1, std::memory_order_relaxed);
                log(severity, what);
                return;
            }
        }
        // After a failed compare-exchange, held carries the winning thread's text, so a winner
        // with the same text still gets this call counted. Address equality is tried first; strcmp
        // catches the same words stored at another address.
        if (held == what || std::strcmp(held, what) == 0) {
            kind.count.fetch_add(1, std::memory_order_relaxed);
            return;
        }
    }
    // More kinds than slots: the first of them was told, the rest are counted.
    if (unsorted.fetch_add(1, std::memory_order_relaxed) == 0) log(severity, what);
}

// Stops at the first empty slot, since slots fill in order. A count of 1 was already logged by
// logOnce, so only counts of 2 or more are logged again: a text seen 5 times becomes "... (5 times
// in all)". snprintf cuts a line longer than the 320-byte buffer.
void HostProxy::logRepeats() const {
    for (const Kind& kind : kinds) {
        const char* what = kind.what.load(std::memory_order_acquire);
        if (!what) break;
        const uint32_t n = kind.count.load(std::memory_order_relaxed);
        if (n < 2) continue;
        char line[320];
        std::snprintf(line, sizeof line, "%s (%u times in all)", what, n);
        log(kind.severity.load(std::memory_order_relaxed), line);
    }
    // unsorted also counts the first overflow call, which logOnce already logged, so a total of 4
    // gives "3 further broken rules of other kinds".
    if (const uint32_t n = unsorted.load(std::memory_order_relaxed); n > 1) {
        char line[96];
        std::snprintf(line, sizeof line, "%u further broken rules of other kinds", n - 1);
        log(CLAP_LOG_HOST_MISBEHAVING, line);
    }
}

// The count rises even when no log can be written, e.g. before init when hostLog is null, so
// misbehaviourCount sees every slip. Under Terminate the text also goes to stderr, because the
// host may have no log.
void HostProxy::report(clap_log_severity severity, const char* what) const {
    slips.fetch_add(1, std::memory_order_relaxed);
    logOnce(severity, what);
    if (misbehaviourPolicy == MisbehaviourPolicy::Terminate) {
        std::fprintf(stderr, "CLAP rule broken, stopping: %s\n", what);
        std::terminate();
    }
}

void HostProxy::hostMisbehaving(const char* what) const { report(CLAP_LOG_HOST_MISBEHAVING, what); }

void HostProxy::pluginMisbehaving(const char* what) const { report(CLAP_LOG_PLUGIN_MISBEHAVING, what); }

void HostProxy::log(clap_log_severity severity, const char* message) const {
    if (hostLog) hostLog->log(host, severity, message);
}

// Without a thread check these answer true, so onMainThreadFor and onAudioThreadFor let every call
// through.
bool HostProxy::isMainThread() const { return !threadCheck || threadCheck->is_main_thread(host); }

bool HostProxy::isAudioThread() const { return !threadCheck || threadCheck->is_audio_thread(host); }

bool HostProxy::onMainThreadFor(const char* what) const {
    if (isMainThread()) return true;
    pluginMisbehaving(what);
    return false;
}

bool HostProxy::onAudioThreadFor(const char* what) const {
    if (isAudioThread()) return true;
    pluginMisbehaving(what);
    return false;
}

// Not written as !isAudioThread(): that would answer false on a host without a thread check and
// refuse every flush there. Here a missing check lets the call through.
bool HostProxy::offAudioThreadFor(const char* what) const {
    if (!threadCheck || !threadCheck->is_audio_thread(host)) return true;
    pluginMisbehaving(what);
    return false;
}

// A core request function the host left null is skipped without a report.
void HostProxy::requestRestart() const {
    if (host && host->request_restart) host->request_restart(host);
}

void HostProxy::requestProcess() const {
    if (host && host->request_process) host->request_process(host);
}

void HostProxy::requestCallback() const {
    if (host && host->request_callback) host->request_callback(host);
}

void HostProxy::paramsRescan(clap_param_rescan_flags flags) const {
    // Under LogAndIgnore, a call from the wrong thread is dropped after the report; under
    // Terminate, report does not return.
    if (params && onMainThreadFor("clap_host_params.rescan() called off the main thread")) params->rescan(host, flags);
}

void HostProxy::paramsClear(clap_id id, clap_param_clear_flags flags) const {
    if (params && onMainThreadFor("clap_host_params.clear() called off the main thread"))
        params->clear(host, id, flags);
}

void HostProxy::paramsRequestFlush() const {
    if (params && offAudioThreadFor("clap_host_params.request_flush() called on the audio thread"))
        params->request_flush(host);
}

void HostProxy::stateMarkDirty() const {
    if (state && onMainThreadFor("clap_host_state.mark_dirty() called off the main thread")) state->mark_dirty(host);
}

void HostProxy::latencyChanged() const {
    if (latency && onMainThreadFor("clap_host_latency.changed() called off the main thread")) latency->changed(host);
}

// Unlike the main-thread wrappers around it, a tail change must come from the audio thread.
void HostProxy::tailChanged() const {
    if (tail && onAudioThreadFor("clap_host_tail.changed() called off the audio thread")) tail->changed(host);
}

void HostProxy::presetLoadOnError(uint32_t kind, const char* location, const char* loadKey, int32_t osError,
                                  const char* message) const {
    if (presetLoad && onMainThreadFor("clap_host_preset_load.on_error() called off the main thread"))
        presetLoad->on_error(host, kind, location, loadKey, osError, message);
}

void HostProxy::presetLoadLoaded(uint32_t kind, const char* location, const char* loadKey) const {
    if (presetLoad && onMainThreadFor("clap_host_preset_load.loaded() called off the main thread"))
        presetLoad->loaded(host, kind, location, loadKey);
}

// The GUI wrappers check no thread, only whether the table was kept.
void HostProxy::guiResizeHintsChanged() const {
    if (gui) gui->resize_hints_changed(host);
}

bool HostProxy::guiRequestResize(uint32_t width, uint32_t height) const {
    return gui && gui->request_resize(host, width, height);
}

bool HostProxy::guiRequestShow() const { return gui && gui->request_show(host); }

bool HostProxy::guiRequestHide() const { return gui && gui->request_hide(host); }

void HostProxy::guiClosed(bool wasDestroyed) const {
    if (gui) gui->closed(host, wasDestroyed);
}

bool HostProxy::timerSupportRegister(uint32_t periodMs, clap_id* timerId) const {
    // Short-circuit order: with no table the answer is false and nothing is reported. On the wrong
    // thread it is false after a report, and timerId is left untouched. Only then does the host
    // register the timer.
    return timerSupport && onMainThreadFor("clap_host_timer_support.register_timer() called off the main thread") &&
           timerSupport->register_timer(host, periodMs, timerId);
}

bool HostProxy::timerSupportUnregister(clap_id timerId) const {
    return timerSupport && onMainThreadFor("clap_host_timer_support.unregister_timer() called off the main thread") &&
           timerSupport->unregister_timer(host, timerId);
}

bool HostProxy::posixFdSupportRegister(int fd, clap_posix_fd_flags_t flags) const {
    return posixFdSupport && onMainThreadFor("clap_host_posix_fd_support.register_fd() called off the main thread") &&
           posixFdSupport->register_fd(host, fd, flags);
}

bool HostProxy::posixFdSupportModify(int fd, clap_posix_fd_flags_t flags) const {
    return posixFdSupport && onMainThreadFor("clap_host_posix_fd_support.modify_fd() called off the main thread") &&
           posixFdSupport->modify_fd(host, fd, flags);
}

bool HostProxy::posixFdSupportUnregister(int fd) const {
    return posixFdSupport && onMainThreadFor("clap_host_posix_fd_support.unregister_fd() called off the main thread") &&
           posixFdSupport->unregister_fd(host, fd);
}

}  // namespace clap
