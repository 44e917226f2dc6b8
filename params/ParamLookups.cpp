/*
 * Fills in the lookups declared beside the parameter table: division names and beats from
 * kDivisions, the operator ratios and their labels, effect names by id, and ASCII title casing.
 * lfoDivisionNames and harmonicRatios build their vector once in a function-local static and
 * return it by reference; harmonicChoices builds a new vector on every call.
 */
#include "params/ParamLookups.h"

#include "params/CLocale.h"

#include <cstdio>

namespace tarnwick {

const std::vector<std::string>& lfoDivisionNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        v.reserve(kDivisions.size());
        for (const auto& d : kDivisions) v.emplace_back(d.name);
        return v;
    }();
    return names;
}

double lfoDivisionBeats(std::int32_t index) {
    // The cast turns a negative index into a huge one, so a single comparison refuses both -1 and
    // 19 and gives the 1.0 fallback.
    const auto i = static_cast<std::uint32_t>(index);
    return i < kDivisions.size() ? kDivisions[i].beats : 1.0;
}

const std::vector<double>& harmonicRatios() {
    static const std::vector<double> ratios = [] {
        std::vector<double> v{0.5};
        for (int r = 1; r <= 18; ++r) v.push_back(r);
        return v;
    }();
    return ratios;
}

std::vector<std::string> harmonicChoices() {
    std::vector<std::string> labels;
    labels.reserve(harmonicRatios().size());
    ScopedCLocale cLocale;
    for (const double ratio : harmonicRatios()) {
        char buffer[16];
        // Only 0.5 keeps a decimal; whole ratios go through int, so 2.0 prints as "2", not "2.0".
        if (ratio < 1.0)
            std::snprintf(buffer, sizeof buffer, "%.1f", ratio);
        else
            std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(ratio));
        labels.emplace_back(buffer);
    }
    return labels;
}

const char* fxName(std::int32_t effectId) {
    const auto i = static_cast<std::uint32_t>(effectId);
    return i < kFxNames.size() ? kFxNames[i] : "";
}

std::string titleCase(std::string text) {
    bool startOfWord = true;
    for (char& c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (startOfWord && u >= 'a' && u <= 'z')
            c = static_cast<char>(u - 'a' + 'A');
        else if (!startOfWord && u >= 'A' && u <= 'Z')
            c = static_cast<char>(u - 'A' + 'a');
        // A new word starts only after a space, never after a hyphen or digit.
        startOfWord = c == ' ';
    }
    return text;
}

}  // namespace tarnwick
