/*
 * Builds the Info page as a block centred in the panel: a logo, a version line and three link
 * rows, each with an icon and a label. blockTop and linkBounds hold the layout for both passes.
 * resized places the logo and icons, and draw reads each icon's x to start its label, so draw
 * relies on resized having run. The hovered row index drives the icon tints, label colours and
 * cursor, and a click passes that row's target to the platform opener through the launcher member.
 * The support mail's text is built and percent-encoded once, in the constructor.
 */
#include "editor/pages/info/AboutPanel.h"

#include <algorithm>

#include "editor/widgets/Fonts.h"
#include "kvclap/VersionMarker.h"
#include "platform/SystemInfo.h"
#include "resources/Svg.h"
#include "ui/Canvas.h"

namespace tarnwick {
namespace {

constexpr const char* kProductUrl = "https://korvane.com/tarnwick";
constexpr const char* kChatUrl = "https://discord.gg/korvane";
constexpr const char* kSupportAddress = "support@korvane.com";
// The stand-alone adapter names itself so; the mail says what a person would.
constexpr const char* kStandaloneHost = "CLAP-Wrapper-As-Standalone";

constexpr float kBlockHeight = 336.f;
constexpr float kCardWidth = 400.f;
constexpr float kCardHeight = 392.f;
constexpr float kCardAbove = 28.f;
constexpr float kCardRadius = 12.f;
constexpr float kLogoWidth = 286.4f;
constexpr float kLogoHeight = 60.f;
constexpr float kVersionY = 74.f;
constexpr float kVersionHeight = 18.f;
constexpr float kRowWidth = 260.f;
constexpr float kRowHeight = 34.f;
constexpr float kFirstRowY = 192.f;
constexpr float kIconSide = 24.f;
constexpr float kIconGap = 10.f;
constexpr float kTextSize = 15.f;

constexpr unsigned kCardColour = 0xb4000000;
constexpr unsigned kVersionColour = 0xffdcdcdc;
constexpr unsigned kLabelHover = 0xffe8e8e8;
constexpr unsigned kLabelColour = 0xff8c8c8c;
constexpr unsigned kIconHover = 0xffe8e8e8;   // grey 232
constexpr unsigned kIconColour = 0xff8c8c8c;  // grey 140
constexpr unsigned kLogoColour = 0xffffc44d;

// Built during static initialisation from the product name and the version macro, then used in
// every mail body.
const std::string kProduct = std::string("Tarnwick ") + KV_PRODUCT_VERSION;

}  // namespace

std::string urlEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // In the worst case every byte becomes three characters, so reserving triple the size avoids
    // any reallocation.
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        // The cast to unsigned char keeps bytes of 0x80 and above non-negative, so the nibbles
        // index kHex safely: byte 0xC3 gives 12 and 3, written as "%C3".
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~';
        if (plain) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            // Example: "a b" becomes "a%20b", because the space byte 0x20 splits into nibbles 2
            // and 0.
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

std::string systemDescription() { return platform::systemDescription(); }

void openUrl(const std::string& url) { platform::openUrl(url); }

std::string AboutPanel::mailBody(const std::string& hostDescription, const std::string& machineDescription) {
    // Only an exact match with the stand-alone adapter's name is replaced; any other host string
    // goes into the mail unchanged.
    const std::string host = hostDescription == kStandaloneHost ? std::string("Standalone") : hostDescription;
    return "Plugin: " + kProduct + "\nHost Name: " + host + "\n\n" + machineDescription +
           "\nYour problem, and the steps to recreate it, if possible:\n";
}

AboutPanel::AboutPanel(const std::string& hostDescription) : AboutPanel(hostDescription, systemDescription()) {}

// The order of links matches the order of icons, so index i means the same row in both arrays. The
// body is encoded so that its newlines and spaces survive inside the mailto query.
AboutPanel::AboutPanel(const std::string& hostDescription, const std::string& machineDescription)
    : Panel("About"), links{{{"Product Page", kProductUrl},
                             {"Korvane Discord", kChatUrl},
                             {"Email Support",
                              std::string("mailto:") + kSupportAddress + "?subject=" + urlEncode("Tarnwick help") +
                                  "&body=" + urlEncode(mailBody(hostDescription, machineDescription))}}},
      logo(resources::svg::logo_svg), icons{ui::SvgFrame(resources::svg::link_web_svg),
                                            ui::SvgFrame(resources::svg::link_discord_svg),
                                            ui::SvgFrame(resources::svg::link_email_svg)} {
    logo.setTint(ui::Color(kLogoColour));
    // Children are registered by address, so the destructor must remove them before these members
    // are destroyed.
    addChild(&logo);
    for (auto& icon : icons) addChild(&icon);
    // hovered starts at -1 here, so every icon gets the resting tint.
    tintIcons();
}

AboutPanel::~AboutPanel() {
    for (auto& icon : icons) removeChild(&icon);
    removeChild(&logo);
}

// Centres a block kBlockHeight design units tall. If px(336) is 336, a page 600 high gives a top
// of 132.
float AboutPanel::blockTop() const { return (height() - px(kBlockHeight)) / 2.f; }

ui::Bounds AboutPanel::linkBounds(int i) const {
    // Row i starts kFirstRowY + 34·i below the block top (192, 226, 260). The rows touch with no
    // gap.
    return {(width() - px(kRowWidth)) / 2.f, blockTop() + px(kFirstRowY + kRowHeight * static_cast<float>(i)),
            px(kRowWidth), px(kRowHeight)};
}

int AboutPanel::linkAtPoint(ui::Point point) const {
    // Where two rows share an edge, the first row listed wins.
    for (int i = 0; i < kNumLinks; ++i)
        if (linkBounds(i).contains(point)) return i;
    return -1;
}

void AboutPanel::resized() {
    const float s = pixelScale();
    logo.setBounds((width() - kLogoWidth * s) / 2.f, blockTop(), kLogoWidth * s, kLogoHeight * s);
    const ui::Font font = fonts::get(fonts::Weight::Regular, kTextSize * s, dpiScale());
    for (int i = 0; i < kNumLinks; ++i) {
        const ui::Bounds row = linkBounds(i);
        // stringWidth already answers in logical pixels.
        const float w = font.stringWidth(links[static_cast<std::size_t>(i)].label);
        // The icon, gap and label are centred as one group. For a row 260 wide, a label 100 wide
        // and an icon plus gap of 34, the icon starts 63 in.
        icons[static_cast<std::size_t>(i)].setBounds(row.x + (row.width - (w + px(kIconSide + kIconGap))) / 2.f,
                                                     row.y + (row.height - px(kIconSide)) / 2.f, px(kIconSide),
                                                     px(kIconSide));
    }
}

void AboutPanel::tintIcons() {
    for (int i = 0; i < kNumLinks; ++i)
        icons[static_cast<std::size_t>(i)].setTint(ui::Color(i == hovered ? kIconHover : kIconColour));
}

void AboutPanel::draw(ui::Canvas& canvas) {
    const float s = pixelScale();
    const float top = blockTop();
    canvas.setColor(kCardColour);
    // The card starts kCardAbove above the block top. Its radius never drops below 1 at tiny
    // scales.
    canvas.roundedRectangle((width() - kCardWidth * s) / 2.f, top - kCardAbove * s, kCardWidth * s, kCardHeight * s,
                            std::max(1.f, kCardRadius * s));

    canvas.setColor(kVersionColour);
    const std::string version = std::string("Version ") + KV_PRODUCT_VERSION;
    canvas.text(version, fonts::get(fonts::Weight::Light, kTextSize * s, dpiScale()), ui::Font::kCenter, 0.f,
                top + kVersionY * s, width(), kVersionHeight * s);

    const ui::Font font = fonts::get(fonts::Weight::Regular, kTextSize * s, dpiScale());
    for (int i = 0; i < kNumLinks; ++i) {
        const ui::Bounds row = linkBounds(i);
        // The label begins right after the icon, whose x was set in resized.
        const float x = icons[static_cast<std::size_t>(i)].x() + px(kIconSide + kIconGap);
        canvas.setColor(i == hovered ? kLabelHover : kLabelColour);
        canvas.text(links[static_cast<std::size_t>(i)].label, font, ui::Font::kLeft, x, row.y,
                    std::max(0.f, row.right() - x), row.height);
    }
}

void AboutPanel::mouseMove(const ui::MouseEvent& e) {
    const int over = linkAtPoint(e.position);
    // Moves within the same row, or within empty space, change nothing, so they cause no redraw.
    if (over == hovered) return;
    hovered = over;
    setCursorStyle(over >= 0 ? ui::CursorStyle::PointingHand : ui::CursorStyle::Arrow);
    tintIcons();
    redraw();
}

void AboutPanel::mouseExit(const ui::MouseEvent&) {
    if (hovered < 0) return;
    hovered = -1;
    setCursorStyle(ui::CursorStyle::Arrow);
    tintIcons();
    redraw();
}

void AboutPanel::mouseDown(const ui::MouseEvent& e) {
    const int i = linkAtPoint(e.position);
    // This calls the platform overload that takes the launcher member, so a test's fake launcher
    // sees the argument vector.
    if (i >= 0) platform::openUrl(links[static_cast<std::size_t>(i)].target, launcher);
}

}  // namespace tarnwick
