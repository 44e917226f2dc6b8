#include "tests/support/BrowserProbe.h"

#include <X11/keysym.h>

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
    double x, y, width, height;
};
// The preset name in the top bar, between its step arrows and left of its star.
constexpr Box kPresetName{500, 20, 60, 16};
// The detail column's fields with a preset shown.
constexpr Box kAuthor{795.5, 306, 207.5, 27};
constexpr Box kNotes{795.5, 361, 207.5, 57};

}  // namespace

bool typeIntoDetails(XInput& input, double scale, const Pump& pump, std::string* failed) {
    const auto px = [scale](double v) { return static_cast<int>(v * scale); };
    const auto shown = [&](const Box& b) { return input.pixels(px(b.x), px(b.y), px(b.width), px(b.height)); };
    const auto centre = [&](const Box& b) { input.click(px(b.x + b.width / 2), px(b.y + b.height / 2)); };
    // Runs `act`, then the loop until the box shows something else.
    const auto step = [&](const Box& watched, const char* what, const std::function<void()>& act) {
        const std::string before = shown(watched);
        act();
        if (pump([&] { return shown(watched) != before; })) return true;
        if (failed) *failed = what;
        return false;
    };
    input.focus();
    return step(kNotes, "the browser opens", [&] { centre(kPresetName); }) &&
           step(kNotes, "the notes take the caret", [&] { centre(kNotes); }) &&
           step(kNotes, "the notes show the typing",
                [&] {
                    input.press(XK_End, true);
                    input.type(" Alpha");
                }) &&
           step(kAuthor, "the author takes the caret", [&] { centre(kAuthor); }) &&
           step(kAuthor, "the author shows the typing", [&] {
               input.press(XK_End);
               input.type(" Alpha");
           });
}

}  // namespace testhost::probe
