// tarnwick-render: the offline host. Loads the built Tarnwick.clap through
// its clap_entry exactly as a host does, plays a short phrase through one
// instance and writes the result to a WAV file, printing its peak and RMS.

#include "hosts/render/Render.h"

#include <cmath>
#include <cstdio>

namespace
{

double decibels(double linear)
{
    return linear > 0.0 ? 20.0 * std::log10(linear) : -INFINITY;
}

} // namespace

int main(int argc, char** argv)
{
    render::Options options;
    std::string error;
    if (!render::parseArguments(argc, argv, options, error))
    {
        const bool help = error == "help";
        if (!help)
            std::fprintf(stderr, "tarnwick-render: %s\n", error.c_str());
        std::fputs(render::usage().c_str(), help ? stdout : stderr);
        return help ? 0 : 2;
    }

    render::Result result;
    if (!render::renderPhrase(options, result, error))
    {
        std::fprintf(stderr, "tarnwick-render: %s\n", error.c_str());
        return 1;
    }
    if (!render::writeWav(options.out, result, options.sampleRate, error))
    {
        std::fprintf(stderr, "tarnwick-render: %s\n", error.c_str());
        return 1;
    }
    std::printf("wrote %s: %.2f s, %d Hz, stereo\n", options.out.c_str(), options.seconds, options.sampleRate);
    std::printf("peak %.6f (%.1f dBFS)\nrms  %.6f (%.1f dBFS)\n", result.peak, decibels(result.peak), result.rms,
                decibels(result.rms));
    if (result.nonFinite > 0)
    {
        std::fprintf(stderr, "tarnwick-render: %zu samples were not finite (written as they came)\n",
                     result.nonFinite);
        return 3;
    }
    return 0;
}
