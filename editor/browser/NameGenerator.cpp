/*
 * Builds a preset name from a tone word chosen by brightness and a body word chosen by mono and
 * envelope, then numbers every name after the first.
 */
#include "editor/browser/NameGenerator.h"

namespace kvclap {

std::string NameGenerator::generate(const NameHints& hints)
{
    const char* tone = hints.brightness > 0.66f ? "Bright" : hints.brightness > 0.33f ? "Warm" : "Dark";
    const char* body = hints.mono ? "Lead" : hints.envelope < 0.3f ? "Pluck" : hints.envelope > 0.7f ? "Pad" : "Keys";
    ++count;
    return std::string(tone) + " " + body + (count > 1 ? " " + std::to_string(count) : "");
}

}  // namespace kvclap
