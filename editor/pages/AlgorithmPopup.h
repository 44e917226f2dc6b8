#pragma once
// STAND-IN for the algorithm popup of the synthesis page. The real popup replaces this
// file and keeps the close callback and the refresh the editor calls while it shows.
#include <functional>

#include "editor/widgets/ScaledFrame.h"

namespace tarnwick {

class ParameterRig;

class AlgorithmPopup : public ScaledFrame {
public:
    explicit AlgorithmPopup(ParameterRig& rig);

    std::function<void()> onClose;
    void refreshControls() {}

    void draw(ui::Canvas& canvas) override;
    void mouseDown(const ui::MouseEvent& e) override;

private:
    [[maybe_unused]] ParameterRig& rig;
};

}  // namespace tarnwick
