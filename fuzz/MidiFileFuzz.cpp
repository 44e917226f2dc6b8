// Standard MIDI files: a refused file says why; an accepted one gives
// messages in time order within the message cap, a score whose events are in
// time order at finite or endless (never not-a-number) times, and transport
// positions the render host can hand a plug-in across a long render.
#include "fuzz/FuzzSupport.h"
#include "hosts/render/MidiFile.h"
#include "hosts/render/Score.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > render::kMaxMidiFileBytes) return 0;
    render::MidiFile file;
    std::string error;
    if (!render::readMidiFile({reinterpret_cast<const char*>(data), size}, file, error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(file.messages.size() <= render::kMaxMidiMessages);
    for (size_t i = 1; i < file.messages.size(); ++i) FUZZ_CHECK(file.messages[i - 1].tick <= file.messages[i].tick);
    const render::Score score = render::midiScore(file);
    FUZZ_CHECK(!std::isnan(score.lengthSeconds) && score.lengthSeconds >= 0.0);
    for (size_t i = 0; i < score.events.size(); ++i) {
        FUZZ_CHECK(!std::isnan(score.events[i].seconds));
        if (i > 0) FUZZ_CHECK(score.events[i - 1].seconds <= score.events[i].seconds);
    }
    for (const int64_t frame : {int64_t{0}, int64_t{48000}, int64_t{600} * 48000}) {
        const auto t = render::transportAt(score, frame, 48000.0);
        FUZZ_CHECK(std::isfinite(t.tempo));
    }
    claphost::InputEvents events;
    size_t next = 0;
    render::addBlockEvents(score, 48000.0, next, 0, 4096, events);
    FUZZ_CHECK(next <= score.events.size());
    return 0;
}
