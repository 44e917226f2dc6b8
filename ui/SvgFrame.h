#pragma once
#include "ui/Frame.h"
#include "ui/Svg.h"

namespace ui {

// A frame showing one SVG document filling its bounds less an optional margin. It is
// transparent to the mouse (its subtree included) unless its owner says otherwise,
// since icons and logos sit inside zones that their owners hit-test.
class SvgFrame : public Frame {
public:
    SvgFrame();
    explicit SvgFrame(const EmbeddedFile& file);
    SvgFrame(const unsigned char* data, std::size_t size);

    void load(const EmbeddedFile& file);
    void setMargin(float margin);
    // The tint replaces every fill and stroke; std::nullopt shows the document's own colours.
    void setTint(std::optional<Brush> tint);
    void setTint(Color c) { setTint(Brush::solid(c)); }
    const Svg& svg() const { return document; }

    void draw(Canvas& canvas) override;

private:
    Svg document;
    float margin = 0.f;
};

}  // namespace ui
