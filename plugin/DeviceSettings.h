#pragma once
// Audio and MIDI device choice offered by the stand-alone host, as the
// settings page sees it. One process-wide record pointer exists (null until
// a stand-alone host's instance publishes one); only the main thread uses it.

#include "clap/HostProxy.h"

#include <functional>
#include <string>
#include <vector>

namespace tarnwick
{

// One row of the stand-alone host's device settings; the settings page
// fills and reads it, the plug-in core only passes it along.
struct DeviceRow
{
    std::string label;
    std::vector<std::string> choices;
    int selected = -1;
};

struct DeviceSettings
{
    std::function<std::vector<DeviceRow>()> rows;
    std::function<void(int row, int choice)> choose;
    std::function<std::string()> status;
};

void setDeviceSettings(const DeviceSettings* settings);
const DeviceSettings* deviceSettings();

// Keeps the stand-alone host's features extension when the host offers it
// and then publishes its own device-settings record; without the extension
// it publishes nothing and the instance drops it again. Main thread only.
class StandaloneFeatureDevices
{
public:
    static constexpr const char* kExtensionId = "clap-wrapper.standalone-features.draft/6";

    explicit StandaloneFeatureDevices(const clap::HostProxy& host);
    ~StandaloneFeatureDevices();
    StandaloneFeatureDevices(const StandaloneFeatureDevices&) = delete;
    StandaloneFeatureDevices& operator=(const StandaloneFeatureDevices&) = delete;

    bool foundFeatures() const { return features != nullptr; }

private:
    const void* features = nullptr;
    DeviceSettings record;
};

} // namespace tarnwick
