#include "plugin/DeviceSettings.h"

namespace tarnwick
{
namespace
{
const DeviceSettings* published = nullptr; // main thread only
}

void setDeviceSettings(const DeviceSettings* settings)
{
    published = settings;
}

const DeviceSettings* deviceSettings()
{
    return published;
}

StandaloneFeatureDevices::StandaloneFeatureDevices(const clap::HostProxy& host)
    : features(host.getExtension(kExtensionId))
{
    if (!features)
        return;
    // The device table itself arrives with the settings page; until then the
    // record lists no rows and reports no status.
    record.rows = [] { return std::vector<DeviceRow>{}; };
    record.choose = [](int, int) {};
    record.status = [] { return std::string(); };
    setDeviceSettings(&record);
}

StandaloneFeatureDevices::~StandaloneFeatureDevices()
{
    if (deviceSettings() == &record)
        setDeviceSettings(nullptr);
}

} // namespace tarnwick
