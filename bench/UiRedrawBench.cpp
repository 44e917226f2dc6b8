// Redraw cost of the GUI library on a 1080 x 750 window: every frame drawn again
// (a few hundred mixed primitives and text), and one small dirty frame; and a key typed
// at the end of a 1,500-character note in a field of three lines, which wraps the text
// again and scrolls to the caret.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "resources/Fonts.h"
#include "ui/Canvas.h"
#include "ui/Frame.h"
#include "ui/Palette.h"
#include "ui/TextEditor.h"
#include "ui/offscreen/TestWindow.h"

namespace {

using namespace ui;
constexpr float kPi = std::numbers::pi_v<float>;

// A knob-like widget: 21 LEDs, an arc, a body, a rim, a pointer and a label (about 27 primitives).
class Widget : public Frame {
public:
    explicit Widget(int i)
        : Frame("widget"), value(static_cast<float>(i % 11) / 10.f), label("Param " + std::to_string(i)) {}
    void draw(Canvas& c) override {
        const float d = width();
        c.setColor(0xff141414u);
        c.roundedRectangle(0, 0, d, height(), 7);
        for (int i = 0; i <= 20; ++i) {
            const float p = static_cast<float>(i) / 20.f;
            const float a = 3 * kPi / 2 + (p - 0.5f) * 3 * kPi / 2;
            c.setColor(p <= value ? 0xff4dc4ffu : 0xff3d382eu);
            c.circle(d / 2 + 0.42f * d * std::cos(a) - 1.5f, d / 2 + 0.42f * d * std::sin(a) - 1.5f, 3);
        }
        c.setColor(0xff82c3d9u);
        c.arc(0.15f * d, 0.15f * d, 0.7f * d, 2.5f, 3 * kPi / 2, value * kPi / 2);
        c.setColor(0xff131313u);
        c.circle(0.21f * d, 0.21f * d, 0.58f * d);
        c.setColor(0x90ffffffu);
        c.ring(0.21f * d, 0.21f * d, 0.58f * d, 1);
        c.circle(d / 2 - 3, 0.25f * d, 6);
        c.setColor(0xffdcdcdcu);
        c.text(label, font, Font::kCenter, 0, d - 5, d, 15);
    }
    float value;
    std::string label;
    Font font{12.f, resources::fonts::Rounded_Regular_otf};
};

class Background : public Frame {
public:
    Background() : Frame("background") {}
    void draw(Canvas& c) override {
        c.setBrush(Brush::vertical(Color(0xff1a1a1au), Color(0xff0e0e0eu)));
        c.fill(0, 0, width(), height());
        c.setColor(0xff8c8c8cu);
        c.text("Synthesizer", Font(20.f, resources::fonts::Rounded_Light_otf), Font::kTopLeft, 20, 10, 400, 30);
    }
};

struct Scene {
    Background root;
    std::vector<std::unique_ptr<Widget>> widgets;
    std::unique_ptr<offscreen::TestWindow> window;

    explicit Scene(float scale) {
        // 12 x 8 widgets of 70 x 80: 96 frames, about 2600 primitives and 96 labels.
        for (int row = 0; row < 8; ++row) {
            for (int col = 0; col < 12; ++col) {
                widgets.push_back(std::make_unique<Widget>(row * 12 + col));
                root.addChild(widgets.back().get());
                widgets.back()->setBounds(20.f + static_cast<float>(col) * 88.f, 60.f + static_cast<float>(row) * 86.f,
                                          70, 80);
            }
        }
        window = std::make_unique<offscreen::TestWindow>(root, 1080, 750, scale);
        window->render();
    }
};

void fullRedraw(benchmark::State& state) {
    Scene scene(static_cast<float>(state.range(0)));
    const int count = static_cast<int>(state.range(1));
    for (auto _ : state) {
        scene.root.redraw();
        for (int i = 0; i < count; ++i) scene.widgets[static_cast<std::size_t>(i)]->redraw();
        scene.window->render();
    }
}
// Arguments: DPI scale, number of widgets redrawn (a few hundred primitives: 12; all: 96).
BENCHMARK(fullRedraw)->Args({1, 12})->Args({1, 96})->Args({2, 12})->Args({2, 96})->Unit(benchmark::kMillisecond);

void smallDirtyFrame(benchmark::State& state) {
    Scene scene(static_cast<float>(state.range(0)));
    Frame small("small");
    small.onDraw += [](Canvas& c) {
        c.setColor(0xffffc44du);
        c.roundedRectangle(0, 0, 24, 24, 4);
    };
    scene.root.addChild(&small);
    small.setBounds(500, 20, 24, 24);
    scene.window->render();
    for (auto _ : state) {
        small.redraw();
        scene.window->render();
    }
}
BENCHMARK(smallDirtyFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void noteKeystroke(benchmark::State& state) {
    const float scale = static_cast<float>(state.range(0));
    Frame root("root");
    Palette palette;
    palette.setValue(Palette::kTextEditorMarginX, 0.f);
    palette.setValue(Palette::kTextEditorMarginY, 0.f);
    root.setPalette(&palette);
    const Font font(14.f, resources::fonts::Rounded_Regular_otf);
    TextEditor notes("notes");
    notes.setMultiLine(true);
    notes.setJustification(Font::kTopLeft);
    notes.setFont(font);
    root.addChild(&notes);
    notes.setBounds(10, 10, 250, 3.f * font.lineHeight());
    offscreen::TestWindow window(root, 270, 80, scale);
    window.click(20, 20);
    std::string text;
    while (text.size() < 1500) text += "Hold low chords and let the tail ring; Bow raises the indexes. ";
    window.type(text);
    window.render();
    for (auto _ : state) {
        window.type("a");
        window.render();
        window.keyDown(KeyCode::Backspace);
        window.render();
    }
}
// Argument: the DPI scale. Each round is two edits, a key typed and taken back.
BENCHMARK(noteKeystroke)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
