/*
 * Runs one synthesizer voice. Note calls set pitch, velocity and expression and queue the ids of
 * notes that end. A control step per sub-block loads modulation offsets, operator levels, pitch
 * increments, filter settings and the output stage. Rendering ticks the envelopes, generates the
 * operators plus the sub and noise source, filters, and mixes through a VCA or a low-pass gate
 * into the caller's buffers. render does this in one call; beginBlock, beginChunk/finishChunk,
 * waitingFilters, waitingGate and finishBlock split it into stages that hand operator banks,
 * filters and gate jobs to the caller. A stolen voice fades and holds the next note as pending,
 * then takes it over within the block.
 */
#include "engine/Voice.h"

#include "engine/Lanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace tarnwick::dsp {

namespace {

// NaN never compares equal, so a stale cachedPitch makes updatePitch recompute even when the new
// pitch has the same value.
constexpr double kStalePitch = std::numeric_limits<double>::quiet_NaN();

// Clamps with NaN landing on the lower limit.
float clampTo(float v, float lo, float hi) { return v > lo ? (v < hi ? v : hi) : lo; }
// A NaN input lands on 0.
float clamp01(float v) { return clampTo(v, 0.f, 1.f); }

// Share of the gate's input that reaches its output when the cell reads r ohm and
// the circuit is fully charged: the cell against the 2 x 2500 ohm divider. Below
// the cell's 1000 ohm floor the law stops at 5000 / 7000.
double gateTransfer(double r) { return r < kv::kLpgRfMin ? 0.7142857142857143 : 5000.0 / (2.0 * r + 5000.0); }

// Cell resistance for a steady LED drive, capped at the dark resistance.
double steadyResistance(double drive, double darkResistance) {
    // The same current law as Vactrol::tick, without the 1000 ohm floor, which gateTransfer
    // applies instead.
    return std::min(darkResistance, kv::Vactrol::resistanceFor(std::exp(drive / kv::Vactrol::kLedConstant) * 1.0e-5));
}

// d = (value - first) x 127 in MIDI steps, scaled so that 0 and 1 reach -1 and +1
// from the middle of a 7-bit controller.
float relativeExpression(float value, float first) {
    float d = (value - first) * 127.f;
    // The scale is 64 steps below the middle and 63 above. For example, first 0.5 and value 1.0
    // give 63.5 / 63 = 1.008, clamped to 1; value 0 gives -63.5 / 64 = -0.992.
    d = d <= 0.f ? d / 64.f : d / 63.f;
    return clampTo(d, -1.f, 1.f);
}

}  // namespace

void Voice::prepare(double oversampledRate, int frames, double controlRate, int index) {
    rate = oversampledRate > 0.0 ? oversampledRate : 1.0;
    // maxFrames also becomes the cell's substeps in syncOutputStage.
    maxFrames = std::clamp(frames, 1, 4096);
    mods.prepare(rate, controlRate, index);
    lpgLeft.prepare(rate, maxFrames);
    lpgRight.prepare(rate, maxFrames);
    // 5 ms, or 480 samples at 96 kHz. This can be 0 at very low rates, so every division by it
    // goes through max(1, ...).
    rampLength = static_cast<int>(0.005 * rate);
    // At least 1, so the tail fade never divides by zero.
    fadeLength = std::max(1, static_cast<int>(0.01 * rate));
    // Half a second scaled by the cached response; syncOutputStage recomputes it when the response
    // changes.
    tailLength = static_cast<int>(0.5 * rate * cachedResponse);
    filterLeft.setAudioSamplingRate(static_cast<float>(rate));
    filterRight.setAudioSamplingRate(static_cast<float>(rate));
    subNoise.prepare(rate);
    // reset runs last, so the cleared state follows the new rate and sizes.
    reset();
}

void Voice::reset() {
    ops = OpBank{};
    mods.reset();
    offsets.fill(0.f);
    offsetsClear = true;
    targetPitch = glide = pitchOfNote = notePitchOffset = 0.0;
    cachedPitch = kStalePitch;
    baseIncrement = 0.0;
    note = NoteId{};
    isActive = false;
    noteStamp = 0;
    noteVelocity = 0.f;
    pending = Pending{};
    filterLeft.clear();
    filterRight.clear();
    isFilterOn = false;
    isFilterMono = true;
    isFilterRightStale = false;
    lpgLeft.reset();
    lpgRight.reset();
    isLpgMono = true;
    isLpgRightStale = false;
    tailCounter = 0;
    makeupCurrent = makeupTarget = 1.f;
    makeupStep = 0.f;
    makeupHold = 0;
    // The applied gain jumps to its target, so no ramp is left over from a previous note.
    vcaVelocityApplied = vcaVelocity;
    vcaVelocityStep = 0.f;
    subNoise.resetSub();
    // The next loadOperators sets the operator levels directly instead of ramping them from the
    // cleared bank.
    snapLevels = true;
    queuedNoteEnds = 0;
}

// Reports on envelope 1 only; a steal fade counts as releasing.
VoiceSnapshot Voice::snapshot() const {
    const AdsrEnvelope& e = mods.env[0];
    VoiceSnapshot s;
    s.envelopeIdle = e.stage() == AdsrEnvelope::kIdle;
    s.releasing = e.stage() == AdsrEnvelope::kRelease || e.stage() == AdsrEnvelope::kStealFade;
    s.envelopeLevel = e.value();
    s.hasPending = pending.isActive;
    s.tailCounter = tailCounter;
    s.stamp = noteStamp;
    return s;
}

// ---------------------------------------------------------------------------
// Note calls

void Voice::setVelocityGains(const EngineConfig& config, bool isSounding) {
    // Amount 0 gives gain 1 at any velocity, and amount 1 gives the velocity itself; for example,
    // amount 0.5 at velocity 0.6 gives 0.8.
    vcaVelocity = config.velocityAmount * (noteVelocity - 1.f) + 1.f;
    lpgVelocity = config.lpgVelocityAmount * (noteVelocity - 1.f) + 1.f;
    // A silent voice takes the new gain at once; a sounding one ramps from its applied gain over
    // rampLength samples.
    if (!isSounding) vcaVelocityApplied = vcaVelocity;
    vcaVelocityStep = (vcaVelocity - vcaVelocityApplied) / static_cast<float>(std::max(1, rampLength));
}

void Voice::beginNote(const NoteId& id, double pitch, float velocity, std::uint64_t stamp, const EngineConfig& config) {
    // The voice counts as fresh only when envelope 1 is idle and no gate tail is still counting.
    const bool isFresh = mods.env[0].stage() == AdsrEnvelope::kIdle && tailCounter <= 0;
    note = id;
    targetPitch = glide = pitchOfNote = pitch;
    notePitchOffset = 0.0;
    noteStamp = stamp;
    isActive = true;
    noteVelocity = clamp01(velocity);
    setVelocityGains(config, !isFresh);
    refreshLpgMakeup(config);
    // With a gate output, the tail restarts so the gate keeps running after envelope 1 goes idle.
    if (cachedStage != kOutputVca) tailCounter = tailLength;
    if (isFresh) {
        // A silent voice starts from phase 0; a sounding one keeps its phases so
        // that a retrigger or steal does not click.
        for (Op& op : ops) {
            op.phase = 0;
            op.previous = op.beforePrevious = 0.f;
        }
        subNoise.resetSub();
        snapLevels = true;
        filterLeft.clear();
        filterRight.clear();
        isFilterMono = true;
        isFilterRightStale = false;
    }
    cachedPitch = kStalePitch;
    mods.beginNote(config, noteVelocity, pitch);
}

// Stores the next note and starts the envelopes' steal fade; the note itself begins in
// takeoverPending once envelope 1 runs out. Expressions latched for an earlier pending note are
// cleared.
void Voice::setPending(const NoteId& id, double pitch, float velocity, std::uint64_t stamp) {
    pending.isActive = true;
    pending.isReleased = false;
    pending.id = id;
    pending.pitch = pitch;
    pending.velocity = velocity;
    pending.stamp = stamp;
    pending.timbre = LatchedExpression{};
    pending.wheel = LatchedExpression{};
    mods.beginStealFade();
}

// Only timbre and wheel are kept while a note waits; a later value replaces an earlier one, but
// the first is kept so relative values can count from it.
void Voice::latchPendingExpression(ExpressionKind kind, float value) {
    const bool isTimbre = kind == ExpressionKind::kTimbre || kind == ExpressionKind::kTimbreRelative;
    const bool isWheel = kind == ExpressionKind::kWheel || kind == ExpressionKind::kWheelRelative;
    if (!isTimbre && !isWheel) return;
    LatchedExpression& slot = isTimbre ? pending.timbre : pending.wheel;
    if (!slot.isSet) slot.first = value;
    slot.isSet = true;
    slot.isRelative = kind == ExpressionKind::kTimbreRelative || kind == ExpressionKind::kWheelRelative;
    slot.value = value;
}

void Voice::stop() {
    mods.stop();
    pending.isActive = false;
    // A zero tail means a gate output stops at once instead of fading out.
    tailCounter = 0;
    endNote();
}

// Unlike beginNote, this leaves glide, phases and envelopes alone, so the pitch glides from where
// it is to the new target and the envelopes do not retrigger.
void Voice::switchLegato(const NoteId& id, double pitch, float velocity, std::uint64_t stamp,
                         const EngineConfig& config) {
    note = id;
    targetPitch = pitchOfNote = pitch;
    noteStamp = stamp;
    noteVelocity = clamp01(velocity);
    setVelocityGains(config, true);
    refreshLpgMakeup(config);
    cachedPitch = kStalePitch;
}

void Voice::applyTimbre(float v) {
    NoteExpression& x = mods.expression;
    x.timbreTarget = v;
    // The first value lands at once; later ones set only the target.
    if (!x.timbreSet) x.timbre = v;
    x.timbreSet = true;
}

void Voice::applyWheel(float v) {
    NoteExpression& x = mods.expression;
    x.wheelTarget = v;
    if (!x.wheelSet) x.wheel = v;
    x.wheelSet = true;
}

void Voice::applyExpression(ExpressionKind kind, float value, const EngineConfig& config) {
    NoteExpression& x = mods.expression;
    switch (kind) {
    case ExpressionKind::kPitchBend:
        x.hasPerNote = true;
        x.bend = value;
        // For example, a bend of 0.5 with a 48-semitone range gives a 24-semitone offset.
        notePitchOffset = static_cast<double>(value) * config.noteBendRange;
        cachedPitch = kStalePitch;
        break;
    case ExpressionKind::kTuning:
        x.hasPerNote = true;
        notePitchOffset = value;
        // The bend is derived back from the semitones; for example, 12 semitones with a
        // 48-semitone range gives 0.25.
        x.bend =
            config.noteBendRange > 0.0 ? clampTo(static_cast<float>(value / config.noteBendRange), -1.f, 1.f) : 0.f;
        cachedPitch = kStalePitch;
        break;
    case ExpressionKind::kPressure:
        x.hasPerNote = true;
        x.pressureTarget = clamp01(value);
        break;
    case ExpressionKind::kTimbre:
        x.hasPerNote = true;
        applyTimbre(clampTo(value, -1.f, 1.f));
        break;
    // Unlike the other kinds, a wheel value does not mark the note as having per-note expression.
    case ExpressionKind::kWheel: applyWheel(clampTo(value, -1.f, 1.f)); break;
    case ExpressionKind::kTimbreRelative:
        x.hasPerNote = true;
        if (!x.hasTimbreFirst) {
            x.hasTimbreFirst = true;
            x.timbreFirst = value;
        }
        applyTimbre(relativeExpression(value, x.timbreFirst));
        break;
    case ExpressionKind::kWheelRelative:
        if (!x.hasWheelFirst) {
            x.hasWheelFirst = true;
            x.wheelFirst = value;
        }
        applyWheel(relativeExpression(value, x.wheelFirst));
        break;
    }
}

void Voice::addNotePitchOffset(double semitones) {
    // A zero offset keeps the cached pitch valid.
    if (semitones == 0.0) return;
    notePitchOffset += semitones;
    cachedPitch = kStalePitch;
}

void Voice::setGlidePitch(double semitones) {
    glide = semitones;
    cachedPitch = kStalePitch;
}

void Voice::endNote() {
    if (!isActive) return;
    // Once the queue holds kNoteEndCapacity ids, further ends are not queued, though the voice
    // still turns inactive. Calling this on an inactive voice queues nothing, so repeated calls
    // are harmless.
    if (queuedNoteEnds < kNoteEndCapacity) noteEnds[static_cast<std::size_t>(queuedNoteEnds++)] = note;
    isActive = false;
}

// ---------------------------------------------------------------------------
// Control step

void Voice::loadOperators(const EngineConfig& config) {
    // With active routes, the modulation offsets are recomputed every control step and added to
    // the configured values before curving and clamping.
    if (mods.routes.isActive()) {
        float sources[kNumVoiceSources];
        mods.sourceValues(config, sources);
        mods.routes.offsets(sources, offsets.data());
        offsetsClear = false;
        for (int i = 0; i < kNumOperators; ++i) {
            const auto u = static_cast<std::size_t>(i);
            // The level curve applies after the offset; for example, level 0.5 plus offset 0.2
            // with curve 2 gives 0.49.
            levelTo[u] = std::pow(clamp01(config.opLevel[u] + offsets[dest::kOpLevel + u]), config.levelCurve);
            ops[u].warp = clampTo(config.opWarpBase[u] + offsets[dest::kOpWarp + u], -1.f, 1.f);
        }
        const auto with = [&](float value, ModDest d) { return clamp01(value + offsets[d]); };
        crossMod = with(config.crossMod, dest::kCrossMod);
        regen = with(config.regen, dest::kRegen);
        spread = with(config.spread, dest::kSpread);
        foldAmount = with(config.foldAmount, dest::kFoldAmount);
        subLevel = with(config.subLevel, dest::kSubLevel);
        subWarp = with(config.subWarp, dest::kSubWarp);
        noiseLevel = with(config.noiseLevel, dest::kNoiseLevel);
        noiseColor = with(config.noiseColor, dest::kNoiseColor);
        noiseWidth = with(config.noiseWidth, dest::kNoiseWidth);
        filterFreq = with(config.filterFreq, dest::kFilterFreq);
        filterQ = with(config.filterQ, dest::kFilterQ);
        filterDrive = with(config.filterDrive, dest::kFilterDrive);
    } else {
        // offsetsClear skips refilling the array on every step while routes stay off.
        if (!offsetsClear) offsets.fill(0.f);
        offsetsClear = true;
        for (int i = 0; i < kNumOperators; ++i) {
            const auto u = static_cast<std::size_t>(i);
            // Without modulation, the values the config already curved and clamped are used as
            // they are.
            levelTo[u] = config.opLevelCurved[u];
            ops[u].warp = config.opWarp[u];
        }
        crossMod = config.crossMod;
        regen = config.regen;
        spread = config.spread;
        foldAmount = config.foldAmount;
        subLevel = config.subLevel;
        subWarp = config.subWarp;
        noiseLevel = config.noiseLevel;
        noiseColor = config.noiseColor;
        noiseWidth = config.noiseWidth;
        filterFreq = config.filterFreq;
        filterQ = config.filterQ;
        filterDrive = config.filterDrive;
    }
    block.graph = config.graph;
    block.crossMod = crossMod;
    block.regen = regen;
    block.foldKind = foldFromInt(config.foldMode);
    block.foldAmount = foldAmount;
    for (int i = 0; i < kNumOperators; ++i) {
        const auto u = static_cast<std::size_t>(i);
        // After a fresh note the level jumps to its target; otherwise it ramps from its present
        // value.
        if (snapLevels) ops[u].level = levelTo[u];
        levelFrom[u] = ops[u].level;
        block.targetLevel[u] = levelTo[u];
    }
    snapLevels = false;
}

// Levels ramp linearly from levelFrom at levelRampBegin to levelTo at levelRampEnd. For example,
// begin 0 and end 64 with a segment ending at 16 give t = 0.25.
void Voice::setLevelTargets(int end) {
    if (end >= levelRampEnd) {
        block.targetLevel = levelTo;
        return;
    }
    const float t = static_cast<float>(end - levelRampBegin) / static_cast<float>(levelRampEnd - levelRampBegin);
    for (std::size_t u = 0; u < kNumOperators; ++u)
        block.targetLevel[u] = levelFrom[u] + (levelTo[u] - levelFrom[u]) * t;
}

// Expects scales filled with 1.0 and writes only the operators with a nonzero offset. The offsets
// are in semitones, so +12 doubles the frequency. Returns whether any scale differs from 1.
bool Voice::pitchScales(const EngineConfig& config, double* scales) const {
    if (!mods.routes.isActive()) return false;
    for (int i = 0; i < kNumOperators; ++i) {
        const float o = offsets[dest::kOpPitch + static_cast<std::size_t>(i)];
        if (o != 0.f) scales[i] = std::exp2(static_cast<double>(o) / 12.0);
    }
    const float m = offsets[dest::kDetune];
    if (m != 0.f) {
        // Replace the bridge's unmodulated detune factor 2^(-k detune^2 / 12) of
        // operators 2..4 (k = 5, 10, 15) by the modulated one.
        const double amount = std::clamp(config.detune + m, 0.0, 1.0);
        const double modulated = amount * amount;
        const double plain = config.detune * config.detune;
        for (int i = 1; i < kNumOperators; ++i) {
            if (!config.opTracksKey[static_cast<std::size_t>(i)]) continue;
            const double k = 5.0 * i;
            // For example, detune 0.2 and modulation 0.3 give amount 0.5. For operator 2 (k = 5),
            // the factor becomes 2^(-5 x 0.25 / 12) / 2^(-5 x 0.04 / 12) = 2^(-1.05 / 12).
            scales[i] *= std::exp2(-k * modulated / 12.0) / std::exp2(-k * plain / 12.0);
        }
    }
    bool any = false;
    for (int i = 0; i < kNumOperators; ++i) any = any || scales[i] != 1.0;
    return any;
}

void Voice::updatePitch(const EngineConfig& config, const double* scales, bool useScales) {
    // Semitones from A4; for example, p = 12 gives 880 Hz times phasePerHz.
    const double p = glide + config.pitchOffset + notePitchOffset;
    if (!(p == cachedPitch)) {
        baseIncrement = std::exp2(p / 12.0) * 440.0 * config.phasePerHz;
        cachedPitch = p;
    } else if (!useScales && incrementsFollowConfig) {
        // Bit for bit (same bits, same steps); fixed sizes, so the compiler
        // compares in place.
        const bool same =
            std::memcmp(config.opRatio.data(), incrementRatios.data(), sizeof incrementRatios) == 0 &&
            std::memcmp(config.opFixedIncrement.data(), incrementFixed.data(), sizeof incrementFixed) == 0 &&
            std::memcmp(config.opTracksKey.data(), incrementTracksKey.data(), sizeof incrementTracksKey) == 0;
        if (same) return;  // a held note in a patch that did not move: the same steps again
    }
    // These record what the stored steps were built from, for the comparison above.
    incrementsFollowConfig = !useScales;
    incrementRatios = config.opRatio;
    incrementFixed = config.opFixedIncrement;
    incrementTracksKey = config.opTracksKey;
    for (int i = 0; i < kNumOperators; ++i) {
        const auto u = static_cast<std::size_t>(i);
        double x =
            config.opTracksKey[u] ? baseIncrement * config.opRatio[u] : static_cast<double>(config.opFixedIncrement[u]);
        if (useScales) x *= scales[i];
        ops[u].increment = wrapIncrement(x);
    }
}

void Voice::setupFilter(const EngineConfig& config) {
    const std::int32_t type = config.filterType;
    // Types are 1-based in the config and 0-based in FilterType; 0 or any other out-of-range value
    // turns the filter off.
    if (type < 1 || type > kvsp_vadim_filters::kTypeCount) {
        isFilterOn = false;
        return;
    }
    // A filter that turns on starts from cleared state instead of whatever it held when it went
    // off.
    if (!isFilterOn) {
        filterLeft.clear();
        filterRight.clear();
        isFilterMono = true;
        isFilterRightStale = false;
        isFilterOn = true;
    }
    // 20 Hz x 1000^value: 20 Hz to 20 kHz.
    const float hz = 20.f * std::exp2(filterFreq * 9.96578428f);
    const auto t = static_cast<kvsp_vadim_filters::FilterType>(type - 1);
    // Both sides are set up even while mono, so the right filter has the same settings when the
    // sides part.
    for (kvsp_vadim_filters* f : {&filterLeft, &filterRight}) {
        f->setFilterType(t);
        f->setFrequency(hz);
        f->setResonance(filterQ);
        f->setDrive(filterDrive);
    }
}

void Voice::applyLatched(const LatchedExpression& latched, bool isTimbre, const EngineConfig& config) {
    if (!latched.isSet) return;
    NoteExpression& x = mods.expression;
    // Recording the first value before the replay makes applyExpression count relative values from
    // the first latched one, not from the last.
    if (latched.isRelative) {
        // Relative values count from the first one latched while the note waited.
        (isTimbre ? x.hasTimbreFirst : x.hasWheelFirst) = true;
        (isTimbre ? x.timbreFirst : x.wheelFirst) = latched.first;
    }
    const ExpressionKind kind = isTimbre
                                    ? (latched.isRelative ? ExpressionKind::kTimbreRelative : ExpressionKind::kTimbre)
                                    : (latched.isRelative ? ExpressionKind::kWheelRelative : ExpressionKind::kWheel);
    applyExpression(kind, latched.value, config);
}

// The old note's id is queued before the new one starts. pending is copied, then marked inactive
// after beginNote. Expressions latched while waiting are replayed, and a release that came while
// waiting is applied at once. Levels and pitch then load for the new note. If a gate tail is still
// counting, beginNote treats the voice as sounding and keeps its phases.
void Voice::takeoverPending(const EngineConfig& config, double* scales, bool& useScales) {
    endNote();
    const Pending next = pending;
    beginNote(next.id, next.pitch, next.velocity, next.stamp, config);
    pending.isActive = false;
    applyLatched(next.timbre, true, config);
    applyLatched(next.wheel, false, config);
    if (next.isReleased) mods.release(config);
    loadOperators(config);
    for (int i = 0; i < kNumOperators; ++i) scales[i] = 1.0;
    useScales = pitchScales(config, scales);
    updatePitch(config, scales, useScales);
}

// ---------------------------------------------------------------------------
// Output stage

void Voice::syncOutputStage(const EngineConfig& config) {
    // Any stage value other than the two gate modes falls back to the VCA.
    const std::int32_t stage =
        config.outputStage == kOutputLpgGate || config.outputStage == kOutputLpgBoth ? config.outputStage : kOutputVca;
    if (stage == kOutputVca) {
        // The VCA has no tail, so a voice leaving a gate mode ends with its envelope.
        tailCounter = 0;
        cachedStage = kOutputVca;
        return;
    }
    // The cores are reconfigured only when the stage or the response changes.
    if (stage == cachedStage && config.responseScale == cachedResponse) return;
    const int mode = stage == kOutputLpgGate ? kv::LpgCore::kModeGate : kv::LpgCore::kModeBoth;
    kv::VactrolParams params;
    // The cell ticks once every maxFrames samples.
    params.substeps = maxFrames;
    params.responseScale = config.responseScale;
    for (kv::LpgCore* core : {&lpgLeft, &lpgRight}) {
        core->setMode(mode);
        core->setParams(params);
    }
    // The cell's clamped response (0.1..10) is read back, not the config value.
    const float response = lpgLeft.vactrol().params().responseScale;
    tailLength = static_cast<int>(0.5 * rate * response);
    const std::int32_t previous = cachedStage;
    cachedStage = stage;
    cachedResponse = config.responseScale;
    // Moving from the VCA to a gate starts a full tail.
    if (previous == kOutputVca) tailCounter = tailLength;
    if (stage != previous) {
        // On a stage change, the make-up restarts at 1 and holds for rampLength samples before
        // ramping to the new target.
        makeupCurrent = 1.f;
        makeupHold = rampLength;
        refreshLpgMakeup(config);
    }
}

void Voice::refreshLpgMakeup(const EngineConfig& config) {
    const float ramp = static_cast<float>(std::max(1, rampLength));
    // Only the gate-only mode uses make-up; the other stages ramp it back to 1.
    if (cachedStage != kOutputLpgGate) {
        makeupTarget = 1.f;
        makeupStep = (makeupTarget - makeupCurrent) / ramp;
        return;
    }
    // A soft note drives the cell less, and the cell's law would make it quieter
    // than its velocity says; the make-up brings it back to the velocity gain.
    const double dark = lpgLeft.vactrol().params().darkResistance;
    // This matches the drive the gate receives at full envelope: level x 10, as in
    // tickEnvelopesGated.
    const double top = static_cast<double>(config.envLevel[0]) * 10.0;
    const double full = gateTransfer(steadyResistance(top, dark));
    const double forNote = gateTransfer(steadyResistance(top * lpgVelocity, dark));
    const double now = gateTransfer(1.0 / lpgLeft.vactrol().presentConductance());
    // The target scales the output back to full x velocity. For example, full 0.6, lpgVelocity 0.5
    // and forNote 0.2 give 1.5, so 0.2 x 1.5 = 0.3. Taking the larger of now and forNote keeps a
    // cell still bright from an earlier note from being boosted further.
    makeupTarget = static_cast<float>(full * lpgVelocity / std::max(now, forNote));
    makeupStep = (makeupTarget - makeupCurrent) / ramp;
}

// ---------------------------------------------------------------------------
// Rendering

int Voice::tickEnvelopes(int begin, int end, const EngineConfig& config, Event& event) {
    // tickRun returns fewer samples than asked when envelope 1 goes idle; envelope 2 ticks the
    // same count.
    const int n = mods.env[0].tickRun(config.env[0], &envelope1[static_cast<std::size_t>(begin)], end - begin);
    mods.env[1].tickRun(config.env[1], nullptr, n);
    if (n < end - begin) event = pending.isActive ? Event::kTakeover : Event::kNoteOver;
    return n;
}

int Voice::tickEnvelopesGated(int begin, int end, const EngineConfig& config, Event& event) {
    // Envelope 1 up to the sample where it is idle; from there on it reads 0.
    const int sounding =
        begin + mods.env[0].tickRun(config.env[0], &envelope1[static_cast<std::size_t>(begin)], end - begin);
    const float driveScale = config.envLevel[0];
    int j = begin;
    // While envelope 1 sounds, the make-up has settled and no tail fades (the
    // usual case), the gain holds still: the same values without the branches.
    if (makeupHold == 0 && makeupCurrent == makeupTarget && tailCounter >= fadeLength) {
        // Locals and restrict pointers: the stores could otherwise be taken to
        // change the members, which every sample would reread.
        const float gain = makeupCurrent * 1.f;
        const float velocity = lpgVelocity;
        const float* __restrict envelope = envelope1.data();
        float* __restrict gains = gateGain.data();
        float* __restrict drives = gateDrive.data();
        for (; j < sounding; ++j) {
            gains[j] = gain;
            // Drive is envelope x level x velocity x 10, the same scale refreshLpgMakeup assumes.
            drives[j] = envelope[j] * driveScale * velocity * 10.f;
        }
    }
    // Past the point where envelope 1 went idle, a pending note ends the run here for takeover;
    // otherwise the gate tail counts down with zero drive.
    for (; j < end; ++j) {
        float e = 0.f;
        if (j >= sounding) {
            if (pending.isActive) {
                event = Event::kTakeover;
                break;
            }
            endNote();
            // For example, a 24000-sample tail at 48 kHz ends half a second after the envelope
            // goes idle.
            if (--tailCounter < 1) {
                tailCounter = 0;
                event = Event::kNoteOver;
                break;
            }
        } else {
            e = envelope1[static_cast<std::size_t>(j)];
        }
        if (makeupHold > 0) {
            --makeupHold;
        } else if (makeupCurrent != makeupTarget) {
            makeupCurrent += makeupStep;
            // The step stops exactly at the target, so the equality test above later sees the ramp
            // as done.
            const bool isPast = makeupStep >= 0.f ? makeupCurrent >= makeupTarget : makeupCurrent <= makeupTarget;
            if (isPast) makeupCurrent = makeupTarget;
        }
        const float fade =
            tailCounter < fadeLength ? static_cast<float>(tailCounter) / static_cast<float>(fadeLength) : 1.f;
        const auto u = static_cast<std::size_t>(j);
        gateGain[u] = makeupCurrent * fade;
        gateDrive[u] = e * driveScale * lpgVelocity * 10.f;
    }
    // Envelope 2 ticks with every sample rendered, idle or not.
    mods.env[1].tickRun(config.env[1], nullptr, j - begin);
    return j - begin;
}

void Voice::generate(int begin, int count) {
    float* left = &sigLeft[static_cast<std::size_t>(begin)];
    float* right = &sigRight[static_cast<std::size_t>(begin)];
    // Operator 1 is never modulated, so its phase simply steps by its increment:
    // the sub oscillator can follow it after the operators ran as a block.
    std::uint32_t phase = ops[0].phase;
    const std::uint32_t increment = ops[0].increment;
    setLevelTargets(begin + count);
    renderOperators(ops, block, count, left, right);
    subNoise.addTo(phase, increment, left, right, count);
}

void Voice::filterSegment(int begin, int count) {
    if (!isFilterOn) return;
    float* left = &sigLeft[static_cast<std::size_t>(begin)];
    float* right = &sigRight[static_cast<std::size_t>(begin)];
    int j = 0;
    if (isFilterMono) {
        // While both sides are identical only the left filter runs.
        while (j < count && left[j] == right[j]) ++j;
        if (j > 0) {
            filterLeft.processBlock(left, j);
            // The right side takes the filtered left, and the right filter's state no longer
            // matches.
            std::copy(left, left + j, right);
            isFilterRightStale = true;
        }
        if (j == count) return;
        isFilterMono = false;
        // Once the sides part, the right filter continues from the left filter's history. The
        // voice stays stereo until reset or a fresh note.
        if (isFilterRightStale) filterRight = filterLeft;
        isFilterRightStale = false;
    }
    filterLeft.processPair(filterRight, left + j, right + j, count - j);
}

// Whether the gate's two sides can run as one for [begin, begin + count): they
// do while the voice has stayed centred. Once they part, a stale right core
// first takes the left core's state.
bool Voice::gateIsMono(int begin, int count) {
    const auto b = static_cast<std::size_t>(begin);
    // Once the sides part, they stay parted until reset.
    if (isLpgMono && std::equal(&sigLeft[b], &sigLeft[b] + count, &sigRight[b])) {
        isLpgRightStale = true;
        return true;
    }
    isLpgMono = false;
    if (isLpgRightStale) lpgRight = lpgLeft;
    isLpgRightStale = false;
    return false;
}

void Voice::mixGate(int begin, int count, bool isMono, float* mixLeft, float* mixRight) const {
    // The mix buffers never overlap the voice's own, so the loop needs no
    // overlap checks.
    const auto b = static_cast<std::size_t>(begin);
    const float* __restrict gain = &gateGain[b];
    const float* __restrict inLeft = &gateLeft[b];
    // In mono, both outputs take the left gate's output.
    const float* __restrict inRight = isMono ? inLeft : &gateRight[b];
    float* __restrict outLeft = mixLeft + begin;
    float* __restrict outRight = mixRight + begin;
    using lanes::load;
    using lanes::store;
    int j = 0;
    // Four samples at a time through lanes, then the remainder one by one.
    for (; j + 4 <= count; j += 4) {
        const lanes::v4f g = load(gain + j);
        store(outLeft + j, load(outLeft + j) + load(inLeft + j) * g);
        store(outRight + j, load(outRight + j) + load(inRight + j) * g);
    }
    for (; j < count; ++j) {
        outLeft[j] += inLeft[j] * gain[j];
        outRight[j] += inRight[j] * gain[j];
    }
}

void Voice::gateSegment(int begin, int count, float* mixLeft, float* mixRight) {
    const auto b = static_cast<std::size_t>(begin);
    const bool isMono = gateIsMono(begin, count);
    if (isMono)
        lpgLeft.process(&sigLeft[b], &gateDrive[b], &gateLeft[b], count);
    else
        lpgLeft.processPair(lpgRight, &sigLeft[b], &sigRight[b], &gateDrive[b], &gateLeft[b], &gateRight[b], count);
    mixGate(begin, count, isMono, mixLeft, mixRight);
}

void Voice::outputSegment(int begin, int count, float* mixLeft, float* mixRight, const EngineConfig& config) {
    if (cachedStage != kOutputVca) {
        gateSegment(begin, count, mixLeft, mixRight);
        return;
    }
    // The mix buffers never overlap the voice's own, so the loop needs no
    // overlap checks.
    const float level = config.envLevel[0];
    // A gain still gliding after a re-strike moves sample by sample until it
    // lands; the rest of the segment takes the fixed gain below.
    for (; count > 0 && vcaVelocityApplied != vcaVelocity; ++begin, --count) {
        const float next = vcaVelocityApplied + vcaVelocityStep;
        const bool isPast = vcaVelocityStep >= 0.f ? next >= vcaVelocity : next <= vcaVelocity;
        // The extra equality test catches a step too small to change the float, which would
        // otherwise never land on its target.
        vcaVelocityApplied = isPast || next == vcaVelocityApplied ? vcaVelocity : next;
        const auto i = static_cast<std::size_t>(begin);
        const float g = envelope1[i] * level * vcaVelocityApplied;
        mixLeft[begin] += sigLeft[i] * g;
        mixRight[begin] += sigRight[i] * g;
    }
    // From here on the gain is fixed, so the vector loop applies.
    const float velocity = vcaVelocity;
    const auto b = static_cast<std::size_t>(begin);
    const float* __restrict envelope = &envelope1[b];
    const float* __restrict inLeft = &sigLeft[b];
    const float* __restrict inRight = &sigRight[b];
    float* __restrict outLeft = mixLeft + begin;
    float* __restrict outRight = mixRight + begin;
    const auto mix = [&](int n) {
        using lanes::load;
        using lanes::store;
        int j = 0;
        for (; j + 4 <= n; j += 4) {
            const lanes::v4f g = load(envelope + j) * level * velocity;
            store(outLeft + j, load(outLeft + j) + load(inLeft + j) * g);
            store(outRight + j, load(outRight + j) + load(inRight + j) * g);
        }
        for (; j < n; ++j) {
            const float g = envelope[j] * level * velocity;
            outLeft[j] += inLeft[j] * g;
            outRight[j] += inRight[j] * g;
        }
    };
    // A whole sub-block without oversampling, the usual length, gets a loop
    // of known length.
    constexpr int kHostSubBlock = 16;
    if (count == kHostSubBlock)
        mix(kHostSubBlock);
    else
        mix(count);
}

// Returns true only when output was deferred: mayDefer was set and no event came, so waitingFrames
// is stored and only the envelopes have run. Otherwise it renders and mixes everything, or stops
// at a note that ends, and returns false.
bool Voice::renderSegments(float* mixLeft, float* mixRight, int frames, const EngineConfig& config, bool mayDefer) {
    // The pitch updates once per call; a takeover updates it again for the new note.
    updatePitch(config, blockScales.data(), blockUsesScales);
    const bool isGate = cachedStage != kOutputVca;
    levelRampEnd = frames;
    int done = 0;      // samples ticked and generated
    int finished = 0;  // of those, filtered and mixed
    // Filters and mixes everything generated since the last call; segments stay in order.
    const auto finish = [&] {
        if (done > finished) {
            filterSegment(finished, done - finished);
            outputSegment(finished, done - finished, mixLeft, mixRight, config);
        }
        finished = done;
    };
    // A takeover lets rendering continue with the new note; a note that is over stops the voice.
    const auto handle = [&](Event event) {
        if (event == Event::kTakeover) {
            levelRampBegin = done;  // the new note's levels ramp over the rest
            takeoverPending(config, blockScales.data(), blockUsesScales);
        } else if (event == Event::kNoteOver) {
            endNote();
            return false;
        }
        return true;
    };
    if (mayDefer) {
        // Envelopes first, chunk by chunk. The generators, filter and output
        // stage only read what the envelopes wrote, so they may follow later, as
        // long as they run before an event changes the voice.
        Event event = Event::kNone;
        while (done < frames && event == Event::kNone) {
            // The gate runs in kLpgChunk pieces, the VCA in one piece.
            const int end = isGate ? std::min(frames, done + kLpgChunk) : frames;
            done += isGate ? tickEnvelopesGated(done, end, config, event) : tickEnvelopes(done, end, config, event);
        }
        // No event came, so the generators, filter and output stage are left for the caller's
        // stages.
        if (event == Event::kNone) {
            waitingFrames = frames;
            return true;
        }
        // The operators' level ramps run per chunk, so the generators keep the chunks.
        const int chunk = isGate ? kLpgChunk : frames;
        for (int begin = 0; begin < done; begin += chunk) generate(begin, std::min(chunk, done - begin));
        finish();
        if (!handle(event)) return false;
    }
    // This also finishes a block whose deferred path met an event, continuing in the immediate
    // way.
    while (done < frames) {
        Event event = Event::kNone;
        const int end = isGate ? std::min(frames, done + kLpgChunk) : frames;
        const int n = isGate ? tickEnvelopesGated(done, end, config, event) : tickEnvelopes(done, end, config, event);
        // n can be 0, for example when a takeover falls on the first sample, so generate is
        // skipped.
        if (n > 0) generate(done, n);
        done += n;
        finish();
        if (!handle(event)) return false;
    }
    return false;
}

// The chunk size matches renderSegments's chunks. For example, a size of 32 over 100 waiting
// frames makes chunk 3 cover samples 96..99. Returns the hasFeedback flag from prepareOperators.
bool Voice::beginChunk(int chunk, OpBank*& bank, OpBlockState*& state) {
    const int size = cachedStage != kOutputVca ? kLpgChunk : waitingFrames;
    chunkBegin = chunk * size;
    chunkCount = std::min(size, waitingFrames - chunkBegin);
    // Operator 1 is never modulated: the sub oscillator follows its steps.
    chunkPhase = ops[0].phase;
    chunkIncrement = ops[0].increment;
    bank = &ops;
    state = &opState;
    const auto b = static_cast<std::size_t>(chunkBegin);
    setLevelTargets(chunkBegin + chunkCount);
    prepareOperators(ops, block, chunkCount, &sigLeft[b], &sigRight[b], opState);
    return opState.hasFeedback;
}

void Voice::finishChunk() {
    finishOperators(ops, opState);
    const auto b = static_cast<std::size_t>(chunkBegin);
    // The sub starts from operator 1's phase as it was before this chunk, as in generate.
    subNoise.addTo(chunkPhase, chunkIncrement, &sigLeft[b], &sigRight[b], chunkCount);
}

// mods starts the sub-block first, because loadOperators reads its routes and sources. The output
// stage syncs last, after the filter and pitch scales.
void Voice::beginControl(const EngineConfig& config) {
    mods.beginSubBlock(config, isActive, noteVelocity, pitchOfNote);

    // A one-pole glide per sub-block. For example, coefficient 0.1 from 0 toward 12 moves to 1.2;
    // within 0.01 semitone it snaps to the target.
    if (std::fabs(targetPitch - glide) >= 0.01) {
        glide += (targetPitch - glide) * static_cast<double>(config.glideCoef);
        cachedPitch = kStalePitch;
    } else {
        glide = targetPitch;
    }

    loadOperators(config);
    levelRampBegin = 0;
    // The gains follow only the graph and the spread.
    if (config.graph.code() != gainsGraph || !(spread == gainsSpread)) {
        carrierGains(config.graph, spread, block.gainL.data(), block.gainR.data());
        gainsGraph = config.graph.code();
        gainsSpread = spread;
    }
    subNoise.configure(config.subType, subLevel, subWarp, config.noiseType, noiseLevel, noiseColor, noiseWidth);
    setupFilter(config);

    // pitchScales writes only modulated entries, so the scales are reset to 1 first.
    blockScales = {1.0, 1.0, 1.0, 1.0};
    blockUsesScales = pitchScales(config, blockScales.data());
    syncOutputStage(config);
}

void Voice::endBlock() {
    // A voice whose envelope went idle with nothing pending queues its note end; endNote ignores
    // one already inactive.
    if (mods.env[0].stage() == AdsrEnvelope::kIdle && !pending.isActive) endNote();
}

// The immediate path: control, then rendering and mixing within the call, stopping once isBusy
// reports false.
void Voice::render(float* mixLeft, float* mixRight, int frames, const EngineConfig& config) {
    if (frames <= 0) return;
    beginControl(config);
    // The scratch holds one sub-block; a longer call renders in pieces with the
    // same control values.
    for (int offset = 0; offset < frames && isBusy(); offset += kMaxFrames)
        renderSegments(mixLeft + offset, mixRight + offset, std::min(kMaxFrames, frames - offset), config, false);
    endBlock();
}

bool Voice::beginBlock(float* mixLeft, float* mixRight, int frames, const EngineConfig& config) {
    if (frames <= 0) return false;
    beginControl(config);
    // A true result leaves the block waiting: the caller then runs the chunks, waitingFilters,
    // waitingGate and finishBlock.
    if (isBusy() && renderSegments(mixLeft, mixRight, std::min(kMaxFrames, frames), config, true)) return true;
    endBlock();
    return false;
}

// Returns how many filters the caller should run over waitingFrames on the returned buffers. It
// returns 0 when the filter is off, or when the sides part within the block and the voice has
// already filtered it itself.
int Voice::waitingFilters(kvsp_vadim_filters** filters, float** buffers) {
    isWaitingMono = false;
    if (!isFilterOn) return 0;
    if (isFilterMono) {
        int j = 0;
        while (j < waitingFrames && sigLeft[static_cast<std::size_t>(j)] == sigRight[static_cast<std::size_t>(j)]) ++j;
        if (j < waitingFrames) {
            // The sides part within this block: the voice filters it on its own.
            filterSegment(0, waitingFrames);
            return 0;
        }
        // Only the left side is filtered; waitingGate copies it to the right afterwards.
        isWaitingMono = true;
        filters[0] = &filterLeft;
        buffers[0] = sigLeft.data();
        return 1;
    }
    filters[0] = &filterLeft;
    buffers[0] = sigLeft.data();
    filters[1] = &filterRight;
    buffers[1] = sigRight.data();
    return 2;
}

bool Voice::waitingGate(kv::LpgCore::Job& job) {
    if (isWaitingMono) {
        // The right side takes the filtered left, as in filterSegment, and the right filter's
        // state no longer matches.
        std::copy(sigLeft.begin(), sigLeft.begin() + waitingFrames, sigRight.begin());
        if (waitingFrames > 0) isFilterRightStale = true;
        isWaitingMono = false;
    }
    // The VCA needs no gate job; finishBlock mixes it through outputSegment.
    if (cachedStage == kOutputVca) return false;
    // This checks mono without changing the voice's flags, so a refusal below leaves gateIsMono
    // for outputSegment to call.
    const bool wouldBeMono =
        isLpgMono && std::equal(sigLeft.begin(), sigLeft.begin() + waitingFrames, sigRight.begin());
    // On refusal, finishBlock runs the gate itself through outputSegment.
    if (!lpgLeft.canRunTogether(wouldBeMono ? nullptr : &lpgRight)) return false;
    isGateWaitingMono = gateIsMono(0, waitingFrames);
    job = {&lpgLeft,         isGateWaitingMono ? nullptr : &lpgRight,
           sigLeft.data(),   sigRight.data(),
           gateDrive.data(), gateLeft.data(),
           gateRight.data()};
    isGateWaiting = true;
    return true;
}

void Voice::finishBlock(float* mixLeft, float* mixRight, const EngineConfig& config) {
    // When the caller ran the gate job, only the mixing remains; otherwise outputSegment runs the
    // VCA or the gate itself.
    if (isGateWaiting)
        mixGate(0, waitingFrames, isGateWaitingMono, mixLeft, mixRight);
    else
        outputSegment(0, waitingFrames, mixLeft, mixRight, config);
    isGateWaiting = false;
    endBlock();
}

}  // namespace tarnwick::dsp
