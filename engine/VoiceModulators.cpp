/*
 * Holds the modulation state of one voice. It compiles the published mod matrix into per-voice
 * weight and constant tables, then on each sub-block it smooths the note expression, gathers the
 * source values and ticks only the function generators and sequencer that something reads, and
 * finally steps the LFOs. The note calls (beginNote, release, beginStealFade, stop) drive the
 * envelopes and restart the generators and sequencer. VoiceRoutes keeps usedSourceMask and the
 * active flag in step with its tables through refreshModulationFlag, and offsetFor and offsets
 * rely on that mask to skip sources whose weights are all zero. The stored generation lets
 * beginSubBlock recompile the routes when the matrix changes during an active note.
 */
#include "engine/VoiceModulators.h"

#include <bit>
#include <cmath>

namespace tarnwick::dsp {

// ---------------------------------------------------------------------------
// VoiceRoutes

void VoiceRoutes::clear() {
    for (auto& row : depths) row.fill(0.f);
    constants.fill(0.f);
    noteMod.fill(0.f);
    usedSourceMask = 0;
    active = false;
    // With the generation at 0, the next beginSubBlock on an active note rebuilds unless the
    // matrix generation is also 0.
    currentGeneration = 0;
}

void VoiceRoutes::rebuild(const ModMatrix& matrix, float velocity, double notePitch) {
    for (auto& row : depths) row.fill(0.f);
    constants.fill(0.f);
    // Key tracking in units of five octaves, 0 at middle C (pitch -9).
    const float note = static_cast<float>((notePitch + 9.0) / 60.0);
    // The count is clamped to 0..kMaxRoutes, so a negative or oversized count never indexes past
    // routes.
    const int count = matrix.count < 0                       ? 0
                      : matrix.count > ModMatrix::kMaxRoutes ? ModMatrix::kMaxRoutes
                                                             : matrix.count;
    for (int r = 0; r < count; ++r) {
        const ModRoute& route = matrix.routes[static_cast<unsigned>(r)];
        const ModDest d = route.dest;
        if (d >= dest::kCount) continue;
        // Velocity and note stay fixed for the whole note, so these routes fold into constants as
        // depth times value plus base.
        if (route.source == source::kVelocity) {
            constants[d] += route.depth * velocity + route.base;
        } else if (route.source == source::kNote) {
            // For example, notePitch 3 (an octave above middle C) gives (3 + 9) / 60 = 0.2, so
            // depth 0.5 adds 0.1 plus base.
            constants[d] += route.depth * note + route.base;
        } else if (const int index = voiceSourceIndex(route.source); index >= 0) {
            // Duplicate routes to the same pair add up. A route whose source has no per-voice
            // index contributes nothing, not even its base.
            depths[static_cast<unsigned>(index)][d] += route.depth;
            constants[d] += route.base;
        }
    }
    // beginSubBlock compares this with the matrix generation to detect a republished matrix.
    currentGeneration = matrix.generation;
    // Run after every rebuild so the mask and flag match the new tables.
    refreshModulationFlag();
}

void VoiceRoutes::setNoteMod(ModDest d, float value) {
    if (d >= dest::kCount) return;
    // The value replaces the previous one. The flag is refreshed because a nonzero note modulation
    // on its own makes the routes active.
    noteMod[d] = value;
    refreshModulationFlag();
}

void VoiceRoutes::refreshModulationFlag() {
    usedSourceMask = 0;
    for (int i = 0; i < kNumVoiceSources; ++i)
        for (float w : depths[static_cast<unsigned>(i)])
            if (w != 0.f) {
                // Bit i is set when row i has any nonzero weight; the break stops at the first one
                // found.
                usedSourceMask |= 1u << i;
                break;
            }
    bool any = usedSourceMask != 0;
    // Constants and note modulation are checked only when no source is used, and the loop ends at
    // the first nonzero entry.
    for (int d = 0; d < dest::kCount && !any; ++d)
        any = constants[static_cast<unsigned>(d)] != 0.f || noteMod[static_cast<unsigned>(d)] != 0.f;
    active = any;
}

float VoiceRoutes::offsetFor(ModDest d, const float* sources) const {
    // An out-of-range destination yields 0.
    if (d >= dest::kCount) return 0.f;
    float sum = constants[d] + noteMod[d];
    // Sources without any weight add exactly 0, so only used ones are visited.
    for (std::uint32_t used = usedSourceMask; used != 0; used &= used - 1) {
        // countr_zero gives the lowest set bit, and used &= used - 1 clears it. For example, mask
        // 0b1010 visits source 1 and then source 3.
        const int i = std::countr_zero(used);
        sum += sources[i] * depths[static_cast<unsigned>(i)][d];
    }
    return sum;
}

// out must hold dest::kCount values. Each used source row is added across all destinations.
void VoiceRoutes::offsets(const float* sources, float* out) const {
    for (int d = 0; d < dest::kCount; ++d)
        out[d] = constants[static_cast<unsigned>(d)] + noteMod[static_cast<unsigned>(d)];
    for (std::uint32_t used = usedSourceMask; used != 0; used &= used - 1) {
        const int i = std::countr_zero(used);
        const float s = sources[i];
        const auto& row = depths[static_cast<unsigned>(i)];
        for (int d = 0; d < dest::kCount; ++d) out[d] += s * row[static_cast<unsigned>(d)];
    }
}

// ---------------------------------------------------------------------------
// VoiceLfo, NoteExpression

void VoiceLfo::advance(const LfoConfig& config) {
    // The settings are reloaded on every advance, so configuration changes take effect at the next
    // sub-block.
    wave.setShape(config.shape);
    wave.setSkew(config.skew);
    wave.setWarp(config.warp);
    wave.setPhaseOffset(config.phase);
    float p = phase + config.phaseStep;
    // This wraps into [0, 1); for example, 1.25 becomes 0.25.
    p -= std::floor(p);
    // A tiny negative value can round to 1.0 after wrapping, and NaN fails p >= 0. Both restart
    // the phase at 0.
    phase = (p >= 1.f || !(p >= 0.f)) ? 0.f : p;
    // The offset shifts only the read position, never the running phase.
    float read = phase + wave.phaseOffset();
    read -= std::floor(read);
    output = wave.getOutputForPhase(read >= 1.f ? 0.f : read);
}

void NoteExpression::smooth(const EngineConfig& config, float coefficient25ms) {
    // One-pole smoothing: each sub-block covers coefficient25ms of the remaining distance, and a
    // coefficient of 1 jumps straight to the target.
    timbre += (timbreTarget - timbre) * coefficient25ms;
    wheel += (wheelTarget - wheel) * coefficient25ms;
    // The attack pole applies while pressure rises and the decay pole while it falls. With this
    // form a pole of 0 jumps, and a pole near 1 moves slowly.
    const float pole = pressureTarget > pressure ? config.pressureAttackCoef : config.pressureDecayCoef;
    pressure = pressureTarget + pole * (pressure - pressureTarget);
}

// ---------------------------------------------------------------------------
// VoiceModulators

void VoiceModulators::prepare(double oversampledRate, double controlRate, int voiceIndex) {
    for (auto& e : env) e.prepare(oversampledRate);
    for (auto& f : func) f.prepare(controlRate);
    seq.prepare(controlRate);
    // For example, controlRate 1000 gives 1 - exp(-0.04), about 0.039 per tick. A non-positive
    // rate gives 1, which means no smoothing.
    coefficient25ms = controlRate > 0.0 ? static_cast<float>(1.0 - std::exp(-1.0 / (0.025 * controlRate))) : 1.f;
    // 1 - 1640531535 x index, in 32-bit arithmetic: a distinct odd-ish seed per voice.
    seqSeed = 1u - 1640531535u * static_cast<std::uint32_t>(voiceIndex);
    // reset seeds the sequencer from seqSeed, so the seed must be set before this call.
    reset();
}

void VoiceModulators::reset() {
    for (auto& e : env) e.reset();
    for (auto& l : lfo) {
        l.phase = 0.f;
        l.output = 0.f;
        l.fade = 0.f;
    }
    for (auto& f : func) f.reset();
    seq.reset();
    // Reseeding on every reset gives each voice the same random start after every reset.
    seq.seed(seqSeed);
    routes.clear();
    expression = NoteExpression{};
}

void VoiceModulators::beginNote(const EngineConfig& config, float velocity, double notePitch) {
    expression = NoteExpression{};
    env[0].noteOn(config.env[0]);
    env[1].noteOn(config.env[1]);
    for (int k = 0; k < 2; ++k) {
        VoiceLfo& l = lfo[static_cast<unsigned>(k)];
        // Without retrigger the phase carries on, but the fade-in always restarts from 0.
        if (config.lfo[static_cast<unsigned>(k)].retrigger) l.phase = 0.f;
        l.fade = 0.f;
        if (config.func[static_cast<unsigned>(k)].trig) func[static_cast<unsigned>(k)].trigger();
    }
    if (config.seqRetrigger) seq.restart(config.seq);
    // The rebuild comes last and captures this note's velocity and pitch.
    routes.rebuild(config.modMatrix, velocity, notePitch);
}

void VoiceModulators::release(const EngineConfig& config) {
    env[0].release(config.env[0]);
    env[1].release(config.env[1]);
}

void VoiceModulators::beginStealFade() {
    env[0].beginStealFade();
    env[1].beginStealFade();
}

void VoiceModulators::stop() {
    env[0].stop();
    env[1].stop();
    // Routes, LFOs and expression are left as they are.
    for (auto& f : func) f.reset();
    seq.reset();
}

void VoiceModulators::beginSubBlock(const EngineConfig& config, bool isNoteActive, float velocity, double notePitch) {
    // Only active notes rebuild. An idle voice keeps its old routes until its next beginNote.
    if (isNoteActive && config.modMatrix.generation != routes.generation())
        routes.rebuild(config.modMatrix, velocity, notePitch);
    expression.smooth(config, coefficient25ms);
    const std::uint32_t mask = config.modMatrix.sourceMask;
    // When nothing is routed and the matrix mask is empty, the source evaluation and ticks are
    // skipped.
    if (routes.isActive() || mask != 0) {
        const std::uint32_t used = mask | routes.usedSources();
        // The inputs are resolved only for the modulators that run here.
        std::array<bool, 2> ticks{};
        for (int k = 0; k < 2; ++k) {
            const std::uint32_t reads =
                (1u << (voice_source::kFunc1 + k)) | (1u << (voice_source::kFunc1EndOfRise + k));
            // A generator marked shared is not ticked here, because sourceValues reads funcShared
            // in its place.
            ticks[static_cast<unsigned>(k)] = (used & reads) && !config.funcIsShared[static_cast<unsigned>(k)];
        }
        const bool seqTicks = (used & ((1u << voice_source::kSeq) | (1u << voice_source::kSeqGate))) != 0;
        if (ticks[0] || ticks[1] || seqTicks) {
            // The sources are gathered once before any tick, so the generators and sequencer see
            // the values from before this sub-block's ticks.
            float sources[kNumVoiceSources];
            sourceValues(config, sources);
            if (ticks[0] || ticks[1]) {
                FunctionGen::Inputs funcInputs[2];
                resolveFuncInputs(config, sources, funcInputs);
                for (unsigned k = 0; k < 2; ++k)
                    if (ticks[k]) func[k].tick(config.func[k], funcInputs[k]);
            }
            if (seqTicks) {
                StepSeq::Inputs seqInputs;
                resolveSeqInputs(config, sources, seqInputs);
                seq.tick(config.seq, seqInputs);
            }
        }
    }
    // The LFOs step after the ticks, so the sources above held the previous sub-block's LFO
    // output.
    advanceLfos(config);
    for (int k = 0; k < 2; ++k) {
        VoiceLfo& l = lfo[static_cast<unsigned>(k)];
        // Fade rises by fadeStep per sub-block and is capped at 1; for example, a step of 0.01
        // reaches 1 after 100 sub-blocks.
        const float f = l.fade + config.lfo[static_cast<unsigned>(k)].fadeStep;
        l.fade = f < 1.f ? f : 1.f;
    }
}

void VoiceModulators::advanceLfos(const EngineConfig& config) {
    const std::uint32_t used = routes.usedSources() | config.modMatrix.sourceMask;
    for (int k = 0; k < 2; ++k) {
        const LfoConfig& c = config.lfo[static_cast<unsigned>(k)];
        // LFOs without retrigger are not advanced here, because sourceValues uses lfoShared for
        // them.
        if ((used & (1u << (voice_source::kLfo1 + k))) && c.retrigger) lfo[static_cast<unsigned>(k)].advance(c);
    }
}

void VoiceModulators::sourceValues(const EngineConfig& config, float* out) const {
    using namespace voice_source;
    out[kEnv1] = env[0].value() * config.envLevel[0];
    out[kEnv2] = env[1].value() * config.envLevel[1];
    for (int k = 0; k < 2; ++k) {
        const auto u = static_cast<unsigned>(k);
        const LfoConfig& c = config.lfo[u];
        // The 0..1 output maps to -1..1; for example, 0.75 becomes 0.5.
        const float bipolar = c.retrigger ? lfo[u].output * 2.f - 1.f : config.lfoShared[u];
        out[kLfo1 + k] = bipolar * c.level * lfo[u].fade;
        if (config.funcIsShared[u]) {
            out[kFunc1 + k] = config.funcShared[u];
            out[kFunc1EndOfRise + k] = config.funcSharedEor[u];
        } else {
            out[kFunc1 + k] = func[u].output() * config.func[u].level;
            out[kFunc1EndOfRise + k] = func[u].endOfRise() ? 1.f : 0.f;
        }
    }
    out[kSeq] = seq.output() * config.seqLevel;
    out[kSeqGate] = seq.gate() ? 1.f : 0.f;
    const NoteExpression& x = expression;
    // Per-note expression replaces the channel-wide value when the note carries its own.
    out[kPitchBend] = x.hasPerNote ? x.bend : config.bend;
    out[kPressure] = x.hasPerNote ? x.pressure : config.pressure;
    out[kSlide] = x.hasPerNote ? x.timbre : config.slide;
    out[kModWheel] = x.wheelSet ? x.wheel : config.modWheel;
    for (int j = 0; j < 5; ++j) {
        const auto u = static_cast<unsigned>(j);
        float v = config.ccValue[u];
        // Controller slots set to CC 74 or CC 1 take the note's timbre or wheel when that
        // expression has arrived.
        if (config.ccNumber[u] == 74 && x.timbreSet) v = x.timbre;
        if (config.ccNumber[u] == 1 && x.wheelSet) v = x.wheel;
        out[kController1 + j] = v;
    }
}

void VoiceModulators::resolveFuncInputs(const EngineConfig& config, const float* sources,
                                        FunctionGen::Inputs* inputs) const {
    for (int g = 0; g < 2; ++g) {
        const auto at = [&](ModDest which) {
            // funcVoiceInputs is flat, with kFuncStride entries per generator.
            const int i = dest::kFuncStride * g + which;
            return routes.offsetFor(dest::funcInput(g, which), sources) +
                   config.funcVoiceInputs[static_cast<unsigned>(i)];
        };
        FunctionGen::Inputs& in = inputs[g];
        in.input = at(dest::kFuncInput);
        in.riseMod = at(dest::kFuncRise);
        in.fallMod = at(dest::kFuncFall);
        in.timeMod = at(dest::kFuncBoth);
        // Trigger and cycle become booleans above 0.5.
        in.trigger = at(dest::kFuncTrigger) > 0.5f;
        in.cycle = at(dest::kFuncCycle) > 0.5f;
        // Bit g of fnInputs tells whether generator g takes an input.
        in.hasInput = (config.modMatrix.fnInputs >> g) & 1;
    }
}

void VoiceModulators::resolveSeqInputs(const EngineConfig& config, const float* sources,
                                       StepSeq::Inputs& inputs) const {
    inputs.externalClock = config.modMatrix.seqClock != 0;
    // Clock and reset are gates that count as on above 0.5. rateMod stays continuous.
    inputs.clock = config.seqVoiceInputs[0] + routes.offsetFor(dest::kSeqClock, sources) > 0.5f;
    inputs.reset = config.seqVoiceInputs[1] + routes.offsetFor(dest::kSeqReset, sources) > 0.5f;
    inputs.rateMod = config.seqVoiceInputs[2] + routes.offsetFor(dest::kSeqRate, sources);
}

}  // namespace tarnwick::dsp
