#pragma once
// The strip across the top of the editor: the product logotype, the five page icons,
// the preset display, the optional computer-keyboard toggle and the maker's logotype.
// It owns these children, lays them out relative to its own size, draws a separator
// under itself and turns clicks into five callbacks the editor fills. Main thread only.
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "editor/KeyboardToggle.h"
#include "editor/PanelIcon.h"
#include "editor/PresetDisplay.h"
#include "editor/widgets/ScaledFrame.h"
#include "ui/SvgFrame.h"

namespace tarnwick {

class TopBar : public ScaledFrame {
public:
    TopBar();
    ~TopBar() override;

    std::function<void(PanelId)> onPanelChosen;
    std::function<void()> onFavoriteClicked;
    std::function<void()> onBrowse;
    std::function<void(int direction)> onStep;
    std::function<void(bool on)> onKeyboardToggled;

    void setActivePanel(PanelId id);
    void setPresetName(std::string name);
    void setPresetFavorite(bool favorite, bool canFavorite);
    void setParameterReadout(const std::string& name, const std::string& value);
    void clearParameterReadout();
    void setKeyboardToggleVisible(bool visible);
    void setKeyboardOn(bool on);

    PanelIcon& icon(PanelId id) { return *icons[static_cast<std::size_t>(id)]; }
    PresetDisplay& presetDisplay() { return display; }
    KeyboardToggle* keyboardToggle() const { return toggle.get(); }
    ui::SvgFrame& logoFrame() { return logo; }
    ui::SvgFrame& makerLogoFrame() { return makerLogo; }

    void draw(ui::Canvas& canvas) override;
    void resized() override;

private:
    ui::SvgFrame logo;
    ui::SvgFrame makerLogo;
    std::array<std::unique_ptr<PanelIcon>, kNumPanels> icons;
    PresetDisplay display;
    std::unique_ptr<KeyboardToggle> toggle;
};

}  // namespace tarnwick
