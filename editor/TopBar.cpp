/*
 * Builds the top strip's children once, in the constructor, and passes each click on to the editor
 * through the public callbacks. resized places everything on the 1080 x 56 design grid, scaled by
 * pixelScale. The keyboard toggle is the one child that is created and destroyed later, on demand.
 * The destructor removes every child from the frame in the reverse of the order they were added,
 * before their members are destroyed.
 */
#include "editor/TopBar.h"

#include "resources/Svg.h"
#include "ui/Canvas.h"

namespace tarnwick {

namespace {
// Design units, relative to the bar (1080 x 56 at design size).
constexpr float kLogoX = 14.f;
constexpr float kLogoWidth = 179.f;
constexpr float kLogoHeight = 37.5f;
constexpr float kMakerWidth = 132.f;
constexpr float kMakerHeight = 17.f;
constexpr float kMakerRightInset = 14.f;
constexpr float kIconX = 215.f;  // the logo's right edge (193) plus a gap of 22
constexpr float kIconPitch = 38.f;
constexpr float kIconSide = 30.f;
constexpr float kDisplayX = 419.f;  // the last icon ends at 397, then a gap of 22
constexpr float kDisplayWidth = 260.f;
constexpr float kToggleX = 695.f;  // the display ends at 679, then a gap of 16
constexpr unsigned kSeparatorColour = 0xFF363636;
constexpr unsigned kAccent = 0xFFFFC44D;
constexpr unsigned kMakerColour = 0xFF6E6E6E;

struct IconText {
    const char* title;
    const char* body;
};
// The loop below indexes this table by PanelId value, so the rows must stay in the enum's order.
constexpr std::array<IconText, kNumPanels> kIconTips = {{
    {"Genetics", "Breeds variations on the current sound, and holds the PERFORM surface for playing it by hand."},
    {"Synthesizer", "The instrument proper, and where you will probably spend most of your time."},
    {"Effects", "The effects rack: six effects in series after the synthesizer, in whatever order you drag them into."},
    {"Settings", "Preferences that belong to the instrument rather than to a preset."},
    {"Info", "The version and the credits, with links to our website, our Discord server and email support."},
}};
}  // namespace

TopBar::TopBar() : ScaledFrame("top_bar"), logo(resources::svg::logo_svg), makerLogo(resources::svg::logo_korvane_svg) {
    logo.setTint(ui::Color(kAccent));
    makerLogo.setTint(ui::Color(kMakerColour));
    addChild(&logo);
    addChild(&makerLogo);
    for (int k = 0; k < kNumPanels; ++k) {
        auto icon = std::make_unique<PanelIcon>(static_cast<PanelId>(k));
        icon->tooltip = {kIconTips[static_cast<std::size_t>(k)].title, kIconTips[static_cast<std::size_t>(k)].body};
        // Each forwarder tests the editor's callback when the click arrives, not when it is wired.
        // The editor may therefore fill or empty the callbacks at any time after construction.
        icon->onClick = [this](PanelId id) {
            if (onPanelChosen) onPanelChosen(id);
        };
        addChild(icon.get());
        // The array owns the icon; the frame was only given the raw pointer above.
        icons[static_cast<std::size_t>(k)] = std::move(icon);
    }
    display.onBrowse = [this] {
        if (onBrowse) onBrowse();
    };
    display.onStep = [this](int direction) {
        if (onStep) onStep(direction);
    };
    display.onFavoriteClicked = [this] {
        if (onFavoriteClicked) onFavoriteClicked();
    };
    addChild(&display);
}

TopBar::~TopBar() {
    // The toggle exists only while setKeyboardToggleVisible(true) is in force, so it may be null
    // here.
    if (toggle) removeChild(toggle.get());
    toggle.reset();
    removeChild(&display);
    for (auto it = icons.rbegin(); it != icons.rend(); ++it) removeChild(it->get());
    removeChild(&makerLogo);
    removeChild(&logo);
}

void TopBar::setActivePanel(PanelId id) {
    // Selects the one icon whose index equals id. An id outside the icons' range clears them all.
    for (int k = 0; k < kNumPanels; ++k) icons[static_cast<std::size_t>(k)]->setSelected(k == id);
}

void TopBar::setPresetName(std::string name) { display.setPresetName(std::move(name)); }

void TopBar::setPresetFavorite(bool favorite, bool canFavorite) { display.setFavorite(favorite, canFavorite); }

void TopBar::setParameterReadout(const std::string& name, const std::string& value) {
    display.setParameterReadout(name, value);
}

void TopBar::clearParameterReadout() { display.clearParameterReadout(); }

void TopBar::setKeyboardToggleVisible(bool visible) {
    // Returns early when the toggle already exists exactly when wanted. Repeated calls then
    // neither rebuild it nor lose its on state.
    if ((toggle != nullptr) == visible) return;
    if (!visible) {
        removeChild(toggle.get());
        toggle.reset();
        return;
    }
    toggle = std::make_unique<KeyboardToggle>();
    toggle->onToggle = [this](bool on) {
        if (onKeyboardToggled) onKeyboardToggled(on);
    };
    addChild(toggle.get());
    // The new child was not there when the bar last received its scale, so it is given the scale
    // here. resized then places it at kToggleX.
    toggle->setPixelScale(pixelScale());
    resized();
}

void TopBar::setKeyboardOn(bool on) {
    // Redraws only on a real change of state.
    if (toggle && toggle->isOn() != on) {
        toggle->setOn(on);
        toggle->redraw();
    }
}

void TopBar::resized() {
    const float s = pixelScale();
    // Width and height go back to design units. At s = 2, a 2160 x 112 bar gives w = 1080 and h =
    // 56. Only the maker's logo uses w, keeping 14 units from the right edge (x = 934 at design
    // width).
    const float w = width() / s;
    const float h = height() / s;
    auto place = [s](ui::Frame& f, float x, float y, float fw, float fh) { f.setBounds(x * s, y * s, fw * s, fh * s); };
    // Each item is centred on the bar's mid-height. 18.75 is half the logo's 37.5, so at h = 56
    // the logo's top is at 9.25.
    place(logo, kLogoX, h / 2.f - 18.75f, kLogoWidth, kLogoHeight);
    place(makerLogo, w - kMakerRightInset - kMakerWidth, h / 2.f - 8.5f, kMakerWidth, kMakerHeight);
    // Icons sit 38 units apart: x = 215, 253, 291, 329, 367, each 30 wide and 15 above the middle.
    for (int k = 0; k < kNumPanels; ++k)
        place(*icons[static_cast<std::size_t>(k)], kIconX + kIconPitch * static_cast<float>(k), h / 2.f - 15.f,
              kIconSide, kIconSide);
    place(display, kDisplayX, h / 2.f - 15.f, kDisplayWidth, kIconSide);
    if (toggle) place(*toggle, kToggleX, h / 2.f - 15.f, kIconSide, kIconSide);
}

void TopBar::draw(ui::Canvas& canvas) {
    const float s = pixelScale();
    canvas.setColor(kSeparatorColour);
    // A separator one design unit tall runs along the bar's bottom edge.
    canvas.fill(0.f, height() - 1.f * s, width(), 1.f * s);
}

}  // namespace tarnwick
