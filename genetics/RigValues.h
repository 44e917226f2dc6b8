// Breeding's reads of the rig: parameter descriptors and the value
// conversions through them, and the texts of move labels. The rig is only
// read; an id it lacks gives the neutral answer named per function.
#pragma once

#include "engine/ModSource.h"
#include "genetics/RigTypes.h"

#include <cstdint>
#include <string>

namespace tarnwick {
struct ParamDesc;
}

namespace tarnwick::genetics::detail {

// The descriptor of id, or null.
const ParamDesc* descOf(const ParameterRig& rig, std::uint32_t id);
// Plain to normalised; 0 for an unknown id.
double normOf(const ParameterRig& rig, std::uint32_t id, double plain);
// Normalised to plain; 0 for an unknown id.
double plainOf(const ParameterRig& rig, std::uint32_t id, double normalized);
// Limited to the parameter's range; x unchanged for an unknown id.
double clampTo(const ParameterRig& rig, std::uint32_t id, double x);
// Moves plain by `step` in normalised space, reflecting off 1 and 0 rather
// than sticking there; 0 for an unknown id.
double stepNorm(const ParameterRig& rig, std::uint32_t id, double plain, double step);

// Label texts: "LFO 1", the user's macro name, "CC 74" ... ("?" for a
// source without a name); "Xmod", "Op2 FM", "Pitch 3", a catalogue name ...
// ("?" for an id the rig lacks).
std::string sourceName(const ParameterRig& rig, dsp::ModSource source);
std::string targetName(const ParameterRig& rig, std::uint32_t id);

}  // namespace tarnwick::genetics::detail
