#pragma once
// The editor's five pages, as the top bar's icons and the rig's stored page number them.
#include <cstdint>

namespace tarnwick {

enum PanelId : std::int32_t {
    kPanelGenetics = 0,
    kPanelSynthesizer = 1,
    kPanelEffects = 2,
    kPanelSettings = 3,
    kPanelInfo = 4,
};
inline constexpr int kNumPanels = 5;

}  // namespace tarnwick
