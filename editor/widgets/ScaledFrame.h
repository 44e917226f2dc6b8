#pragma once
// The bases every editor frame stands on. The editor is laid out on a 1080 x 750 design
// grid; a ScaledFrame carries the pixel scale (logical pixels per design unit) with which
// it lays out, hit-tests and draws, and the tooltip its owner gave it. A change of scale
// travels top-down: the owner calls setPixelScale on its top-level children, each of
// which pushes the scale to its descendants before it is told itself. Main thread only.
#include <functional>
#include <string>

#include "editor/widgets/PixelScale.h"
#include "ui/Frame.h"
#include "ui/Geometry.h"

namespace tarnwick {

class Knob;

// A title and a body: pointers to static, null-terminated UTF-8 strings that nothing
// owns. The empty text has both null.
struct TooltipText {
    const char* title = nullptr;
    const char* body = nullptr;

    bool isEmpty() const { return title == nullptr && body == nullptr; }
};

class ScaledFrame : public ui::Frame {
public:
    explicit ScaledFrame(std::string name = {});

    float pixelScale() const { return scale; }
    // Stores a differing scale (a stored NaN always differs), pushes it down the tree,
    // then tells this frame and redraws it. The same scale again does nothing.
    void setPixelScale(float newScale);
    // Pushes this frame's scale to its descendants. A child that already has it is not
    // descended into, and a child that is not a ScaledFrame ends the walk along its branch.
    void propagatePixelScale();

    // The tooltip for a point in this frame's coordinates; the base answers the stored one.
    virtual TooltipText tooltipAt(ui::Point point) const;
    // Runs after this frame's scale changed and its descendants were updated.
    virtual void pixelScaleChanged() {}

    // Design units to logical pixels.
    float px(float designUnits) const { return designUnits * scale; }

    TooltipText tooltip;

private:
    template <typename Scaled>
    friend void tarnwick::detail::propagatePixelScale(Scaled&);
    template <typename Scaled>
    friend void tarnwick::detail::setPixelScale(Scaled&, float);

    float scale = 1.f;
};

// A part of its owner painted in a layer of its own, so that a change there redraws and
// composites that area alone rather than the whole owner. It lies on whole device pixels
// and paints in the owner's coordinates, so its pixels are those the owner would draw
// (up to the rounding of laying one layer over another). Mouse events pass to the owner.
class PaintedArea : public ScaledFrame {
public:
    PaintedArea(std::string name, std::function<void(ui::Canvas&)> paint);

    // Covers a rectangle in the owner's logical pixels, widened out to whole device pixels;
    // hidden while the rectangle is empty. Redraws.
    void place(ui::Bounds ownerPixels);
    // The same for a rectangle in design units grown by a margin on every side, at a scale.
    void placeGrown(ui::Bounds design, float margin, float scale);
    void draw(ui::Canvas& canvas) override;

private:
    std::function<void(ui::Canvas&)> paint;
};

// The base of the editor's pages. The title names the frame; no page shows it, since
// every page draws its own content, but the base draws it centred.
class Panel : public ScaledFrame {
public:
    explicit Panel(std::string title);

    const std::string& title() const { return pageTitle; }
    void draw(ui::Canvas& canvas) override;
    // The page's knob under a point in window coordinates, or null; modulation drags
    // use it to find a drop target. The base has none.
    virtual Knob* knobAt(ui::Point windowPoint) const;

private:
    std::string pageTitle;
};

}  // namespace tarnwick
