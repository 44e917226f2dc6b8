// Per-voice modulation destinations: which parameter each ModDest number
// stands for, and how modulation depths and plain values become the engine's
// units (fractions for percentages, semitones for pitch). Pure and
// allocation-free: the engine bridge calls these on the audio thread.
#pragma once

#include "engine/ModDest.h"

#include <cstdint>

namespace tarnwick {

// 0..39, or 40 when the parameter has no per-voice destination.
dsp::ModDest destinationForParam(std::uint32_t paramId);
// The destination's parameter id; 0xFFFFFFFF for 40 and above.
std::uint32_t paramForDestination(dsp::ModDest dest);
// Engine units for a modulation depth (a depth of 1 on a pitch destination
// is 48 semitones); 0 for no destination.
float depthToEngineUnits(dsp::ModDest dest, double depth);
// Engine units for a plain value; 0 where the engine value is not
// proportional to the plain value (filter frequency, generator times,
// sequencer rate) and for no destination.
float plainToEngineUnits(dsp::ModDest dest, double plain);
// Inverse of plainToEngineUnits; 0 where that has no inverse.
double engineUnitsToPlain(dsp::ModDest dest, double value);

}  // namespace tarnwick
