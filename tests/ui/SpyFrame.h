/*
 * A test frame that records each mouse, wheel, key and focus hook it receives as one text entry in
 * a journal that several spies can share, so a test can read the order in which events reached
 * which frames. Its public fields let a test choose a fill colour to draw, how many redraws to
 * request from inside draw, and whether it claims wheel and key events; the draw count shows how
 * often it was painted.
 */
#pragma once
// A frame that logs the hooks it receives into a shared journal, for routing tests.
#include <string>
#include <vector>

#include "ui/Canvas.h"
#include "ui/Frame.h"

namespace ui::test {

using Journal = std::vector<std::string>;

class SpyFrame : public Frame {
public:
    // The journal is held by reference and must outlive the frame.
    SpyFrame(std::string name, Journal& journal) : Frame(std::move(name)), log(journal) {}

    void draw(Canvas& c) override {
        ++draws;
        if (fill) {
            c.setColor(fill);
            c.fill(0, 0, width(), height());
        }
        // Each draw spends one of the requested redraws, so a test decides how many further frames
        // are asked for from inside draw.
        if (redrawInDraw > 0) {
            --redrawInDraw;
            redraw();
        }
    }
    void mouseEnter(const MouseEvent& e) override { note("enter", e); }
    void mouseExit(const MouseEvent& e) override { note("exit", e); }
    void mouseDown(const MouseEvent& e) override { note("down", e); }
    void mouseUp(const MouseEvent& e) override { note("up", e); }
    void mouseMove(const MouseEvent& e) override { note("move", e); }
    void mouseDrag(const MouseEvent& e) override { note("drag", e); }
    bool mouseWheel(const MouseEvent& e) override {
        note("wheel", e);
        // The return value tells the sender whether the wheel was used; false lets it travel on to
        // the parent.
        return takesWheel;
    }
    bool keyPress(const KeyEvent&) override {
        log.push_back(name() + ":key");
        return takesKeys;
    }
    void focusChanged(bool isFocused, bool wasClicked) override {
        log.push_back(name() + ":focus(" + (isFocused ? "1" : "0") + "," + (wasClicked ? "1" : "0") + ")");
    }

    // "name:event(x,y)" with the position in the receiving or hit frame; listeners log "[hit]".
    void note(const char* what, const MouseEvent& e) {
        std::string entry = name() + ":" + what + "(" + std::to_string(static_cast<int>(e.position.x)) + "," +
                            std::to_string(static_cast<int>(e.position.y)) + ")";
        // The hit frame is appended only when it is another frame, as when a parent hears about
        // its child's event.
        if (e.frame && e.frame != this) entry += "[" + e.frame->name() + "]";
        log.push_back(entry);
    }

    Journal& log;
    int draws = 0;
    int redrawInDraw = 0;
    std::uint32_t fill = 0;
    bool takesWheel = false;
    bool takesKeys = false;
};

}  // namespace ui::test
