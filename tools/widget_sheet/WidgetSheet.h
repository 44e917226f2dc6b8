#pragma once
// A sheet of every shared editor widget in its typical states, on the editor's
// background: knobs in each LED mode with modulation arcs and the drag glow, dot groups
// with glyphs, segment switches, pill buttons, the choice menu (short and scrolled), a
// wrapped tooltip, LED meters at several levels, the drawn and named icons and the
// logotype, and the top bar's page icons at several moments. The widget-sheet tool writes it as PNG; the benchmarks
// redraw it.
#include <memory>
#include <vector>

#include "editor/widgets/ScaledFrame.h"
#include "params/MeterSource.h"
#include "params/ParameterRig.h"
#include "ui/offscreen/TestWindow.h"

namespace tarnwick {

class ChoiceMenu;
class Knob;
class TooltipView;

class WidgetSheet {
public:
    static constexpr float kDesignWidth = 1080.f;
    static constexpr float kDesignHeight = 840.f;

    // Builds the sheet in an offscreen window at `scale` pixels per design unit and
    // draws it once, with the pointer over a menu row.
    explicit WidgetSheet(float scale);
    ~WidgetSheet();

    ui::offscreen::TestWindow& window() { return *win; }
    ParameterRig& rig() { return patch; }
    Knob& firstKnob();
    // Asks every frame of the sheet to draw again.
    void redrawAll();

private:
    struct Parts;
    ParameterRig patch;
    std::vector<std::unique_ptr<MeterSource>> meters;
    std::unique_ptr<Parts> parts;
    std::unique_ptr<ui::offscreen::TestWindow> win;
};

}  // namespace tarnwick
