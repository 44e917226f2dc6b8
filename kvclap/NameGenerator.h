#pragma once
// Made-up preset names: an adjective and a noun, an invented word and a sound category, now and
// then a joke title. The hints tilt adjectives and category words toward ones that fit the sound.
#include <cstdint>
#include <random>
#include <string>

namespace kvclap {

// What the current sound is like. Values outside 0 to 1 are not clamped; they only change the
// weights. The defaults are the neutral hints the breeding overlay uses.
struct NameHints {
    float brightness = 0.5f;  // 0 dark .. 1 bright
    float grit = 0.f;         // 0 clean .. 1 distorted
    float envelope = 0.5f;    // 0 short and plucky .. 1 slow and long
    float low = 0.5f;         // toward 1 for a low, bass-like sound
    float wet = 0.f;          // 0 dry .. 1 drenched in delay or reverb
    float motion = 0.f;       // 0 static .. 1 strongly modulated
    float air = 0.f;          // noise and breath
    bool mono = false;
};

// Used from one thread. Every draw maps engine outputs to indices with our own method, so a seed
// gives the same names whatever standard library the program is built with.
class NameGenerator {
public:
    // Seeded from /dev/urandom; from the clocks when the device cannot be read (a sandboxed host).
    NameGenerator();
    explicit NameGenerator(std::uint32_t seed);

    // One new name: at most 32 bytes and no word of three or more letters twice, except the
    // fallback after 16 rejected attempts (an invented word and a category word).
    std::string generate(const NameHints& hints);

    // One invented word of 4 to 9 characters, capitalised.
    std::string inventWord();

    // The seed the default constructor uses.
    static std::uint32_t systemSeed();

    // Entries of the named word list (kAdjectives, kTemplates, ...); 0 for an unknown name.
    static std::uint32_t listSize(const std::string& name);

private:
    std::mt19937 engine;
};

}  // namespace kvclap
