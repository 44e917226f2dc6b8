#include "tests/support/BrowserProbe.h"

#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>

namespace testhost::probe {

const char* const kPresetText = R"(<?xml version="1.0" encoding="UTF-8"?>

<UnitSettings PresetName="Probe Note" Version="65536" Author="Mara">
  <Notes>Own note</Notes>
  <Tags/>
  <Parameters>
    <PARAM id="1000" name="Master" value="42"/>
  </Parameters>
</UnitSettings>
)";

std::filesystem::path presetFile(const std::filesystem::path& home) {
    return home / "Music/Korvane/Tarnwick/Presets/User/Probe Note.kvpreset";
}

namespace {

struct Box {
    const char* name;
    double x, y, width, height;
};
// The preset name in the top bar, between its step arrows and left of its star.
constexpr Box kPresetName{"preset name", 500, 20, 60, 16};
// The detail column's fields with a preset shown.
constexpr Box kAuthor{"author", 795.5, 306, 207.5, 27};
constexpr Box kNotes{"notes", 795.5, 361, 207.5, 57};

// The open browser's panel, behind its detail column.
constexpr std::uint32_t kBrowserPanel = 0x1c1c1c;

// What a box shows, in the terms the steps wait on.
struct Look {
    std::uint32_t common = 0;  // its most common colour
    int text = 0;              // pixels as light as text: every channel at least 0xb0
    int selected = 0;          // pixels of the selection's blue tint over grey
};

Look lookAt(const XInput::Pixels& shot) {
    Look look;
    std::map<std::uint32_t, int> counts;
    for (const std::uint32_t c : shot.rgb) {
        ++counts[c];
        const int r = static_cast<int>(c >> 16), g = static_cast<int>((c >> 8) & 0xff), b = static_cast<int>(c & 0xff);
        if (std::min({r, g, b}) >= 0xb0) ++look.text;
        if (b - r >= 0x20 && b - g >= 0x10) ++look.selected;
    }
    if (!counts.empty())
        look.common =
            std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    return look;
}

// Where two shots of one box differ: how many pixels, and the rectangle around them.
struct Change {
    int count = 0;
    int left = 0, top = 0, right = -1, bottom = -1;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

Change between(const XInput::Pixels& a, const XInput::Pixels& b) {
    Change change;
    if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size()) return change;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width) + x;
            if (a.rgb[i] == b.rgb[i]) continue;
            change.left = change.count ? std::min(change.left, x) : x;
            change.right = std::max(change.right, x);
            change.top = change.count ? std::min(change.top, y) : y;
            change.bottom = std::max(change.bottom, y);
            ++change.count;
        }
    }
    return change;
}

}  // namespace

bool typeIntoDetails(XInput& input, double scale, const Pump& pump, std::string* failed) {
    const auto px = [scale](double v) { return static_cast<int>(v * scale); };
    const auto shot = [&](const Box& b) { return input.pixels(px(b.x), px(b.y), px(b.width), px(b.height)); };
    const auto centre = [&](const Box& b) { input.click(px(b.x + b.width / 2), px(b.y + b.height / 2)); };

    // Waits until the box shows what `ready` asks of it, measured against `before`: the
    // state the next input needs, never merely a change. One that never comes names the
    // step and what the box showed last, and leaves a picture of the window.
    const auto waitFor = [&](const char* what, const Box& box, const XInput::Pixels& before,
                             const std::function<bool(const Look&, const Change&)>& ready) {
        XInput::Pixels now;
        if (pump([&] {
                now = shot(box);
                return ready(lookAt(now), between(before, now));
            }))
            return true;
        if (failed) {
            const Look look = lookAt(now);
            const Change change = between(before, now);
            const std::string picture =
                (std::filesystem::temp_directory_path() / ("tarnwick-probe-" + std::to_string(::getpid()) + ".png"))
                    .string();
            char said[512];
            std::snprintf(said, sizeof said,
                          "%s: never happened; the %s box (%d x %d px) last showed mostly #%06x, %d text-light and %d "
                          "selected pixels, %d pixels changed since the input",
                          what, box.name, now.width, now.height, look.common, look.text, look.selected, change.count);
            *failed = said;
            if (input.writePng(picture)) *failed += "; the window is in " + picture;
        }
        return false;
    };
    // A caret: a change no wider than a line of a pixel or two and about a line of text high.
    const auto caretShows = [&](const Look&, const Change& c) {
        return c.count > 0 && c.width() <= px(2.0) + 2 && c.height() >= px(8.0);
    };
    // The typing ends with Control+A: the selection shows once the field took every key.
    const auto typed = [&](const Box& field, unsigned long firstKey, bool control) {
        const XInput::Pixels before = shot(field);
        input.press(firstKey, control);
        input.type(" Alpha");
        input.press(XK_a, true);
        return before;
    };

    XInput::Pixels before = shot(kPresetName);
    if (!waitFor("the editor shows the preset's name", kPresetName, before,
                 [](const Look& look, const Change&) { return look.text > 0; }))
        return false;
    input.focus();

    before = shot(kNotes);
    centre(kPresetName);
    if (!waitFor("the browser shows the preset's notes", kNotes, before,
                 [](const Look& look, const Change&) { return look.common == kBrowserPanel && look.text > 0; }))
        return false;

    before = shot(kNotes);
    centre(kNotes);
    if (!waitFor("the notes show the caret", kNotes, before, caretShows)) return false;
    before = typed(kNotes, XK_End, true);
    if (!waitFor("the notes show the typing, selected", kNotes, before,
                 [](const Look& look, const Change&) { return look.selected > 0; }))
        return false;

    before = shot(kAuthor);
    centre(kAuthor);
    if (!waitFor("the author shows the caret", kAuthor, before, caretShows)) return false;
    before = typed(kAuthor, XK_End, false);
    return waitFor("the author shows the typing, selected", kAuthor, before,
                   [](const Look& look, const Change&) { return look.selected > 0; });
}

}  // namespace testhost::probe
