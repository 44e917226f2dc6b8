// Guard rules on the voice: frozen parameters, glide, the low-pass gate's
// release, pitch, FM depth, regen, fold, detune, the filter and envelope 1.
#include "genetics/Guard.h"

#include "genetics/RigValues.h"
#include "params/ParamIds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tarnwick::genetics::detail {

namespace {

constexpr double kTolerance = 1e-6;  // of caps and floors
constexpr double kMoved = 1e-12;     // of a frozen value

// Both tests are strict beyond the tolerance, so a value that sits just past a cap still passes.
bool over(double x, double cap) { return x > cap + kTolerance; }
bool under(double x, double floor) { return x < floor - kTolerance; }

// Response classes of the filter types; 0 for "Off" or an unknown type.
enum class Response { None, LowPass, HighPass, BandPass };
// The low-pass list here matches the cutoff check in swings().
Response responseOf(std::int32_t type) {
    switch (type) {
    case 1:
    case 4:
    case 7:
    case 8:
    case 10: return Response::LowPass;
    case 2:
    case 6:
    case 9:
    case 11: return Response::HighPass;
    case 3:
    case 5: return Response::BandPass;
    default: return Response::None;
    }
}

struct Band {
    double lo, hi;
};

// Envelope 1's attack and release bands of the root's class.
Band attackBand(double rootAttack) {
    // Neighbouring bands overlap. For example, a root attack of 20 gives 0.1 to 60, and 200 gives
    // 10 to 600.
    if (rootAttack <= 30.0) return {0.1, 60.0};
    if (rootAttack <= 300.0) return {10.0, 600.0};
    return {100.0, 10000.0};
}
Band releaseBand(double rootRelease) {
    if (rootRelease <= 250.0) return {10.0, 500.0};
    if (rootRelease <= 1500.0) return {120.0, 3000.0};
    return {600.0, 20000.0};
}

}  // namespace

// A value is checked when its id is frozen or has no category. Any move beyond kMoved from the
// parent's value is reported and set back.
void Guard::frozenParams() {
    for (const auto& [id, value] : child->values) {
        if (!frozen(id) && categoryOf(id) != Category::None) continue;
        if (!(std::abs(value - parent->value(id, 0.0)) > kMoved)) continue;
        report(Rule::FrozenParams, "a frozen parameter moved");
        // An id the parent lacks stays as it is: there is nothing to go back to.
        set(id, parent->value(id, value));
    }
}

void Guard::portamento() {
    // The cap is 400 or the parent's glide, whichever is larger, so an inherited long glide is not
    // cut.
    const double cap = std::max(parent->value(param_id::kPortamento, 0.0), 400.0);
    if (!over(child->value(param_id::kPortamento, 0.0), cap)) return;
    report(Rule::PortamentoCap, "portamento over cap");
    set(param_id::kPortamento, cap);
}

void Guard::gateRelease() {
    const double stage = parent->value(param_id::kOutputStage, 0.0);
    // Runs only when the child moved to output stage 0 from another stage. Restoring the parent's
    // stage undoes the switch instead of shortening the release.
    if (roundsTo(child->value(param_id::kOutputStage, 0.0), 0.0) || !roundsTo(stage, 0.0)) return;
    if (!(child->value(param_id::envRelease(0), 0.0) > 5000.0)) return;
    report(Rule::GateRelease, "LPG with a release over 5 s");
    set(param_id::kOutputStage, stage);
}

void Guard::pitch() {
    const Roles roles = rolesOf(*child);
    const Roles rootRoles = rolesOf(*ancestor);
    // Losing the root's anchor restores all five frequency parameters of every operator from the
    // parent.
    if (rootRoles.pitchAnchor >= 0 && roles.pitchAnchor < 0) {
        report(Rule::PitchAnchor, "the root's pitch anchor is gone");
        if (!fix) return;
        for (int k = 0; k < 4; ++k)
            for (const std::uint32_t j : {param_id::osc::kRatio, param_id::osc::kFreqFree, param_id::osc::kFreqFixed,
                                          param_id::osc::kFreqMode, param_id::osc::kPitch})
                set(param_id::oscParam(k, j), parent->value(param_id::oscParam(k, j), 0.0));
    }
    for (int k = 0; k < 4; ++k) {
        const std::uint32_t mode = param_id::oscFreqMode(k);
        // Reverts an operator that moved to frequency mode 2 from any other mode.
        if (!roundsTo(child->value(mode, 0.0), 2.0) || roundsTo(parent->value(mode, 0.0), 2.0)) continue;
        report(Rule::PitchAnchor, opName(k) + " went Fixed");
        set(mode, parent->value(mode, 0.0));
    }
}

void Guard::fmIndex() {
    const Roles r = rolesOf(*child);
    const Roles p = rolesOf(*parent);
    const double s = scales.fmIndexScale;
    for (int k = 0; k < 4; ++k) {
        const double beta = r.fmIndex[k];
        if (!r.isModulator[k] || !(beta > 0.0)) continue;
        // Deeper chains compound, so their modulators get less.
        const std::int32_t depth = r.chainDepth[k];
        // For example, at scale 1 a top-level modulator with warp 50 gets 4.6 * 0.65 = 2.99. High
        // ratios cap at 1.5 times the scale before the warp cut, and the parent's index times 1.15
        // is the final floor.
        double cap = (depth == 0 ? 4.6 : depth == 1 ? 2.4 : 1.5) * s;
        if (std::isfinite(r.ratio[k]) && r.ratio[k] >= 8.0) cap = std::min(cap, 1.5 * s);
        const double warp = child->value(param_id::oscWarp(k), 0.0);
        if (warp > 70.0)
            cap *= 0.45;
        else if (warp >= 30.0)
            cap *= 0.65;
        cap = std::max(cap, 1.15 * p.fmIndex[k]);
        if (!over(beta, cap)) continue;
        report(Rule::FmIndex, opName(k) + " index " + number(beta) + " over " + number(cap));
        set(param_id::oscLevel(k), 100.0 * levelForBeta(cap, r.crossMod));
    }

    // Fan-in: figures are read afresh per operator, so that a repair of
    // cross-mod (which scales every incoming index) counts for the next.
    for (int k = 0; k < 4; ++k) {
        const Roles now = rolesOf(*child);
        // The fan-in cap is 7.5 times the scale, or 1.15 times the parent's fan-in if that is
        // higher.
        const double cap = std::max(1.15 * p.incomingFm[k], 7.5 * s);
        double fan = now.incomingFm[k];
        if (!over(fan, cap)) continue;
        report(Rule::FmIndex, "fan-in into " + opName(k) + " over " + number(cap));
        if (!fix) continue;
        if (k == 3 && now.regen > 0.0) {
            // Op4's own feedback goes first.
            const double u = 2.0 * std::numbers::pi * std::pow(now.level[3], 1.4);
            const double rest = fan - now.regen * u;
            const double regen = std::max(0.0, (0.98 * cap - rest) / std::max(1e-9, u));
            if (now.regen > regen) {
                set(param_id::kRegen, 100.0 * regen);
                fan = rest + u * regen;
            }
        }
        // The remaining excess is cut by scaling cross-mod. For example, a fan of 10 against a cap
        // of 7.5 multiplies cross-mod by 0.735.
        if (over(fan, cap) && now.crossMod > 0.0) {
            const double crossMod = child->value(param_id::kCrossMod, 0.0);
            set(param_id::kCrossMod, crossMod * 0.98 * cap / fan);
        }
    }
}

void Guard::regenFoldDetune() {
    // Each cap here is the scale's value or the parent's, whichever is larger.
    const double regenCap = std::max(parent->value(param_id::kRegen, 0.0), scales.regenCap);
    if (over(child->value(param_id::kRegen, 0.0), regenCap)) {
        report(Rule::RegenCap, "regen over cap");
        set(param_id::kRegen, regenCap);
    }

    // Fold mode 2 has its own base cap.
    const double foldBase =
        roundsTo(child->value(param_id::kFoldMode, 0.0), 2.0) ? scales.foldCapMode2 : scales.foldCap;
    const double foldCap = std::max(parent->value(param_id::kFoldAmount, 0.0), foldBase);
    if (over(child->value(param_id::kFoldAmount, 0.0), foldCap)) {
        report(Rule::FoldCap, "fold over cap");
        set(param_id::kFoldAmount, foldCap);
    }

    // Detune beats between carriers; with Op1 and another carrier heard it
    // may go wider.
    const Roles r = rolesOf(*child);
    int qualifying = 0;
    bool op1 = false;
    for (int k = 0; k < 4; ++k) {
        // A carrier qualifies when it is at level 0.15 or more and in ratio mode.
        if (!r.isCarrier[k] || r.level[k] < 0.15 || !r.ratioMode[k]) continue;
        ++qualifying;
        op1 = op1 || k == 0;
    }
    const double detuneBase = op1 && qualifying >= 2 ? scales.detuneCapWide : scales.detuneCapNarrow;
    const double detuneCap = std::max(parent->value(param_id::kDetune, 0.0), detuneBase);
    if (over(child->value(param_id::kDetune, 0.0), detuneCap)) {
        report(Rule::DetuneCap, "detune over cap");
        set(param_id::kDetune, detuneCap);
    }
}

void Guard::filter() {
    const std::int32_t type = roundedInt(child->value(param_id::kFilterType, 0.0), 0);
    // Type 0 is off: neither cutoff, resonance nor drive is checked.
    if (type == 0) return;
    const ParameterRig& rig = *context->rig;
    const double parentType = parent->value(param_id::kFilterType, 0.0);
    const Response response = responseOf(type);
    const bool sameClass = responseOf(roundedInt(parentType, 0)) == response;
    const double c = normOf(rig, param_id::kFilterFreq, child->value(param_id::kFilterFreq, 0.0));
    const double p = normOf(rig, param_id::kFilterFreq, parent->value(param_id::kFilterFreq, 0.0));

    if (response != Response::None) {
        Band band{0.0, 1.0};
        switch (response) {
        // A low-pass kept in its class with the parent at 0.2 may sit anywhere in 0.2 to 1. One
        // that switched class is held to 0.3 to 1.
        case Response::LowPass: band = sameClass ? Band{std::min(p, 0.3), 1.0} : Band{0.3, 1.0}; break;
        case Response::HighPass: band = sameClass ? Band{0.0, std::max(p, 0.7)} : Band{0.0, 0.7}; break;
        default: band = sameClass ? Band{std::min(p, 0.3), std::max(p, 0.8)} : Band{0.3, 0.8}; break;
        }
        // A filter that was off is switched on a little below fully open.
        if (roundsTo(parentType, 0.0)) band.hi = std::min(band.hi, 0.9);
        if (under(c, band.lo) || over(c, band.hi)) {
            report(Rule::CutoffBand, "cutoff outside its type's band");
            set(param_id::kFilterFreq, plainOf(rig, param_id::kFilterFreq, std::clamp(c, band.lo, band.hi)));
        }
    }

    const double parentQ = parent->value(param_id::kFilterQ, 0.0);
    double qCap = std::max(parentQ, scales.resonanceCap);
    // Ladder and diode types scream at low cutoffs.
    if (type >= 4 && type <= 7 && c < 0.35) qCap = std::min(qCap, std::max(parentQ, 70.0));
    // Ladder and diode caps apply only when the cutoff is below 0.35, and never go below the
    // parent's resonance.
    if (over(child->value(param_id::kFilterQ, 0.0), qCap)) {
        report(Rule::FilterCaps, "resonance over cap");
        set(param_id::kFilterQ, qCap);
    }
    if (type == 7) {
        // Drive is capped only for type 7, at 80 or the parent's drive.
        const double driveCap = std::max(parent->value(param_id::kFilterDrive, 0.0), 80.0);
        if (over(child->value(param_id::kFilterDrive, 0.0), driveCap)) {
            report(Rule::FilterCaps, "diode drive over cap");
            set(param_id::kFilterDrive, driveCap);
        }
    }
}

void Guard::envelope() {
    // g widens each band. For example, with g at 2 a fast-attack root allows 0.05 to 120,
    // stretched further to include the parent's value.
    const double g = scales.generationReal;
    const auto keepInClass = [&](std::uint32_t id, Band band, const char* message) {
        const double parentValue = parent->value(id, 0.0);
        const double lo = std::min(band.lo / g, parentValue);
        const double hi = std::max(band.hi * g, parentValue);
        const double value = child->value(id, 0.0);
        if (!under(value, lo) && !over(value, hi)) return;
        report(Rule::EnvelopeClass, message);
        set(id, std::clamp(value, lo, hi));
    };
    keepInClass(param_id::envAttack(0), attackBand(ancestor->value(param_id::envAttack(0), 0.0)),
                "attack outside the root's class");
    keepInClass(param_id::envRelease(0), releaseBand(ancestor->value(param_id::envRelease(0), 0.0)),
                "release outside the root's class");

    // With no sustain the decay is the whole note: keep it audible.
    if (child->value(param_id::envSustain(0), 0.0) < 10.0) {
        // The floor is 150 when the root sustains at 50 or more, and 60 otherwise.
        const double floor = ancestor->value(param_id::envSustain(0), 0.0) >= 50.0 ? 150.0 : 60.0;
        // Applies only when the parent's decay met the floor, so an inherited short decay stays.
        if (child->value(param_id::envDecay(0), 0.0) < floor && parent->value(param_id::envDecay(0), 0.0) >= floor) {
            report(Rule::EnvelopeClass, "sustain near zero with a decay under the floor");
            set(param_id::envDecay(0), floor);
        }
    }
    for (const std::uint32_t id : {param_id::envFallCurve(0), param_id::envAttackCurve(0)}) {
        // Each curve is capped at ±70, or at the parent's magnitude if that is larger.
        const double cap = std::max(std::abs(parent->value(id, 0.0)), 70.0);
        const double value = child->value(id, 0.0);
        if (!over(std::abs(value), cap)) continue;
        report(Rule::EnvelopeClass, "curve past +-70");
        set(id, std::clamp(value, -cap, cap));
    }
}

}  // namespace tarnwick::genetics::detail
