#pragma once
// The Genetics page: two pill buttons at its upper left switch between the perform surface
// and the breeding tree, each of which takes the whole page; at most one shows, and with
// neither the editor's backdrop shows through. The page hands the tree the preset name when
// it opens and the chosen variation's name back to the editor, and forwards the surface's
// requests for a drop-down list. Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "editor/pages/genetics/BreedingTree.h"
#include "editor/pages/genetics/PerformSurface.h"
#include "editor/widgets/Selectors.h"

namespace tarnwick {

class ParameterRig;
class GestureLoop;

class GeneticsPanel : public Panel {
public:
    GeneticsPanel(ParameterRig& rig, GestureLoop& loop);
    ~GeneticsPanel() override;

    // The name of the preset the instance plays (may be empty).
    std::function<std::string()> presetName;
    // The new name for the sound after APPLY on a variation.
    std::function<void(const std::string& name)> onApplyName;
    std::function<void(std::vector<std::string> items, int selected, ui::Point anchor, std::function<void(int)> onPick,
                       float width)>
        onChoiceList;

    PillButton performButton{"PERFORM"};
    PillButton geneticsButton{"GENETICS"};
    GeneticsOverlay overlay;
    PerformSurface surface;

    // Shows or hides the surface; opening it while the tree shows cancels the tree first.
    void setPerformOpen(bool open);
    // Opening captures the playing sound and grows a tree (hiding the surface first);
    // closing only hides the tree, keeping the sound last auditioned and the preset name.
    void setGeneticsOpen(bool open);
    // A preset was loaded: a showing tree starts again from it.
    void presetLoaded(const std::string& name);
    void refreshControls();

    void resized() override;
    void pixelScaleChanged() override { resized(); }
    // Paints nothing: the backdrop shows wherever no tool does.
    void draw(ui::Canvas&) override {}

private:
    void closeTree();
};

}  // namespace tarnwick
