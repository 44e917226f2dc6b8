#pragma once
// STAND-IN for the random preset-name generator. The real generator (in kvclap, with its
// word lists) replaces this file and keeps NameHints and generate.
#include <cstdint>
#include <string>

namespace kvclap {

struct NameHints {
    float brightness = 0.f;
    float grit = 0.f;
    float envelope = 0.f;
    float weight = 0.f;
    float space = 0.f;
    float motion = 0.f;
    float noise = 0.f;
    bool mono = false;
};

class NameGenerator {
public:
    // A name shaped by the hints: the stand-in picks one word from each end of the hints.
    std::string generate(const NameHints& hints);

private:
    std::uint32_t count = 0;
};

}  // namespace kvclap
