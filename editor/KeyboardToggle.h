#pragma once
// The small switch beside the preset display that turns playing from the computer
// keyboard on and off; the top bar creates it only in the stand-alone application. The
// glyph child draws; the toggle tints it amber when on, grey (brighter under the pointer)
// when off. Main thread only.
#include <cstdint>
#include <functional>

#include "editor/widgets/ScaledFrame.h"
#include "ui/SvgFrame.h"

namespace tarnwick {

class KeyboardToggle : public ScaledFrame {
public:
    static constexpr int kHoverMs = 80;

    KeyboardToggle();
    ~KeyboardToggle() override;

    std::function<void(bool on)> onToggle;

    void setOn(bool on);
    bool isOn() const { return onFlag; }
    // The colour last given to the glyph.
    ui::Color glyphColour() const { return appliedColour; }

    void draw(ui::Canvas& canvas) override;
    void resized() override;
    void mouseEnter(const ui::MouseEvent& e) override;
    void mouseExit(const ui::MouseEvent& e) override;
    void mouseDown(const ui::MouseEvent& e) override;

private:
    ui::SvgFrame glyph;
    bool onFlag = false;
    float appliedHover = -1.f;
    bool appliedOn = false;
    ui::Color appliedColour;
    bool inside = false;
    float progress = 0.f;
    std::int64_t lastStepMs = 0;
};

}  // namespace tarnwick
