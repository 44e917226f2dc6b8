#pragma once
// Audio and MIDI device choice offered by the stand-alone host, as the
// settings page sees it. Each instance in the stand-alone host owns one
// record and hands it to its own editor; the process-wide pointer only tells
// which record was published last. Main thread only.

#include "clap/ClapStandaloneFeatures.h"
#include "clap/HostProxy.h"
#include "params/DeviceRecord.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {

void setDeviceSettings(const DeviceSettings* settings);
const DeviceSettings* deviceSettings();

// Turns the stand-alone host's features extension into device rows and
// publishes them; without the extension it publishes nothing. Main thread only.
class StandaloneFeatureDevices {
public:
    static constexpr const char* kExtensionId = CLAP_EXT_STANDALONE_FEATURES;
    static constexpr const char* kAllMidiInputs = "All";

    enum Kind : uint32_t {
        kDriver = 0,
        kOutput = 1,
        kChannels = 2,
        kSampleRate = 3,
        kBufferSize = 4,
        kMidiInput = 5,
    };

    // The configuration as this code sees it.
    struct Current {
        std::string driverId;
        std::string outputId;
        uint32_t sampleRate = 0;
        uint32_t bufferSize = 0;
        uint32_t firstOutputChannel = 0;
    };

    explicit StandaloneFeatureDevices(const clap::HostProxy& host);
    ~StandaloneFeatureDevices();
    StandaloneFeatureDevices(const StandaloneFeatureDevices&) = delete;
    StandaloneFeatureDevices& operator=(const StandaloneFeatureDevices&) = delete;

    bool foundFeatures() const { return features != nullptr; }
    // This instance's record; null without the extension.
    const DeviceSettings* settings() const { return features ? &record : nullptr; }

    Current current() const;
    bool request(const Current& c);
    std::vector<DeviceRow> rows();
    void pick(int row, int choice);
    std::string status() const;

private:
    bool queryConfiguration(clap_wrapper_standalone_configuration_t& out) const;
    std::vector<clap_wrapper_standalone_endpoint_t> endpoints(uint32_t kind) const;

    const clap_host_t* host = nullptr;
    const clap_wrapper_standalone_features_t* features = nullptr;
    DeviceSettings record;
    std::vector<Kind> kinds;
    std::vector<std::vector<std::string>> values;
    bool requested = false;
    Current stored;
};

}  // namespace tarnwick
