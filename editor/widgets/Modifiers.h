#pragma once
// Modifier keys by what they mean to the widgets rather than by their bits, so one rule
// holds on every platform: Shift makes edits fine, and the platform's command key
// (Control on Linux and Windows, Control or Command on macOS) is the secondary-click
// modifier.
#include "ui/Events.h"

namespace tarnwick::modifiers {

inline bool isFine(int mods) { return (mods & ui::kModifierShift) != 0; }

inline bool isCommand(int mods) {
    return (mods & (ui::kModifierRegCtrl | ui::kModifierMacCtrl | ui::kModifierCmd)) != 0;
}

}  // namespace tarnwick::modifiers
