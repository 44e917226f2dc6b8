/*
 * Shows one Svg inside its bounds less the margin on each side; each constructor makes the frame
 * ignore the mouse.
 */
#include "ui/SvgFrame.h"

#include "ui/Canvas.h"

namespace ui {

SvgFrame::SvgFrame() : Frame("svg") { setIgnoresMouseEvents(true, false); }

SvgFrame::SvgFrame(const EmbeddedFile& file) : Frame(file.name), document(file) { setIgnoresMouseEvents(true, false); }

SvgFrame::SvgFrame(const unsigned char* data, std::size_t size) : Frame("svg"), document(data, size) {
    setIgnoresMouseEvents(true, false);
}

void SvgFrame::load(const EmbeddedFile& file) {
    // The tint lives in the Svg, so it is carried over to the new document.
    auto tint = document.tint();
    document = Svg(file);
    document.setTint(std::move(tint));
    redraw();
}

void SvgFrame::setMargin(float m) {
    if (m == margin) return;
    margin = m;
    redraw();
}

void SvgFrame::setTint(std::optional<Brush> tint) {
    document.setTint(std::move(tint));
    redraw();
}

void SvgFrame::draw(Canvas& canvas) {
    // A 24 by 24 frame with margin 2 draws into a 20 by 20 box at (2, 2).
    canvas.svg(document, margin, margin, width() - 2.f * margin, height() - 2.f * margin);
}

}  // namespace ui
