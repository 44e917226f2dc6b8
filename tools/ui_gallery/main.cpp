// Renders every canvas primitive, the four font weights and a few composite frames to
// PNG files at scales 1 and 2, for a person to look at:
//   tarnwick-ui-gallery [output folder]
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "resources/Fonts.h"
#include "ui/Canvas.h"
#include "ui/Frame.h"
#include "ui/ScrollableFrame.h"
#include "ui/SvgFrame.h"
#include "ui/TextEditor.h"
#include "ui/offscreen/TestWindow.h"

namespace {

using namespace ui;
constexpr float kPi = std::numbers::pi_v<float>;

// The function-local static builds this 11-point font on the first call, and every later call
// returns the same object, so Sheet, KnobFrame and Row share one font instead of building one on
// each draw.
const Font& labelFont() {
    static const Font font(11.f, resources::fonts::Rounded_Regular_otf);
    return font;
}

// The same markup feeds two paths: Svg::cached in the "svg plain / tinted" cell and, as raw bytes,
// the EmbeddedFile given to SvgFrame in main. As a constexpr view of a literal, its data stays
// valid for the whole program.
constexpr std::string_view kIcon =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">)"
    R"(<circle cx="12" cy="12" r="9" fill="none" stroke="#ffaa00" stroke-width="2"/>)"
    R"(<path d="M8 12 L11 15 L16 9" fill="none" stroke="#44ccff" stroke-width="2" stroke-linecap="round"/>)"
    R"(<rect x="10" y="2" width="4" height="4" fill="#ff3366" fill-opacity="0.6"/>)"
    R"(</svg>)";

// One labelled cell per primitive.
struct Cell {
    const char* label;
    // Sheet translates to the cell's corner and clips to 100 x 80 before calling paint, so cell
    // coordinates start at 0,0 and anything beyond that box is cut off.
    std::function<void(Canvas&)> paint;  // in a 100 x 80 box
};

// Position in this vector decides the grid slot, because Sheet puts cell i at column i % 6 and row
// i / 6. The 23 cells fill four rows, which is why main renders the sheet at 6 * 110 + 5 = 665 by
// 4 * 100 + 5 = 405.
std::vector<Cell> primitiveCells() {
    // The "svg plain / tinted" lambda captures this reference, so that cell draws whatever object
    // Svg::cached returned here.
    const Svg& icon = Svg::cached(kIcon);
    return {
        {"fill",
         [](Canvas& c) {
             c.setColor(0xffff5050u);
             c.fill(20, 15, 60, 50);
         }},
        {"roundedRectangle",
         [](Canvas& c) {
             c.setColor(0xff50a0ffu);
             c.roundedRectangle(20, 15, 60, 50, 12);
         }},
        {"rectangleBorder",
         [](Canvas& c) {
             c.setColor(0xffdcdcdcu);
             c.rectangleBorder(20, 15, 60, 50, 2);
         }},
        {"roundedRectangleBorder",
         [](Canvas& c) {
             c.setColor(0xffdcdcdcu);
             c.roundedRectangleBorder(20, 15, 60, 50, 10, 1.5f);
         }},
        {"circle",
         [](Canvas& c) {
             c.setColor(0xffffc44du);
             // Circles take a top-left corner and a diameter, as KnobFrame's circle(cx - led / 2,
             // cy - led / 2, led) shows, so 25, 15, 50 centres the circle at 50, 40, the middle of
             // the box.
             c.circle(25, 15, 50);
         }},
        {"ring",
         [](Canvas& c) {
             c.setColor(0xff82c3d9u);
             c.ring(25, 15, 50, 4);
         }},
        {"fadeCircle",
         [](Canvas& c) {
             c.setColor(0xffff8a2au);
             c.fadeCircle(25, 15, 50, 15);
         }},
        {"arc (power icon)",
         [](Canvas& c) {
             c.setColor(0xffffc44du);
             c.arc(30, 20, 40, 3, kPi / 2, kPi - 0.7f);
             // The arc's bounding box runs from 30, 20 to 70, 60. This stroke runs down from y 15,
             // above the ring's top, to y 38 near its centre at 50, 40.
             c.segment(50, 15, 50, 38, 3);
         }},
        {"arc knob sweep",
         [](Canvas& c) {
             c.setColor(0xff3d382eu);
             c.arc(25, 15, 50, 4, 3 * kPi / 2, 3 * kPi / 4);
             c.setColor(0xff82c3d9u);
             c.arc(25, 15, 50, 4, 3 * kPi / 2 - kPi / 4, kPi / 2);
         }},
        {"segment flat / round",
         [](Canvas& c) {
             c.setColor(0xffdcdcdcu);
             // The two segments have the same ends and width and differ only in the final flag, so
             // the flat and round ends can be compared directly.
             c.segment(20, 25, 80, 25, 6, false);
             c.segment(20, 50, 80, 50, 6, true);
         }},
        {"polyline",
         [](Canvas& c) {
             c.setColor(0xff00d9d9u);
             c.polyline({{15, 60}, {35, 20}, {55, 55}, {85, 15}}, 2.5f);
         }},
        {"quadratic",
         [](Canvas& c) {
             c.setColor(0xffffc44du);
             // The control point at y -10 lies outside the cell and only pulls the curve upward.
             // Nothing is drawn above y 0 because of Sheet's clip.
             c.quadratic(15, 65, 50, -10, 85, 65, 2);
         }},
        {"cubic",
         [](Canvas& c) {
             c.setColor(0xffff8a2au);
             c.cubic(15, 40, 35, -10, 65, 90, 85, 40, 2);
         }},
        {"triangle",
         [](Canvas& c) {
             c.setColor(0xff50ff90u);
             c.triangle(50, 12, 85, 68, 15, 68);
         }},
        {"path fill + stroke",
         [](Canvas& c) {
             Path p;
             p.moveTo(20, 60);
             p.lineTo(35, 20);
             p.quadraticTo(50, 5, 65, 20);
             p.cubicTo(75, 35, 85, 50, 80, 65);
             p.close();
             c.setColor(0x6050a0ffu);
             c.fill(p);
             c.setColor(0xffdcdcdcu);
             c.stroke(p, 1.5f);
         }},
        {"vertical gradient",
         [](Canvas& c) {
             c.setBrush(Brush::vertical(Color(0xffffc44du), Color(0xffff3366u)));
             c.roundedRectangle(20, 12, 60, 56, 7);
         }},
        {"horizontal gradient",
         [](Canvas& c) {
             c.setBrush(Brush::horizontal(Color(0xff141414u), Color(0xff82c3d9u)));
             c.fill(15, 20, 70, 40);
         }},
        {"linear gradient",
         [](Canvas& c) {
             c.setBrush(Brush::linear({15, 15}, {85, 65}, Color(0xff00d9d9u), Color(0x00000000u)));
             c.circle(20, 10, 60);
         }},
        {"shadow",
         [](Canvas& c) {
             c.setColor(0xb0000000u);
             // The shadow is drawn before the opaque body so the body covers its middle and only
             // the blur outside the body shows. Popup uses the same order.
             c.roundedRectangleShadow(22, 18, 56, 44, 5, 16);
             c.setColor(0xff1c1c1cu);
             c.roundedRectangle(22, 18, 56, 44, 5);
             c.setColor(0xff3c3c3cu);
             c.roundedRectangleBorder(22, 18, 56, 44, 5, 1);
         }},
        {"additive blend",
         [](Canvas& c) {
             // Under additive blending the three overlapping circles add their channels, so the
             // areas where two or three of them overlap come out brighter than any single circle.
             c.setBlendMode(BlendMode::Add);
             c.setColor(0xffc03030u);
             c.circle(15, 15, 45);
             c.setColor(0xff30c030u);
             c.circle(40, 15, 45);
             c.setColor(0xff3030c0u);
             c.circle(28, 35, 45);
         }},
        {"save / clip / restore",
         [](Canvas& c) {
             // The inner save and restore limit the clip to the orange fill. The circle spans x 20
             // to 80, so only its left strip from 20 to 50 is painted, while the ring drawn after
             // restore is complete.
             c.save();
             c.setClip(20, 15, 30, 50);
             c.setColor(0xffff8a2au);
             c.circle(20, 15, 60);
             c.restore();
             c.setColor(0xff82c3d9u);
             c.ring(20, 15, 60, 1.5f);
         }},
        {"svg plain / tinted",
         [&icon](Canvas& c) {
             // The same icon is drawn once with its own colours and once through svgTinted with
             // the current colour, side by side in two 45 x 45 boxes.
             c.svg(icon, 5, 15, 45, 45);
             c.setColor(0xffdcdcdcu);
             c.svgTinted(icon, 52, 15, 45, 45);
         }},
        {"text turned",
         [](Canvas& c) {
             c.setColor(0xffdcdcdcu);
             // Each box is 20 wide and 70 tall, so the turned text runs along the 70-pixel height.
             c.text(Text(U"Echomire", Font(12.f, resources::fonts::Rounded_Regular_otf)), 20, 5, 20, 70,
                    TextDirection::ReadUpward);
             c.text(Text(U"Downward", Font(12.f, resources::fonts::Rounded_Regular_otf)), 60, 5, 20, 70,
                    TextDirection::ReadDownward);
         }},
    };
}

class Sheet : public Frame {
public:
    explicit Sheet(std::vector<Cell> c) : Frame("primitives"), cells(std::move(c)) {}
    void draw(Canvas& canvas) override {
        canvas.setColor(0xff202020u);
        canvas.fill(0, 0, width(), height());
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // For example, cell 7 is at column 1, row 1, so x = 115 and y = 105. Each cell is 100
            // x 95 on a 110 x 100 pitch, which leaves a 10 px gap across and a 5 px gap down.
            const float x = static_cast<float>(i % 6) * 110.f + 5.f, y = static_cast<float>(i / 6) * 100.f + 5.f;
            canvas.setColor(0xff141414u);
            canvas.fill(x, y, 100, 95);
            // The state is saved before the per-cell translate and clip and restored after paint,
            // so neither they nor any colour, brush or blend mode paint sets carries into the
            // label or the next cell. The label then draws in sheet coordinates in the 15-pixel
            // strip below the 80-pixel paint area.
            canvas.save();
            canvas.translate(x, y);
            canvas.setClip(0, 0, 100, 80);
            cells[i].paint(canvas);
            canvas.restore();
            canvas.setColor(0xff8c8c8cu);
            canvas.text(cells[i].label, labelFont(), Font::kCenter, x, y + 80, 100, 15);
        }
    }

private:
    std::vector<Cell> cells;
};

class FontSheet : public Frame {
public:
    FontSheet() : Frame("fonts") {}
    void draw(Canvas& canvas) override {
        canvas.setColor(0xff202020u);
        canvas.fill(0, 0, width(), height());
        // files, names and the weight loop index w are parallel arrays, so the same index gives
        // one weight's font data and its label.
        const EmbeddedFile* files[] = {&resources::fonts::Rounded_Ultralight_otf, &resources::fonts::Rounded_Light_otf,
                                       &resources::fonts::Rounded_Regular_otf, &resources::fonts::Rounded_Semibold_otf};
        const char* names[] = {"Ultralight", "Light", "Regular", "Semibold"};
        float y = 10.f;
        for (int w = 0; w < 4; ++w) {
            for (const float size : {11.5f, 12.f, 20.f, 32.f}) {
                const Font font(size, *files[w]);
                canvas.setColor(0xffdcdcdcu);
                // The size is truncated for the label, so the 11.5 and 12 rows both read "11" and
                // "12" only by truncation, and 11.5 prints as 11.
                const std::string line = std::string(names[w]) + " " + std::to_string(static_cast<int>(size)) +
                                         ": Tarnwick 0123456789 \xc3\xa9\xe2\x82\xac AaBbCcQqWw";
                canvas.text(line, font, Font::kLeft, 10, y, 640, font.lineHeight());
                // Advancing by each font's own lineHeight stacks the 16 lines (4 weights x 4
                // sizes) without overlap, whatever the size.
                y += font.lineHeight();
            }
        }
        // Justifications in boxes, and wrapping.
        const Font font(12.f, resources::fonts::Rounded_Regular_otf);
        // The list runs row by row, top, middle and bottom, so with column i % 3 and row i / 3
        // each box shows its text where its justification name says.
        const int justs[] = {Font::kTopLeft, Font::kTop,        Font::kTopRight, Font::kLeft,       Font::kCenter,
                             Font::kRight,   Font::kBottomLeft, Font::kBottom,   Font::kBottomRight};
        for (int i = 0; i < 9; ++i) {
            // For example, i = 5 (kRight) gives column 2, row 1, so the box sits at x 870, y 65.
            const float x = 660.f + static_cast<float>(i % 3) * 105.f, by = 10.f + static_cast<float>(i / 3) * 55.f;
            canvas.setColor(0xff3c3c3cu);
            canvas.rectangleBorder(x, by, 100, 50, 1);
            canvas.setColor(0xffffc44du);
            canvas.text("Hxg", font, justs[i], x, by, 100, 50);
        }
        const std::u32string body =
            U"A multi-line text wraps greedily at the width of its box, breaking after the last blank before the "
            U"overflow.\nA newline always breaks; averyveryverylongwordwithoutblanks breaks inside.";
        canvas.setColor(0xff3c3c3cu);
        canvas.rectangleBorder(660, 180, 315, 150, 1);
        canvas.setColor(0xffdcdcdcu);
        // The final true turns on wrapping. The text box is inset 5 px inside the 315 x 150
        // border, which gives 305 x 140.
        canvas.text(Text(body, font, Font::kTopLeft, true), 665, 185, 305, 140);
    }
};

// A composite: a panel with knob-like frames, a text field, a popup with its shadow, and a scrolled list.
class KnobFrame : public Frame {
public:
    // value is the lit fraction of the ring of 21 lights and also sets the indicator dot's angle.
    explicit KnobFrame(float v) : Frame("knob"), value(v) {}
    void draw(Canvas& c) override {
        const float d = width();
        for (int i = 0; i <= 20; ++i) {
            const float p = static_cast<float>(i) / 20.f;
            // The angle covers 3π/2 around 3π/2: p = 0 gives 3π/4, p = 0.5 gives 3π/2 and p = 1
            // gives 9π/4. The lights sit at 0.42 d from the centre.
            const float a = 3 * kPi / 2 + (p - 0.5f) * 3 * kPi / 2;
            const float cx = d / 2 + 0.42f * d * std::cos(a), cy = d / 2 + 0.42f * d * std::sin(a);
            const float led = 0.035f * d;
            // The small tolerance keeps a light whose p equals value lit despite float rounding.
            // Value 0.3 lights indices 0 to 6 (7 lights), 0.75 lights 16 and 1 lights all 21.
            if (p <= value + 0.0001f) {
                c.setColor(Color(0xff4dc4ffu).withAlpha(0.4f));
                // The glow is 2.4 lights wide, and shifting it by 1.2 lights, half that width,
                // centres it on the same point as the light.
                c.fadeCircle(cx - 1.2f * led, cy - 1.2f * led, 2.4f * led, 0.45f * 2.4f * led);
                c.setColor(0xff4dc4ffu);
            } else {
                c.setColor(0xff3d382eu);
            }
            c.circle(cx - led / 2, cy - led / 2, led);
        }
        c.setColor(0xff131313u);
        // The body is 0.58 d wide and offset by 0.21 d, so its centre is at 0.21 d + 0.29 d = d /
        // 2, the centre of the light ring.
        c.circle(0.21f * d, 0.21f * d, 0.58f * d);
        c.setColor(0x90ffffffu);
        c.ring(0.21f * d, 0.21f * d, 0.58f * d, 1);
        // The dot, 0.075 d wide, is placed 1.5 dot widths inside the body's 0.29 d radius. The
        // later offset of 0.0375 d is half its width and centres it on that point. It keeps the
        // ring's translucent white.
        const float a = 3 * kPi / 2 + (value - 0.5f) * 3 * kPi / 2, r = 0.29f * d - 1.5f * 0.075f * d;
        c.circle(d / 2 + r * std::cos(a) - 0.0375f * d, d / 2 + r * std::sin(a) - 0.0375f * d, 0.075f * d);
        c.setColor(0xffdcdcdcu);
        // The square knob area is width by width. Frames are given 70 x 80 bounds, so the label
        // band from d - 5 to d + 10 stays inside the extra height.
        c.text("Ratio", labelFont(), Font::kCenter, 0, d - 5, d, 15);
    }
    float value;
};

class Panel : public Frame {
public:
    Panel() : Frame("panel") {}
    void draw(Canvas& c) override {
        c.setBrush(Brush::vertical(Color(0xff1a1a1au), Color(0xff0e0e0eu)));
        c.fill(0, 0, width(), height());
        c.setColor(0xff141414u);
        c.roundedRectangle(10, 10, width() - 20, height() - 20, 7);
        c.setColor(0xff333333u);
        c.roundedRectangleBorder(10, 10, width() - 20, height() - 20, 7, 1);
        c.setColor(0xff8c8c8cu);
        c.text("Operator 1", Font(20.f, resources::fonts::Rounded_Light_otf), Font::kTopLeft, 24, 18, 300, 30);
    }
};

class Popup : public Frame {
public:
    Popup() : Frame("popup") {}
    void draw(Canvas& c) override {
        c.setColor(0xb0000000u);
        c.roundedRectangleShadow(12, 12, width() - 24, height() - 24, 5, 16);
        c.setColor(0xff1c1c1cu);
        c.roundedRectangle(12, 12, width() - 24, height() - 24, 5);
        c.setColor(0xff3c3c3cu);
        c.roundedRectangleBorder(12, 12, width() - 24, height() - 24, 5, 1);
        const char* rows[] = {"Sine", "Triangle", "Saw", "Square"};
        for (int i = 0; i < 4; ++i) {
            if (i == 1) {
                c.setColor(0xff2a2a2au);
                c.fill(13, 18 + 22.f * static_cast<float>(i), width() - 26, 22);
            }
            c.setColor(i == 1 ? 0xff00d9d9u : 0xffdcdcdcu);
            c.text(rows[i], Font(12.f, resources::fonts::Rounded_Regular_otf), Font::kLeft, 24,
                   18 + 22.f * static_cast<float>(i), width() - 48, 22);
        }
    }
};

class Row : public Frame {
public:
    // index starts at zero. Its parity alternates the two row shades, and the label shows index +
    // 1.
    explicit Row(int i) : Frame("row"), index(i) {}
    void draw(Canvas& c) override {
        c.setColor(index % 2 ? 0xff181818u : 0xff1e1e1eu);
        c.fill(0, 0, width(), height());
        c.setColor(0xffdcdcdcu);
        c.text("Preset " + std::to_string(index + 1), labelFont(), Font::kLeft, 8, 0, width() - 16, height());
    }
    int index;
};

bool renderAt(Frame& root, float width, float height, const std::string& base, const std::function<void()>& after) {
    bool ok = true;
    for (const float scale : {1.f, 2.f}) {
        offscreen::TestWindow window(root, width, height, scale);
        window.render();
        if (after) {
            after();
            window.render();
        }
        const std::string path = base + "@" + std::to_string(static_cast<int>(scale)) + "x.png";
        // writePng comes before && ok, so a failure at scale 1 does not skip writing the scale-2
        // file.
        ok = window.writePng(path) && ok;
        std::printf("%s\n", path.c_str());
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    // With no argument the images go to the current folder.
    const std::string folder = argc > 1 ? argv[1] : ".";
    bool ok = true;

    Sheet sheet(primitiveCells());
    ok = renderAt(sheet, 665, 405, folder + "/gallery-primitives", nullptr) && ok;

    FontSheet fonts;
    ok = renderAt(fonts, 990, 340, folder + "/gallery-fonts", nullptr) && ok;

    Panel panel;
    // These values light 7, 16 and all 21 of each knob's lights.
    KnobFrame k1(0.3f), k2(0.75f), k3(1.f);
    TextEditor field("field");
    SvgFrame logo(EmbeddedFile{"icon", reinterpret_cast<const unsigned char*>(kIcon.data()), kIcon.size()});
    Popup popup;
    ScrollableFrame list("list");
    // main owns every frame as a local, and the rows through these unique_ptrs. Panel and list get
    // raw pointers, and these objects outlive every render.
    std::vector<std::unique_ptr<Row>> rows;
    panel.addChild(&k1);
    panel.addChild(&k2);
    panel.addChild(&k3);
    panel.addChild(&field);
    panel.addChild(&logo);
    panel.addChild(&list);
    // At 180, 120 with size 150 x 136, the popup overlaps the text field and the third knob.
    panel.addChild(&popup);
    k1.setBounds(30, 60, 70, 80);
    k2.setBounds(110, 60, 70, 80);
    k3.setBounds(190, 60, 70, 80);
    field.setBounds(30, 160, 230, 28);
    field.setFont(Font(13.f, resources::fonts::Rounded_Regular_otf));
    field.setText("Glass Pad 04");
    logo.setBounds(280, 20, 40, 40);
    logo.setTint(Color(0xffffc44du));
    list.setBounds(340, 60, 150, 130);
    // Twelve rows of 22 px make 264 px of content in a 130-pixel list, so there is room to scroll.
    for (int i = 0; i < 12; ++i) {
        rows.push_back(std::make_unique<Row>(i));
        list.addScrolledChild(rows.back().get());
        rows.back()->setBounds(0, 22.f * static_cast<float>(i), 150, 22);
    }
    list.setYPosition(40);
    popup.setBounds(180, 120, 150, 136);
    ok = renderAt(panel, 520, 270, folder + "/gallery-composite",
                  [&] {
                      // This runs after the first render, as renderAt orders. Setting the caret to
                      // 6 and then to 10 with the extend flag leaves a range between positions 6
                      // and 10 of "Glass Pad 04".
                      field.requestKeyboardFocus();
                      field.setCaret(6);
                      field.setCaret(10, true);
                  }) &&
         ok;
    // The exit status is 1 if any of the six PNG files failed to write.
    return ok ? 0 : 1;
}
