// ParamDesc: the constant description of one parameter and the conversions
// between its four value forms:
//   plain       the parameter's own unit (440 Hz, 25 %): what the rig stores,
//               presets and host state save and the engine reads;
//   normalised  0..1: knobs, modulation depth, patch variation;
//   host        plain for linear and stepped parameters, normalised for
//               exponential and power ones: what the host sees;
//   text        display and typed entry, always in the C locale.
// Descriptors live in the process-wide parameter table and never change.
// Every member is const and thread-safe. clamp, the normalised and host
// conversions and clapFlags neither allocate nor lock (audio thread);
// toText and fromText allocate (main thread only).
//
// A value that is not finite never comes out of a conversion: it is replaced
// by the default (numeric conversions) or refused (fromText).
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {

enum class Curve : std::int32_t {
    Linear = 0,       // plain = min + (max - min) * n
    Exponential = 1,  // plain = min * (max / min)^n, while min > 1e-6 and min < max
    Power = 2,        // plain = min + (max - min) * n^power, while power > 0
};

enum class Unit : std::int32_t {
    None = 0,
    Percent = 1,
    Decibels = 2,
    Hertz = 3,
    Seconds = 4,
    Milliseconds = 5,
    Semitones = 6,
    Cents = 7,
};

// Text appended to numbers of this unit, beginning with a space ("" for None).
const char* unitSuffix(Unit unit);

// CLAP parameter-info flag bits that descriptors report.
inline constexpr std::uint32_t kClapParamIsStepped = 1u << 0;
inline constexpr std::uint32_t kClapParamIsHidden = 1u << 2;
inline constexpr std::uint32_t kClapParamIsAutomatable = 1u << 5;
inline constexpr std::uint32_t kClapParamIsModulatable = 1u << 10;
inline constexpr std::uint32_t kClapParamIsModulatablePerNoteId = 1u << 11;
inline constexpr std::uint32_t kClapParamIsEnum = 1u << 16;

struct ParamDesc {
    std::uint32_t id = 0;
    std::string name;
    const char* group = "";
    double minValue = 0.0;
    double maxValue = 1.0;
    double defaultValue = 0.0;
    Curve curve = Curve::Linear;
    Unit unit = Unit::None;
    std::int32_t decimals = 0;
    bool stepped = false;
    bool modulatable = false;
    bool perNoteModulatable = false;
    bool automatable = false;
    bool hidden = false;
    bool deviceSetting = false;  // belongs to the installation, not the patch
    double power = 1.0;
    std::vector<std::string> valueNames;

    // Limits to [min, max]; a value that is not finite gives the default.
    double clamp(double plain) const {
        // Written here, not in the source file: the audio thread clamps every
        // parameter it reads, every sub-block.
        if (!std::isfinite(plain)) return defaultValue;
        if (plain < minValue) return minValue;
        return plain < maxValue ? plain : maxValue;
    }
    // Curve, then rounding (halves away from zero) when stepped, then clamp.
    double normalizedToPlain(double normalized) const;
    // Inverse curve, no rounding; 0 when min >= max.
    double plainToNormalized(double plain) const;
    double plainToHost(double plain) const;
    double hostToPlain(double host) const;

    // Display text, at most 63 characters, independent of the process locale.
    std::string toText(double plain) const;
    // Typed text to a clamped plain value: a value name (ASCII case ignored)
    // or a leading number in C-locale syntax, "k" after a Hz number meaning
    // thousands. False, with out untouched, for null arguments, text that is
    // neither, or a number that is not finite.
    bool fromText(const char* text, double* out) const;

    std::uint32_t clapFlags() const;

    // True when the curve is really used; a degenerate exponential or power
    // row maps linearly.
    bool usesExponential() const { return curve == Curve::Exponential && minValue > 1e-6 && minValue < maxValue; }
    bool usesPower() const { return curve == Curve::Power && power > 0.0; }
    // Hosts see plain values for linear and stepped rows, normalised otherwise.
    bool hostSeesPlain() const { return curve == Curve::Linear || stepped; }
};

}  // namespace tarnwick
