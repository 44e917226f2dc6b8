#pragma once
// STAND-IN for the Settings page. The real page replaces this file and keeps these
// members: the switches the editor sets without callbacks, the tuning message, and the
// callbacks the editor fills.
#include <functional>
#include <string>
#include <vector>

#include "editor/widgets/ScaledFrame.h"

namespace tarnwick {

class ParameterRig;
class MtsTuning;

class SettingsPanel : public Panel {
public:
    explicit SettingsPanel(ParameterRig& rig) : Panel("Settings"), rig(rig) {}

    void setEyeCandy(int tier) { eyeCandy = tier; }
    void setModOpen(int mode) { modOpen = mode; }
    void setTooltipsOn(bool on) { tooltipsOn = on; }
    void refreshControls() {}
    // Rebuilds the stand-alone device rows; only when the stand-alone device settings exist.
    void refreshDeviceRows() {}
    bool showsDeviceRows() const { return false; }
    // Shows the text under the tuning row; an empty text hides it.
    void setTuningMessage(std::string text)
    {
        if (text == message)
            return;
        message = std::move(text);
        redraw();
    }
    const std::string& tuningMessage() const { return message; }

    int eyeCandyShown() const { return eyeCandy; }
    int modOpenShown() const { return modOpen; }
    bool tooltipsShown() const { return tooltipsOn; }

    const MtsTuning* tuning = nullptr;

    std::function<void(int tier)> onEyeCandy;
    std::function<void(int mode)> onModOpen;
    std::function<void(bool on)> onTooltips;
    std::function<void()> onSaveDefaults;
    std::function<void(unsigned int id)> onReadoutBegin;
    std::function<void()> onReadoutEnd;
    std::function<void()> onLoadTuning;
    std::function<void()> onClearTuning;
    std::function<void(std::vector<std::string> items, int selected, ui::Point anchor, std::function<void(int)> onPick,
                       float width)>
        onChoiceList;
    std::function<int()> getMidiChannel;
    std::function<void(int channel)> setMidiChannel;

private:
    ParameterRig& rig;
    int eyeCandy = 2;
    int modOpen = 0;
    bool tooltipsOn = true;
    std::string message;
};

}  // namespace tarnwick
