#pragma once
// STAND-IN for the Genetics page (breeding tree and perform surface). The real page
// replaces this file and keeps these members, which the editor fills and calls.
#include <functional>
#include <string>
#include <vector>

#include "editor/widgets/ScaledFrame.h"

namespace tarnwick {

class ParameterRig;
class GestureLoop;

class GeneticsPanel : public Panel {
public:
    GeneticsPanel(ParameterRig& rig, GestureLoop& loop) : Panel("Genetics"), rig(rig), loop(loop) {}

    std::function<std::string()> presetName;
    std::function<void(const std::string& name)> onApplyName;
    std::function<void(std::vector<std::string> items, int selected, ui::Point anchor, std::function<void(int)> onPick,
                       float width)>
        onChoiceList;

    void refreshControls() {}
    // Reopens the overlay with the name when it is showing; the stand-in only remembers it.
    void presetLoaded(const std::string& name) { lastLoaded = name; }
    const std::string& lastPresetLoaded() const { return lastLoaded; }

private:
    ParameterRig& rig;
    GestureLoop& loop;
    std::string lastLoaded;
};

}  // namespace tarnwick
