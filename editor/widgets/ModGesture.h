#pragma once
// How controls ask for their modulation popup, one setting for the whole process.
#include <cstdint>

namespace tarnwick::mod_gesture {

namespace detail {
// 0 right-click or Control-click, 1 press and hold; negative (initially -1) means not yet
// set and reads as right-click. The editor writes it from the settings store; knobs and
// source tokens only read it. Main thread only.
extern std::int32_t g_open;
}  // namespace detail

// Whether the effective setting is press and hold.
inline bool holdToOpen() { return detail::g_open == 1; }

}  // namespace tarnwick::mod_gesture
