#pragma once
// The recording host of the tests: the product's host (hosts/claphost) with
// every call of the plug-in counted and what it said kept, so tests can
// assert on what the plug-in asked of its host. A test can also withdraw an
// extension, offer it with a missing function, or refuse resize requests.

#include "hosts/claphost/Host.h"

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testhost {

using claphost::Call;
using claphost::PresetLoadReport;

struct LogEntry {
    clap_log_severity severity;
    std::string message;
};

class TestHost : public claphost::Host {
public:
    explicit TestHost(std::string name = "Tarnwick Test Host", std::string version = "1.0");

    // ---- what the host offers ----
    void offerIncomplete(std::string_view extensionId);  // the table has a null function
    void setGuiResizeAnswer(bool accept) { guiResizeAnswer = accept; }

    // ---- what the plug-in did ----
    int calls(Call call) const { return counts[static_cast<size_t>(call)].load(std::memory_order_acquire); }
    std::vector<LogEntry> logs() const;
    bool logged(clap_log_severity severity, std::string_view part) const;
    std::vector<std::string> extensionQueries() const;
    std::vector<clap_param_rescan_flags> rescans() const;
    std::vector<PresetLoadReport> presetLoadReports() const;
    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests() const;
    void clearRecords();

protected:
    void called(Call call) override { counts[static_cast<size_t>(call)].fetch_add(1, std::memory_order_acq_rel); }
    void log(clap_log_severity severity, std::string_view message) override;
    void rescanned(clap_param_rescan_flags flags) override;
    void presetLoadReported(const PresetLoadReport& report) override;
    bool resizeRequested(uint32_t width, uint32_t height) override;
    const void* extension(std::string_view id) override;

private:
    std::atomic<bool> guiResizeAnswer{true};
    std::array<std::atomic<int>, static_cast<size_t>(Call::Count)> counts{};

    mutable std::mutex mutex;  // guards everything below
    std::set<std::string, std::less<>> incomplete;
    clap_host_params_t incompleteParams{};
    std::vector<LogEntry> logEntries;
    std::vector<std::string> queries;
    std::vector<clap_param_rescan_flags> rescanFlags;
    std::vector<PresetLoadReport> presetReports;
    std::vector<std::pair<uint32_t, uint32_t>> resizes;
};

}  // namespace testhost
