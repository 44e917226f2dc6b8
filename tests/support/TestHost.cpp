#include "tests/support/TestHost.h"

namespace testhost {

struct TestHost::Tables {
    static constexpr clap_host_log_t log{[](const clap_host_t* h, clap_log_severity severity, const char* msg) {
        auto& self = from(h);
        std::lock_guard lock(self.mutex);
        self.logEntries.push_back({severity, msg ? msg : ""});
    }};

    static constexpr clap_host_thread_check_t threadCheck{
        [](const clap_host_t* h) { return from(h).isMainThread(); },
        [](const clap_host_t* h) { return from(h).isAudioThread(); },
    };

    static constexpr clap_host_params_t params{
        [](const clap_host_t* h, clap_param_rescan_flags flags) {
            auto& self = from(h);
            {
                std::lock_guard lock(self.mutex);
                self.rescanFlags.push_back(flags);
            }
            self.bump(Call::ParamsRescan);
        },
        [](const clap_host_t* h, clap_id, clap_param_clear_flags) { from(h).bump(Call::ParamsClear); },
        [](const clap_host_t* h) { from(h).bump(Call::ParamsRequestFlush); },
    };
    static constexpr clap_host_params_t paramsIncomplete{params.rescan, params.clear, nullptr};

    static constexpr clap_host_state_t state{[](const clap_host_t* h) { from(h).bump(Call::StateMarkDirty); }};
    static constexpr clap_host_latency_t latency{[](const clap_host_t* h) { from(h).bump(Call::LatencyChanged); }};
    static constexpr clap_host_tail_t tail{[](const clap_host_t* h) { from(h).bump(Call::TailChanged); }};

    static constexpr clap_host_preset_load_t presetLoad{
        [](const clap_host_t* h, uint32_t kind, const char* location, const char* key, int32_t osError,
           const char* msg) {
            auto& self = from(h);
            {
                std::lock_guard lock(self.mutex);
                self.presetReports.push_back(
                    {true, kind, location ? location : "", key ? key : "", osError, msg ? msg : ""});
            }
            self.bump(Call::PresetLoadError);
        },
        [](const clap_host_t* h, uint32_t kind, const char* location, const char* key) {
            auto& self = from(h);
            {
                std::lock_guard lock(self.mutex);
                self.presetReports.push_back({false, kind, location ? location : "", key ? key : "", 0, ""});
            }
            self.bump(Call::PresetLoaded);
        },
    };

    static constexpr clap_host_gui_t gui{
        [](const clap_host_t* h) { from(h).bump(Call::GuiResizeHintsChanged); },
        [](const clap_host_t* h, uint32_t w, uint32_t hgt) {
            auto& self = from(h);
            {
                std::lock_guard lock(self.mutex);
                self.resizes.emplace_back(w, hgt);
            }
            self.bump(Call::GuiRequestResize);
            return self.guiResizeAnswer;
        },
        [](const clap_host_t* h) {
            from(h).bump(Call::GuiRequestShow);
            return true;
        },
        [](const clap_host_t* h) {
            from(h).bump(Call::GuiRequestHide);
            return true;
        },
        [](const clap_host_t* h, bool) { from(h).bump(Call::GuiClosed); },
    };

    static constexpr clap_host_timer_support_t timerSupport{
        [](const clap_host_t* h, uint32_t periodMs, clap_id* id) {
            auto& self = from(h);
            if (!id) return false;
            {
                std::lock_guard lock(self.mutex);
                *id = self.nextTimerId++;
                self.timerPeriods[*id] = periodMs;
            }
            self.bump(Call::TimerRegister);
            return true;
        },
        [](const clap_host_t* h, clap_id id) {
            auto& self = from(h);
            self.bump(Call::TimerUnregister);
            std::lock_guard lock(self.mutex);
            return self.timerPeriods.erase(id) == 1;
        },
    };

    static constexpr clap_host_posix_fd_support_t posixFdSupport{
        [](const clap_host_t* h, int fd, clap_posix_fd_flags_t flags) {
            auto& self = from(h);
            self.bump(Call::FdRegister);
            std::lock_guard lock(self.mutex);
            return self.fdFlags.emplace(fd, flags).second;
        },
        [](const clap_host_t* h, int fd, clap_posix_fd_flags_t flags) {
            auto& self = from(h);
            self.bump(Call::FdModify);
            std::lock_guard lock(self.mutex);
            auto it = self.fdFlags.find(fd);
            if (it == self.fdFlags.end()) return false;
            it->second = flags;
            return true;
        },
        [](const clap_host_t* h, int fd) {
            auto& self = from(h);
            self.bump(Call::FdUnregister);
            std::lock_guard lock(self.mutex);
            return self.fdFlags.erase(fd) == 1;
        },
    };
};

TestHost::TestHost(std::string name, std::string version)
    : hostName(std::move(name)), hostVersion(std::move(version)), mainThread(std::this_thread::get_id()) {
    record.clap_version = CLAP_VERSION_1_2_10;
    record.host_data = this;
    record.name = hostName.c_str();
    record.vendor = "Korvane test bench";
    record.url = "";
    record.version = hostVersion.c_str();
    record.get_extension = [](const clap_host_t* h, const char* id) { return from(h).extension(id); };
    record.request_restart = [](const clap_host_t* h) { from(h).bump(Call::RequestRestart); };
    record.request_process = [](const clap_host_t* h) { from(h).bump(Call::RequestProcess); };
    record.request_callback = [](const clap_host_t* h) {
        auto& self = from(h);
        self.callbackPending.store(true, std::memory_order_release);
        self.bump(Call::RequestCallback);
    };
}

const void* TestHost::extension(const char* id) {
    if (!id) return nullptr;
    const std::string_view wanted(id);
    std::lock_guard lock(mutex);
    queries.emplace_back(wanted);
    if (withdrawn.count(wanted)) return nullptr;
    if (incomplete.count(wanted)) return wanted == CLAP_EXT_PARAMS ? &Tables::paramsIncomplete : nullptr;
    if (const auto extra = extraOffers.find(wanted); extra != extraOffers.end()) return extra->second;

    struct Offer {
        std::string_view id;
        const void* table;
    };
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

void TestHost::withdraw(std::string_view extensionId) {
    std::lock_guard lock(mutex);
    withdrawn.emplace(extensionId);
}

void TestHost::offer(std::string_view extensionId, const void* table) {
    std::lock_guard lock(mutex);
    extraOffers[std::string(extensionId)] = table;
}

void TestHost::offerIncomplete(std::string_view extensionId) {
    std::lock_guard lock(mutex);
    incomplete.emplace(extensionId);
}

void TestHost::runOnAudioThread(const std::function<void()>& work) {
    std::thread worker([&] {
        becomeAudioThread();
        work();
        audioThread.store(std::thread::id{}, std::memory_order_release);
    });
    worker.join();
}

bool TestHost::isMainThread() const { return std::this_thread::get_id() == mainThread; }

bool TestHost::isAudioThread() const {
    return std::this_thread::get_id() == audioThread.load(std::memory_order_acquire);
}

std::vector<LogEntry> TestHost::logs() const {
    std::lock_guard lock(mutex);
    return logEntries;
}

bool TestHost::logged(clap_log_severity severity, std::string_view part) const {
    std::lock_guard lock(mutex);
    for (const auto& e : logEntries)
        if (e.severity == severity && e.message.find(part) != std::string::npos) return true;
    return false;
}

std::vector<std::string> TestHost::extensionQueries() const {
    std::lock_guard lock(mutex);
    return queries;
}

std::vector<clap_param_rescan_flags> TestHost::rescans() const {
    std::lock_guard lock(mutex);
    return rescanFlags;
}

std::vector<PresetLoadReport> TestHost::presetLoadReports() const {
    std::lock_guard lock(mutex);
    return presetReports;
}

std::vector<std::pair<uint32_t, uint32_t>> TestHost::resizeRequests() const {
    std::lock_guard lock(mutex);
    return resizes;
}

std::map<clap_id, uint32_t> TestHost::timers() const {
    std::lock_guard lock(mutex);
    return timerPeriods;
}

std::map<int, clap_posix_fd_flags_t> TestHost::fds() const {
    std::lock_guard lock(mutex);
    return fdFlags;
}

void TestHost::clearRecords() {
    for (auto& c : counts) c.store(0, std::memory_order_release);
    callbackPending.store(false, std::memory_order_release);
    std::lock_guard lock(mutex);
    logEntries.clear();
    queries.clear();
    rescanFlags.clear();
    presetReports.clear();
    resizes.clear();
}

}  // namespace testhost
