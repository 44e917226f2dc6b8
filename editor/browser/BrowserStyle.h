#pragma once
// The look of the preset browser in one plain value: a font provider and every length and
// colour the browser frame and its children use. Lengths are design units (readers multiply
// by their frame's pixel scale), colours are 0xAARRGGBB, scrollSeconds is in seconds.
// The browser keeps one copy; its children hold a const pointer to it and read it whenever
// they lay out or draw, so a later setStyle reaches all of them.
#include <cstdint>
#include <functional>

#include "ui/Font.h"

namespace kvclap {

enum class FontWeight : int {
    Ultralight = 0,
    Light = 1,
    Regular = 2,
    Semibold = 3,
    Bold = 4,
};

struct BrowserStyle {
    // Gives the font of a weight at a size in pixels (already multiplied by the pixel scale)
    // for a display scale. Empty: readers draw no text.
    std::function<ui::Font(FontWeight weight, float size, float dpiScale)> font;

    // Panel and header row
    float panelWidth = 0.9f;
    float panelRadius = 8.f;
    float shadowSize = 30.f;
    float spacing = 14.f;
    float lineWidth = 1.f;
    float headerHeight = 22.f;
    float tabWidth = 64.f;
    float tabRadius = 5.f;
    float tabGap = 6.f;

    // Folder column rows, icons and the favourite star
    float rowHeight = 22.f;
    float rowFontSize = 14.f;
    float rowRadius = 3.f;
    float textInset = 9.f;
    float folderIconWidth = 11.f;
    float folderIconAspect = 1.28f;
    float folderIconRadius = 1.5f;
    float iconGap = 7.f;
    float starSize = 12.f;
    std::uint32_t favoriteColor = 0xffffc44d;
    std::uint32_t starColor = 0xff4a4a4a;
    std::uint32_t starHoverColor = 0xffbdbdbd;

    // Scrolling
    float columnScrollbarWidth = 3.f;
    float columnScrollbarRadius = 1.5f;
    float scrollSeconds = 0.35f;
    float scrollbarHeight = 7.f;
    float scrollbarGap = 8.f;
    float scrollbarRadius = 3.5f;

    // Detail column
    float bannerAspect = 6.4f;
    float nameFontSize = 22.f;
    float nameHeight = 24.f;
    float labelFontSize = 9.f;
    float labelHeight = 13.f;
    float editorFontSize = 14.f;
    float fieldHeight = 27.f;
    float notesHeight = 75.f;
    float fieldRadius = 3.f;
    float gap = 6.f;
    float chipTop = 6.f;
    float chipHeight = 17.f;
    float chipRadius = 8.f;
    float chipGap = 5.f;
    float chipInset = 8.f;
    float chipFontSize = 10.f;
    float tagButtonSize = 15.f;
    float tagButtonRadius = 3.f;
    float plusArm = 7.f;
    std::uint32_t tagButtonColor = 0xff2c2c2c;
    std::uint32_t tagButtonHoverColor = 0xff3a3a3a;
    std::uint32_t tagButtonActiveColor = 0xff2a7b7c;
    std::uint32_t plusColor = 0xffffffff;

    // File buttons
    float fileButtonSize = 22.f;
    float fileButtonGap = 6.f;
    std::uint32_t fileButtonColor = 0xffbdbdbd;
    std::uint32_t fileButtonHoverColor = 0xffffffff;
    std::uint32_t fileButtonDisabledColor = 0xff4a4a4a;

    // Dialog
    float dialogWidth = 340.f;
    float dialogPadding = 16.f;
    float dialogTitleFontSize = 10.f;
    float dialogTitleHeight = 16.f;
    float dialogMessageFontSize = 13.f;
    float dialogMessageHeight = 20.f;
    float dialogButtonWidth = 84.f;
    float dialogButtonHeight = 24.f;
    float dialogButtonRadius = 5.f;
    float diceGap = 8.f;
    float dialogButtonFontSize = 12.f;
    std::uint32_t dialogBackdropColor = 0x99000000;
    std::uint32_t buttonColor = 0xff2c2c2c;
    std::uint32_t buttonHoverColor = 0xff3a3a3a;
    std::uint32_t confirmColor = 0xff2a7b7c;
    std::uint32_t confirmHoverColor = 0xff338e8f;
    std::uint32_t destructiveColor = 0xffb4202a;
    std::uint32_t destructiveHoverColor = 0xffcf2a36;
    std::uint32_t buttonTextColor = 0xffffffff;

    // Drag and drop
    float dragThreshold = 4.f;
    float dropBorderWidth = 1.5f;
    std::uint32_t ghostColor = 0xf02c2c2c;
    std::uint32_t ghostBorderColor = 0xff2a7b7c;
    std::uint32_t dropBorderColor = 0xff2a7b7c;
    std::uint32_t dropColor = 0x332a7b7c;

    // Tag page
    float tagMinFontSize = 10.f;
    float tagMaxFontSize = 24.f;
    float orbitMargin = 10.f;
    float tagListFraction = 0.3333f;
    float orbitPerspective = 0.35f;

    // Colours of the panel, rows, fields and tags
    std::uint32_t panelColor = 0xff1c1c1c;
    std::uint32_t panelBorderColor = 0xff3c3c3c;
    std::uint32_t shadowColor = 0xc8000000;
    std::uint32_t backdropColor = 0x99000000;
    std::uint32_t dividerColor = 0xff2a2a2a;
    std::uint32_t textColor = 0xffffffff;
    std::uint32_t textHoverColor = 0xffffffff;
    std::uint32_t textSelectedColor = 0xffffffff;
    std::uint32_t rowHoverColor = 0xff2c2c2c;
    std::uint32_t rowSelectedColor = 0xff2a7b7c;
    std::uint32_t folderIconColor = 0xff6e6e6e;
    std::uint32_t folderIconSelectedColor = 0xffffffff;
    std::uint32_t columnScrollbarColor = 0x50ffffff;
    std::uint32_t scrollTrackColor = 0x22ffffff;
    std::uint32_t scrollThumbColor = 0x66ffffff;
    std::uint32_t scrollThumbActiveColor = 0xaaffffff;
    std::uint32_t nameColor = 0xffffffff;
    std::uint32_t labelColor = 0xbfffffff;
    std::uint32_t fieldColor = 0x00000000;
    std::uint32_t fieldBorderColor = 0xff333333;
    std::uint32_t editorTextColor = 0xffffffff;
    std::uint32_t chipColor = 0xff2c2c2c;
    std::uint32_t tagFillColor = 0xff3a3a3a;
    std::uint32_t tagFillSelectedColor = 0xff2a7b7c;
    std::uint32_t tagTextColor = 0xffffffff;
    std::uint32_t tagTextSelectedColor = 0xffffffff;
    std::uint32_t tagAccentColor = 0xffffc44d;
    std::uint32_t orbitAccentColor = 0xff2a7b7c;

    // Tabs, CLOSE and CANCEL
    std::uint32_t tabColor = 0xff141414;
    std::uint32_t tabHoverColor = 0xff232323;
    std::uint32_t tabSelectedColor = 0xff2a7b7c;
    std::uint32_t tabBorderColor = 0xff3c3c3c;
    std::uint32_t tabBorderHoverColor = 0xff6a6a6a;
    std::uint32_t tabTextColor = 0xffbdbdbd;
    std::uint32_t tabTextHoverColor = 0xffffffff;
    std::uint32_t tabTextSelectedColor = 0xffffffff;

    // The provider's font, or an invalid font (draws nothing) without a provider.
    ui::Font fontFor(FontWeight weight, float size, float dpiScale) const {
        return font ? font(weight, size, dpiScale) : ui::Font();
    }
};

}  // namespace kvclap
