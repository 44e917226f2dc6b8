#pragma once
// What the tests of the browser's frames share: the editor's browser style, and a dark
// root to hold the frame under test in an offscreen window.
#include "editor/TarnwickEditor.h"
#include "editor/browser/BrowserStyle.h"
#include "ui/Canvas.h"
#include "ui/Frame.h"

namespace kvclap::test {

inline BrowserStyle styleWithFonts() { return tarnwick::browserStyle(); }

struct Root : ui::Frame {
    Root() : ui::Frame("root") {}
    void draw(ui::Canvas& c) override {
        c.setColor(0xFF101010u);
        c.fill(0, 0, width(), height());
    }
};

}  // namespace kvclap::test
