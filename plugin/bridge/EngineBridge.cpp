/*
 * Turns the rig's parameters, the host's MIDI, expression and transport state, and the published
 * modulation into the engine's EngineConfig, once per control tick. The constructor binds every
 * parameter by id, and prepare sets the control rate that all time constants use. refresh is
 * called for each sub-block: it first decides whether parameters must be read again, then always
 * advances pressure, the LFOs, the step sequencer and the function generators, the smoothers,
 * tuning and pitch. The setters only store clamped values and usually set parametersMoved, so the
 * next refresh picks them up. invalidate makes the following tick read everything and recompute
 * pitch.
 */
#include "plugin/bridge/EngineBridge.h"

#include "engine/AlgoGraph.h"
#include "engine/Tables.h"
#include "plugin/bridge/BridgeMath.h"
#include "params/ModDestLookup.h"
#include "params/MtsTuning.h"
#include "params/ParamIds.h"
#include "params/Parameter.h"
#include "params/ParameterRig.h"

#include <algorithm>
#include <cmath>

namespace tarnwick {

using bridge_math::clamp01;
using bridge_math::roundToInt;

namespace {

// Exponent applied to each smoothed operator level to give opLevelCurved: a level of 0.5 becomes
// 0.5^1.4 ≈ 0.379.
constexpr float kLevelCurve = 1.4f;
// Time constant of the parameter smoothers; at a control rate of 1000 Hz, prepare derives the
// coefficient 1 - exp(-1/15) ≈ 0.0645.
constexpr double kSmoothingSeconds = 0.015;
// The MIDI controller numbers 0 to 127; numbers outside this range are ignored by setControlChange
// and read as 0 by controllerValue.
constexpr int kNumControllers = 128;

// The destinations whose display offset is taken in the parameter's
// normalised domain: their engine value is not proportional to the plain one.
constexpr bool offsetsInNormalizedDomain(int d) {
    // Filter frequency and the rise and fall of both function generators; any other destination's
    // display offset goes through engineUnitsToPlain.
    return d == dsp::dest::kFilterFreq || d == dsp::dest::funcInput(0, dsp::dest::kFuncRise) ||
           d == dsp::dest::funcInput(0, dsp::dest::kFuncFall) || d == dsp::dest::funcInput(1, dsp::dest::kFuncRise) ||
           d == dsp::dest::funcInput(1, dsp::dest::kFuncFall);
}

// Fold mode and output stage share one mapping: 1 and 2 stand, anything else is 0.
std::int32_t threeWay(int v) { return v == 1 || v == 2 ? v : 0; }

// Never lets a non-finite or out-of-range product reach the integer phase step.
std::int32_t phaseIncrement(double x) {
    // The guard against undefined float-to-int conversion: ±2147483647 is the widest range the
    // cast below may receive.
    constexpr double kMax = 2147483647.0;
    // `!(x > -kMax)` holds for NaN and for anything at or below -kMax; NaN gives 0 and the rest
    // saturate at the negative limit.
    if (!(x > -kMax)) return x != x ? 0 : -2147483647;
    if (x > kMax) return 2147483647;
    // Within range now, so llround (halves away from zero, 1.5 gives 2) fits in int32.
    return static_cast<std::int32_t>(std::llround(x));
}

}  // namespace

// --- Pitch inputs ----------------------------------------------------------

bool EngineBridge::PitchInputs::operator==(const PitchInputs& o) const {
    // Exact comparison of every field; updatePitch uses it to skip the exp2 work when nothing has
    // changed at all.
    return ratioIndex == o.ratioIndex && mode == o.mode && freeRatio == o.freeRatio && fixedHz == o.fixedHz &&
           semitones == o.semitones && detune == o.detune;
}

// --- Construction and lifecycle ----------------------------------------------

EngineBridge::EngineBridge(ParameterRig& rig, dsp::Engine& engine) : rig(rig), engine(engine) {
    // byId can yield null for an unknown id; readers below either test the pointer or pass it to
    // value() or stepped() with a default.
    auto bind = [&rig](std::uint32_t id) { return rig.byId(id); };
    namespace pid = param_id;
    using namespace param_id;
    // Aggregate order must match Bindings::Operator: ratio, level, warp, mode, free ratio, fixed
    // Hz, pitch.
    for (int k = 0; k < dsp::kNumOperators; ++k) {
        params.op[static_cast<std::size_t>(k)] = {bind(pid::oscRatio(k)),    bind(pid::oscLevel(k)),
                                                  bind(pid::oscWarp(k)),     bind(pid::oscFreqMode(k)),
                                                  bind(pid::oscFreqFree(k)), bind(pid::oscFreqFixed(k)),
                                                  bind(pid::oscPitch(k))};
    }
    params.algorithm = bind(kAlgorithm);
    params.crossMod = bind(kCrossMod);
    params.tune = bind(kTune);
    params.detune = bind(kDetune);
    params.range = bind(kRange);
    params.foldMode = bind(kFoldMode);
    params.foldAmount = bind(kFoldAmount);
    params.subLevel = bind(kSubLevel);
    params.subType = bind(kSubType);
    params.noiseLevel = bind(kNoiseLevel);
    params.noiseColor = bind(kNoiseColor);
    params.noiseType = bind(kNoiseType);
    params.subWarp = bind(kSubWarp);
    params.noiseWidth = bind(kNoiseWidth);
    params.regen = bind(kRegen);
    params.spread = bind(kSpread);

    params.outputStage = bind(kOutputStage);
    params.filterType = bind(kFilterType);
    params.filterFreq = bind(kFilterFreq);
    params.filterQ = bind(kFilterQ);
    params.filterDrive = bind(kFilterDrive);
    params.outputVelocity = bind(kOutputVelocity);
    params.outputResponse = bind(kOutputResponse);
    params.preFxLevel = bind(kPreFxLevel);

    params.masterLevel = bind(kMasterLevel);
    params.oversampling = bind(kOversampling);
    params.voiceMode = bind(kVoiceMode);
    params.portamento = bind(kPortamento);
    params.mpe = bind(kMpeMode);
    params.mtsEsp = bind(kMtsEsp);
    params.retune = bind(kTuningRetune);
    params.bendOverride = bind(kBendOverride);
    params.bendRange = bind(kBendOverrideRange);
    params.pressureSmoothing = bind(kAftertouchSmoothing);
    params.pressureAttack = bind(kAftertouchAttack);
    params.pressureDecay = bind(kAftertouchDecay);

    // Same pattern per envelope; the order matches Bindings::Envelope.
    for (int e = 0; e < pid::kNumEnvs; ++e) {
        params.env[static_cast<std::size_t>(e)] = {bind(pid::envAttack(e)),     bind(pid::envDecay(e)),
                                                   bind(pid::envSustain(e)),    bind(pid::envRelease(e)),
                                                   bind(pid::envLevel(e)),      bind(pid::envFallCurve(e)),
                                                   bind(pid::envAttackCurve(e))};
    }
    // One group per LFO, in Bindings::Lfo's field order.
    for (int k = 0; k < pid::kNumLfos; ++k) {
        params.lfo[static_cast<std::size_t>(k)] = {bind(pid::lfoRate(k)),     bind(pid::lfoSync(k)),
                                                   bind(pid::lfoDivision(k)), bind(pid::lfoShape(k)),
                                                   bind(pid::lfoSkew(k)),     bind(pid::lfoWarp(k)),
                                                   bind(pid::lfoPhase(k)),    bind(pid::lfoRetrigger(k)),
                                                   bind(pid::lfoLevel(k)),    bind(pid::lfoDelay(k))};
    }
    // One group per function generator, in its binding field order.
    for (int k = 0; k < pid::kNumFuncs; ++k) {
        params.func[static_cast<std::size_t>(k)] = {bind(pid::funcRise(k)),     bind(pid::funcFall(k)),
                                                    bind(pid::funcResponse(k)), bind(pid::funcCycle(k)),
                                                    bind(pid::funcMode(k)),     bind(pid::funcLevel(k))};
    }
    params.seqRate = bind(kSeqRate);
    params.seqSync = bind(kSeqSync);
    params.seqDivision = bind(kSeqDivision);
    params.seqLength = bind(kSeqLength);
    params.seqDirection = bind(kSeqDirection);
    params.seqGateLength = bind(kSeqGateLength);
    params.seqSlew = bind(kSeqSlew);
    params.seqLevel = bind(kSeqLevel);
    params.seqMode = bind(kSeqTrigMode);
    // Each sequencer step has a value parameter and a gate parameter, indexed alike.
    for (int i = 0; i < dsp::StepSeq::kMaxSteps; ++i) {
        params.seqSteps[static_cast<std::size_t>(i)] = bind(pid::seqStepValue(i));
        params.seqGates[static_cast<std::size_t>(i)] = bind(pid::seqStepGate(i));
    }
    for (std::size_t i = 0; i < params.macros.size(); ++i) params.macros[i] = bind(pid::macro(static_cast<int>(i)));
    for (std::size_t i = 0; i < params.ccNumbers.size(); ++i)
        params.ccNumbers[i] = bind(pid::ccNumber(static_cast<int>(i)));
    // The parameter behind each modulation destination; writeModulationOffsets writes the display
    // offset into it.
    for (unsigned d = 0; d < dsp::dest::kCount; ++d)
        params.destinations[d] = bind(paramForDestination(static_cast<dsp::ModDest>(d)));

    // Forces a full read on the first tick and makes updatePitch recompute every operator.
    invalidate();
}

// Must run before refresh: the pressure poles, the glide coefficient and the smoothers all depend
// on controlRateHz.
void EngineBridge::prepare(double controlRate) {
    controlRateHz = controlRate;
    for (dsp::FunctionGen& f : funcs) f.prepare(controlRate);
    stepSeq.prepare(controlRate);
    // Reseeding on every prepare makes the sequencer's random order start from the same seed after
    // each activation.
    stepSeq.seed(dsp::StepSeq::kDefaultSeed);
    // A 15 ms time constant at the control rate.
    const float coefficient =
        controlRate > 0.0 ? static_cast<float>(1.0 - std::exp(-1.0 / (kSmoothingSeconds * controlRate))) : 1.f;
    // A non-positive control rate gives a coefficient of 1 rather than a division by zero.
    for (Smoother& s : smoothers) s.coefficient = coefficient;
}

void EngineBridge::invalidate() {
    firstRefresh = true;
    parametersMoved = true;
    smoothersSettled = false;
    // Index -1 and detune -1 are values that readPitchParameters and the clamped detune never
    // produce, so the next updatePitch cannot find them equal and always recomputes.
    pitchInputs.ratioIndex.fill(-1);
    pitchInputs.mode.fill(-1);
    pitchInputs.freeRatio.fill(0.0);
    pitchInputs.fixedHz.fill(0.0);
    pitchInputs.semitones.fill(0.0);
    pitchInputs.detune = -1.0;
    // NaN never equals anything, so each destination's display offset is rewritten on the next
    // first sub-block.
    shownPlain.fill(std::numeric_limits<double>::quiet_NaN());
}

// --- Parameter reading -------------------------------------------------------

bool EngineBridge::mpeEnabled() const { return params.mpe && stepped(params.mpe) != 0; }

double EngineBridge::memberBendSemitones() const {
    // Per-note bend range in semitones: the override range when its switch is on, 48 otherwise.
    if (params.bendOverride && params.bendRange && stepped(params.bendOverride) != 0) return params.bendRange->plain();
    return 48.0;
}

int EngineBridge::oversamplingFactor() const {
    if (!params.oversampling) return 1;
    // A NaN or out-of-range index rounds or clamps into 0 to 3, so the table lookup stays in
    // bounds; a missing parameter gives factor 1.
    const int index = std::clamp(roundToInt(params.oversampling->modulatedValue()), 0, 3);
    return kOversamplingFactors[static_cast<unsigned>(index)];
}

// --- MIDI and transport ----------------------------------------------------

void EngineBridge::setPitchBend(double bend) {
    // A non-finite bend keeps the previous value, but the next tick still re-reads.
    if (std::isfinite(bend)) bendValue = std::clamp(bend, -1.0, 1.0);
    parametersMoved = true;
}

void EngineBridge::setPressure(double pressure) {
    // No parametersMoved here: updatePressure runs on every tick whether or not parameters are
    // read.
    if (std::isfinite(pressure)) pressureTarget = std::clamp(pressure, 0.0, 1.0);
}

void EngineBridge::setTimbre(double timbre) {
    if (std::isfinite(timbre)) timbreValue = std::clamp(timbre, 0.0, 1.0);
    parametersMoved = true;
}

void EngineBridge::setModWheel(double wheel) {
    if (std::isfinite(wheel)) wheelValue = std::clamp(wheel, 0.0, 1.0);
    parametersMoved = true;
}

void EngineBridge::setControlChange(int controller, double v) {
    // Invalid controller numbers and non-finite values leave the stored controllers and the read
    // flag untouched.
    if (controller < 0 || controller >= kNumControllers || !std::isfinite(v)) return;
    controllers[static_cast<unsigned>(controller)] = std::clamp(v, 0.0, 1.0);
    parametersMoved = true;
}

// Marks parameters moved on every call, and process calls this once per block.
void EngineBridge::setTransport(const clap_event_transport_t* t) {
    parametersMoved = true;
    if (!t) {
        // A null transport clears the flags but keeps the last tempo, bar length and positions.
        hostTransport.hasTempo = hostTransport.hasBeatsTimeline = hostTransport.isPlaying = false;
        return;
    }
    hostTransport.hasTempo = (t->flags & CLAP_TRANSPORT_HAS_TEMPO) != 0;
    hostTransport.hasBeatsTimeline = (t->flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) != 0;
    hostTransport.isPlaying = (t->flags & CLAP_TRANSPORT_IS_PLAYING) != 0;
    // A missing, zero or non-finite tempo keeps the previous one.
    if (hostTransport.hasTempo && std::isfinite(t->tempo) && t->tempo > 0.0) hostTransport.tempo = t->tempo;
    if ((t->flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) != 0 && t->tsig_num != 0 && t->tsig_denom != 0)
        hostTransport.beatsPerBar = t->tsig_num * 4.0 / t->tsig_denom;
    if (hostTransport.hasBeatsTimeline) {
        // CLAP beat times are fixed point in units of 1 / CLAP_BEATTIME_FACTOR beats.
        constexpr double kBeatTimeScale = 1.0 / static_cast<double>(CLAP_BEATTIME_FACTOR);
        hostTransport.songPosition = static_cast<double>(t->song_pos_beats) * kBeatTimeScale;
        hostTransport.barStart = static_cast<double>(t->bar_start) * kBeatTimeScale;
    }
}

// Only parameters flagged per-note modulatable that map to a destination pass; the amount is
// converted from plain units to engine units before it reaches the voice identified by note id,
// port, channel and key.
void EngineBridge::applyPerNoteMod(const clap_event_param_mod_t& e) {
    const Parameter* p = rig.byId(e.param_id);
    if (!p || !p->descriptor->perNoteModulatable || !std::isfinite(e.amount)) return;
    const dsp::ModDest d = destinationForParam(e.param_id);
    if (d >= dsp::dest::kCount) return;
    engine.setVoiceMod(e.note_id, e.port_index, e.channel, e.key, d, plainToEngineUnits(d, e.amount));
}

// --- Source values -----------------------------------------------------------

float EngineBridge::controllerValue(const Parameter* number) const {
    // The number parameter selects which controller is read; a null binding or a number outside 0
    // to 127 reads 0.
    if (!number) return 0.f;
    const int n = stepped(number);
    return n >= 0 && n < kNumControllers ? static_cast<float>(controllers[static_cast<unsigned>(n)]) : 0.f;
}

// Global values only; per-voice sources fall through to 0.
float EngineBridge::sourceValue(dsp::ModSource s) const {
    namespace src = dsp::source;
    const dsp::EngineConfig& c = engine.config();
    switch (s) {
    case src::kLfo1:
    case src::kLfo2: {
        const unsigned k = s - src::kLfo1;
        // LFO output scaled by its level, as the engine published it last.
        return c.lfoShared[k] * c.lfo[k].level;
    }
    case src::kModWheel: return static_cast<float>(wheelValue);
    case src::kPressure: return smoothedPressure;
    case src::kPitchBend: return static_cast<float>(bendValue);
    case src::kFunc1:
    case src::kFunc2: return c.funcShared[s - src::kFunc1];
    case src::kFunc1EndOfRise:
    case src::kFunc2EndOfRise: return c.funcSharedEor[s - src::kFunc1EndOfRise];
    case src::kSeq: return c.seqShared;
    case src::kSeqGate: return c.seqSharedGate;
    case src::kSlide: return static_cast<float>(timbreValue);
    default: break;
    }
    if (src::isMacro(s)) {
        const Parameter* macro = params.macros[s - src::kMacro1];
        // Macros run 0 to 100, so a macro at 50 contributes 0.5.
        return macro ? static_cast<float>(macro->modulatedValue() / 100.0) : 0.f;
    }
    if (s >= src::kController1 && s <= src::kControllerLast)
        return controllerValue(params.ccNumbers[s - src::kController1]);
    return 0.f;  // envelopes, velocity and note exist per voice only
}

// For example base 0, depth 0.5 and a macro at 40 give 0.2.
float EngineBridge::contribution(const dsp::ModRoute& route) const {
    return route.base + route.depth * sourceValue(route.source);
}

// --- The control tick ------------------------------------------------------

void EngineBridge::refresh(unsigned frames, bool firstSubBlock) {
    dsp::EngineConfig& config = engine.config();

    // One coherent publication for the whole tick. Parameter routes move
    // parameters every tick, and a tick after them clears what they wrote.
    const PublishedModulation& published = rig.latestModulation();
    // Any published parameter route forces parameters to be read on every tick.
    parameterRoutesPublished = published.paramRoutes.count != 0;
    // The editor stores values and the custom graph between host blocks too:
    // they are read in the next tick, as a host event's are.
    const std::uint32_t uiEdits = rig.uiEdits();
    const std::uint16_t customGraph = rig.customGraph.load().code();
    // Edits made by the editor between host blocks count as moved parameters, just like host
    // events.
    if (uiEdits != seenUiEdits || customGraph != seenCustomGraph) {
        seenUiEdits = uiEdits;
        seenCustomGraph = customGraph;
        parametersMoved = true;
    }
    // A nonzero routeTargetCount keeps reading one tick more after the last route goes, so
    // writeModulationOffsets can clear the offsets it wrote.
    readsParameters = firstSubBlock || firstRefresh || parametersMoved || parameterRoutesPublished ||
                      routeTargetCount != 0 || published.matrix.generation != config.modMatrix.generation;
    parametersMoved = false;
    // The matrix copy happens before anything reads config.modMatrix in this tick.
    if (readsParameters) config.modMatrix = published.matrix;

    updatePressure(config);
    // LFO settings are read before advanceLfos, and graph, sequencer and function settings before
    // their banks advance.
    if (readsParameters) readLfoParameters(config);
    advanceLfos(config, frames);
    if (readsParameters) {
        config.graph = selectGraph();
        readSeqParameters(config);
        readFuncParameters(config);
    }
    advanceSeqBank(config, config.modMatrix, frames);
    advanceFuncBank(config, config.modMatrix, frames);

    // Macro sums feed both the offsets and the smoothing targets, so they must be summed first.
    if (readsParameters) {
        sumMacroRoutes(config.modMatrix);
        writeModulationOffsets(config.modMatrix, published.paramRoutes, firstSubBlock);
        updateSmoothingTargets();
    }
    // Runs on every tick; it returns at once after the smoothers settle.
    updateSmoothedFields(config);
    if (readsParameters) {
        updateDirectFields(config);
        updateEnvelopeTimes(config);
        // Reads globalSums, so it comes after sumMacroRoutes.
        readPitchParameters();
    }
    config.pressure = smoothedPressure;
    updateTuning(config);
    // Last, because it reads config.detune as just smoothed.
    updatePitch(config);
    firstRefresh = false;
}

void EngineBridge::updatePressure(dsp::EngineConfig& config) {
    // Poles of the pressure smoothing, exp(-1 / (T x rate)), cached on (rate, T).
    auto pole = [this](Cached& cache, const Parameter* time) {
        // Milliseconds to seconds; the pole is recomputed only when the rate or the time changes.
        // For example 10 ms at 1000 Hz gives exp(-0.1) ≈ 0.905.
        const double t = value(time, 0.0) / 1000.0;
        if (!cache.matches(controlRateHz, t))
            cache.store(controlRateHz, t,
                        t > 0.0 && controlRateHz > 0.0 ? static_cast<float>(std::exp(-1.0 / (t * controlRateHz)))
                                                       : 0.f);
        return cache.value;
    };
    if (readsParameters) {
        // With smoothing off both coefficients are 0: no lag in either direction.
        const bool smoothing = params.pressureSmoothing && stepped(params.pressureSmoothing) != 0;
        config.pressureAttackCoef = smoothing ? pole(pressureAttackCache, params.pressureAttack) : 0.f;
        config.pressureDecayCoef = smoothing ? pole(pressureDecayCache, params.pressureDecay) : 0.f;
    }

    const float target = static_cast<float>(pressureTarget);
    // The first tick starts at the target, so there is no glide from a stale value.
    const float current = firstRefresh ? target : smoothedPressure;
    // Attack pole while rising, decay pole while falling.
    const float c = current < target ? config.pressureAttackCoef : config.pressureDecayCoef;
    // One-pole step: from 0 toward 1 with c = 0.905 gives 0.095.
    smoothedPressure = (current - target) * c + target;
}

// A missing algorithm parameter selects factory graph 0.
dsp::AlgoGraph EngineBridge::selectGraph() const {
    if (!params.algorithm) return dsp::AlgoGraph::fromCode(dsp::factoryGraph(0));
    const int r = roundToInt(params.algorithm->modulatedValue());
    if (r >= 0 && r < dsp::kNumFactoryGraphs) return dsp::AlgoGraph::fromCode(dsp::factoryGraph(r));
    // Any index outside the factory range, including NaN (which rounds to 0 only when inside),
    // selects the editor's custom graph.
    return rig.customGraph.load();
}

// Only macro-sourced routes to valid destinations count here; other sources are handled per voice
// by the engine.
void EngineBridge::sumMacroRoutes(const dsp::ModMatrix& matrix) {
    globalSums.fill(0.f);
    const int count = std::clamp(matrix.count, 0, dsp::ModMatrix::kMaxRoutes);
    for (int i = 0; i < count; ++i) {
        const dsp::ModRoute& r = matrix.routes[static_cast<unsigned>(i)];
        if (dsp::source::isMacro(r.source) && r.dest < dsp::dest::kCount) globalSums[r.dest] += contribution(r);
    }
}

void EngineBridge::writeModulationOffsets(const dsp::ModMatrix& matrix, const ParamRouteTable& table,
                                          bool firstSubBlock) {
    // The count is clamped so a damaged table cannot index past its arrays.
    const int routeCount = std::clamp(table.count, 0, ParamRouteTable::kMaxRoutes);

    // Source values as the editor shows them: those of the newest sounding
    // voice where a voice has them, global values otherwise.
    std::array<float, dsp::kNumVoiceSources> voiceValues{};
    float velocity = 0.f;
    float note = 0.f;
    bool hasVoice = false;
    // The engine is asked for voice sources only when the values will be used.
    if (firstSubBlock || routeCount > 0) hasVoice = engine.displaySources(voiceValues.data(), velocity, note);
    // Velocity and note have no global value, so they read 0 when no voice sounds.
    auto displayValue = [&](dsp::ModSource s) -> float {
        if (s == dsp::source::kVelocity) return hasVoice ? velocity : 0.f;
        if (s == dsp::source::kNote) return hasVoice ? note : 0.f;
        if (hasVoice) {
            const int i = dsp::voiceSourceIndex(s);
            if (i >= 0) return voiceValues[static_cast<unsigned>(i)];
        }
        return sourceValue(s);
    };

    // Display offsets of the per-voice destinations, once per host block.
    if (firstSubBlock) {
        std::array<double, dsp::dest::kCount> sums{};
        const int count = std::clamp(matrix.count, 0, dsp::ModMatrix::kMaxRoutes);
        for (int i = 0; i < count; ++i) {
            const dsp::ModRoute& r = matrix.routes[static_cast<unsigned>(i)];
            if (r.dest < dsp::dest::kCount) sums[r.dest] += r.base + r.depth * displayValue(r.source);
        }
        for (unsigned d = 0; d < dsp::dest::kCount; ++d) {
            Parameter* p = params.destinations[d];
            if (!p) continue;
            const ParamDesc& desc = *p->descriptor;
            const double plain = p->plain();
            // The offset is a function of the value and the sum alone.
            if (plain == shownPlain[d] && sums[d] == shownSums[d]) continue;
            shownPlain[d] = plain;
            shownSums[d] = sums[d];
            // Normalised domain example: plain at 0.6 normalised plus a sum of 0.5 clamps to 1, so
            // the offset is the maximum plain value minus the current one.
            const double offset = offsetsInNormalizedDomain(static_cast<int>(d))
                                      ? desc.normalizedToPlain(clamp01(desc.plainToNormalized(plain) + sums[d])) - plain
                                      : engineUnitsToPlain(static_cast<dsp::ModDest>(d), sums[d]);
            p->modulationOffset.store(offset, std::memory_order_relaxed);
        }
    }

    // Parameter-level routes: clear what the last tick wrote, then sum again,
    // so a route removed from the rig leaves its parameter at offset 0.
    for (int i = 0; i < routeTargetCount; ++i)
        routeTargets[static_cast<unsigned>(i)]->modulationOffset.store(0.0, std::memory_order_relaxed);
    // The loop above reset every offset written last tick; targets are now collected afresh.
    routeTargetCount = 0;
    for (int i = 0; i < routeCount; ++i) {
        const ParamRoute& r = table.routes[static_cast<unsigned>(i)];
        if (!r.param) continue;
        int slot = 0;
        while (slot < routeTargetCount && routeTargets[static_cast<unsigned>(slot)] != r.param) ++slot;
        if (slot == routeTargetCount) {
            // Parameters beyond kMaxParamRouteTargets are dropped silently.
            if (routeTargetCount == kMaxParamRouteTargets) continue;
            routeTargets[static_cast<unsigned>(slot)] = r.param;
            routeSums[static_cast<unsigned>(slot)] = 0.0;
            ++routeTargetCount;
        }
        routeSums[static_cast<unsigned>(slot)] += static_cast<double>(r.base) + r.depth * displayValue(r.source);
    }
    for (int i = 0; i < routeTargetCount; ++i) {
        Parameter* p = routeTargets[static_cast<unsigned>(i)];
        const ParamDesc& desc = *p->descriptor;
        const double sum = routeSums[static_cast<unsigned>(i)];
        const double plain = p->plain();
        // Linear curves scale the sum by the range: a 0 to 100 range and a sum of 0.25 give 25
        // whatever the plain value; other curves go through the normalised domain without
        // clamping.
        const double offset = desc.curve == Curve::Linear
                                  ? (desc.maxValue - desc.minValue) * sum
                                  : desc.normalizedToPlain(desc.plainToNormalized(plain) + sum) - plain;
        p->modulationOffset.store(offset, std::memory_order_relaxed);
    }
}

void EngineBridge::updateSmoothingTargets() {
    const auto& G = globalSums;
    // Percent parameters to fractions, with a default for a missing binding.
    auto pct = [](const Parameter* p, double fallback) { return static_cast<float>(value(p, fallback) / 100.0); };

    std::array<float, kNumSmoothers> target{};
    for (unsigned k = 0; k < dsp::kNumOperators; ++k) {
        // Operator levels are limited to [0, 1] and warps to [-1, 1].
        target[kSmoothOpLevel + k] = clamp01(pct(params.op[k].level, 0) + G[dsp::dest::kOpLevel + k]);
        target[kSmoothOpWarp + k] = std::clamp(pct(params.op[k].warp, 0) + G[dsp::dest::kOpWarp + k], -1.f, 1.f);
    }
    target[kSmoothCrossMod] = pct(params.crossMod, 0) + G[dsp::dest::kCrossMod];
    target[kSmoothRegen] = pct(params.regen, 0) + G[dsp::dest::kRegen];
    target[kSmoothSpread] = pct(params.spread, 0) + G[dsp::dest::kSpread];
    target[kSmoothFold] = pct(params.foldAmount, 0) + G[dsp::dest::kFoldAmount];
    target[kSmoothDetune] = pct(params.detune, 0) + G[dsp::dest::kDetune];
    // Master and pre-effects levels have no macro destination.
    target[kSmoothMaster] = pct(params.masterLevel, 80);
    target[kSmoothPreFx] = pct(params.preFxLevel, 100);
    target[kSmoothSubLevel] = pct(params.subLevel, 0) + G[dsp::dest::kSubLevel];
    target[kSmoothSubWarp] = pct(params.subWarp, 0) + G[dsp::dest::kSubWarp];
    target[kSmoothNoiseLevel] = pct(params.noiseLevel, 0) + G[dsp::dest::kNoiseLevel];
    target[kSmoothNoiseColor] = pct(params.noiseColor, 50) + G[dsp::dest::kNoiseColor];
    target[kSmoothNoiseWidth] = pct(params.noiseWidth, 0) + G[dsp::dest::kNoiseWidth];
    const Parameter* freq = params.filterFreq;
    // Filter frequency is smoothed in normalised units; a missing parameter means fully open
    // (1.0).
    const double freq01 = freq ? freq->descriptor->plainToNormalized(freq->modulatedValue()) : 1.0;
    target[kSmoothFilterFreq] = static_cast<float>(freq01) + G[dsp::dest::kFilterFreq];
    target[kSmoothFilterQ] = pct(params.filterQ, 0) + G[dsp::dest::kFilterQ];
    target[kSmoothFilterDrive] = pct(params.filterDrive, 0) + G[dsp::dest::kFilterDrive];
    for (unsigned e = 0; e < 2; ++e) target[kSmoothEnvLevel + e] = pct(params.env[e].level, 100);
    // Every smoother from kSmoothCrossMod to the end is limited to [0, 1], NaN to 0.
    for (unsigned i = kSmoothCrossMod; i < kNumSmoothers; ++i) target[i] = clamp01(target[i]);

    for (unsigned i = 0; i < kNumSmoothers; ++i)
        if (!(target[i] == smoothingTargets[i])) smoothersSettled = false;
    smoothingTargets = target;
}

void EngineBridge::updateSmoothedFields(dsp::EngineConfig& config) {
    // Once settled, the configuration already holds the final values, so nothing is written.
    if (smoothersSettled) return;
    const auto& target = smoothingTargets;
    if (firstRefresh)
        for (unsigned i = 0; i < kNumSmoothers; ++i) smoothers[i].value = target[i];
    std::array<float, kNumSmoothers> s{};
    bool moved = false;
    for (unsigned i = 0; i < kNumSmoothers; ++i) {
        const float before = smoothers[i].value;
        s[i] = smoothers[i].step(target[i]);
        moved |= !(s[i] == before);
    }
    // Written once more after the last move: the configuration then holds
    // what further steps would give.
    smoothersSettled = !moved && !firstRefresh;

    config.levelCurve = kLevelCurve;
    for (unsigned k = 0; k < dsp::kNumOperators; ++k) {
        const float level = s[kSmoothOpLevel + k];
        config.opLevel[k] = level;
        config.opWarp[k] = config.opWarpBase[k] = s[kSmoothOpWarp + k];
        Cached& curved = curvedLevels[k];
        // pow is recomputed only when the smoothed level changes.
        if (!curved.matches(level, kLevelCurve)) curved.store(level, kLevelCurve, std::pow(level, kLevelCurve));
        config.opLevelCurved[k] = curved.value;
    }
    config.crossMod = s[kSmoothCrossMod];
    config.regen = s[kSmoothRegen];
    config.spread = s[kSmoothSpread];
    config.foldAmount = s[kSmoothFold];
    config.detune = s[kSmoothDetune];
    config.masterLevel = s[kSmoothMaster];
    config.preFxLevel = s[kSmoothPreFx];
    config.subLevel = s[kSmoothSubLevel];
    config.subWarp = s[kSmoothSubWarp];
    config.noiseLevel = s[kSmoothNoiseLevel];
    config.noiseColor = s[kSmoothNoiseColor];
    config.noiseWidth = s[kSmoothNoiseWidth];
    config.filterFreq = s[kSmoothFilterFreq];
    config.filterQ = s[kSmoothFilterQ];
    config.filterDrive = s[kSmoothFilterDrive];
    for (unsigned e = 0; e < 2; ++e) config.envLevel[e] = s[kSmoothEnvLevel + e];
}

void EngineBridge::updateDirectFields(dsp::EngineConfig& config) {
    config.voiceMode = stepped(params.voiceMode);
    config.bend = static_cast<float>(bendValue);
    config.slide = static_cast<float>(timbreValue);
    config.modWheel = static_cast<float>(wheelValue);
    for (unsigned i = 0; i < config.ccNumber.size(); ++i) {
        const Parameter* number = params.ccNumbers[i];
        // A missing or out-of-range number publishes -1 and value 0.
        const int n = number ? stepped(number) : -1;
        const bool valid = n >= 0 && n < kNumControllers;
        config.ccNumber[i] = valid ? n : -1;
        config.ccValue[i] = valid ? static_cast<float>(controllers[static_cast<unsigned>(n)]) : 0.f;
    }
    config.noteBendRange = memberBendSemitones();

    // Glide: 1 - exp(-3 / (T x rate)) reaches 95 % of the way in T.
    const double glideSeconds = value(params.portamento, 0.0) / 1000.0;
    // 100 ms at 1000 Hz gives 1 - exp(-0.03) ≈ 0.0296; zero glide or rate gives 1, an instant
    // jump.
    if (!glideCache.matches(glideSeconds, controlRateHz))
        glideCache.store(glideSeconds, controlRateHz,
                         glideSeconds > 0.0 && controlRateHz > 0.0
                             ? static_cast<float>(1.0 - std::exp(-3.0 / (glideSeconds * controlRateHz)))
                             : 1.f);
    config.glideCoef = glideCache.value;

    // threeWay maps anything but 1 or 2 to 0.
    config.foldMode = threeWay(stepped(params.foldMode));
    config.outputStage = threeWay(stepped(params.outputStage));
    config.velocityAmount = config.lpgVelocityAmount =
        clamp01(static_cast<float>(value(params.outputVelocity, 100) / 100.0));
    const double response = value(params.outputResponse, 0.0);
    if (!responseCache.matches(response, 0.0))
        responseCache.store(response, 0.0, static_cast<float>(std::exp2(-response / 100.0)));
    config.responseScale = responseCache.value;
    config.subType = stepped(params.subType);
    config.noiseType = stepped(params.noiseType);
    config.filterType = stepped(params.filterType);

    // Global bend spans two semitones; Range 2 is the 8' register.
    const double range = params.range ? (stepped(params.range) - 2) * 12.0 : -24.0;
    // For example Range 3, tune 50 and bend 0.5 give 1 + 12 + 0.5 = 13.5 semitones; a missing
    // Range binding means -24.
    config.pitchOffset = 2.0 * bendValue + range + value(params.tune, 0.0) / 100.0;
}

void EngineBridge::updateTuning(dsp::EngineConfig& config) {
    bool fileTuning = tuningKind == 1;
    // fileTuning carries the current kind in and the new one out; tuningKind changes only when the
    // rig hands over a table.
    if (rig.takeTuning(tableTuning, fileTuning)) tuningKind = fileTuning ? 1 : 0;
    if (readsParameters) {
        wantsMts = params.mtsEsp && stepped(params.mtsEsp) != 0;
        config.retuneHeld = params.retune && stepped(params.retune) != 0;
        // Channel-based tuning only when MPE is off, since MPE uses channels per note.
        config.tuningUsesChannel = !params.mpe || stepped(params.mpe) == 0;
    }
    // MTS-ESP wins when enabled and connected; otherwise the file table, otherwise no tuning.
    if (wantsMts && mts && mts->connected())
        config.tuning = mts;
    else
        config.tuning = tuningKind == 1 ? &tableTuning : nullptr;
}

void EngineBridge::updateEnvelopeTimes(dsp::EngineConfig& config) const {
    for (unsigned e = 0; e < 2; ++e) {
        const Bindings::Envelope& p = params.env[e];
        dsp::AdsrEnvelope::Config& out = config.env[e];
        // Times in milliseconds become seconds, percentages fractions; sustain alone is limited to
        // [0, 1].
        out.attack = static_cast<float>(value(p.attack, 5) / 1000.0);
        out.decay = static_cast<float>(value(p.decay, 200) / 1000.0);
        out.sustain = clamp01(static_cast<float>(value(p.sustain, 80) / 100.0));
        out.release = static_cast<float>(value(p.release, 200) / 1000.0);
        out.attackCurve = static_cast<float>(value(p.attackCurve, 0) / 100.0);
        out.fallCurve = static_cast<float>(value(p.fallCurve, 0) / 100.0);
    }
}

void EngineBridge::readPitchParameters() {
    PitchInputs& in = pitchParameters;
    for (unsigned k = 0; k < dsp::kNumOperators; ++k) {
        const Bindings::Operator& p = params.op[k];
        // Clamped to the 19 entries updatePitch indexes in kHarmonicRatios; a missing ratio reads
        // index 0.
        in.ratioIndex[k] = p.ratio ? std::clamp(stepped(p.ratio), 0, 18) : 0;
        in.mode[k] = stepped(p.mode);
        in.freeRatio[k] = value(p.freeRatio, 1.0);
        in.fixedHz[k] = value(p.fixedHz, 440.0);
        // Macro pitch modulation is added in semitones.
        in.semitones[k] = value(p.pitch, 0.0) + globalSums[dsp::dest::kOpPitch + k];
    }
}

void EngineBridge::updatePitch(dsp::EngineConfig& config) {
    // Between readings only the smoothed detune can move the inputs.
    const double detune = config.detune;
    // Without a read, only a changed smoothed detune can alter the inputs.
    if (!readsParameters && detune == pitchInputs.detune) return;
    PitchInputs in = pitchParameters;
    in.detune = detune;
    if (in == pitchInputs) return;

    const double detuneSquared = in.detune * in.detune;
    for (unsigned k = 0; k < dsp::kNumOperators; ++k) {
        // Pitch offset as a frequency factor: 12 semitones give 2.
        const double s = std::exp2(in.semitones[k] / 12.0);
        if (in.mode[k] == 2) {
            // Fixed mode ignores the key: for example 440 Hz at 0 semitones becomes 440 ×
            // phasePerHz.
            config.opFixedIncrement[k] = phaseIncrement(s * in.fixedHz[k] * config.phasePerHz);
            config.opTracksKey[k] = false;
            continue;
        }
        const double r =
            in.mode[k] == 1 ? s * in.freeRatio[k] : s * dsp::kHarmonicRatios[static_cast<unsigned>(in.ratioIndex[k])];
        // Detune lowers operators 2, 3 and 4 by 5, 10 and 15 x detune^2 semitones.
        config.opRatio[k] = r * std::exp2(-5.0 * k * detuneSquared / 12.0);
        config.opTracksKey[k] = true;
    }
    // Stored only after a full recompute, so the next identical input set returns early.
    pitchInputs = in;
}

}  // namespace tarnwick
