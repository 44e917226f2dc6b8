/*
 * Builds preset names by picking a template and filling its {X} slots from word lists, trying up
 * to kAttempts templates until one passes the length and repeated-word check. The hints only set
 * weights in the adjective and category tables, so each slot draws from a list in proportion to
 * how well that list fits the sound. Every random step goes through the one mt19937 and the
 * mappings below, so a seed fixes the whole sequence of names.
 */
#include "kvclap/NameGenerator.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace kvclap {

namespace {

// A list must have at least one entry: pick hands count to uniformIndex, which needs n above 0.
struct WordList {
    const char* const* words;
    std::uint32_t count;
};

#include "NameWords.inc"

constexpr std::size_t kMaxBytes = 32;
constexpr int kAttempts = 16;

// A uniform index below n (n > 0): reject the top of the 32-bit range that would favour low
// indices, then take the remainder.
template <class Engine>
std::uint32_t uniformIndex(Engine& engine, std::uint32_t n) {
    // For n = 3, 2^32 % 3 is 1, so limit is 2^32 - 1 and only 0xFFFFFFFF is drawn again. When n is
    // a power of two the remainder is 0 and the cast wraps limit to 0, which the test below takes
    // as accepting every value.
    const std::uint32_t limit = static_cast<std::uint32_t>(0x100000000ull - 0x100000000ull % n);
    for (;;) {
        const std::uint64_t x = engine();
        if (limit == 0 || x < limit) return static_cast<std::uint32_t>(x % n);
    }
}

template <class Engine>
const char* pick(Engine& engine, const WordList& list) {
    return list.words[uniformIndex(engine, list.count)];
}

// 0 up to 1; rounding to float can reach 1, so weighted walks keep a fallback.
template <class Engine>
float fraction(Engine& engine) {
    // mt19937 yields 32-bit values, so scaling by 2^-32 maps them into 0 up to 1.
    return static_cast<float>(engine()) * 0x1p-32f;
}

struct Weighted {
    const WordList* list;
    float weight;
};

template <class Engine, std::size_t N>
const char* weightedPick(Engine& engine, const std::array<Weighted, N>& table, const WordList& fallback) {
    // The weights are added up, a fraction is scaled to that sum, and each weight is subtracted in
    // turn. With weights 1, 2, 1 (sum 4) and r = 2.5, the first entry leaves 1.5, and 1.5 < 2
    // picks the second list. When every weight is 0, r is 0, no entry matches and the fallback is
    // used.
    float sum = 0.f;
    for (const Weighted& w : table) sum += w.weight;
    float r = fraction(engine) * sum;
    for (const Weighted& w : table) {
        if (r < w.weight) return pick(engine, *w.list);
        r -= w.weight;
    }
    return pick(engine, fallback);
}

template <class Engine>
const char* adjective(Engine& engine, const NameHints& h) {
    // Plain adjectives always weigh 1. Neutral hints give kSoft 6 × 0.3 × 0.1 = 0.18 and every
    // other tinted list 0.
    const std::array<Weighted, 7> table{{
        {&kAdjectives, 1.f},
        {&kBright, 4.f * std::max(h.brightness - 0.55f, 0.f)},
        {&kDark, 4.f * std::max(0.45f - h.brightness, 0.f)},
        {&kGritty, 2.5f * h.grit},
        {&kSoft, 6.f * std::max(0.3f - h.grit, 0.f) * std::max(h.envelope - 0.4f, 0.f)},
        {&kWet, 2.f * h.wet},
        {&kMoving, 2.f * h.motion},
    }};
    return weightedPick(engine, table, kAdjectives);
}

template <class Engine>
std::string category(Engine& engine, const NameHints& h) {
    const float e = h.envelope;
    // With neutral hints only kLead (0.2, not mono) and kKeys (0.6) weigh above 0, so keys words
    // come out three times in four.
    const std::array<Weighted, 8> table{{
        {&kBass, 4.f * std::max(h.low - 0.5f, 0.f)},
        {&kPluck, 4.f * std::max(0.5f - e, 0.f)},
        {&kPad, 4.f * std::max(e - 0.5f, 0.f)},
        {&kLead, (1.f - std::abs(e - 0.5f)) * (h.mono ? 1.5f : 0.2f)},
        {&kKeys, (1.f - h.grit) * (1.f - 2.f * std::max(e - 0.5f, 0.f)) * (h.mono ? 0.1f : 0.6f)},
        {&kGrit, 1.5f * h.grit},
        {&kMotion, h.motion},
        {&kAir, 2.f * h.air},
    }};
    float sum = 0.f;
    for (const Weighted& w : table) sum += w.weight;
    // Catches an all-zero or NaN sum and picks keys without drawing a fraction, one engine output
    // fewer than weightedPick would use.
    if (!(sum > 0.f)) return pick(engine, kKeys);
    return weightedPick(engine, table, kKeys);
}

template <class Engine>
std::string invented(Engine& engine) {
    // Lengths are counted in bytes; a word outside 4 to 9 is thrown away and the whole draw starts
    // over.
    for (;;) {
        std::string word = pick(engine, kOnsets);
        word += pick(engine, kVowels);
        if (fraction(engine) < 0.6f) {
            word += pick(engine, kInnerOnsets);
            if (fraction(engine) < 0.35f) word += pick(engine, kVowels);
        }
        word += pick(engine, kEndings);
        if (word.size() >= 4 && word.size() <= 9) return word;
    }
}

template <class Engine>
std::string expand(Engine& engine, const std::string& tmpl, const NameHints& h) {
    std::string out;
    for (std::size_t i = 0; i < tmpl.size(); ++i) {
        // Only an exact three-character "{X}" is a slot; a '{' near the end or without '}' two
        // places later is copied as it stands.
        if (tmpl[i] != '{' || i + 2 >= tmpl.size() || tmpl[i + 2] != '}') {
            out += tmpl[i];
            continue;
        }
        switch (tmpl[i + 1]) {
        case 'A': out += adjective(engine, h); break;
        case 'C': out += category(engine, h); break;
        case 'I': out += invented(engine); break;
        case 'M': out += pick(engine, kMundane); break;
        case 'N': out += pick(engine, kNouns); break;
        case 'P': out += pick(engine, kPlaces); break;
        case 'V': out += pick(engine, kVerbs); break;
        case 'X': out += pick(engine, kAbstract); break;
        // An unknown slot letter keeps its three characters in the output unchanged.
        default: out.append(tmpl, i, 3); break;
        }
        // Together with the loop's ++i this moves past the whole slot.
        i += 2;
    }
    return out;
}

// At most 32 bytes, and no run of three or more letters twice in any letter case.
bool acceptable(const std::string& name) {
    // Each non-letter ends a run; runs of three or more lowercased letters are checked against
    // earlier ones. "Dark dark" fails on the second "dark", while runs of one or two letters never
    // count.
    if (name.size() > kMaxBytes) return false;
    std::vector<std::string> seen;
    std::string run;
    auto close = [&] {
        bool fresh = true;
        if (run.size() > 2) {
            fresh = std::find(seen.begin(), seen.end(), run) == seen.end();
            seen.push_back(run);
        }
        run.clear();
        return fresh;
    };
    for (const char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalpha(u))
            run += static_cast<char>(std::tolower(u));
        else if (!close())
            return false;
    }
    return close();
}

}  // namespace

std::uint32_t NameGenerator::systemSeed() {
    // Takes four bytes from the device as the seed.
    if (std::FILE* f = std::fopen("/dev/urandom", "rb")) {
        std::uint32_t seed = 0;
        const bool ok = std::fread(&seed, sizeof seed, 1, f) == 1;
        std::fclose(f);
        if (ok) return seed;
    }
    // A host that hides the device still gets a different sequence per window.
    const auto a = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    const auto b = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // Multiplying by odd constants and folding the high half into the low spreads the bits of both
    // clocks over the 32-bit result.
    const std::uint64_t mixed = (a ^ (b * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull;
    return static_cast<std::uint32_t>(mixed ^ (mixed >> 32));
}

std::uint32_t NameGenerator::listSize(const std::string& name) {
    // Names are matched exactly and case-sensitively by a linear scan.
    static const std::array<std::pair<const char*, const WordList*>, 26> kLists{{
        {"kAdjectives", &kAdjectives},
        {"kBright", &kBright},
        {"kDark", &kDark},
        {"kGritty", &kGritty},
        {"kSoft", &kSoft},
        {"kWet", &kWet},
        {"kMoving", &kMoving},
        {"kNouns", &kNouns},
        {"kAbstract", &kAbstract},
        {"kPlaces", &kPlaces},
        {"kVerbs", &kVerbs},
        {"kMundane", &kMundane},
        {"kOnsets", &kOnsets},
        {"kVowels", &kVowels},
        {"kInnerOnsets", &kInnerOnsets},
        {"kEndings", &kEndings},
        {"kBass", &kBass},
        {"kPluck", &kPluck},
        {"kPad", &kPad},
        {"kLead", &kLead},
        {"kKeys", &kKeys},
        {"kGrit", &kGrit},
        {"kMotion", &kMotion},
        {"kAir", &kAir},
        {"kSillyTemplates", &kSillyTemplates},
        {"kTemplates", &kTemplates},
    }};
    for (const auto& [n, list] : kLists)
        if (name == n) return list->count;
    return 0;
}

NameGenerator::NameGenerator() : NameGenerator(systemSeed()) {}

NameGenerator::NameGenerator(std::uint32_t seed) : engine(seed) {}

std::string NameGenerator::inventWord() { return invented(engine); }

std::string NameGenerator::generate(const NameHints& hints) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // One draw in eight uses the joke templates.
        const WordList& templates = fraction(engine) < 0.125f ? kSillyTemplates : kTemplates;
        std::string name = expand(engine, pick(engine, templates), hints);
        if (acceptable(name)) return name;
    }
    // This name is not checked by acceptable, so it can pass 32 bytes or repeat a word.
    return invented(engine) + " " + category(engine, hints);
}

}  // namespace kvclap
