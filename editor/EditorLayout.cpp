/*
 * Computes the editor's frames and window sizes from the window size alone, scaling design-grid
 * constants by pixelScale, which is the window height over 750. editorBounds lays out the
 * top-level frames. popupFrame and choiceListFrame keep a popup inside the window, by flipping or
 * by pushing it back, and then add the shadow margin. gripSize and startSize pick a width of
 * 500..2000 and derive the height at the 1.44 ratio.
 */
#include "editor/EditorLayout.h"

#include <algorithm>
#include <cmath>

namespace tarnwick::layout {

namespace {
// Used by startSize when neither display side is above 0, NaN included, since the test there is
// !(side > 0).
constexpr float kFallbackDisplaySide = 1000.f;
}

EditorBounds editorBounds(float w, float h) {
    const float s = pixelScale(h);
    EditorBounds b;
    b.content = {0.f, 0.f, w, h};
    b.browser = {0.f, 0.f, w, h};
    b.topBar = {0.f, 0.f, w, kTopBarHeight * s};
    // The height leaves room for the top bar and the macro panel: at h = 750 the page runs from 56
    // to 644, where the macro panel starts.
    b.page = {0.f, kTopBarHeight * s, w, h - kPageInset * s};
    b.strip = {0.f, kStripTop * s, w, kStripHeight * s};
    b.macroPanel = {0.f, h - kMacroHeight * s, w, kMacroHeight * s};
    b.grip = {w - kGripSide * s, h - kGripSide * s, kGripSide * s, kGripSide * s};
    return b;
}

ui::Bounds popupFrame(ui::Point anchor, float cw, float ch, float w, float h, float s) {
    // Flips left past the anchor: anchor.x 900, cw 200, w 1000 gives x = 700. Vertically it rests
    // on the lower edge instead.
    float x = anchor.x + cw > w ? anchor.x - cw : anchor.x;
    float y = anchor.y + ch > h ? h - ch : anchor.y;
    x = std::max(x, 0.f);
    y = std::max(y, 0.f);
    // x and y are where the content starts, so the frame may begin below 0 by the margin.
    return {x - kPopupMargin * s, y - kPopupMargin * s, cw + 2.f * kPopupMargin * s, ch + 2.f * kPopupMargin * s};
}

ui::Bounds choiceListFrame(ui::Point anchor, float cw, float ch, float w, float h, float s) {
    float x = anchor.x + cw > w ? w - cw : anchor.x;
    float y = anchor.y + ch > h ? h - ch : anchor.y;
    x = std::max(x, 0.f);
    y = std::max(y, 0.f);
    return {x - kPopupMargin * s, y - kPopupMargin * s, cw + 2.f * kPopupMargin * s, ch + 2.f * kPopupMargin * s};
}

ui::Bounds algorithmPopupFrame(float s) {
    return {(kAlgorithmPopupX - kPopupMargin) * s, (kAlgorithmPopupY - kPopupMargin) * s,
            (kAlgorithmPopupWidth + 2.f * kPopupMargin) * s, (kAlgorithmPopupHeight + 2.f * kPopupMargin) * s};
}

Size gripSize(float wantedWidth, float roomWidth, float roomHeight) {
    if (!std::isfinite(wantedWidth)) return {};
    float w = wantedWidth;
    if (roomWidth > 0.f && roomHeight > 0.f) {
        // Both sides limit together: a wide pull would otherwise carry the lower edge, and
        // the grip with it, past the screen. 1080 / 750 exactly, so 1200 gives 1728.
        const double fits =
            std::min(static_cast<double>(roomWidth), static_cast<double>(roomHeight) * kDesignWidth / kDesignHeight);
        w = std::min(w, static_cast<float>(std::floor(fits)));
    }
    // Applied after the room limit, so a room narrower than 500 still gives 500.
    w = std::clamp(w, kMinWidth, kMaxWidth);
    // In double precision: 1440 / 1.44f in single precision truncates to 999.
    return {w, static_cast<float>(std::trunc(static_cast<double>(w) / 1.44))};
}

Size startSize(float displayWidth, float displayHeight, int storedWidth, int storedHeight) {
    // Only the stored width counts; the height is derived from it again.
    if (storedWidth > 0 && storedHeight > 0) return gripSize(static_cast<float>(storedWidth));
    float side = std::min(displayWidth, displayHeight);
    if (!(side > 0.f)) side = kFallbackDisplaySide;
    // A 1000-pixel side gives 864 x 600.
    return gripSize(side * 0.864f);
}

}  // namespace tarnwick::layout
