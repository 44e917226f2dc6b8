#pragma once
// What the tests of the browser's frames share: the browser style over the editor's
// fonts, and a dark root to hold the frame under test in an offscreen window.
#include "editor/widgets/Fonts.h"
#include "kvclap/BrowserStyle.h"
#include "ui/Canvas.h"
#include "ui/Frame.h"

namespace kvclap::test {

inline BrowserStyle styleWithFonts() {
    BrowserStyle style;
    style.font = [](FontWeight weight, float size, float dpiScale) {
        const int w = static_cast<int>(weight);
        return tarnwick::fonts::get(static_cast<tarnwick::fonts::Weight>(w < 4 ? w : 2), size, dpiScale);
    };
    return style;
}

struct Root : ui::Frame {
    Root() : ui::Frame("root") {}
    void draw(ui::Canvas& c) override {
        c.setColor(0xFF101010u);
        c.fill(0, 0, width(), height());
    }
};

}  // namespace kvclap::test
