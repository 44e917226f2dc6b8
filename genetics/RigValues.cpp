/*
 * Looks up a parameter's descriptor by id in the rig, converts values through it, and builds the
 * short label texts of modulation sources and targets. Each conversion goes through descOf, so an
 * id the rig does not hold gives the neutral answer instead of a descriptor access.
 */
#include "genetics/RigValues.h"

#include "genetics/Roles.h"
#include "params/ParamDesc.h"
#include "params/ParamIds.h"
#include "params/ParameterRig.h"

#include <algorithm>
#include <cmath>

namespace tarnwick::genetics::detail {

const ParamDesc* descOf(const ParameterRig& rig, std::uint32_t id) {
    const Parameter* p = rig.byId(id);
    return p ? p->descriptor : nullptr;
}

double normOf(const ParameterRig& rig, std::uint32_t id, double plain) {
    const ParamDesc* d = descOf(rig, id);
    return d ? d->plainToNormalized(plain) : 0.0;
}

double plainOf(const ParameterRig& rig, std::uint32_t id, double normalized) {
    const ParamDesc* d = descOf(rig, id);
    return d ? d->normalizedToPlain(normalized) : 0.0;
}

double clampTo(const ParameterRig& rig, std::uint32_t id, double x) {
    const ParamDesc* d = descOf(rig, id);
    return d ? d->clamp(x) : x;
}

// Works in normalised space, so a step is the same share of range for every parameter. Overshoot
// folds back: 0.9 + 0.3 = 1.2 becomes 2 - 1.2 = 0.8, and 0.1 - 0.3 = -0.2 becomes 0.2. The final
// clamp catches steps too large for one fold: 3.5 folds to 1.5 and clamps to 1.
double stepNorm(const ParameterRig& rig, std::uint32_t id, double plain, double step) {
    const ParamDesc* d = descOf(rig, id);
    if (!d) return 0.0;
    double x = d->plainToNormalized(plain) + step;
    if (x > 1.0) x = 2.0 - x;
    x = std::abs(x);
    return d->normalizedToPlain(std::clamp(x, 0.0, 1.0));
}

std::string sourceName(const ParameterRig& rig, dsp::ModSource source) {
    using namespace dsp::source;
    switch (source) {
    case kEnv1: return "Env 1";
    case kEnv2: return "Env 2";
    case kLfo1: return "LFO 1";
    case kLfo2: return "LFO 2";
    case kVelocity: return "Velocity";
    case kNote: return "Note";
    case kModWheel: return "Wheel";
    case kPressure: return "Pressure";
    case kPitchBend: return "Bend";
    case kFunc1: return "Func 1";
    case kFunc2: return "Func 2";
    case kFunc1EndOfRise: return "Func 1 EOR";
    case kFunc2EndOfRise: return "Func 2 EOR";
    case kSeq: return "Seq";
    case kSeqGate: return "Seq Gate";
    case kSlide: return "Slide";
    default: break;
    }
    // The four macro sources take the rig's display name of the matching macro parameter.
    if (source >= kMacro1 && source <= kMacro1 + 3) return rig.displayName(param_id::macro(source - kMacro1));
    if (source >= kController1 && source <= kControllerLast) {
        const std::uint32_t id = param_id::ccNumber(source - kController1);
        // A controller source is labelled with the text of its slot's CC-number parameter, so the
        // label follows the number set in the rig.
        if (const Parameter* p = rig.byId(id)) return "CC " + p->descriptor->toText(p->plain());
        return "CC " + std::to_string(source - 17);
    }
    return "?";
}

std::string targetName(const ParameterRig& rig, std::uint32_t id) {
    // The three global targets and the operator level, warp and pitch ids get fixed short labels
    // before any descriptor name is used. Operator numbers are shown counting from 1.
    if (id == param_id::kCrossMod) return "Xmod";
    if (id == param_id::kFoldAmount) return "Fold";
    if (id == param_id::kFilterFreq) return "Freq";
    if (isOpLevel(id)) return opName(opOf(id)) + " FM";
    if (isOpWarp(id)) return "Warp " + std::to_string(opOf(id) + 1);
    if (isOpPitch(id)) return "Pitch " + std::to_string(opOf(id) + 1);
    const ParamDesc* d = descOf(rig, id);
    return d ? d->name : "?";
}

}  // namespace tarnwick::genetics::detail
