/*
 * Gives a plug-in the host side of CLAP. The constructor fills the clap_host_t record with this
 * object as host_data. The static tables in Host::Tables forward each plug-in call through from to
 * the object, report it to the called hook, and keep the live state (timers, descriptors, resize
 * request, callback flag) under the mutex. extension answers lookups, checking withdrawals and
 * extra offers before the built-in tables. runOnAudioThread runs work on a fresh thread marked as
 * the audio thread and waits for it, and printLogLine formats one log message as a single stderr
 * line.
 */
#include "hosts/claphost/Host.h"

#include <cstdio>

namespace claphost {

struct Host::Tables {
    // A null message reaches the hook as an empty view.
    static constexpr clap_host_log_t log{[](const clap_host_t* h, clap_log_severity severity, const char* msg) {
        from(h).log(severity, msg ? std::string_view(msg) : std::string_view());
    }};

    static constexpr clap_host_thread_check_t threadCheck{
        [](const clap_host_t* h) { return from(h).isMainThread(); },
        [](const clap_host_t* h) { return from(h).isAudioThread(); },
    };

    static constexpr clap_host_params_t params{
        [](const clap_host_t* h, clap_param_rescan_flags flags) {
            auto& self = from(h);
            // The rescan hook sees the flags before called records the call.
            self.rescanned(flags);
            self.called(Call::ParamsRescan);
        },
        [](const clap_host_t* h, clap_id, clap_param_clear_flags) { from(h).called(Call::ParamsClear); },
        [](const clap_host_t* h) { from(h).called(Call::ParamsRequestFlush); },
    };

    static constexpr clap_host_state_t state{[](const clap_host_t* h) { from(h).called(Call::StateMarkDirty); }};
    static constexpr clap_host_latency_t latency{[](const clap_host_t* h) { from(h).called(Call::LatencyChanged); }};
    static constexpr clap_host_tail_t tail{[](const clap_host_t* h) { from(h).called(Call::TailChanged); }};

    static constexpr clap_host_preset_load_t presetLoad{
        [](const clap_host_t* h, uint32_t kind, const char* location, const char* key, int32_t osError,
           const char* msg) {
            auto& self = from(h);
            // Null strings become empty, so the report holds only valid strings; the loaded path
            // below sets the os error to 0 and the message to empty.
            self.presetLoadReported({true, kind, location ? location : "", key ? key : "", osError, msg ? msg : ""});
            self.called(Call::PresetLoadError);
        },
        [](const clap_host_t* h, uint32_t kind, const char* location, const char* key) {
            auto& self = from(h);
            self.presetLoadReported({false, kind, location ? location : "", key ? key : "", 0, ""});
            self.called(Call::PresetLoaded);
        },
    };

    static constexpr clap_host_gui_t gui{
        [](const clap_host_t* h) { from(h).called(Call::GuiResizeHintsChanged); },
        [](const clap_host_t* h, uint32_t w, uint32_t hgt) {
            auto& self = from(h);
            // The subclass hook decides, and only an accepted size is stored, replacing any not
            // taken yet, so takeResizeRequest returns the latest.
            const bool accepted = self.resizeRequested(w, hgt);
            if (accepted) {
                std::lock_guard lock(self.mutex);
                self.pendingResize.emplace(w, hgt);
            }
            self.called(Call::GuiRequestResize);
            return accepted;
        },
        [](const clap_host_t* h) {
            // Show and hide requests are only recorded and are answered true.
            from(h).called(Call::GuiRequestShow);
            return true;
        },
        [](const clap_host_t* h) {
            from(h).called(Call::GuiRequestHide);
            return true;
        },
        [](const clap_host_t* h, bool) { from(h).called(Call::GuiClosed); },
    };

    static constexpr clap_host_timer_support_t timerSupport{
        [](const clap_host_t* h, uint32_t periodMs, clap_id* id) {
            auto& self = from(h);
            // Without a place to write the id, registration fails and no call is recorded.
            if (!id) return false;
            {
                std::lock_guard lock(self.mutex);
                *id = self.nextTimerId++;
                self.timerPeriods[*id] = periodMs;
            }
            self.called(Call::TimerRegister);
            return true;
        },
        [](const clap_host_t* h, clap_id id) {
            auto& self = from(h);
            self.called(Call::TimerUnregister);
            std::lock_guard lock(self.mutex);
            // True only if the id was registered; a second unregister of the same id returns
            // false.
            return self.timerPeriods.erase(id) == 1;
        },
    };

    static constexpr clap_host_posix_fd_support_t posixFdSupport{
        [](const clap_host_t* h, int fd, clap_posix_fd_flags_t flags) {
            auto& self = from(h);
            self.called(Call::FdRegister);
            std::lock_guard lock(self.mutex);
            // emplace leaves an existing entry untouched, so registering a descriptor twice
            // returns false and keeps the first flags.
            return self.fdFlags.emplace(fd, flags).second;
        },
        [](const clap_host_t* h, int fd, clap_posix_fd_flags_t flags) {
            auto& self = from(h);
            self.called(Call::FdModify);
            std::lock_guard lock(self.mutex);
            auto it = self.fdFlags.find(fd);
            // Modifying an unregistered descriptor fails rather than adding it.
            if (it == self.fdFlags.end()) return false;
            it->second = flags;
            return true;
        },
        [](const clap_host_t* h, int fd) {
            auto& self = from(h);
            self.called(Call::FdUnregister);
            std::lock_guard lock(self.mutex);
            return self.fdFlags.erase(fd) == 1;
        },
    };
};

Host::Host(std::string name, std::string version, std::string vendor)
    : hostName(std::move(name)), hostVersion(std::move(version)), hostVendor(std::move(vendor)),
      mainThread(std::this_thread::get_id()) {
    // The name, vendor and version pointers point into this object's own strings, which live as
    // long as the host does.
    record.clap_version = CLAP_VERSION_1_2_10;
    record.host_data = this;
    record.name = hostName.c_str();
    record.vendor = hostVendor.c_str();
    record.url = "";
    record.version = hostVersion.c_str();
    // A null id gets null without reaching the virtual extension.
    record.get_extension = [](const clap_host_t* h, const char* id) { return id ? from(h).extension(id) : nullptr; };
    record.request_restart = [](const clap_host_t* h) { from(h).called(Call::RequestRestart); };
    record.request_process = [](const clap_host_t* h) { from(h).called(Call::RequestProcess); };
    record.request_callback = [](const clap_host_t* h) {
        auto& self = from(h);
        // The release store pairs with the acq_rel exchange in takeCallbackRequest; any number of
        // requests made before a take count as one.
        self.callbackPending.store(true, std::memory_order_release);
        self.called(Call::RequestCallback);
    };
}

const void* Host::extension(std::string_view wanted) {
    {
        std::lock_guard lock(mutex);
        // A withdrawal hides both extra offers and built-in tables, and an extra offer hides a
        // built-in table with the same id; the lock is released before the static scan, which
        // reads no shared state.
        if (withdrawn.count(wanted)) return nullptr;
        if (const auto extra = extraOffers.find(wanted); extra != extraOffers.end()) return extra->second;
    }
    struct Offer {
        std::string_view id;
        const void* table;
    };
    // Built once on first use; the tables are static, so the returned pointers stay valid for the
    // life of the program.
    static const Offer offers[] = {
        {CLAP_EXT_LOG, &Tables::log},
        {CLAP_EXT_THREAD_CHECK, &Tables::threadCheck},
        {CLAP_EXT_PARAMS, &Tables::params},
        {CLAP_EXT_STATE, &Tables::state},
        {CLAP_EXT_LATENCY, &Tables::latency},
        {CLAP_EXT_TAIL, &Tables::tail},
        {CLAP_EXT_PRESET_LOAD, &Tables::presetLoad},
        {CLAP_EXT_GUI, &Tables::gui},
        {CLAP_EXT_TIMER_SUPPORT, &Tables::timerSupport},
        {CLAP_EXT_POSIX_FD_SUPPORT, &Tables::posixFdSupport},
    };
    for (const auto& offer : offers)
        if (offer.id == wanted) return offer.table;
    return nullptr;
}

void Host::withdraw(std::string_view extensionId) {
    std::lock_guard lock(mutex);
    // No Host method removes an id from this set, so a withdrawal lasts for the life of the host.
    withdrawn.emplace(extensionId);
}

void Host::offer(std::string_view extensionId, const void* table) {
    std::lock_guard lock(mutex);
    // A second offer under the same id replaces the earlier table pointer.
    extraOffers[std::string(extensionId)] = table;
}

void Host::runOnAudioThread(const std::function<void()>& work) {
    // Capturing work by reference holds because join below returns only after the thread has
    // finished.
    std::thread worker([&] {
        becomeAudioThread();
        work();
        // Clearing the id afterwards means isAudioThread is false on every thread until the next
        // mark.
        audioThread.store(std::thread::id{}, std::memory_order_release);
    });
    worker.join();
}

bool Host::isMainThread() const { return std::this_thread::get_id() == mainThread; }

bool Host::isAudioThread() const { return std::this_thread::get_id() == audioThread.load(std::memory_order_acquire); }

std::optional<std::pair<uint32_t, uint32_t>> Host::takeResizeRequest() {
    std::lock_guard lock(mutex);
    // exchange hands back the pending size and leaves none, so each accepted request is taken only
    // once.
    return std::exchange(pendingResize, std::nullopt);
}

// Returns a copy taken under the lock, so the caller can read it while the plug-in changes the
// live map.
std::map<clap_id, uint32_t> Host::timers() const {
    std::lock_guard lock(mutex);
    return timerPeriods;
}

std::map<int, clap_posix_fd_flags_t> Host::fds() const {
    std::lock_guard lock(mutex);
    return fdFlags;
}

namespace {
const char* severityName(clap_log_severity severity) {
    switch (severity) {
    case CLAP_LOG_DEBUG: return "debug";
    case CLAP_LOG_INFO: return "info";
    case CLAP_LOG_WARNING: return "warning";
    case CLAP_LOG_ERROR: return "error";
    case CLAP_LOG_FATAL: return "fatal";
    case CLAP_LOG_HOST_MISBEHAVING: return "host misbehaving";
    case CLAP_LOG_PLUGIN_MISBEHAVING: return "plug-in misbehaving";
    }
    // A value outside the listed severities is printed as "log".
    return "log";
}
}  // namespace

void printLogLine(std::string_view program, clap_log_severity severity, std::string_view message) {
    std::string line;
    // 24 covers the two ": " separators (4), the longest severity name (19) and the newline (1).
    line.reserve(program.size() + message.size() + 24);
    line.append(program).append(": ").append(severityName(severity)).append(": ");
    // A message "a\nb" is printed as "a b".
    for (const char c : message) line.push_back(c == '\n' || c == '\r' ? ' ' : c);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace claphost
