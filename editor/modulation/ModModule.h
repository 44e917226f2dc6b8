#pragma once
// STAND-IN for the modulation module base and the strip's modules. The real base and
// modules replace this file and keep the members the editor and the strip use: the
// source rows (label, activity), the module drop rows, the open state and the token
// centres. Until then a stand-in module is a titled box with its source rows and, for
// modules with inputs, drop rows that accept a dragged source. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "editor/widgets/ScaledFrame.h"
#include "engine/ModSource.h"
#include "plugin/params/ModRouting.h"

namespace tarnwick {

class Knob;

class ModModule : public ScaledFrame {
public:
    enum class Icon : std::int32_t
    {
        MidiInput,
        Envelope,
        FunctionGenerator,
        Lfo,
        Sequencer,
        Keyboard,
    };
    struct SourceRow {
        dsp::ModSource source = 0;
        std::string label;
        bool active = false;
    };
    // A destination a dragged source can be dropped on, in design units inside the module.
    struct DropRow {
        std::uint32_t id = 0;
        ui::Bounds area;
    };

    ModModule(std::string title, Icon icon, dsp::ModSource ownSource, float expandedWidth);

    const std::string& title() const { return moduleTitle; }
    Icon icon() const { return moduleIcon; }
    dsp::ModSource ownSource() const { return own; }

    void addSourceRow(dsp::ModSource source, std::string label);
    void addDropRow(std::uint32_t id, ui::Bounds designArea);
    // Gives the label to the first row of that source whose label differs.
    void setRowLabel(dsp::ModSource source, const std::string& label);
    // Sets the flag of the first row of that source whose flag differs.
    void setRowActive(dsp::ModSource source, bool active);
    const std::vector<SourceRow>& rows() const { return sourceRows; }
    bool ownsSource(dsp::ModSource source) const;
    // The centre of the token that carries the source, in window coordinates; (0, 0) when none does.
    ui::Point ddtCentreFor(dsp::ModSource source) const;

    virtual void refreshControls() {}
    virtual void refreshAssignments(const std::vector<ModAssignment>& rows);
    void setMinimized(bool minimized);
    bool isMinimized() const { return minimizedFlag; }
    float designWidth() const;

    // The drop row the editor highlights during a drag; 0 none.
    void setActiveDropTarget(std::uint32_t id);
    std::uint32_t activeDropTarget() const { return dropTarget; }
    // The destination of the drop row under a window point; 0 when none.
    virtual std::uint32_t dropTargetAt(ui::Point windowPoint) const;
    virtual Knob* knobAt(ui::Point windowPoint) const;

    void draw(ui::Canvas& canvas) override;

private:
    ui::Bounds rowBounds(std::size_t index) const;  // design units

    std::string moduleTitle;
    Icon moduleIcon;
    dsp::ModSource own;
    float expanded;
    bool minimizedFlag = false;
    std::uint32_t dropTarget = 0;
    std::vector<SourceRow> sourceRows;
    std::vector<DropRow> dropRows;
    std::vector<bool> assigned;
};

}  // namespace tarnwick
