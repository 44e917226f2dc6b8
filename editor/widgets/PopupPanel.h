#pragma once
// The look every popup shares (choice menu, tooltip bubble, the pages' popups): a dark
// panel with a light outline and 5-unit corners over a shadow blurred across 16 units.
// The shadow needs the frame to extend beyond the panel; callers leave that margin.
#include "ui/Canvas.h"

namespace tarnwick {

// Draws the shadow, the panel and its outline for a panel at `panel` (frame pixels) at
// pixel scale s.
void drawPopupPanel(ui::Canvas& canvas, const ui::Bounds& panel, float s);

}  // namespace tarnwick
