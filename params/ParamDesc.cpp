#include "params/ParamDesc.h"

#include "params/CLocale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tarnwick {

namespace {

// Nearest whole number, halves away from zero. 0.49999999999999994 is the
// largest double below one half, so x.4999... never rounds up by the
// addition itself.
double roundHalfAway(double x) { return std::trunc(x + std::copysign(0.49999999999999994, x)); }

// Whole number for "%lld"; the caller passes a finite value, and the limits
// keep the conversion defined even for a descriptor with an enormous range.
long long toWhole(double x) {
    constexpr double kLimit = 9.0e18;
    return static_cast<long long>(std::clamp(roundHalfAway(x), -kLimit, kLimit));
}

char asciiLower(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<char>(u - 'A' + 'a') : c;
}

bool equalsIgnoringAsciiCase(const std::string& name, const char* text, std::size_t textLength) {
    if (name.size() != textLength) return false;
    for (std::size_t i = 0; i < textLength; ++i)
        if (asciiLower(name[i]) != asciiLower(text[i])) return false;
    return true;
}

// The curve part of the normalised-to-plain mapping, before rounding.
double curveToPlain(const ParamDesc& d, double normalized) {
    const double n = std::clamp(normalized, 0.0, 1.0);
    if (d.usesExponential()) return d.minValue * std::pow(d.maxValue / d.minValue, n);
    if (d.usesPower()) return (d.maxValue - d.minValue) * std::pow(n, d.power) + d.minValue;
    return n * (d.maxValue - d.minValue) + d.minValue;
}

}  // namespace

const char* unitSuffix(Unit unit) {
    switch (unit) {
    case Unit::None: return "";
    case Unit::Percent: return " %";
    case Unit::Decibels: return " dB";
    case Unit::Hertz: return " Hz";
    case Unit::Seconds: return " s";
    case Unit::Milliseconds: return " ms";
    case Unit::Semitones: return " st";
    case Unit::Cents: return " ct";
    }
    return "";
}

double ParamDesc::normalizedToPlain(double normalized) const {
    if (!std::isfinite(normalized)) return defaultValue;
    double p = curveToPlain(*this, normalized);
    if (stepped) p = roundHalfAway(p);
    return clamp(p);
}

double ParamDesc::plainToNormalized(double plain) const {
    if (minValue >= maxValue) return 0.0;
    const double p = clamp(plain);
    if (usesExponential()) return std::log(p / minValue) / std::log(maxValue / minValue);
    const double v = (p - minValue) / (maxValue - minValue);
    return usesPower() ? std::pow(v, 1.0 / power) : v;
}

double ParamDesc::plainToHost(double plain) const { return hostSeesPlain() ? clamp(plain) : plainToNormalized(plain); }

double ParamDesc::hostToPlain(double host) const {
    if (hostSeesPlain()) return clamp(host);
    // Non-linear rows are never stepped, so there is nothing to round.
    if (!std::isfinite(host)) return defaultValue;
    return clamp(curveToPlain(*this, host));
}

std::string ParamDesc::toText(double plain) const {
    const double v = clamp(plain);
    char buffer[64];
    ScopedCLocale cLocale;  // "%f" must print a point whatever the host's locale
    if (stepped) {
        const long long i = toWhole(v);
        if (!valueNames.empty() && i >= 0 && static_cast<unsigned long long>(i) < valueNames.size())
            return valueNames[static_cast<std::size_t>(i)];
        std::snprintf(buffer, sizeof buffer, "%lld%s", i, unitSuffix(unit));
    } else if (unit == Unit::Hertz) {
        if (v >= 1000.0)
            std::snprintf(buffer, sizeof buffer, "%.2f kHz", v / 1000.0);
        else if (decimals <= 0)
            std::snprintf(buffer, sizeof buffer, "%lld Hz", toWhole(v));
        else
            std::snprintf(buffer, sizeof buffer, "%.*f Hz", decimals, v);
    } else {
        std::snprintf(buffer, sizeof buffer, "%.*f%s", decimals, v, unitSuffix(unit));
    }
    return buffer;
}

bool ParamDesc::fromText(const char* text, double* out) const {
    if (text == nullptr || out == nullptr) return false;
    if (stepped && !valueNames.empty()) {
        const std::size_t length = std::strlen(text);
        for (std::size_t i = 0; i < valueNames.size(); ++i) {
            if (equalsIgnoringAsciiCase(valueNames[i], text, length)) {
                *out = static_cast<double>(i);
                return true;
            }
        }
    }
    const char* end = text;
    double number = parseDoubleC(text, &end);
    if (end == text) return false;
    while (*end == ' ') ++end;
    if (unit == Unit::Hertz && (*end == 'k' || *end == 'K')) number *= 1000.0;
    // "nan", "inf" and numbers beyond the double range are refused rather
    // than turned into a default or a range end the user did not type.
    if (!std::isfinite(number)) return false;
    *out = clamp(number);
    return true;
}

std::uint32_t ParamDesc::clapFlags() const {
    std::uint32_t flags = 0;
    if (automatable) flags |= kClapParamIsAutomatable;
    if (hidden) flags |= kClapParamIsHidden;
    if (stepped) {
        flags |= kClapParamIsStepped;
        if (!valueNames.empty()) flags |= kClapParamIsEnum;
    }
    if (modulatable) {
        flags |= kClapParamIsModulatable;
        if (perNoteModulatable) flags |= kClapParamIsModulatablePerNoteId;
    }
    return flags;
}

}  // namespace tarnwick
