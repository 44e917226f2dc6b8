/*
 * Supplies the installer's drawing pieces. SurfaceFrame is the base of the raised clickable faces:
 * it tracks hover through an animation and press through mouse down and up. It paints face, shadow
 * and border in drawFace(), which IconButton and FormatRow call before drawing their own content.
 * CloseButton handles its own press without a face, and Label and TextBlock only draw text.
 */
#include "installer/Widgets.h"

#include "resources/Installer.h"
#include "resources/Svg.h"
#include "ui/Canvas.h"
#include "ui/Utf.h"

#include <algorithm>
#include <cmath>

namespace kvinstaller {

namespace {

// Channels run 0 to 255 and alpha 0 to 1, stored alpha first; rgb(255, 255, 255, 38.f / 255.f)
// gives {0.149, 1, 1, 1}.
ui::Color rgb(float r, float g, float b, float a = 1.f) { return {a, r / 255.f, g / 255.f, b / 255.f}; }

const ui::EmbeddedFile& iconFile(int icon) {
    namespace art = resources::installer;
    namespace svg = resources::svg;
    switch (icon) {
    case IconButton::kSelectAll: return art::icon_select_all_svg;
    case IconButton::kInstall: return art::icon_install_svg;
    case IconButton::kEula: return art::icon_eula_svg;
    case IconButton::kManual: return art::icon_manual_svg;
    case IconButton::kWeb: return svg::link_web_svg;
    case IconButton::kSupport: return art::icon_support_svg;
    case IconButton::kSettings: return art::icon_settings_svg;
    case IconButton::kChanges: return art::icon_changes_svg;
    case IconButton::kDiscord: return svg::link_discord_svg;
    case IconButton::kEmail: return svg::link_email_svg;
    default: return art::icon_browse_svg;
    }
}

}  // namespace

// A font is built on each call from the embedded face at the given size and display scale.
ui::Font uiFont(float size, float dpiScale) { return ui::Font(size, resources::installer::Sans_Regular_ttf, dpiScale); }

ui::Font boldFont(float size, float dpiScale) { return ui::Font(size, resources::installer::Sans_Bold_ttf, dpiScale); }

// ---- SurfaceFrame ----

SurfaceFrame::SurfaceFrame(std::string name) : ui::Frame(std::move(name)) {}

void SurfaceFrame::setFaceBounds(float x, float y, float w, float h, float m) {
    faceMargin = m;
    // The arguments name the visible face, and the frame grows by m on every side for the shadow:
    // (4, 14, 18, 5, 0.5) gives bounds 3.5, 13.5, 19 by 6.
    setBounds(x - m, y - m, w + 2.f * m, h + 2.f * m);
    redraw();
}

void SurfaceFrame::setRounding(float r) {
    radius = r;
    redraw();
}

void SurfaceFrame::setEnabled(bool e) {
    enabled = e;
    // Clearing the press means a button disabled while held does not click on release.
    pressed = false;
    redraw();
}

void SurfaceFrame::mouseEnter(const ui::MouseEvent&) {
    hoverAnimation.target(true);
    redraw();
}

void SurfaceFrame::mouseExit(const ui::MouseEvent&) {
    hoverAnimation.target(false);
    redraw();
}

void SurfaceFrame::mouseDown(const ui::MouseEvent& e) {
    if (!enabled || !e.isLeftButton()) return;
    pressed = true;
    redraw();
}

void SurfaceFrame::mouseUp(const ui::MouseEvent& e) {
    const bool wasPressed = pressed;
    pressed = false;
    redraw();
    // A click needs a press that started here, a still enabled frame, the left button and a
    // release inside the bounds; dragging out before release cancels it.
    if (wasPressed && enabled && e.isLeftButton() && localBounds().contains(e.position) && onClick) onClick();
}

void SurfaceFrame::drawFace(ui::Canvas& canvas) {
    const float m = faceMargin;
    const float fx = m, fy = m, fw = width() - 2.f * m, fh = height() - 2.f * m;
    if (!enabled) {
        // A disabled face shows no hover and no shadow, and returns before the animation is read.
        hover = 0.f;
        canvas.setColor(0xff18181a);
        canvas.roundedRectangle(fx, fy, fw, fh, radius);
        canvas.setBrush(ui::Brush::vertical(rgb(255, 255, 255, 38.f / 255.f), rgb(255, 255, 255, 13.f / 255.f)));
        canvas.roundedRectangleBorder(fx, fy, fw, fh, radius, 1.f);
        return;
    }
    hover = hoverAnimation.update();
    const float h = hover;
    if (!pressed) {
        // The shadow gains colour as hover grows, and its alpha falls from 0.6 at rest to 0.4 at
        // full hover.
        canvas.setColor(rgb(63.f * h, 173.f * h, 174.f * h, 0.6f - 0.2f * h));
        canvas.roundedRectangleShadow(fx, fy, fw, fh, radius, 2.f * m);
    }
    if (pressed)
        canvas.setBrush(ui::Brush::vertical(rgb(23, 24, 26), rgb(28, 29, 31)));
    else
        canvas.setBrush(
            ui::Brush::vertical(rgb(41 + 10 * h, 41 + 11 * h, 45 + 11 * h), rgb(31 + 9 * h, 31 + 10 * h, 34 + 10 * h)));
    canvas.roundedRectangle(fx, fy, fw, fh, radius);
    // The border follows hover, or full strength while pressed: at e = 0 it is white at alpha 38
    // to 13 out of 255, at e = 1 it is (63, 173, 174) at 242 to 128.
    const float e = pressed ? 1.f : h;
    const float r = 255 - 192 * e, g = 255 - 82 * e, b = 255 - 81 * e;
    canvas.setBrush(ui::Brush::vertical(rgb(r, g, b, (38 + 204 * e) / 255.f), rgb(r, g, b, (13 + 115 * e) / 255.f)));
    canvas.roundedRectangleBorder(fx, fy, fw, fh, radius, 1.f);
    // Asking for another frame while the animation runs keeps the hover fade moving without
    // further mouse events.
    if (hoverAnimation.isAnimating()) redraw();
}

// ---- IconButton ----

IconButton::IconButton(int which, std::string labelText)
    : SurfaceFrame("icon_button"), icon(iconFile(which)), text(std::move(labelText)) {}

void IconButton::setLabel(std::string t) {
    text = std::move(t);
    redraw();
}

void IconButton::setFontSize(float s) {
    size = s;
    redraw();
}

void IconButton::draw(ui::Canvas& canvas) {
    drawFace(canvas);
    const float m = margin();
    const float iw = width() - 2.f * m, ih = height() - 2.f * m;
    const float h = hoverAmount();
    const ui::Font font = uiFont(size, canvas.dpiScale());
    const ui::Color textColour = isEnabled() ? rgb(200 + 55 * h, 200 + 55 * h, 204 + 51 * h) : rgb(60, 60, 60);
    // The icon is 60% of the inner height, rounded down, with a gap of 30% of the icon. With an
    // inner height of 10 and text 40 wide, the content is 47.8, and the icon shows only when the
    // inner width is at least 49.6; otherwise the label is centred alone.
    const float iconSize = std::trunc(0.6f * ih);
    const float gap = 0.3f * iconSize;
    const float tw = font.stringWidth(text);
    const float content = tw + gap + iconSize;
    canvas.setColor(textColour);
    iconShown = content + gap <= iw;
    if (!iconShown) {
        canvas.text(text, font, ui::Font::kCenter, m, m, iw, ih);
        return;
    }
    const float x0 = m + (iw - content) / 2.f;
    const ui::Color iconColour = !isEnabled()  ? rgb(60, 60, 60)
                                 : isPressed() ? rgb(63, 173, 174)
                                               : rgb(160 - 97 * h, 160 + 13 * h, 168 + 6 * h);
    canvas.setColor(iconColour);
    canvas.svgTinted(icon, x0, m + (ih - iconSize) / 2.f, iconSize, iconSize);
    const float tx = x0 + iconSize + gap;
    canvas.setColor(textColour);
    canvas.text(text, font, ui::Font::kLeft, tx, m, m + iw - tx, ih);
}

// ---- CloseButton ----

CloseButton::CloseButton() : ui::Frame("close_button") {}

void CloseButton::draw(ui::Canvas& canvas) {
    const float s = std::min(width(), height());
    // Drawn in the square of the shorter side, with a stroke of 6% of it but at least 1; at s = 40
    // the stroke is 2.4 and the cross runs from 13.2 to 26.8.
    const float stroke = std::max(0.06f * s, 1.f);
    canvas.setColor(pressed ? 0xff3fadae : 0xffe0e0e0);
    canvas.ring(stroke / 2.f, stroke / 2.f, s - stroke, stroke);
    const float a = 0.33f * s, b = s - 0.33f * s;
    canvas.segment(a, a, b, b, stroke);
    canvas.segment(b, a, a, b, stroke);
}

void CloseButton::mouseDown(const ui::MouseEvent& e) {
    if (!e.isLeftButton()) return;
    pressed = true;
    redraw();
}

void CloseButton::mouseUp(const ui::MouseEvent& e) {
    const bool wasPressed = pressed;
    pressed = false;
    redraw();
    if (wasPressed && e.isLeftButton() && localBounds().contains(e.position) && onClick) onClick();
}

// ---- FormatRow ----

FormatRow::FormatRow() : SurfaceFrame("format_row") {}

void FormatRow::setName(std::string t) {
    formatName = std::move(t);
    redraw();
}
void FormatRow::setStatus(std::string t) {
    statusText = std::move(t);
    redraw();
}
void FormatRow::setNeedsUpdate(bool n) {
    update = n;
    redraw();
}
void FormatRow::setSelected(bool s) {
    selected = s;
    redraw();
}
void FormatRow::setFontSize(float s) {
    size = s;
    redraw();
}

void FormatRow::draw(ui::Canvas& canvas) {
    drawFace(canvas);
    const float m = margin();
    const float iw = width() - 2.f * m, ih = height() - 2.f * m;
    // The dot is half the inner height across and starts a quarter of it from the left, so the
    // name starts after the same quarter-height gap.
    const float d = 0.5f * ih;
    const float dx = m + 0.25f * ih, dy = m + (ih - d) / 2.f;
    if (selected && isEnabled()) {
        // When selected and enabled, the dot gets a glow 1.6 times its size, centred on it; when
        // selected but disabled it shows only a fainter dot, and when unselected a ring a tenth of
        // its diameter thick.
        const float g = 1.6f * d;
        canvas.setColor(0x7386cf7a);
        canvas.fadeCircle(dx + d / 2.f - g / 2.f, dy + d / 2.f - g / 2.f, g, 0.8f * d);
        canvas.setColor(0xff86cf7a);
        canvas.circle(dx, dy, d);
    } else if (selected) {
        canvas.setColor(0x4d86cf7a);
        canvas.circle(dx, dy, d);
    } else {
        const float t = 0.1f * d;
        canvas.setColor(isEnabled() ? 0x59ffffff : 0xff3c3c3c);
        canvas.ring(dx + t / 2.f, dy + t / 2.f, d - t, t);
    }
    const ui::Font font = uiFont(size, canvas.dpiScale());
    const float tx = m + ih;
    canvas.setColor(isEnabled() ? 0xffe0e0e0 : 0xff3c3c3c);
    canvas.text(formatName, font, ui::Font::kLeft, tx, m, m + iw - tx, ih);
    // The status is right aligned a quarter of the inner height from the edge, mirroring the dot's
    // gap, and takes its own colour when an update is needed.
    canvas.setColor(!isEnabled() ? 0xff3c3c3c : update ? 0xffd3c55f : 0xff8c8c8c);
    canvas.text(statusText, font, ui::Font::kRight, tx, m, m + iw - tx - 0.25f * ih, ih);
}

// ---- Label ----

Label::Label(std::string name) : ui::Frame(std::move(name)) { setIgnoresMouseEvents(true, false); }

void Label::setText(std::string t) {
    content = std::move(t);
    redraw();
}
void Label::setFontSize(float s) {
    size = s;
    redraw();
}
void Label::setColor(std::uint32_t c) {
    colour = c;
    redraw();
}
void Label::setJustification(int j) {
    just = j;
    redraw();
}

void Label::draw(ui::Canvas& canvas) {
    canvas.setColor(colour);
    canvas.text(content, uiFont(size, canvas.dpiScale()), just, 0.f, 0.f, width(), height());
}

// ---- TextBlock ----

TextBlock::TextBlock(std::string name) : ui::Frame(std::move(name)) {
    content.setMultiLine(true);
    content.setJustification(ui::Font::kTopLeft);
    setIgnoresMouseEvents(true, false);
}

void TextBlock::setText(const std::string& utf8) {
    content.setText(ui::toUtf32(utf8));
    redraw();
}
std::string TextBlock::text() const { return ui::toUtf8(content.text()); }
void TextBlock::setFontSize(float s) {
    size = s;
    redraw();
}
void TextBlock::setColor(std::uint32_t c) {
    colour = c;
    redraw();
}
void TextBlock::setJustification(int j) {
    content.setJustification(j);
    redraw();
}

float TextBlock::heightForWidth(float w, float dpiScale) const {
    // The height is one line per break plus one, so two breaks give three lines; an empty text or
    // a width of zero or less gives 0. It uses the same font as draw(), so the measured and drawn
    // heights agree only at the same size and scale.
    if (w <= 0.f || content.text().empty()) return 0.f;
    const ui::Font font = uiFont(size, dpiScale);
    return static_cast<float>(font.lineBreaks(content.text(), w).size() + 1) * font.lineHeight();
}

void TextBlock::draw(ui::Canvas& canvas) {
    // The font is set at each draw, so changes of size or display scale take effect.
    content.setFont(uiFont(size, canvas.dpiScale()));
    canvas.setColor(colour);
    canvas.text(content, 0.f, 0.f, width(), height());
}

}  // namespace kvinstaller
