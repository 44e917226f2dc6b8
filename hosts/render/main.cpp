// tarnwick-render: the offline host. Loads the built Tarnwick.clap through
// its clap_entry exactly as a host does, sets it up from a preset or a state
// when asked, plays a short phrase or a MIDI file through one instance and
// writes the result to a WAV file, printing its peak and RMS.

#include "hosts/render/Render.h"
#include "platform/FileIO.h"

#include <cmath>
#include <cstdio>

namespace {

double decibels(double linear) { return linear > 0.0 ? 20.0 * std::log10(linear) : -INFINITY; }

int fail(const std::string& error) {
    std::fprintf(stderr, "tarnwick-render: %s\n", error.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    render::Options options;
    std::string error;
    if (!render::parseArguments(argc, argv, options, error)) {
        const bool help = error == "help";
        if (!help) std::fprintf(stderr, "tarnwick-render: %s\n", error.c_str());
        std::fputs(render::usage().c_str(), help ? stdout : stderr);
        return help ? 0 : 2;
    }

    render::Inputs inputs;
    render::Result result;
    if (!render::readInputs(options, inputs, error) || !render::render(options, inputs, result, error) ||
        !render::writeWav(options.out, result, options.sampleRate, error))
        return fail(error);
    if (result.savedState && !platform::writeFileAtomic(options.saveState, *result.savedState, &error))
        return fail("cannot write the state " + options.saveState.string() + ": " + error);

    std::printf("wrote %s: %.2f s, %d Hz, stereo\n", options.out.c_str(), result.seconds, options.sampleRate);
    if (result.savedState)
        std::printf("saved the state to %s (%zu bytes)\n", options.saveState.c_str(), result.savedState->size());
    std::printf("peak %.6f (%.1f dBFS)\nrms  %.6f (%.1f dBFS)\n", result.peak, decibels(result.peak), result.rms,
                decibels(result.rms));
    if (result.nonFinite > 0) {
        std::fprintf(stderr, "tarnwick-render: %zu samples were not finite (written as they came)\n", result.nonFinite);
        return 3;
    }
    return 0;
}
