#pragma once
// The root frame of a top-level or embedded window: its size before it is shown, its
// title, an optional fixed aspect ratio and minimum size. A platform backend opens the
// native window for it and drives a ui::Window over it; onResize runs on every size
// change, the host's included.
#include <string>

#include "ui/Frame.h"

namespace ui {

class ApplicationWindow : public Frame {
public:
  explicit ApplicationWindow(std::string name = "application") : Frame(std::move(name)) {}

  void setWindowDimensions(float width, float height) { setBounds(0.f, 0.f, width, height); }
  void setTitle(std::string title) { windowTitle = std::move(title); }
  const std::string& title() const { return windowTitle; }
  // Captures the current width / height ratio, so set the size first.
  void setFixedAspectRatio(bool fixed);
  bool isFixedAspectRatio() const { return aspect > 0.f; }
  float aspectRatio() const { return aspect; }
  void setMinimumDimensions(float width, float height) { minWidth = width; minHeight = height; }

  // A size the user asked for, kept at the fixed ratio and above the minimum: a
  // horizontal-only change sets the height from the width, a vertical-only one the
  // width from the height, and a corner change keeps the larger of the two.
  Bounds constrainSize(float width, float height, bool widthChanged, bool heightChanged) const;

private:
  std::string windowTitle;
  float aspect = 0.f;
  float minWidth = 0.f;
  float minHeight = 0.f;
};

}  // namespace ui
