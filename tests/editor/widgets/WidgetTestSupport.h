#pragma once
// What the widget tests share: the rig's event ring read back as text, and a window
// whose dark root holds the widget under test.
#include <memory>
#include <string>
#include <vector>

#include "params/ParameterRig.h"
#include "ui/Canvas.h"
#include "ui/Frame.h"
#include "ui/offscreen/TestWindow.h"

namespace tarnwick::test {

// The ring's events as "begin 1000", "value 1000 0.25", "end 1000".
inline std::vector<std::string> drainGestures(ParameterRig& rig) {
    struct Sink : ParameterRig::UiEventSink {
        std::vector<std::string> lines;
        bool tryPush(const ParameterRig::UiEvent& e) override {
            const std::string id = std::to_string(e.id);
            if (e.kind == ParameterRig::UiEvent::kGestureBegin)
                lines.push_back("begin " + id);
            else if (e.kind == ParameterRig::UiEvent::kGestureEnd)
                lines.push_back("end " + id);
            else
                lines.push_back("value " + id);
            return true;
        }
    } sink;
    rig.flushToHost(&sink);
    return sink.lines;
}

// A root painted in the editor's background colour, for pixel probes.
struct DarkRoot : ui::Frame {
    DarkRoot() : ui::Frame("root") {}
    void draw(ui::Canvas& c) override {
        c.setColor(0xFF0D0D07u);
        c.fill(0, 0, width(), height());
    }
};

struct Channels {
    int a, r, g, b;
};
inline Channels channels(std::uint32_t argb) {
    return {static_cast<int>(argb >> 24), static_cast<int>((argb >> 16) & 0xff), static_cast<int>((argb >> 8) & 0xff),
            static_cast<int>(argb & 0xff)};
}

}  // namespace tarnwick::test

namespace tarnwick::test {

// Whether any device pixel in a logical box is within `tolerance` of a colour.
inline bool anyPixelNear(const ui::offscreen::TestWindow& w, ui::Bounds box, std::uint32_t argb, int tolerance,
                         float step = 0.5f) {
    for (float y = box.y; y < box.bottom(); y += step) {
        for (float x = box.x; x < box.right(); x += step) {
            if (ui::offscreen::colorsClose(w.pixel(x, y), argb, tolerance)) return true;
        }
    }
    return false;
}

}  // namespace tarnwick::test
