#pragma once
// The dark field in the middle of the top bar: the current preset's name between two
// step arrows, a favourite star, and, while a control is touched, that control's name
// and value cross-faded over the name (the parameter readout). A press steps, toggles
// the favourite or opens the browser through the callbacks; the editor pushes every
// state back. Owned by the top bar. Main thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "editor/widgets/ScaledFrame.h"

namespace tarnwick {

class PresetDisplay : public ScaledFrame {
public:
    enum Zone : int {
        kNone = 0,
        kPrevious = 1,
        kName = 2,
        kFavorite = 3,
        kNext = 4,
    };
    static constexpr int kFadeMs = 160;
    static constexpr float kArrowZone = 22.f;     // design units at each end
    static constexpr float kFavoriteZone = 46.f;  // from the right edge

    PresetDisplay();

    std::function<void()> onBrowse;
    std::function<void(int direction)> onStep;
    std::function<void()> onFavoriteClicked;

    void setPresetName(std::string name);
    void setFavorite(bool favorite, bool canFavorite);
    void setParameterReadout(const std::string& name, const std::string& value);
    void clearParameterReadout();

    Zone zoneAt(ui::Point p) const;
    TooltipText tooltipAt(ui::Point p) const override;

    const std::string& presetName() const { return name; }
    const std::string& readoutName() const { return readoutLabel; }
    const std::string& readoutValue() const { return readoutText; }
    bool isReadoutActive() const { return readoutActive; }
    bool isFavorite() const { return favorite; }
    bool canFavorite() const { return favoriteAllowed; }
    // The cross-fade of the last draw: 0 the name, 1 the readout.
    float readoutFade() const { return fade; }

    void draw(ui::Canvas& canvas) override;
    void mouseEnter(const ui::MouseEvent& e) override;
    void mouseExit(const ui::MouseEvent& e) override;
    void mouseMove(const ui::MouseEvent& e) override;
    void mouseDown(const ui::MouseEvent& e) override;

private:
    Zone hoverZone = kNone;
    std::string name = "Init";
    std::string readoutLabel;
    std::string readoutText;
    bool hovered = false;
    bool readoutActive = false;
    bool favorite = false;
    bool favoriteAllowed = false;
    float progress = 0.f;
    float fade = 0.f;
    std::int64_t lastStepMs = 0;
};

}  // namespace tarnwick
