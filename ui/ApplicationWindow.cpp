#include "ui/ApplicationWindow.h"

#include <algorithm>

namespace ui {

void ApplicationWindow::setFixedAspectRatio(bool fixed) {
  aspect = fixed && height() > 0.f ? width() / height() : 0.f;
}

Bounds ApplicationWindow::constrainSize(float w, float h, bool widthChanged, bool heightChanged) const {
  w = std::max(w, minWidth);
  h = std::max(h, minHeight);
  if (aspect <= 0.f) return {0.f, 0.f, w, h};
  if (widthChanged && !heightChanged) h = w / aspect;
  else if (heightChanged && !widthChanged) w = h * aspect;
  else if (w / aspect >= h) h = w / aspect;
  else w = h * aspect;
  // Respect the minimum in both directions while keeping the ratio.
  const float scale = std::max({1.f, minWidth > 0.f ? minWidth / w : 1.f, minHeight > 0.f ? minHeight / h : 1.f});
  return {0.f, 0.f, w * scale, h * scale};
}

}  // namespace ui
