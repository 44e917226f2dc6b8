#pragma once
// The macro panel along the window's lower edge: the four macros (knob, token, name),
// the Portamento, Tune and Master knobs, the Range and voice-mode dot groups, the output
// meter and the row of module icon buttons that reveal modules on the strip. Everything
// the panel does beyond writing its parameters goes through the callbacks the editor
// fills. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/modulation/MacroDot.h"
#include "editor/modulation/ModModule.h"

namespace ui {
class TextEditor;
}

namespace tarnwick {

class DotGroup;
class Knob;
class LedMeter;
class ParameterRig;
struct MeterSource;

// One macro: a knob for parameter 6000 + i, the token of source 8 + i and a name field
// that shows the macro's display name.
class MacroControl : public ScaledFrame {
public:
    MacroControl(ParameterRig& rig, int index);
    ~MacroControl() override;

    std::function<void(int macro, ui::Point windowPoint)> onDragStart;
    std::function<void(int macro, ui::Point windowPoint)> onDragMove;
    std::function<void(int macro, ui::Point windowPoint)> onDrop;
    std::function<void()> onDragCancel;
    std::function<void(int macro)> onOpenPopup;
    std::function<void(unsigned int id)> onReadoutBegin;
    std::function<void()> onReadoutEnd;

    // Every editor tick: the knob, then the name (committed when the field just lost focus).
    void refreshFromParameter();
    // Stores the field's text as the macro's name; the default text removes the user name.
    void commitName();
    // Drops a running edit without storing it: the patch under it was replaced.
    void cancelNameEdit();
    void setDotVisible(bool visible);
    void setDotAssigned(bool assigned);
    ui::Point dotCentreInWindow() const;

    int index() const { return macro; }
    bool isEditingName() const { return editingName; }
    Knob& knob() { return *knobWidget; }
    MacroDot& token() { return *dot; }
    ui::TextEditor& nameField() { return *field; }

    void resized() override;
    void dpiChanged() override { resized(); }
    void pixelScaleChanged() override { resized(); }

private:
    std::uint32_t paramId() const;
    std::string defaultName() const;

    ParameterRig& rig;
    int macro;
    bool editingName = false;
    std::string nameAtEditStart;  // the rig's name when the user began typing
    std::unique_ptr<Knob> knobWidget;
    std::unique_ptr<MacroDot> dot;
    std::unique_ptr<ui::TextEditor> field;
};

class MacroPanel : public ScaledFrame {
public:
    explicit MacroPanel(ParameterRig& rig);
    ~MacroPanel() override;

    std::function<void(int macro, ui::Point windowPoint)> onDragStart;
    std::function<void(int macro, ui::Point windowPoint)> onDragMove;
    std::function<void(int macro, ui::Point windowPoint)> onDrop;
    std::function<void()> onDragCancel;
    std::function<void(int macro)> onOpenPopup;
    std::function<void(unsigned int id)> onReadoutBegin;
    std::function<void()> onReadoutEnd;
    std::function<void(unsigned int id, int index)> onChoiceReadout;
    std::function<void(ModModule::Icon icon)> onRevealModule;

    void setMeterSource(const MeterSource* source);
    void setSteppedParameter(unsigned int id, int index);
    void setDotsVisible(bool visible);
    bool dotsVisible() const { return dots; }
    // The centre of macro 0..3's token in window coordinates; (0, 0) for any other index.
    ui::Point dotCentreInWindow(int macro) const;
    void refreshAssignments(const std::vector<ModAssignment>& rows);
    void refreshControls();
    // A patch replacement cancels every name being typed.
    void cancelNameEdits();

    MacroControl& control(int macro) { return *controls[static_cast<std::size_t>(macro)]; }
    const std::vector<std::unique_ptr<ModIconButton>>& iconButtons() const { return buttons; }
    DotGroup& rangeGroup() { return *rangeDots; }
    DotGroup& voiceModeGroup() { return *voiceModeDots; }
    Knob& portamento() { return *portamentoKnob; }
    Knob& tune() { return *tuneKnob; }
    Knob& master() { return *masterKnob; }
    LedMeter& outputMeter() { return *meter; }

    void draw(ui::Canvas& canvas) override;
    void resized() override;
    TooltipText tooltipAt(ui::Point point) const override;
    void pixelScaleChanged() override { resized(); }

private:
    std::unique_ptr<Knob> makeKnob(unsigned int id, int ledMode);
    void refreshDots(unsigned int id, DotGroup& group, int& shown);

    ParameterRig& rig;
    std::unique_ptr<MacroControl> controls[4];
    std::vector<std::unique_ptr<ModIconButton>> buttons;
    std::unique_ptr<DotGroup> rangeDots;
    std::unique_ptr<DotGroup> voiceModeDots;
    std::unique_ptr<Knob> portamentoKnob;
    std::unique_ptr<Knob> tuneKnob;
    std::unique_ptr<Knob> masterKnob;
    std::unique_ptr<LedMeter> meter;
    int shownRange = -1;
    int shownVoiceMode = -1;
    bool dots = true;
};

}  // namespace tarnwick
