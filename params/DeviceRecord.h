#pragma once
// The device-menu record between the stand-alone host's device features and the
// settings page: rows to show, a pick to send back, a status line. Plain data and
// callables, no CLAP: the editor sees only this.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarnwick {

// One menu row of the stand-alone host's device settings.
struct DeviceRow {
    std::string label;
    std::vector<std::string> choices;  // the texts shown
    int32_t selected = -1;             // index into choices, -1 for none
    std::string text;                  // shown when there are no choices
    bool wide = false;
};

struct DeviceSettings {
    std::function<std::vector<DeviceRow>()> rows;
    std::function<void(int row, int choice)> pick;
    std::function<std::string()> status;
};

}  // namespace tarnwick
