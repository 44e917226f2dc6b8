#pragma once
// The editor's geometry as pure functions of the window size: where each top-level
// frame sits on the 1080 x 750 design grid, where popups and choice lists open, and
// the window sizes the grip and the start-up may choose. No frame is touched here, so
// tests can check every rule without a window.
#include "ui/Geometry.h"

namespace tarnwick::layout {

constexpr float kDesignWidth = 1080.f;
constexpr float kDesignHeight = 750.f;
constexpr float kAspect = 1.44f;  // 1080 / 750
constexpr float kMinWidth = 500.f;
constexpr float kMaxWidth = 2000.f;

constexpr float kTopBarHeight = 56.f;
constexpr float kStripTop = 440.f;
constexpr float kStripHeight = 204.f;
constexpr float kMacroHeight = 106.f;
constexpr float kGripSide = 28.f;
// Below the top bar and above the macro panel: 56 + 106.
constexpr float kPageInset = kTopBarHeight + kMacroHeight;

// Popup frames reach this far beyond their panels on every side, for the shadow.
constexpr float kPopupMargin = 12.f;
constexpr float kModPopupWidth = 200.f;
constexpr float kModPopupHeight = 150.f;
constexpr float kAlgorithmPopupX = 63.75f;
constexpr float kAlgorithmPopupY = 397.f;
constexpr float kAlgorithmPopupWidth = 282.f;
constexpr float kAlgorithmPopupHeight = 227.f;
constexpr float kChoiceRowHeight = 22.f;
constexpr float kChoicePadding = 12.f;
constexpr float kParameterMenuWidth = 150.f;

// Logical pixels per design unit for a window height.
constexpr float pixelScale(float windowHeight) { return windowHeight / kDesignHeight; }

// The editor's top-level frames in a W x H window (logical pixels).
struct EditorBounds {
    ui::Bounds content;
    ui::Bounds topBar;
    ui::Bounds page;  // every page and both backdrops
    ui::Bounds strip;
    ui::Bounds macroPanel;
    ui::Bounds grip;
    ui::Bounds browser;
};
EditorBounds editorBounds(float width, float height);

// A modulation or source popup with content cw x ch at an anchor (window pixels): it
// opens to the left of the anchor when it would cross the right edge and rests on the
// lower edge when it would cross it. Answers the frame, margin included.
ui::Bounds popupFrame(ui::Point anchor, float contentWidth, float contentHeight, float windowWidth, float windowHeight,
                      float scale);
// A choice list: pushed back inside the right and lower edges instead of flipping.
ui::Bounds choiceListFrame(ui::Point anchor, float contentWidth, float contentHeight, float windowWidth,
                           float windowHeight, float scale);
// The algorithm popup's fixed place.
ui::Bounds algorithmPopupFrame(float scale);

struct Size {
    float width = 0.f;
    float height = 0.f;
    bool operator==(const Size&) const = default;
};
// The window for a width the grip asks for: 500..2000 wide, height = width / 1.44
// truncated. A room above 0 in both sides (the screen, or what of it lies right of and
// below the window's corner) lowers the widest to what fits it at that ratio, in whole
// pixels. A wish that is not a number gives an empty size (change nothing).
Size gripSize(float wantedWidth, float roomWidth = 0.f, float roomHeight = 0.f);
// The window the editor opens with: the stored size when there is one (uiWidth and
// uiHeight both above 0), otherwise 86.4 % x 60 % of the display's shorter side (a
// 1000-pixel side when no display is known); clamped like a grip size either way.
Size startSize(float displayWidth, float displayHeight, int storedWidth, int storedHeight);

}  // namespace tarnwick::layout
