// The routing catalogue's entry and its row-adding moves: which sources may
// gain a row, which destinations may receive one, and the pairing table
// that decides how deep a source may drive a destination.
#include "genetics/RoutingMoves.h"

#include "genetics/RigValues.h"
#include "params/ParamDesc.h"
#include "params/ParamIds.h"
#include "params/ParameterRig.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tarnwick::genetics::detail {

namespace {

namespace src = dsp::source;

// A Genome with this many rows gains no further row from a single move.
constexpr std::size_t kRowLimit = 40;
// A source with more rows than this is not offered again.
constexpr std::int32_t kSourceRowsOffered = 5;
constexpr std::int32_t kDestinationRows = 3;
constexpr std::int32_t kCutoffRows = 4;  // the filter cutoff takes one row more

struct Offer {
    dsp::ModSource source = 0;
    double weight = 0.0;
};

struct Destination {
    std::uint32_t id = 0;
    double weight = 0.0;
    std::string name;  // targetName, looked up once per call
};

std::int32_t countKind(const Genome& g, std::uint32_t kind) {
    return static_cast<std::int32_t>(
        std::count_if(g.changes.begin(), g.changes.end(), [kind](const Change& c) { return c.kind == kind; }));
}

std::vector<Offer> sources(const Genome& genome, const Genome& parent, const Scales& scales) {
    const auto uses = [&parent](dsp::ModSource s) { return parent.sourceHasRows(s); };
    std::vector<Offer> out;
    const auto offer = [&](dsp::ModSource s, double weight) {
        if (genome.rowsFrom(s) <= kSourceRowsOffered && weight > 0.0) out.push_back({s, weight});
    };
    offer(src::kEnv2, uses(src::kEnv2) ? 7.5 : 5.0);
    offer(src::kVelocity, uses(src::kVelocity) ? 7.5 : 5.0);
    dsp::ModSource macro = src::kMacro1;
    for (dsp::ModSource m = src::kMacro1 + 1; m <= src::kMacro1 + 3; ++m)
        if (genome.rowsFrom(m) < genome.rowsFrom(macro)) macro = m;
    offer(macro, 4.0);
    offer(src::kLfo1, uses(src::kLfo1) ? 4.5 : 3.0);
    offer(src::kLfo2, uses(src::kLfo2) ? 3.0 : 2.0);
    offer(src::kNote, uses(src::kNote) ? 4.5 : 3.0);
    offer(src::kModWheel, uses(src::kModWheel) ? 4.5 : 3.0);
    offer(src::kEnv1, 2.0);
    offer(src::kFunc1, uses(src::kFunc1) ? 3.0 : 2.0);
    offer(src::kFunc2, uses(src::kFunc2) ? 1.5 : 1.0);
    offer(src::kSeq, (scales.boldness + 1.0) * (uses(src::kSeq) ? 1.5 : 1.0));
    offer(src::kPressure, uses(src::kPressure) || uses(src::kSlide) ? 3.0 : 1.0);
    bool controllers = false;
    for (dsp::ModSource c = src::kController1; c <= src::kControllerLast; ++c) controllers = controllers || uses(c);
    if (controllers)
        for (dsp::ModSource c = src::kController1; c <= src::kControllerLast; ++c) offer(c, uses(c) ? 1.5 : 0.5);
    return out;
}

std::vector<Destination> destinations(const Genome& genome, const Roles& roles, const Context& context) {
    const ParameterRig& rig = *context.rig;
    std::vector<Destination> out;
    const auto offer = [&](std::uint32_t id, double weight) {
        if (!(weight > 0.0)) return;
        const Category category = categoryOf(id);
        if (category == Category::None || !context.isEnabled(category)) return;
        if (genome.rowsTo(id) >= (id == param_id::kFilterFreq ? kCutoffRows : kDestinationRows)) return;
        out.push_back({id, weight, targetName(rig, id)});
    };
    const auto v = [&genome](std::uint32_t id) { return genome.value(id, 0.0); };

    if (!roundsTo(v(param_id::kFilterType), 0.0)) {
        offer(param_id::kFilterFreq, 5.0);
        offer(param_id::kFilterQ, 1.5);
        offer(param_id::kFilterDrive, 1.5);
    }
    for (int k = 0; k < 4; ++k) {
        if (roles.isIdle[k]) continue;
        const bool modulating = roles.isModulator[k] && roles.crossMod >= 0.1;
        if (modulating && 1.0 - roles.level[k] >= 0.08)
            offer(param_id::oscLevel(k), 4.0);
        else if (roles.isCarrier[k])
            offer(param_id::oscLevel(k), 2.0);
        offer(param_id::oscWarp(k), 3.0);
    }
    bool loudCarrier = false;
    for (int k = 0; k < 4; ++k) loudCarrier = loudCarrier || (roles.isCarrier[k] && roles.level[k] >= 0.15);
    if (loudCarrier) offer(param_id::kFoldAmount, 3.0);
    if (roles.edges != 0) offer(param_id::kCrossMod, 3.0);
    if (!isInert(genome, roles, param_id::kRegen)) offer(param_id::kRegen, 1.5);
    offer(param_id::kDetune, 1.0);
    // The sub sits an octave under Op1, so it only fits while Op1 follows
    // the key at a power-of-two ratio.
    const double r = roles.ratio[0];
    const bool octaveOp1 =
        roles.ratioMode[0] && std::isfinite(r) && r > 0.0 && std::abs(std::log2(r) - std::round(std::log2(r))) < 0.02;
    if (v(param_id::kSubLevel) >= 10.0 || octaveOp1) offer(param_id::kSubLevel, 2.0);
    offer(param_id::kNoiseLevel, 1.5);
    for (int e = 0; e < param_id::kNumFx; ++e) {
        if (!(v(param_id::fxBypass(e)) < 0.5)) continue;
        offer(param_id::fxMix(e), 1.5);
        for (std::uint32_t id = param_id::fxParam(e, 2);
             id <= param_id::blockRange(param_id::kFxBase, param_id::kFxStride, e).last; ++id) {
            const ParamDesc* d = descOf(rig, id);
            if (!d || d->stepped || !d->modulatable || frozen(id) || isInert(genome, roles, id)) continue;
            offer(id, 0.5);
        }
    }
    for (int j = 0; j < param_id::kNumLfos; ++j) {
        if (!genome.sourceHasRows(static_cast<dsp::ModSource>(src::kLfo1 + j))) continue;
        offer(param_id::lfoLevel(j), 1.0);
        if (v(param_id::lfoSync(j)) < 0.5) offer(param_id::lfoRate(j), 0.7);
    }
    if (genome.sourceHasRows(src::kEnv2)) {
        offer(param_id::envDecay(1), 0.5);
        offer(param_id::envAttack(1), 0.3);
        offer(param_id::envLevel(1), 0.5);
        offer(param_id::envSustain(1), 0.3);
    }
    offer(param_id::envDecay(0), 0.5);
    offer(param_id::envRelease(0), 0.3);
    // The "Both" inputs are frozen and have no category, so the filter
    // above always drops them; they stay listed as the catalogue gives them.
    for (int j = 0; j < param_id::kNumFuncs; ++j) {
        if (!genome.sourceHasRows(static_cast<dsp::ModSource>(src::kFunc1 + j))) continue;
        offer(param_id::funcRise(j), 0.5);
        offer(param_id::funcFall(j), 0.5);
        offer(param_id::funcBoth(j), 0.3);
    }
    if (genome.sourceHasRows(src::kSeq)) {
        offer(param_id::kSeqLevel, 1.0);
        offer(param_id::kSeqRate, 0.3);
    }
    return out;
}

// Env 1 shapes the whole note, so it only drives timbre: cross-mod, fold,
// cutoff, warps and the levels of pure modulators.
bool env1Drives(const Roles& roles, std::uint32_t id) {
    if (id == param_id::kCrossMod || id == param_id::kFoldAmount || id == param_id::kFilterFreq || isOpWarp(id))
        return true;
    if (!isOpLevel(id)) return false;
    const auto k = static_cast<std::size_t>(opOf(id));
    return roles.isModulator[k] && !roles.isCarrier[k];
}

double weightFactor(dsp::ModSource source, std::uint32_t id, const Roles& roles) {
    const SourceClass c = sourceClass(source);
    if (source == src::kEnv2 && id == param_id::kFilterFreq) return 2.0;
    if (c == SourceClass::Performance &&
        (id == param_id::kCrossMod || id == param_id::kFoldAmount || id == param_id::kFilterDrive))
        return 1.5;
    if (c == SourceClass::Velocity && isOpLevel(id)) return 1.5;
    if (c == SourceClass::Note && id == param_id::kFilterFreq) return 1.5;
    if (source == src::kEnv2 && isOpLevel(id) && roles.isModulator[static_cast<std::size_t>(opOf(id))]) return 1.5;
    if (c == SourceClass::Lfo && (id == param_id::kFilterFreq || isOpWarp(id))) return 1.5;
    return 1.0;
}

// Effect parameters a performance source or a slow LFO may sweep: the
// percentages, without the delay times and filters, the reverb's time and
// size, and the distortion knobs whose meaning changes with the algorithm.
bool sweepableEffectParam(const ParameterRig& rig, std::uint32_t id) {
    if (param_id::fxOf(id) < 0 || param_id::fxOffset(id) <= param_id::fx::kMix) return false;
    switch (id) {
    case param_id::kEchTimeL:
    case param_id::kEchTimeR:
    case param_id::kEchRegen:
    case param_id::kEchLoCut:
    case param_id::kEchHiCut:
    case param_id::kHalTime:
    case param_id::kHalSize:
    case param_id::kKesKnob2:
    case param_id::kKesKnob3: return false;
    default: break;
    }
    const ParamDesc* d = descOf(rig, id);
    return d && !d->stepped && d->unit == Unit::Percent;
}

// What the pairing table knows a destination as. Operator levels split by
// role: a modulator's level only while cross-modulation is heard, a
// carrier's otherwise; an idle operator's level has no entry.
enum class PairingTarget : std::uint8_t {
    FilterFreq,
    ModulatorLevel,
    CarrierLevel,
    OpWarp,
    CrossMod,
    Detune,
    Fold,
    SubLevel,
    NoiseLevel,
    Regen,
    FilterQ,
    FilterDrive,
    Env2Time,   // Env 2 attack and decay
    Env2Level,  // Env 2 sustain and level
    Env1Time,   // Env 1 decay and release
    LfoLevel,
    LfoRate,
    FuncTime,  // rise and fall of both generators
    FuncBoth,  // the generators' "Both" inputs
    SeqRate,
    SeqLevel,
    EffectMix,
    KessanKnob1,  // swept wider than the other effect parameters
    EffectSweep,  // sweepableEffectParam
};

std::optional<PairingTarget> pairingTarget(const Roles& roles, const ParameterRig& rig, std::uint32_t id) {
    using T = PairingTarget;
    namespace pid = param_id;
    if (id == pid::kFilterFreq) return T::FilterFreq;
    if (isOpLevel(id)) {
        const auto k = static_cast<std::size_t>(opOf(id));
        if (roles.isModulator[k] && roles.crossMod >= 0.1) return T::ModulatorLevel;
        if (roles.isCarrier[k]) return T::CarrierLevel;
        return std::nullopt;
    }
    if (isOpWarp(id)) return T::OpWarp;
    switch (id) {
    case pid::kCrossMod: return T::CrossMod;
    case pid::kDetune: return T::Detune;
    case pid::kFoldAmount: return T::Fold;
    case pid::kSubLevel: return T::SubLevel;
    case pid::kNoiseLevel: return T::NoiseLevel;
    case pid::kRegen: return T::Regen;
    case pid::kFilterQ: return T::FilterQ;
    case pid::kFilterDrive: return T::FilterDrive;
    case pid::envAttack(1):
    case pid::envDecay(1): return T::Env2Time;
    case pid::envSustain(1):
    case pid::envLevel(1): return T::Env2Level;
    case pid::envDecay(0):
    case pid::envRelease(0): return T::Env1Time;
    case pid::lfoLevel(0):
    case pid::lfoLevel(1): return T::LfoLevel;
    case pid::lfoRate(0):
    case pid::lfoRate(1): return T::LfoRate;
    case pid::funcRise(0):
    case pid::funcFall(0):
    case pid::funcRise(1):
    case pid::funcFall(1): return T::FuncTime;
    case pid::funcBoth(0):
    case pid::funcBoth(1): return T::FuncBoth;
    case pid::kSeqRate: return T::SeqRate;
    case pid::kSeqLevel: return T::SeqLevel;
    default: break;
    }
    if (pid::fxOf(id) >= 0 && pid::fxOffset(id) == pid::fx::kMix) return T::EffectMix;
    if (sweepableEffectParam(rig, id)) return id == pid::kKesKnob1 ? T::KessanKnob1 : T::EffectSweep;
    return std::nullopt;
}

// What a row's condition reads.
struct PairingFacts {
    const Genome& genome;
    const Roles& roles;
    dsp::ModSource source;
    std::uint32_t id;
    double warpScale;  // OpWarp: 0.6 on a deep modulator, else 1
    double norm;       // FilterFreq: the cutoff, normalised
    double headroom;   // FilterFreq and CarrierLevel: room for the depth
};

// When a row applies; the first row of a target and source class whose
// condition holds wins.
enum class When : std::uint8_t {
    Always,
    CutoffLow,       // cutoff below 0.3 normalised
    CutoffMid,       // cutoff at most 0.6
    CutoffBelowTop,  // cutoff at most 0.75
    QuietCarrier,    // carrier level at most 0.5
    SoftCarrier,     // carrier level at most 0.7
    SilentCarrier,   // carrier level below 0.3
    LightCrossMod,   // cross-modulation at most 0.4
    QuietSequencer,  // sequencer level at most 40
    DryEffect,       // effect mix at most 50
    SlowFreeLfo,     // the source LFO runs free at 2 Hz or slower
};

bool holds(When when, const PairingFacts& f) {
    const auto carrierLevel = [&f] { return f.roles.level[static_cast<std::size_t>(opOf(f.id))]; };
    switch (when) {
    case When::Always: return true;
    case When::CutoffLow: return f.norm < 0.3;
    case When::CutoffMid: return f.norm <= 0.6;
    case When::CutoffBelowTop: return f.norm <= 0.75;
    case When::QuietCarrier: return carrierLevel() <= 0.5;
    case When::SoftCarrier: return carrierLevel() <= 0.7;
    case When::SilentCarrier: return carrierLevel() < 0.3;
    case When::LightCrossMod: return f.roles.crossMod <= 0.4;
    case When::QuietSequencer: return f.genome.value(f.id, 0.0) <= 40.0;
    case When::DryEffect: return f.genome.value(f.id, 0.0) <= 50.0;
    case When::SlowFreeLfo: {
        // Only a slow, free-running LFO sweeps an effect without chopping it.
        const int lfo = f.source - dsp::source::kLfo1;
        return f.genome.value(param_id::lfoSync(lfo), 0.0) < 0.5 && f.genome.value(param_id::lfoRate(lfo), 0.0) <= 2.0;
    }
    }
    return false;
}

// How a row's depth range is finished.
enum class DepthRule : std::uint8_t {
    AsWritten,
    Headroom,    // hi becomes the headroom, kept within floor .. hi
    WarpScaled,  // lo and hi times the warp scale
};

struct PairingRow {
    PairingTarget target;
    SourceClass source;
    When when;
    double lo;
    double hi;
    Sign sign;
    DepthRule depth = DepthRule::AsWritten;
    double floor = 0.0;  // Headroom: the least hi
};

constexpr Sign kPlus = Sign::Positive;
constexpr Sign kMinus = Sign::Negative;
constexpr Sign kEither = Sign::Either;

// The pairing table, one row per target, source class and condition. A
// pair without a row (or whose rows' conditions all fail) gets no row;
// bipolar sources always swing both ways whatever the row says. The
// namespace only keeps the short aliases to the table.
namespace pairing_rows {
using T = PairingTarget;
using C = SourceClass;
using W = When;
constexpr DepthRule kRoom = DepthRule::Headroom;
constexpr DepthRule kWarp = DepthRule::WarpScaled;
constexpr DepthRule kAsIs = DepthRule::AsWritten;
constexpr std::array<PairingRow, 91> kPairingRows{{
    {T::FilterFreq, C::Envelope, W::CutoffLow, 0.15, 0.5, kPlus, kRoom, 0.2},        // a closed filter opens
    {T::FilterFreq, C::Envelope, W::CutoffMid, 0.1, 0.4, kPlus, kRoom, 0.15},        // a half-open one opens less
    {T::FilterFreq, C::Envelope, W::Always, 0.1, 0.4, kEither, kRoom, 0.15},         // an open one either way
    {T::FilterFreq, C::Velocity, W::Always, 0.1, 0.3, kPlus},                        // brighter when harder
    {T::FilterFreq, C::Note, W::Always, 0.1, 0.25, kEither},                         // key tracking
    {T::FilterFreq, C::Performance, W::CutoffBelowTop, 0.2, 0.4, kPlus},             // a wheel opens it
    {T::FilterFreq, C::Performance, W::Always, 0.2, 0.4, kEither},                   // or moves a nearly open one
    {T::FilterFreq, C::Lfo, W::Always, 0.03, 0.12, kEither},                         // gentle wobble
    {T::FilterFreq, C::Function, W::Always, 0.1, 0.35, kPlus},                       // a second envelope
    {T::FilterFreq, C::Sequencer, W::Always, 0.05, 0.15, kEither},                   // stepped colour
    {T::ModulatorLevel, C::Envelope, W::Always, 0.15, 0.35, kPlus},                  // brightness over time
    {T::ModulatorLevel, C::Velocity, W::Always, 0.15, 0.35, kPlus},                  // brighter when harder
    {T::ModulatorLevel, C::Performance, W::Always, 0.15, 0.35, kPlus},               // brightness by hand
    {T::ModulatorLevel, C::Function, W::Always, 0.15, 0.35, kPlus},                  // brightness by generator
    {T::ModulatorLevel, C::Note, W::Always, 0.1, 0.2, kEither},                      // brightness by key
    {T::ModulatorLevel, C::Lfo, W::Always, 0.05, 0.15, kEither},                     // timbre wobble
    {T::ModulatorLevel, C::Sequencer, W::Always, 0.1, 0.25, kEither},                // stepped timbre
    {T::CarrierLevel, C::Envelope, W::QuietCarrier, 0.2, 0.5, kPlus},                // swell a quiet carrier
    {T::CarrierLevel, C::Velocity, W::SoftCarrier, 0.15, 0.35, kPlus, kRoom, 0.16},  // louder when harder
    {T::CarrierLevel, C::Note, W::Always, 0.1, 0.2, kEither},                        // level by key
    {T::CarrierLevel, C::Performance, W::SilentCarrier, 0.2, 0.4, kPlus},            // fade a layer in
    {T::CarrierLevel, C::Lfo, W::Always, 0.05, 0.12, kEither},                       // tremolo
    {T::CarrierLevel, C::Function, W::Always, 0.15, 0.3, kPlus},                     // a level contour
    {T::CarrierLevel, C::Sequencer, W::Always, 0.1, 0.2, kEither},                   // stepped level
    {T::OpWarp, C::Envelope, W::Always, 0.1, 0.3, kEither, kWarp},                   // shape over time
    {T::OpWarp, C::Performance, W::Always, 0.1, 0.3, kEither, kWarp},                // shape by hand
    {T::OpWarp, C::Function, W::Always, 0.1, 0.3, kEither, kWarp},                   // shape by generator
    {T::OpWarp, C::Velocity, W::Always, 0.1, 0.25, kPlus, kWarp},                    // shape by touch
    {T::OpWarp, C::Note, W::Always, 0.05, 0.15, kEither, kAsIs},                     // shape by key
    {T::OpWarp, C::Sequencer, W::Always, 0.05, 0.15, kEither, kAsIs},                // stepped shape
    {T::OpWarp, C::Lfo, W::Always, 0.05, 0.15, kEither, kWarp},                      // shape wobble
    {T::CrossMod, C::Envelope, W::Always, 0.2, 0.5, kPlus},                          // cross-mod over time
    {T::CrossMod, C::Velocity, W::Always, 0.15, 0.3, kPlus},                         // cross-mod by touch
    {T::CrossMod, C::Note, W::Always, 0.05, 0.15, kEither},                          // cross-mod by key
    {T::CrossMod, C::Lfo, W::Always, 0.05, 0.15, kEither},                           // cross-mod wobble
    {T::CrossMod, C::Sequencer, W::Always, 0.05, 0.15, kEither},                     // stepped cross-mod
    {T::CrossMod, C::Performance, W::LightCrossMod, 0.3, 0.6, kPlus},                // more grit by hand
    {T::CrossMod, C::Function, W::Always, 0.2, 0.4, kPlus},                          // cross-mod contour
    {T::Detune, C::Envelope, W::Always, 0.05, 0.12, kPlus},                          // spread over time
    {T::Detune, C::Performance, W::Always, 0.05, 0.15, kPlus},                       // spread by hand
    {T::Detune, C::Lfo, W::Always, 0.02, 0.05, kEither},                             // drifting spread
    {T::Fold, C::Envelope, W::Always, 0.15, 0.3, kPlus},                             // fold over time
    {T::Fold, C::Function, W::Always, 0.15, 0.3, kPlus},                             // fold contour
    {T::Fold, C::Velocity, W::Always, 0.1, 0.25, kPlus},                             // fold by touch
    {T::Fold, C::Note, W::Always, 0.05, 0.1, kEither},                               // fold by key
    {T::Fold, C::Sequencer, W::Always, 0.05, 0.1, kEither},                          // stepped fold
    {T::Fold, C::Performance, W::Always, 0.25, 0.45, kPlus},                         // fold by hand
    {T::Fold, C::Lfo, W::Always, 0.05, 0.12, kEither},                               // fold wobble
    {T::SubLevel, C::Envelope, W::Always, 0.2, 0.4, kPlus},                          // sub over time
    {T::SubLevel, C::Velocity, W::Always, 0.2, 0.4, kPlus},                          // sub by touch
    {T::SubLevel, C::Note, W::Always, 0.2, 0.4, kEither},                            // sub by key
    {T::SubLevel, C::Performance, W::Always, 0.3, 0.6, kPlus},                       // sub by hand
    {T::NoiseLevel, C::Envelope, W::Always, 0.1, 0.3, kPlus},                        // breath over time
    {T::NoiseLevel, C::Function, W::Always, 0.1, 0.3, kPlus},                        // breath contour
    {T::NoiseLevel, C::Velocity, W::Always, 0.1, 0.25, kPlus},                       // breath by touch
    {T::NoiseLevel, C::Note, W::Always, 0.1, 0.2, kEither},                          // breath by key
    {T::NoiseLevel, C::Performance, W::Always, 0.2, 0.5, kPlus},                     // breath by hand
    {T::NoiseLevel, C::Lfo, W::Always, 0.05, 0.1, kEither},                          // breath wobble
    {T::Regen, C::Envelope, W::Always, 0.1, 0.25, kPlus},                            // feedback over time
    {T::Regen, C::Performance, W::Always, 0.1, 0.25, kPlus},                         // feedback by hand
    {T::Regen, C::Velocity, W::Always, 0.1, 0.2, kPlus},                             // feedback by touch
    {T::Regen, C::Function, W::Always, 0.1, 0.2, kPlus},                             // feedback contour
    {T::Regen, C::Lfo, W::Always, 0.05, 0.1, kEither},                               // feedback wobble
    {T::FilterQ, C::Envelope, W::Always, 0.1, 0.3, kPlus},                           // resonance over time
    {T::FilterQ, C::Function, W::Always, 0.1, 0.3, kPlus},                           // resonance contour
    {T::FilterQ, C::Velocity, W::Always, 0.1, 0.2, kPlus},                           // resonance by touch
    {T::FilterQ, C::Performance, W::Always, 0.2, 0.4, kPlus},                        // resonance by hand
    {T::FilterQ, C::Lfo, W::Always, 0.05, 0.15, kEither},                            // resonance wobble
    {T::FilterDrive, C::Envelope, W::Always, 0.1, 0.3, kPlus},                       // drive over time
    {T::FilterDrive, C::Velocity, W::Always, 0.15, 0.3, kPlus},                      // drive by touch
    {T::FilterDrive, C::Performance, W::Always, 0.3, 0.5, kPlus},                    // drive by hand
    {T::Env2Time, C::Velocity, W::Always, 0.005, 0.03, kPlus},                       // slower when harder
    {T::Env2Time, C::Performance, W::Always, 0.005, 0.03, kEither},                  // times by hand
    {T::Env2Level, C::Velocity, W::Always, 0.2, 0.4, kPlus},                         // deeper when harder
    {T::Env2Level, C::Performance, W::Always, 0.2, 0.4, kEither},                    // depth by hand
    {T::Env1Time, C::Velocity, W::Always, 0.005, 0.02, kPlus},                       // longer when harder
    {T::LfoLevel, C::Velocity, W::Always, 0.3, 0.6, kPlus},                          // more wobble when harder
    {T::LfoLevel, C::Performance, W::Always, 0.5, 1.0, kPlus},                       // vibrato on the wheel
    {T::LfoRate, C::Performance, W::Always, 0.02, 0.1, kPlus},                       // faster by hand
    {T::FuncTime, C::Velocity, W::Always, 0.05, 0.15, kMinus},                       // snappier when harder
    {T::FuncTime, C::Performance, W::Always, 0.1, 0.25, kEither},                    // times by hand
    {T::FuncTime, C::Function, W::Always, 0.1, 0.25, kEither},                       // one generator bends the other
    {T::FuncBoth, C::Performance, W::Always, 0.1, 0.3, kEither},                     // fire by hand
    {T::SeqRate, C::Performance, W::Always, 0.1, 0.25, kPlus},                       // faster by hand
    {T::SeqLevel, C::Performance, W::QuietSequencer, 0.4, 0.7, kPlus},               // bring a quiet lane in
    {T::EffectMix, C::Performance, W::DryEffect, 0.3, 0.6, kPlus},                   // open a dry effect
    {T::EffectMix, C::Performance, W::Always, 0.3, 0.6, kMinus},                     // or close a wet one
    {T::KessanKnob1, C::Performance, W::Always, 0.3, 0.6, kEither},                  // distortion by hand
    {T::KessanKnob1, C::Lfo, W::SlowFreeLfo, 0.05, 0.15, kEither},                   // slow distortion sweep
    {T::EffectSweep, C::Performance, W::Always, 0.15, 0.3, kEither},                 // effect by hand
    {T::EffectSweep, C::Lfo, W::SlowFreeLfo, 0.05, 0.15, kEither},                   // slow effect sweep
}};
static_assert(kPairingRows.size() == 91);
}  // namespace pairing_rows
using pairing_rows::kPairingRows;

void rowAddingMoves(const Genome& genome, const Roles& roles, const Context& context, const Scales& scales,
                    const std::vector<Offer>& from, const std::vector<Destination>& to, std::vector<Move>& out) {
    const ParameterRig& rig = *context.rig;
    const double magnitudeScale = std::min(2.0, scales.stepExponent);
    const Context* ctx = &context;
    for (const Offer& s : from) {
        const std::string sourceText = sourceName(rig, s.source);
        for (const Destination& d : to) {
            if (genome.row(s.source, d.id) || !rig.routingAllowed(s.source, d.id)) continue;
            if (s.source == src::kEnv1 && !env1Drives(roles, d.id)) continue;
            const std::optional<Pairing> p = pairing(genome, roles, rig, s.source, d.id);
            if (!p || !(depthCap(genome, roles, s.source, d.id) > 0.0)) continue;
            Move m;
            m.category = Category::Modulation;
            m.weight = s.weight * d.weight * 0.25 * weightFactor(s.source, d.id, roles);
            m.flag = !(sourceIsLatent(s.source) || s.source == src::kVelocity || s.source == src::kNote);
            m.ids = {d.id};
            m.label = sourceText + " -> " + d.name;
            m.apply = [ctx, source = s.source, pair = *p, magnitudeScale, id = d.id](Genome& child, Rng& rng) {
                const Roles now = rolesOf(child);
                wakeSource(child, *ctx, source, rng, child.changes);
                const double magnitude = magnitudeScale * rng.uniform(pair.lo, pair.hi);
                double depth = std::min(depthCap(child, now, source, id), magnitude);
                if (pair.sign == Sign::Negative || (pair.sign == Sign::Either && !(rng.uniform(0.0, 1.0) < 0.5)))
                    depth = -depth;
                addRow(child, source, id, depth);
                child.changes.push_back(Change{change_kind::kRowAdded, id, source, 0.0, depth, true, {}});
            };
            out.push_back(std::move(m));
        }
    }
}

}  // namespace

std::string rowLabel(const ParameterRig& rig, dsp::ModSource source, std::uint32_t destination) {
    return sourceName(rig, source) + " -> " + targetName(rig, destination);
}

std::optional<Pairing> pairing(const Genome& genome, const Roles& roles, const ParameterRig& rig, dsp::ModSource source,
                               std::uint32_t destination) {
    const std::optional<PairingTarget> target = pairingTarget(roles, rig, destination);
    if (!target) return std::nullopt;
    PairingFacts facts{genome, roles, source, destination, 1.0, 0.0, 0.0};
    if (*target == PairingTarget::FilterFreq) {
        facts.norm = normOf(rig, destination, genome.value(destination, 0.0));
        // Room left above the cutoff, less with a sharp resonance.
        facts.headroom = (genome.value(param_id::kFilterQ, 0.0) >= 70.0 ? 0.55 : 0.75) - facts.norm;
    } else if (*target == PairingTarget::CarrierLevel) {
        facts.headroom = 1.0 - roles.level[static_cast<std::size_t>(opOf(destination))];
    } else if (*target == PairingTarget::OpWarp) {
        // Warp on a deeply modulating operator is heard far more strongly.
        const auto k = static_cast<std::size_t>(opOf(destination));
        facts.warpScale = roles.isModulator[k] && roles.fmIndex[k] >= 2.0 ? 0.6 : 1.0;
    }
    const SourceClass c = sourceClass(source);
    for (const PairingRow& row : kPairingRows) {
        if (row.target != *target || row.source != c || !holds(row.when, facts)) continue;
        Pairing p{row.lo, row.hi, row.sign};
        switch (row.depth) {
        case DepthRule::AsWritten: break;
        case DepthRule::Headroom: p.hi = std::max(row.floor, std::min(row.hi, facts.headroom)); break;
        case DepthRule::WarpScaled:
            p.lo = row.lo * facts.warpScale;
            p.hi = row.hi * facts.warpScale;
            break;
        }
        if (sourceIsBipolar(source)) p.sign = Sign::Either;
        return p;
    }
    return std::nullopt;
}

void collectRoutingMoves(const Genome& genome, const Roles& roles, const Context& context, const Scales& scales,
                         const Genome& parent, std::vector<Move>& out) {
    if (!context.isEnabled(Category::Modulation)) return;
    const std::int32_t added = countKind(genome, change_kind::kRowAdded);
    const std::int32_t rescaled = countKind(genome, change_kind::kDepthChanged);
    const std::int32_t removed = countKind(genome, change_kind::kRowRemoved);

    RoutingState state{genome, roles, context, scales, parent, *context.rig, {}, {}};
    for (std::int32_t k = 0; k < 4; ++k) {
        const auto i = static_cast<std::size_t>(k);
        if (roles.ratioMode[i] && !roles.isIdle[i]) state.vibratoOps.push_back(k);
        if (roles.isCarrier[i] && !roles.isModulator[i] && roles.level[i] >= 0.25) state.tremoloOps.push_back(k);
    }

    if (added < scales.maxRowsAdded && genome.rows.size() < kRowLimit) {
        rowAddingMoves(genome, roles, context, scales, sources(genome, parent, scales),
                       destinations(genome, roles, context), out);
        const bool pitchRows = std::any_of(genome.rows.begin(), genome.rows.end(),
                                           [](const ModAssignment& r) { return isOpPitch(r.target); });
        if (!pitchRows) vibratoBlipArpeggioMoves(state, out);
        tremoloMoves(state, out);
    }
    if (rescaled < scales.maxDepthChanges) depthChangeMoves(state, out);
    if (removed < scales.maxRowsRemoved) removalMoves(state, out);
}

}  // namespace tarnwick::genetics::detail
