/*
 * Records what the plug-in asks of its host. Each override appends to its list under the one
 * mutex, so the plug-in's threads and the test thread can share them. Call counts and the resize
 * answer are atomics, used without that lock. Getters return copies taken under the lock, so a
 * test reads a consistent snapshot while the plug-in keeps calling. extension can hand back a copy
 * of the params table with request_flush nulled.
 */
#include "tests/support/TestHost.h"

namespace testhost {

TestHost::TestHost(std::string name, std::string version)
    : Host(std::move(name), std::move(version), "Korvane test bench") {}

void TestHost::log(clap_log_severity severity, std::string_view message) {
    std::lock_guard lock(mutex);
    logEntries.push_back({severity, std::string(message)});
}

void TestHost::rescanned(clap_param_rescan_flags flags) {
    std::lock_guard lock(mutex);
    rescanFlags.push_back(flags);
}

void TestHost::presetLoadReported(const PresetLoadReport& report) {
    std::lock_guard lock(mutex);
    presetReports.push_back(report);
}

bool TestHost::resizeRequested(uint32_t width, uint32_t height) {
    {
        std::lock_guard lock(mutex);
        resizes.emplace_back(width, height);
    }
    // The request is recorded whether it is accepted or refused; the answer is read after the lock
    // is released.
    return guiResizeAnswer.load(std::memory_order_acquire);
}

const void* TestHost::extension(std::string_view id) {
    {
        std::lock_guard lock(mutex);
        queries.emplace_back(id);
        // incomplete uses std::less<>, so a string_view looks it up without building a string.
        if (incomplete.count(id)) {
            const auto* full = static_cast<const clap_host_params_t*>(Host::extension(id));
            // Only params can be offered incomplete; any other id marked incomplete, or params the
            // base lacks, is withdrawn entirely as null.
            if (id != CLAP_EXT_PARAMS || !full) return nullptr;
            // The host's own table, short of its last function.
            incompleteParams = *full;
            incompleteParams.request_flush = nullptr;
            return &incompleteParams;
        }
    }
    // The base lookup runs outside the lock.
    return Host::extension(id);
}

void TestHost::offerIncomplete(std::string_view extensionId) {
    std::lock_guard lock(mutex);
    incomplete.emplace(extensionId);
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

void TestHost::clearRecords() {
    // The counters and the base's pending requests are cleared before the lock is taken, so the
    // lists and counts are not reset in one atomic step.
    for (auto& c : counts) c.store(0, std::memory_order_release);
    takeCallbackRequest();
    takeResizeRequest();
    std::lock_guard lock(mutex);
    logEntries.clear();
    queries.clear();
    rescanFlags.clear();
    presetReports.clear();
    resizes.clear();
}

}  // namespace testhost
