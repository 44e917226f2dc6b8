#pragma once
// The Settings page: the global parameters that are not on the synthesis pages (MPE,
// pitch-bend override and range, aftertouch smoothing, oversampling, MTS-ESP, output
// limiter, the five controller numbers), the tuning file with the live tuning status,
// the editor preferences (eye candy, how modulation popups open, tooltips), Save for the
// start-up defaults and, in the stand-alone host, the audio and MIDI device rows with the
// MIDI channel. Parameter edits go to the rig as gestures; everything else leaves through
// a callback or the instance's device record. Main thread only.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/widgets/ScaledFrame.h"
#include "params/DeviceRecord.h"

namespace tarnwick {

class CommitField;
class Knob;
class MtsTuning;
class Parameter;
class ParameterRig;
class PillButton;
class SegmentSwitch;

class SettingsPanel : public Panel {
public:
    enum SwitchId : int { kMpe, kBendOverride, kAtSmoothing, kOversampling, kMtsEsp, kRetune, kLimiter, kSwitchCount };
    enum TuningRow : int { kFileRow, kButtonsRow, kMtsRow, kRetuneRow, kPlayingRow, kMessageRow };
    static constexpr int kNumberFields = 6;
    static constexpr int kDeviceButtons = 7;

    // `devices`: the instance's own stand-alone device record, null in other hosts.
    SettingsPanel(ParameterRig& rig, const DeviceSettings* devices);
    ~SettingsPanel() override;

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

    const MtsTuning* tuning = nullptr;

    void refreshControls();
    void refreshDeviceRows();
    bool showsDeviceRows() const { return devices != nullptr; }

    void setEyeCandy(int tier);
    void setModOpen(int mode);
    void setTooltipsOn(bool on);
    void setTuningMessage(std::string text);
    const std::string& tuningMessage() const { return message; }
    int eyeCandyShown() const;
    int modOpenShown() const;
    bool tooltipsShown() const;

    std::string tuningStatus() const;
    std::string mtsState() const;
    const std::string& deviceStatus() const { return status; }

    void openDeviceMenu(int index);
    void pickDeviceRow(int index, int choice);
    static std::vector<std::string> channelChoices();

    // Layout in design units, page coordinates.
    ui::Bounds numberBoxBounds(int i) const;
    ui::Bounds deviceRowBounds(int i) const { return {556.f, 168.f + 26.f * static_cast<float>(i), 384.f, 20.f}; }
    float deviceMenuWidth(int i) const;
    const DeviceRow* deviceRow(int i) const;
    int deviceRowCount() const;
    ui::Bounds tuningRowBounds(int row) const { return {60.f, 346.f + 26.f * static_cast<float>(row), 464.f, 20.f}; }
    // The y of the "Output Limiter", "Open Modulation Panels" and "Tooltips" titles.
    float limiterY() const;
    float modOpenY() const { return limiterY() + 72.f; }
    float tooltipsY() const { return limiterY() + 144.f; }
    void layoutDeviceMenus();

    // The controls, for the editor's tests and screens.
    SegmentSwitch& parameterSwitch(int id) { return *switches[static_cast<std::size_t>(id)].control; }
    CommitField& numberField(int i) { return *fields[static_cast<std::size_t>(i)].control; }
    PillButton& deviceButton(int i) { return *deviceButtons[static_cast<std::size_t>(i)]; }
    PillButton& saveButton() { return *save; }
    SegmentSwitch& tooltipsSwitch() { return *tooltipsChoice; }
    void commitNumber(int index);

    void draw(ui::Canvas& canvas) override;
    void resized() override;
    void pixelScaleChanged() override { resized(); }
    TooltipText tooltipAt(ui::Point point) const override;

private:
    struct SwitchSlot {
        std::unique_ptr<SegmentSwitch> control;
        Parameter* parameter = nullptr;
        unsigned int id = 0;
        int shown = -1;
    };
    struct FieldSlot {
        std::unique_ptr<CommitField> control;
        Parameter* parameter = nullptr;
        unsigned int id = 0;
        double shown = -1.0;
    };

    void addSwitch(SwitchId id, unsigned int parameterId, float segmentWidth);
    void addNumberField(int index, unsigned int parameterId, int maxCharacters);
    void setStepped(Parameter* parameter, int index);
    void place(ui::Frame& frame, float x, float y, float w, float h);

    ParameterRig& rig;
    std::array<SwitchSlot, kSwitchCount> switches;
    std::array<FieldSlot, kNumberFields> fields;
    std::unique_ptr<SegmentSwitch> eyeCandyChoice, modOpenChoice, tooltipsChoice;
    std::unique_ptr<Knob> attack, decay;
    std::unique_ptr<PillButton> save, loadTun, clearTun;
    const DeviceSettings* devices = nullptr;
    std::vector<DeviceRow> rows;
    std::array<std::unique_ptr<PillButton>, kDeviceButtons> deviceButtons;
    std::string status;
    int midiChannel = -1;
    int tuningSeen = -1;
    std::string playing, mts;
    std::string message;
};

}  // namespace tarnwick
