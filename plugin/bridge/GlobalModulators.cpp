// The engine bridge's global modulator banks: the two shared LFOs, the
// shared step sequencer and the two shared function generators. Each bank
// copies its parameters into the engine configuration (so voices can run
// their own copies), steps its global instances (whose outputs serve as
// global modulation sources and as the values voices read when a modulator
// need not run per voice) and, for the function generators, decides whether
// one shared instance can stand in for all voices.

#include "plugin/bridge/BridgeMath.h"
#include "plugin/bridge/EngineBridge.h"
#include "params/ParamLookups.h"
#include "params/Parameter.h"

#include <algorithm>

namespace tarnwick {

using bridge_math::clamp01;
using bridge_math::frac;
using bridge_math::roundToInt;

namespace {

namespace src = dsp::source;

// Rows whose source has a global value; envelopes, velocity and note exist
// per voice only and take no part in the global sums.
bool hasGlobalValue(dsp::ModSource s) {
    return s == src::kLfo1 || s == src::kLfo2 || s == src::kModWheel || src::isMacro(s) ||
           (s >= src::kPressure && s <= src::kSlide);
}

int routeCount(const dsp::ModMatrix& matrix) { return std::clamp(matrix.count, 0, dsp::ModMatrix::kMaxRoutes); }

}  // namespace

void EngineBridge::readLfoParameters(dsp::EngineConfig& config) {
    const dsp::ModMatrix& matrix = config.modMatrix;
    for (unsigned k = 0; k < lfos.size(); ++k) {
        const Bindings::Lfo& p = params.lfo[k];
        dsp::LfoConfig& out = config.lfo[k];
        out.shape = static_cast<float>(value(p.shape, 25) / 100.0);
        out.skew = static_cast<float>(value(p.skew, 50) / 100.0);
        out.warp = static_cast<float>(value(p.warp, 50) / 100.0);
        out.phase = static_cast<float>(value(p.phase, 0) / 100.0);
        out.retrigger = p.retrigger && stepped(p.retrigger) != 0 ? 1 : 0;
        out.level = clamp01(static_cast<float>(value(p.level, 100) / 100.0));

        GlobalLfo& lfo = lfos[k];
        lfo.fadeSeconds = value(p.delay, 0) / 1000.0;
        lfo.synced = p.sync && stepped(p.sync) != 0;
        lfo.rateHz = value(p.rate, 2);
        lfo.beats = lfo.synced ? lfoDivisionBeats(stepped(p.division)) : 0.0;
        lfo.wave.setShape(out.shape);
        lfo.wave.setSkew(out.skew);
        lfo.wave.setWarp(out.warp);
        lfo.wave.setPhaseOffset(out.phase);

        // The shared output is read through matrix rows only (parameter routes
        // make every tick read the parameters, and with them this).
        const auto source = static_cast<dsp::ModSource>(src::kLfo1 + k);
        lfo.read = parameterRoutesPublished;
        for (int i = 0; i < routeCount(matrix) && !lfo.read; ++i)
            lfo.read = matrix.routes[static_cast<unsigned>(i)].source == source;
    }
}

void EngineBridge::advanceLfos(dsp::EngineConfig& config, unsigned frames) {
    const double sampleRate = engine.sampleRate() > 0.0 ? engine.sampleRate() : 48000.0;
    const double dt = frames / sampleRate;
    const bool followsSong = isFollowingSong();
    if (followsSong) hostTransport.songPosition += hostTransport.tempo * dt / 60.0;

    for (unsigned k = 0; k < lfos.size(); ++k) {
        dsp::LfoConfig& out = config.lfo[k];
        GlobalLfo& lfo = lfos[k];
        out.fadeStep = lfo.fadeSeconds > 0.0 ? static_cast<float>(dt / lfo.fadeSeconds) : 1.f;

        const double beats = lfo.beats;
        const double rateHz = lfo.synced && beats > 0.0 ? hostTransport.tempo / (beats * 60.0) : lfo.rateHz;
        const double phaseStep = rateHz * dt;
        out.phaseStep = static_cast<float>(phaseStep);

        // A synced LFO follows the song while the host plays, so every
        // instance in the song shows the same phase; otherwise it runs free.
        if (lfo.synced && followsSong && hostTransport.hasTempo && beats > 0.0)
            lfo.phase = frac(frac(hostTransport.songPosition / beats));
        else
            lfo.phase = frac(lfo.phase + phaseStep);
        // The output is a function of the phase alone: nothing is lost by not
        // reading it while no route does.
        if (!lfo.read) continue;
        const double readPhase = frac(lfo.wave.phaseOffset() + lfo.phase);
        lfo.output = lfo.wave.getOutputForPhase(static_cast<float>(readPhase));
        config.lfoShared[k] = 2.f * lfo.output - 1.f;
    }
}

void EngineBridge::readSeqParameters(dsp::EngineConfig& config) {
    dsp::StepSeq::Config& seq = config.seq;
    double rateHz = value(params.seqRate, 4);
    if (params.seqSync && stepped(params.seqSync) != 0) {
        const double beats = lfoDivisionBeats(stepped(params.seqDivision));
        if (beats > 0.0) rateHz = hostTransport.tempo / (beats * 60.0);
    }
    seq.rate = static_cast<float>(rateHz);
    const int length = stepped(params.seqLength);
    seq.length = params.seqLength && length > 0 ? std::min(length, dsp::StepSeq::kMaxSteps) : 1;
    seq.direction = std::clamp(stepped(params.seqDirection), 0, 3);
    seq.gateLength = static_cast<float>(value(params.seqGateLength, 50) / 100.0);
    seq.slew = static_cast<float>(value(params.seqSlew, 2) / 1000.0);
    config.seqLevel = clamp01(static_cast<float>(value(params.seqLevel, 100) / 100.0));
    config.seqRetrigger = stepped(params.seqMode) == 0;
    for (unsigned i = 0; i < dsp::StepSeq::kMaxSteps; ++i) {
        seq.steps[i] = static_cast<float>(value(params.seqSteps[i], 0) / 100.0);
        seq.gates[i] = stepped(params.seqGates[i]) != 0 ? 1 : 0;
    }
    seqRouted = false;
    const dsp::ModMatrix& matrix = config.modMatrix;
    for (int i = 0; i < routeCount(matrix); ++i) {
        const dsp::ModRoute& r = matrix.routes[static_cast<unsigned>(i)];
        if (r.dest >= dsp::dest::kSeqClock && r.dest <= dsp::dest::kSeqRate) seqRouted = true;
    }
}

void EngineBridge::advanceSeqBank(dsp::EngineConfig& config, const dsp::ModMatrix& matrix, unsigned frames) {
    // Clock, reset and rate sums; macro parts also go to the voices, which
    // add their own per-voice routes to them.
    std::array<float, 3> sums{};
    if (seqRouted) {
        config.seqVoiceInputs.fill(0.f);
        for (int i = 0; i < routeCount(matrix); ++i) {
            const dsp::ModRoute& r = matrix.routes[static_cast<unsigned>(i)];
            if (r.dest < dsp::dest::kSeqClock || r.dest > dsp::dest::kSeqRate || !hasGlobalValue(r.source)) continue;
            const unsigned input = r.dest - dsp::dest::kSeqClock;
            const float c = contribution(r);
            sums[input] += c;
            if (src::isMacro(r.source)) config.seqVoiceInputs[input] += c;
        }
    } else if (readsParameters) {
        config.seqVoiceInputs.fill(0.f);
    }
    dsp::StepSeq::Inputs inputs;
    inputs.externalClock = matrix.seqClock != 0 ? 1 : 0;
    inputs.clock = sums[0] > 0.5f ? 1 : 0;
    inputs.reset = sums[1] > 0.5f ? 1 : 0;
    inputs.rateMod = sums[2];
    if (frames != 0) stepSeq.tick(config.seq, inputs);

    config.seqShared = stepSeq.output() * config.seqLevel;
    config.seqSharedGate = stepSeq.gate() ? 1.f : 0.f;
}

void EngineBridge::readFuncParameters(dsp::EngineConfig& config) {
    for (unsigned k = 0; k < funcs.size(); ++k) {
        const Bindings::Func& p = params.func[k];
        dsp::FunctionGen::Config& f = config.func[k];
        f.rise = static_cast<float>(value(p.rise, 100) / 1000.0);
        f.fall = static_cast<float>(value(p.fall, 400) / 1000.0);
        f.response = static_cast<float>(value(p.response, 0) / 100.0);
        f.cycle = p.cycle && stepped(p.cycle) != 0 ? 1 : 0;
        f.trig = stepped(p.mode) == 0 ? 1 : 0;
        f.level = clamp01(static_cast<float>(value(p.level, 100) / 100.0));
    }
    const dsp::ModMatrix& matrix = config.modMatrix;
    funcRouted = false;
    for (int i = 0; i < routeCount(matrix); ++i) {
        const dsp::ModRoute& r = matrix.routes[static_cast<unsigned>(i)];
        if (r.dest >= dsp::dest::kFuncBase && r.dest < dsp::dest::kFuncBase + 2 * dsp::dest::kFuncStride)
            funcRouted = true;
    }
    decideFuncSharing(config, matrix);
}

void EngineBridge::advanceFuncBank(dsp::EngineConfig& config, const dsp::ModMatrix& matrix, unsigned frames) {
    // Six input sums per generator, all taken before either generator moves.
    constexpr int kInputs = 2 * dsp::dest::kFuncStride;
    std::array<float, kInputs> sums{};
    if (funcRouted) {
        config.funcVoiceInputs.fill(0.f);
        for (int i = 0; i < routeCount(matrix); ++i) {
            const dsp::ModRoute& r = matrix.routes[static_cast<unsigned>(i)];
            if (r.dest < dsp::dest::kFuncBase || r.dest >= dsp::dest::kFuncBase + kInputs || !hasGlobalValue(r.source))
                continue;
            const unsigned input = r.dest - dsp::dest::kFuncBase;
            const float c = contribution(r);
            sums[input] += c;
            if (src::isMacro(r.source)) config.funcVoiceInputs[input] += c;
        }
    } else if (readsParameters) {
        config.funcVoiceInputs.fill(0.f);
    }

    for (unsigned k = 0; k < funcs.size(); ++k) {
        const float* s = sums.data() + k * dsp::dest::kFuncStride;
        dsp::FunctionGen::Inputs inputs;
        inputs.input = s[dsp::dest::kFuncInput];
        inputs.hasInput = (matrix.fnInputs >> k) & 1u;
        inputs.riseMod = s[dsp::dest::kFuncRise];
        inputs.fallMod = s[dsp::dest::kFuncFall];
        inputs.timeMod = s[dsp::dest::kFuncBoth];
        inputs.trigger = s[dsp::dest::kFuncTrigger] > 0.5f ? 1 : 0;
        inputs.cycle = s[dsp::dest::kFuncCycle] > 0.5f ? 1 : 0;
        if (frames != 0) {
            if (funcs[k].staysAtRest(config.func[k], inputs))
                funcs[k].setResponse(config.func[k].response);
            else
                funcs[k].tick(config.func[k], inputs);
        }
        config.funcShared[k] = funcs[k].output() * config.func[k].level;
        config.funcSharedEor[k] = funcs[k].endOfRise() ? 1.f : 0.f;
    }
}

void EngineBridge::decideFuncSharing(dsp::EngineConfig& config, const dsp::ModMatrix& matrix) const {
    for (unsigned k = 0; k < 2; ++k)
        config.funcIsShared[k] = config.func[k].cycle && !config.func[k].trig && ((matrix.fnInputs >> k) & 1u) == 0;

    // With MPE every note carries its own expression, so the controllers
    // differ from voice to voice.
    const bool mpe = mpeEnabled();
    auto perVoice = [&](dsp::ModSource s) {
        switch (s) {
        case src::kEnv1:
        case src::kEnv2:
        case src::kVelocity:
        case src::kNote:
        case src::kSeq:
        case src::kSeqGate: return true;
        case src::kLfo1:
        case src::kLfo2: return config.lfo[s - src::kLfo1].retrigger != 0;
        case src::kFunc1:
        case src::kFunc2: return !config.funcIsShared[s - src::kFunc1];
        case src::kFunc1EndOfRise:
        case src::kFunc2EndOfRise: return !config.funcIsShared[s - src::kFunc1EndOfRise];
        case src::kModWheel:
        case src::kPressure:
        case src::kPitchBend:
        case src::kSlide: return mpe;
        default: return mpe && s >= src::kController1 && s <= src::kControllerLast;
        }
    };
    // The second pass lets a generator fed by the other one see its decision.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < routeCount(matrix); ++i) {
            const dsp::ModRoute& r = matrix.routes[static_cast<unsigned>(i)];
            if (r.dest < dsp::dest::kFuncBase || r.dest >= dsp::dest::kFuncBase + 2 * dsp::dest::kFuncStride) continue;
            if (perVoice(r.source))
                config.funcIsShared[(r.dest - dsp::dest::kFuncBase) / dsp::dest::kFuncStride] = false;
        }
}

}  // namespace tarnwick
