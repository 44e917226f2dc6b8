/*
 * Draws five line icons and a lower-case lettering built from strokes, all in the colour the
 * canvas already holds. Each icon maps a fixed 24-unit grid onto the caller's square through Grid,
 * so a size of 48 doubles every coordinate. The letters place strokes in glyph units through Pen.
 * drawWord measures the word with wordWidth (advances plus pair spacing), starts half that width
 * left of the centre, then steps with the same advance and spacing values, so measuring and
 * drawing agree.
 */
#include "editor/widgets/Icons.h"

#include <numbers>

namespace tarnwick::icons {

namespace {

// Maps the 24-unit icon grid onto the caller's square.
struct Grid {
    // x, y is the square's top-left corner and u the pixels per grid unit (size / 24).
    float x, y, u;
    float px(float a) const { return x + a * u; }
    float py(float b) const { return y + b * u; }
};

}  // namespace

void drawKeys(ui::Canvas& canvas, float x, float y, float size, float lineWidth) {
    const Grid g{x, y, size / 24.f};
    // A 22-by-12 outline, then two filled bars hanging from its top edge, with a thinner segment
    // under each bar running from 13 down to 17.5.
    canvas.roundedRectangleBorder(g.px(1.f), g.py(6.f), 22.f * g.u, 12.f * g.u, 2.f * g.u, lineWidth);
    canvas.fill(g.px(6.633334f), g.py(6.f), 3.4f * g.u, 7.f * g.u);
    canvas.fill(g.px(13.966667f), g.py(6.f), 3.4f * g.u, 7.f * g.u);
    canvas.segment(g.px(8.333334f), g.py(13.f), g.px(8.333334f), g.py(17.5f), 0.8f * lineWidth, false);
    canvas.segment(g.px(15.666667f), g.py(13.f), g.px(15.666667f), g.py(17.5f), 0.8f * lineWidth, false);
}

void drawCycle(ui::Canvas& canvas, float x, float y, float size, float lineWidth) {
    const Grid g{x, y, size / 24.f};
    // Three quadratic quarters run clockwise from the top (12, 4.5) through the right and the
    // bottom to the left point (4.5, 12), leaving the upper-left quarter open; the two segments
    // form the arrowhead at that open end.
    canvas.quadratic(g.px(12.f), g.py(4.5f), g.px(19.5f), g.py(4.5f), g.px(19.5f), g.py(12.f), lineWidth);
    canvas.quadratic(g.px(19.5f), g.py(12.f), g.px(19.5f), g.py(19.5f), g.px(12.f), g.py(19.5f), lineWidth);
    canvas.quadratic(g.px(12.f), g.py(19.5f), g.px(4.5f), g.py(19.5f), g.px(4.5f), g.py(12.f), lineWidth);
    canvas.segment(g.px(4.5f), g.py(12.f), g.px(2.34f), g.py(15.6f), lineWidth);
    canvas.segment(g.px(4.5f), g.py(12.f), g.px(6.66f), g.py(15.6f), lineWidth);
}

void drawArrowBoth(ui::Canvas& canvas, float x, float y, float size, float lineWidth) {
    const Grid g{x, y, size / 24.f};
    canvas.segment(g.px(2.8f), g.py(12.f), g.px(21.2f), g.py(12.f), lineWidth);
    canvas.segment(g.px(21.2f), g.py(12.f), g.px(16.f), g.py(7.2f), lineWidth);
    canvas.segment(g.px(21.2f), g.py(12.f), g.px(16.f), g.py(16.8f), lineWidth);
    canvas.segment(g.px(2.8f), g.py(12.f), g.px(8.f), g.py(7.2f), lineWidth);
    canvas.segment(g.px(2.8f), g.py(12.f), g.px(8.f), g.py(16.8f), lineWidth);
}

void drawDie(ui::Canvas& canvas, float x, float y, float size, float lineWidth) {
    const Grid g{x, y, size / 24.f};
    canvas.roundedRectangleBorder(g.px(4.f), g.py(4.f), 16.f * g.u, 16.f * g.u, 3.f * g.u, lineWidth);
    // circle takes a top-left corner, so each pip is moved back by half its diameter to centre it
    // on its grid point: the four corners and the middle.
    const float d = 2.6f * g.u;
    for (const auto& [a, b] : {std::pair{8.f, 8.f}, {16.f, 8.f}, {12.f, 12.f}, {8.f, 16.f}, {16.f, 16.f}})
        canvas.circle(g.px(a) - d * 0.5f, g.py(b) - d * 0.5f, d);
}

void drawNote(ui::Canvas& canvas, float x, float y, float size, float lineWidth) {
    const Grid g{x, y, size / 24.f};
    // The head is given by its top-left corner: 7 units at (4.5, 13.5) centres it on (8, 17), so
    // the stem at x 11.5 touches its right edge.
    canvas.circle(g.px(4.5f), g.py(13.5f), 7.f * g.u);
    canvas.segment(g.px(11.5f), g.py(17.f), g.px(11.5f), g.py(4.5f), lineWidth, true);
    canvas.quadratic(g.px(11.5f), g.py(4.5f), g.px(18.f), g.py(7.f), g.px(15.f), g.py(13.5f), lineWidth);
}

}  // namespace tarnwick::icons

namespace tarnwick::logotype {

namespace {

constexpr float kStroke = 1.5f;
constexpr float kDegrees = std::numbers::pi_v<float> / 180.f;

// Places glyph-unit points and strokes for one glyph.
struct Pen {
    // x, y is the glyph's top-left corner at the top of the x-height, and k is the pixels per
    // glyph unit.
    ui::Canvas& canvas;
    float x, y, k;

    void line(float a1, float b1, float a2, float b2) const {
        canvas.segment(x + a1 * k, y + b1 * k, x + a2 * k, y + b2 * k, kStroke * k, true);
    }
    // The arc of a circle of `diameter` about (ca, cb) from one screen angle to another (degrees, clockwise).
    void arc(float ca, float cb, float diameter, float fromDeg, float toDeg) const {
        // The arc receives the midpoint of the two angles and half their span, in radians. For
        // example, bowlArc(45, 315) for 'c' gives a midpoint of 180 (the left) and a half-span of
        // 135, leaving the right side open.
        const float r = diameter * 0.5f;
        canvas.arc(x + (ca - r) * k, y + (cb - r) * k, diameter * k, kStroke * k, (fromDeg + toDeg) * 0.5f * kDegrees,
                   (toDeg - fromDeg) * 0.5f * kDegrees, true);
    }
    void bowl() const { canvas.ring(x, y, 13.f * k, kStroke * k); }
    void bowlArc(float fromDeg, float toDeg) const { arc(6.5f, 6.5f, 13.f, fromDeg, toDeg); }
    // An upper semicircle (180 to 360 clockwise runs left, top, right) plus its right stem down to
    // the baseline; with a shift of 13, 'm' gets a second arch whose left end sits on the first
    // arch's stem at x 13.
    void arch(float shift) const {
        arc(6.5f + shift, 6.5f, 13.f, 180.f, 360.f);
        line(13.f + shift, 6.5f, 13.f + shift, 13.f);
    }
};

}  // namespace

// Most round letters step 13, which is also the step for every character without its own case.
float advance(char c) {
    switch (c) {
    case ' ': return 6.f;
    case 'f':
    case 't': return 9.f;
    case 'i':
    case 'l': return 1.5f;
    case 'k': return 10.f;
    case 'm': return 26.f;
    case 'r':
    case 'v': return 11.f;
    case 'w': return 22.f;
    default: return 13.f;
    }
}

// Two thin stems in a row ('il', 'li', 'll') are spaced 6.5 instead of 4, so wordWidth("il") is
// 1.5 + 6.5 + 1.5 = 9.5.
float spacing(char a, char b) {
    const bool thinA = a == 'i' || a == 'l';
    const bool thinB = b == 'i' || b == 'l';
    return thinA && thinB ? 6.5f : 4.f;
}

float drawGlyph(ui::Canvas& canvas, char c, float x, float y, float k) {
    const Pen p{canvas, x, y, k};
    switch (c) {
    case 'a':
        p.bowl();
        p.line(13, 0, 13, 13);
        break;
    case 'b':
        p.line(0, -13, 0, 13);
        p.bowl();
        break;
    case 'c': p.bowlArc(45, 315); break;
    case 'd':
        p.bowl();
        p.line(13, -13, 13, 13);
        break;
    case 'e':
        p.line(0, 6.5f, 13, 6.5f);
        p.bowlArc(55, 360);
        break;
    case 'f':
        p.line(4.5f, -8.5f, 4.5f, 13);
        p.arc(9, -8.5f, 9, 180, 270);
        p.line(0, 0, 9, 0);
        break;
    case 'h':
        p.line(0, -13, 0, 13);
        p.arch(0);
        break;
    case 'i':
        p.line(0, 0, 0, 13);
        // The dot is a 2-unit circle given by its top-left corner, so it is centred on (0, -4)
        // above the stem.
        canvas.circle(x - 1.f * k, y - 5.f * k, 2.f * k);
        break;
    case 'k':
        p.line(0, -13, 0, 13);
        p.line(0, 6.5f, 10, 0);
        p.line(0, 6.5f, 10, 13);
        break;
    case 'l': p.line(0, -13, 0, 13); break;
    case 'm':
        p.line(0, 0, 0, 13);
        p.arch(0);
        p.arch(13);
        break;
    case 'n':
        p.line(0, 0, 0, 13);
        p.arch(0);
        break;
    case 'o': p.bowl(); break;
    case 'p':
        p.line(0, 0, 0, 26);
        p.bowl();
        break;
    case 'q':
        p.bowl();
        p.line(13, 0, 13, 26);
        break;
    case 'r':
        p.line(0, 0, 0, 13);
        p.arc(5.5f, 5.5f, 11, 180, 360);
        break;
    case 's':
        // The upper bend, centred on (3.25, 3.25), turns through the left (90 to 270: bottom,
        // left, top). The lower bend, centred on (9.75, 9.75), turns through the right (270 to
        // 450). The middle bar joins them.
        p.line(3.25f, 0, 13, 0);
        p.arc(3.25f, 3.25f, 6.5f, 90, 270);
        p.line(3.25f, 6.5f, 9.75f, 6.5f);
        p.arc(9.75f, 9.75f, 6.5f, 270, 450);
        p.line(0, 13, 9.75f, 13);
        break;
    case 't':
        p.line(4.5f, -6.5f, 4.5f, 13);
        p.line(0, 0, 9, 0);
        break;
    case 'u':
        p.line(0, 0, 0, 6.5f);
        p.bowlArc(0, 180);
        p.line(13, 0, 13, 13);
        break;
    case 'v':
        p.line(0, 0, 5.5f, 13);
        p.line(5.5f, 13, 11, 0);
        break;
    case 'y':
        p.line(0, 0, 0, 6.5f);
        p.bowlArc(0, 180);
        p.line(13, 0, 13, 19.5f);
        // The stem continues to 19.5, and a quarter arc of a 13-unit circle centred on (6.5, 19.5)
        // runs from the stem's foot (angle 0) to the circle's lowest point (angle 90).
        p.arc(6.5f, 19.5f, 13, 0, 90);
        break;
    case 'w':
        canvas.polyline(
            {{x, y}, {x + 5.5f * k, y + 13 * k}, {x + 11 * k, y}, {x + 16.5f * k, y + 13 * k}, {x + 22 * k, y}},
            kStroke * k, true);
        break;
    default: break;
    }
    // A character without a drawing still returns its advance, so the letters after it keep their
    // places.
    return advance(c) * k;
}

float wordWidth(const char* text) {
    float width = 0.f;
    for (const char* c = text; *c != '\0'; ++c) {
        width += advance(*c);
        if (c[1] != '\0') width += spacing(c[0], c[1]);
    }
    return width;
}

float drawWord(ui::Canvas& canvas, const char* text, float centreX, float y, float k) {
    if (text == nullptr || *text == '\0') return centreX;
    // For example, 'il' at k 2 is 19 pixels wide, so the first glyph starts 9.5 left of centreX.
    float x = centreX - wordWidth(text) * k * 0.5f;
    float step = 0.f;
    for (const char* c = text; *c != '\0'; ++c) {
        step = drawGlyph(canvas, *c, x, y, k);
        x += step + (c[1] != '\0' ? spacing(c[0], c[1]) * k : 0.f);
    }
    return step;
}

}  // namespace tarnwick::logotype
