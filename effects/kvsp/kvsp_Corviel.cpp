#include "effects/kvsp/kvsp_Corviel.h"

#include "dsp/kvsp_numeric.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// pi / 44100: maps a centre frequency to the all-pass prewarp angle at the
// design rate, whatever the host rate.
constexpr float kPiOverDesignRate = 7.1237926e-5f;

// The sweep position is clamped into the table before indexing; the upper end
// keeps i + 1 inside the table. The parameter ranges never reach either end.
constexpr float kLowestSweep = -1.f;
constexpr float kHighestSweep = 0.9999f;

// Sweep position to centre frequency: a quartic fitted so that the sweep
// spends equal time per octave-ish region, 216.5 Hz at a = 0 to 11390.8 Hz at
// a = 1.
double sweepCurve(double a) {
    return 216.50643 + 3717.5425 * a - 8732.7785 * a * a + 39150.513 * a * a * a - 22961.01 * a * a * a * a;
}

// First-order all-pass section y = c u + x1 - c y1 (x1, y1: last input and
// output). Both processing paths use this one step so they agree bit for bit.
inline float allpassStep(float c, float u, float& x1, float& y1) {
    const float y = c * u + x1 - c * y1;
    x1 = u;
    y1 = y;
    return y;
}

}  // namespace

// ---------------------------------------------------------------------------
// Building blocks

void kvsp_Corviel::ButterFirstLowPass::setFrequency(float hz) {
    if (std::fabs(hz - frequency) < 1e-12f) return;
    frequency = hz;
    recalculate();
}

void kvsp_Corviel::ButterFirstLowPass::recalculate() {
    const double hz = kvsp_belowNyquist(frequency, sampleRate);
    wc = 2.0 * std::numbers::pi * hz;
    k = wc / std::tan(std::numbers::pi * hz / sampleRate);
    section.b0 = section.b1 = wc / (k + wc);
    section.a1 = (wc - k) / (k + wc);
}

kvsp_Corviel::Rbj::Rbj(float hz, bool isHighPass) : highPass(isHighPass) { setFrequency(hz); }

void kvsp_Corviel::Rbj::setFrequency(float hz) {
    if (std::fabs(hz - frequency) < 1e-12f) return;
    frequency = hz;
    recalculate();
}

void kvsp_Corviel::Rbj::recalculate() {
    const auto hz = static_cast<float>(kvsp_belowNyquist(frequency, sampleRate));
    const float w = 2.f * std::numbers::pi_v<float> * hz / sampleRate;
    const float cw = std::cos(w);
    const float alpha = std::sin(w) * std::sinh(1.f / (2.f * q));
    const float n = 1.f / (1.f + alpha);
    section.a1 = -2.f * cw * n;
    section.a2 = (1.f - alpha) * n;
    if (highPass) {
        section.b0 = section.b2 = (1.f + cw) / 2.f * n;
        section.b1 = -(1.f + cw) * n;
    } else {
        section.b0 = section.b2 = (1.f - cw) / 2.f * n;
        section.b1 = (1.f - cw) * n;
    }
}

void kvsp_Corviel::Rbj::clear() {
    section.clear();
    section.offset = 1e-12f;
}

void kvsp_Corviel::Lag::init(float sampleRate) {
    setAttack(0.001f, sampleRate);
    setDecay(0.001f, sampleRate);
    state = 0.f;
}

void kvsp_Corviel::Lag::setAttack(float seconds, float sampleRate) {
    attackTime = seconds;
    attackCoefficient = static_cast<float>(std::exp(-1.0 / (double(sampleRate) * seconds)));
}

void kvsp_Corviel::Lag::setDecay(float seconds, float sampleRate) {
    decayTime = seconds;
    decayCoefficient = static_cast<float>(std::exp(-1.0 / (double(sampleRate) * seconds)));
}

void kvsp_Corviel::SweepLFO::setFrequency(float hz, float reciprocalRate) {
    if (hz == frequency) return;
    frequency = hz;
    // At most one cycle per tick: the wrap below subtracts one cycle at a time
    // and would never finish with a huge increment. The rates the effect slot
    // passes stay far below this.
    increment = std::min(hz * reciprocalRate, 1.f);
}

float kvsp_Corviel::SweepLFO::process() {
    phase += increment;
    while (phase > 1.f) phase -= 1.f;
    if (sineShape != 0)
        value = phase < 0.5f ? 2.f * phase - 1.f : 1.f - 2.f * phase;
    else
        value = phase < 0.5f ? 1.f : -1.f;
    return value;
}

kvsp_Corviel::SweepTable::SweepTable() {
    for (int k = 0; k < kTableSize - 1; ++k)
        values[static_cast<std::size_t>(k)] = static_cast<float>(sweepCurve(k / 4000.0));
    values[kTableSize - 1] = 11390.7734375f;  // the curve at a = 1
}

kvsp_Corviel::Phasor::Phasor() : frequencyTable(kvsp_shared<SweepTable>().values) { setModulation(0.f); }

void kvsp_Corviel::Phasor::setModulation(float s) {
    s = std::clamp(s, kLowestSweep, kHighestSweep);
    const float p = (s + 1.f) * 0.5f * 4000.f;
    const int i = static_cast<int>(p);
    const float frac = p - static_cast<float>(i);
    const float f = (1.f - frac) * frequencyTable[i] + frac * frequencyTable[i + 1];
    if (std::fabs(f - frequency) < 1e-12f) return;
    frequency = f;
    const float t = std::tan(f * kPiOverDesignRate);
    const float c = (t - 1.f) / (t + 1.f);
    for (auto& stage : stages) stage.coefficient = c;
}

void kvsp_Corviel::Phasor::clear() {
    for (auto& stage : stages) stage.x1 = stage.y1 = 0.f;
    outputLowPass.clear();
    feedbackFilter.clear();
    mixSmoother.state = mixSmoother.target = 0.f;
    lastChainOutput = 0.f;
    needsReset = false;
}

void kvsp_Corviel::Phasor::setAudioSamplingRate(float rate) {
    mixSmoother.setAttack(0.01f, rate);
    mixSmoother.setDecay(0.01f, rate);
}

float kvsp_Corviel::Phasor::process(float x) {
    if (mixTarget == 0.f && mixSmoother.state == 0.f) {
        // Off and faded: costs nothing, and starts from silence when switched
        // on again.
        mixSmoother.target = mixTarget;
        needsReset = true;
        return x;
    }
    if (needsReset) {
        for (auto& stage : stages) stage.x1 = stage.y1 = 0.f;
        outputLowPass.clear();
        feedbackFilter.clear();
        lastChainOutput = 0.f;
        needsReset = false;
    }
    mixSmoother.target = mixTarget;
    const float m = mixSmoother.step();
    const float t = feedbackFilter.process(regen * lastChainOutput);
    float u = x - t;
    const int count = stageCount();
    for (int s = 0; s < count; ++s) u = allpassStep(stages[s].coefficient, u, stages[s].x1, stages[s].y1);
    lastChainOutput = u;
    const float w = outputLowPass.process(u);
    return x * (1.f - m) + w * m;
}

// ---------------------------------------------------------------------------
// Processor

kvsp_Corviel::kvsp_Corviel() {
    gen1.increment = gen1.frequency * samplePeriod;
    gen2.increment = gen2.frequency * samplePeriod;
    for (Lag* lag : {&sweepA, &sweepB}) {
        lag->setAttack(0.00175f, sampleRate);
        lag->setDecay(0.00175f, sampleRate);
    }
    constexpr std::array<float, kParameterCount> kDefaults = {
        1.f,  // gen1 rate
        0.f,  // gen1 rate source: manual
        0.f,  // gen1 shape: square
        1.f,  // gen2 rate
        0.f,  // gen2 shape: square
        0.f,  // A off
        0.f,  // A six stages
        1.f,  // A depth
        0.f,  // A regen
        0.f,  // A sweep source: manual
        0.f,  // B off
        0.f,  // B six stages
        0.f,  // routing: B from the left input
        1.f,  // B depth
        0.f,  // B regen
        0.f,  // B sweep source: gen1
        0.f,  // B direction: mirrored
        0.f,  // manual position
    };
    for (int i = 0; i < kParameterCount; ++i) setParameter(i, kDefaults[i]);
}

float kvsp_Corviel::getParameter(int index) const {
    return index >= 0 && index < kParameterCount ? rawParameters[index] : 0.f;
}

void kvsp_Corviel::setParameter(int index, float value) {
    if (index < 0 || index >= kParameterCount || !std::isfinite(value)) return;
    rawParameters[index] = value;
    switch (index) {
    case 0:
    case 1: updateGen1Frequency(); break;
    case 2: gen1.sineShape = value >= 1.f ? 1 : 0; break;
    case 3: {
        const float base = value - 1.f;
        gen2.setFrequency((base * base * base * 0.027f + 0.01f) * 8.f, samplePeriod);
        break;
    }
    case 4: gen2.sineShape = value >= 1.f ? 1 : 0; break;
    case 5: phaserA.mixTarget = value == 0.f ? 0.f : 0.5f; break;
    case 6: phaserA.twelveStages = value != 0.f; break;
    case 7: depthA = value * 0.0999f; break;
    case 8: phaserA.regen = value * 0.09f; break;
    case 9: updateSweepGains(); break;
    case 10: phaserB.mixTarget = value == 0.f ? 0.f : 0.5f; break;
    case 11: phaserB.twelveStages = value != 0.f; break;
    case 12: routing = kvsp_truncate(value); break;
    case 13: depthB = value * 0.0999f; break;
    case 14: phaserB.regen = value * 0.09f; break;
    case 15:
    case 16: updateSweepGains(); break;
    case 17:
        manualPosition = 2.f * value - 1.f;
        updateGen1Frequency();
        break;
    default: break;
    }
}

void kvsp_Corviel::updateGen1Frequency() {
    // The generators step once per tick, so the factor 8 makes the sweep rate
    // base^3 K + 0.01 Hz.
    const bool fromRate = rawParameters[1] > 0.5f;
    const float base = fromRate ? rawParameters[0] - 1.f : rawParameters[17];
    const float k = fromRate ? 0.027f : 19.99f;
    gen1.setFrequency((base * base * base * k + 0.01f) * 8.f, samplePeriod);
}

void kvsp_Corviel::updateSweepGains() {
    weightA1 = weightAManual = weightB1 = weightB2 = weightBManual = 0.f;
    if (rawParameters[9] == 1.f)
        weightA1 = 1.f;
    else
        weightAManual = 1.f;
    const float sign = rawParameters[16] == 0.f ? -1.f : 1.f;
    switch (kvsp_truncate(rawParameters[15])) {
    case 0: weightB1 = sign; break;
    case 1: weightB2 = sign; break;
    case 2: weightBManual = sign; break;
    default: break;  // no source: B rests at position 0
    }
}

void kvsp_Corviel::tick() {
    const float g1 = gen1.process();
    const float g2 = gen2.process();
    sweepA.target = (g1 * weightA1 + manualPosition * weightAManual) * depthA;
    phaserA.setModulation(sweepA.step());
    sweepB.target = (g1 * weightB1 + g2 * weightB2 + manualPosition * weightBManual) * depthB;
    phaserB.setModulation(sweepB.step());
}

void kvsp_Corviel::setAudioSamplingRate(float rate) {
    kvsp_block::setAudioSamplingRate(rate);
    phaserA.setAudioSamplingRate(rate);
    phaserB.setAudioSamplingRate(rate);
    for (SweepLFO* gen : {&gen1, &gen2}) gen->increment = std::min(gen->frequency * samplePeriod, 1.f);
    for (Lag* lag : {&sweepA, &sweepB}) {
        lag->setAttack(lag->attackTime, rate);
        lag->setDecay(lag->decayTime, rate);
    }
    tickCounter = 0;
}

void kvsp_Corviel::clear() {
    phaserA.clear();
    phaserB.clear();
    for (Rbj* filter : {&outFilterA, &outFilterB, &inFilterA, &inFilterB}) filter->clear();
    for (SweepLFO* gen : {&gen1, &gen2}) gen->phase = gen->value = 0.f;
    for (Lag* lag : {&sweepA, &sweepB}) lag->state = lag->target = 0.f;
    tickCounter = 0;
}

float kvsp_Corviel::process(float x) {
    stepTick();
    if (routing == 1) return outFilterB.process(phaserB.process(phaserA.process(inFilterA.process(x))));
    if (routing == 0)
        return outFilterA.process(phaserA.process(inFilterA.process(x)) + phaserB.process(inFilterB.process(x)));
    return outFilterA.process(phaserA.process(inFilterA.process(x)));
}

bool kvsp_Corviel::lanesApply() const {
    return phaserA.mixTarget != 0.f && phaserB.mixTarget != 0.f && !phaserA.needsReset && !phaserB.needsReset;
}

void kvsp_Corviel::processStereoBlock(const float* inL, const float* inR, float* outL, float* outR, int frames) {
    if (!lanesApply())
        processStereoFrames(inL, inR, outL, outR, frames);
    else if (routing == 1)
        processSeriesLanes(inL, outL, outR, frames);
    else
        processStereoLanes(inL, inR, outL, outR, frames);
}

void kvsp_Corviel::processStereoFrames(const float* inL, const float* inR, float* outL, float* outR, int frames) {
    for (int i = 0; i < frames; ++i) {
        stepTick();
        const float left = inL[i], right = inR[i];
        if (routing == 1) {
            const float a = phaserA.process(inFilterA.process(left));
            outL[i] = outFilterA.process(a);
            outR[i] = outFilterB.process(phaserB.process(a));
        } else {
            const float sourceB = routing == 0 ? left : right;
            outL[i] = outFilterA.process(phaserA.process(inFilterA.process(left)));
            outR[i] = outFilterB.process(phaserB.process(inFilterB.process(sourceB)));
        }
    }
}

// The all-pass states of both phasers in lane-major arrays for a block, so
// that each section of both is one two-wide step; each lane runs steps 3 to 9
// of Phasor::process for its phaser with the operations in their order.
struct kvsp_Corviel::Lanes {
    Phasor* const lane[2];
    const int stages[2];
    const int common;
    float x1[kMaxStages][2], y1[kMaxStages][2];

    Lanes(Phasor& a, Phasor& b)
        : lane{&a, &b}, stages{a.stageCount(), b.stageCount()}, common(std::min(stages[0], stages[1])) {
        for (int s = 0; s < kMaxStages; ++s)
            for (int l = 0; l < 2; ++l) {
                x1[s][l] = lane[l]->stages[s].x1;
                y1[s][l] = lane[l]->stages[s].y1;
            }
        for (Phasor* p : lane) p->mixSmoother.target = p->mixTarget;
    }
    ~Lanes() {
        for (int s = 0; s < kMaxStages; ++s)
            for (int l = 0; l < 2; ++l) {
                lane[l]->stages[s].x1 = x1[s][l];
                lane[l]->stages[s].y1 = y1[s][l];
            }
    }
    Lanes(const Lanes&) = delete;
    Lanes& operator=(const Lanes&) = delete;

    // Both lanes, x[l] in, section coefficient c[l]; the outputs in y.
    void both(const float (&x)[2], const float (&c)[2], float (&y)[2]) {
        float m[2], u[2];
        for (int l = 0; l < 2; ++l) {
            m[l] = lane[l]->mixSmoother.step();
            u[l] = x[l] - lane[l]->feedbackFilter.process(lane[l]->regen * lane[l]->lastChainOutput);
        }
        for (int s = 0; s < common; ++s)
            for (int l = 0; l < 2; ++l) u[l] = allpassStep(c[l], u[l], x1[s][l], y1[s][l]);
        for (int s = common; s < stages[0]; ++s) u[0] = allpassStep(c[0], u[0], x1[s][0], y1[s][0]);
        for (int s = common; s < stages[1]; ++s) u[1] = allpassStep(c[1], u[1], x1[s][1], y1[s][1]);
        for (int l = 0; l < 2; ++l) {
            lane[l]->lastChainOutput = u[l];
            const float w = lane[l]->outputLowPass.process(u[l]);
            y[l] = x[l] * (1.f - m[l]) + w * m[l];
        }
    }
    // One lane alone, the same steps.
    float one(int l, float x, float c) {
        const float m = lane[l]->mixSmoother.step();
        float u = x - lane[l]->feedbackFilter.process(lane[l]->regen * lane[l]->lastChainOutput);
        for (int s = 0; s < stages[l]; ++s) u = allpassStep(c, u, x1[s][l], y1[s][l]);
        lane[l]->lastChainOutput = u;
        const float w = lane[l]->outputLowPass.process(u);
        return x * (1.f - m) + w * m;
    }
};

void kvsp_Corviel::processStereoLanes(const float* inL, const float* inR, float* outL, float* outR, int frames) {
    // Both phasers are on and need no reset: A in lane 0, B in lane 1.
    Lanes lanes(phaserA, phaserB);
    const float* const inB = routing == 0 ? inL : inR;
    for (int i = 0; i < frames; ++i) {
        stepTick();
        const float x[2] = {inFilterA.process(inL[i]), inFilterB.process(inB[i])};
        const float c[2] = {phaserA.stages[0].coefficient, phaserB.stages[0].coefficient};
        float y[2];
        lanes.both(x, c, y);
        outL[i] = outFilterA.process(y[0]);
        outR[i] = outFilterB.process(y[1]);
    }
}

void kvsp_Corviel::processSeriesLanes(const float* in, float* outL, float* outR, int frames) {
    // In series B hears A's output of the same frame, so the lanes run a frame
    // apart: A on frame i beside B on frame i - 1, each with the section
    // coefficient its frame had (B's is read before frame i's tick moves it).
    // The two chains then overlap instead of following one another.
    if (frames <= 0) return;
    Lanes lanes(phaserA, phaserB);
    stepTick();
    float a = lanes.one(0, inFilterA.process(in[0]), phaserA.stages[0].coefficient);
    outL[0] = outFilterA.process(a);
    for (int i = 1; i < frames; ++i) {
        const float coefficientB = phaserB.stages[0].coefficient;
        stepTick();
        const float x[2] = {inFilterA.process(in[i]), a};
        const float c[2] = {phaserA.stages[0].coefficient, coefficientB};
        float y[2];
        lanes.both(x, c, y);
        outL[i] = outFilterA.process(y[0]);
        outR[i - 1] = outFilterB.process(y[1]);
        a = y[0];
    }
    outR[frames - 1] = outFilterB.process(lanes.one(1, a, phaserB.stages[0].coefficient));
}
