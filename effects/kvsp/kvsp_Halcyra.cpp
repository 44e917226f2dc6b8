/*
 * Runs a stereo reverb. Each frame is summed to mono with a smoothed gain, low-passed and
 * pre-delayed, then sent to one of three algorithms: a figure-of-eight plate tank built here from
 * diffusers, modulated all-passes, damping and multitap delays, or the ambience and hall members.
 * Contour shelves colour the wet signal, and smoothed dry and wet levels blend it with the input.
 * setParameter turns each control into block settings and sends time, size, rolloff and diffusion
 * to all three algorithms. An algorithm change only queues a flush, which the next
 * processStereoBlock carries out before rendering, and setAudioSamplingRate rescales every block
 * and re-derives the plate lengths from the stored size.
 */
#include "effects/kvsp/kvsp_Halcyra.h"

#include "dsp/kvsp_names.h"

#include <algorithm>
#include <cmath>

using tarnwick::dsp::halcyra::kIndexCeiling;
using tarnwick::dsp::halcyra::rolloffCoefficient;
using tarnwick::dsp::halcyra::truncateIndex;

namespace {

// Plate input all-passes, in series.
constexpr std::array<float, 4> kPlateInputGains = {0.75f, 0.75f, 0.625f, 0.625f};
// Entry i of both arrays goes to plateInputs[i], and the four run in series from 0 to 3; these
// times do not follow the size setting.
constexpr std::array<float, 4> kPlateInputMs = {4.77f, 3.595f, 12.735f, 9.307f};

// The tank's base times in ms (the published figure-of-eight plate design).
// All-passes are scaled by 0.2 V, delays and tank diffusers by W = 0.8 V,
// where V runs from 0.7 to 6.1 with the size.
constexpr float kTankAllpassAMs = 22.58f;
constexpr float kTankAllpassBMs = 30.51f;
// A tank element's base length and tap times in ms, all multiplied by W when applied. A 0 entry is
// an unused slot, since applyTankLine gets a tap count of 2 for those lines and applyTankDiffuser
// reads only the first two taps.
struct TankLine {
    float ms;
    std::array<float, 3> tapsMs;
};
constexpr TankLine kTankDelayA1 = {149.6f, {11.9f, 66.9f, 121.9f}};
constexpr TankLine kTankDelayA2 = {125.f, {35.8f, 89.8f, 0.f}};
constexpr TankLine kTankDelayB1 = {141.7f, {8.94f, 70.9f, 99.9f}};
constexpr TankLine kTankDelayB2 = {106.28f, {4.07f, 67.1f, 0.f}};
constexpr TankLine kTankDiffuserA = {60.48f, {6.28f, 41.3f, 0.f}};
constexpr TankLine kTankDiffuserB = {89.2f, {11.3f, 64.3f, 0.f}};

// The tank diffusers scale with the tank delays; their buffers hold the
// longest of them at the largest size (V = 6.1) at any rate.
constexpr float kLargestW = 0.8f * 6.1f;
// 89.2 ms times 4.88 is about 435.3 ms. The B diffuser is the longer of the two, so its length
// bounds both buffers.
constexpr float kTankDiffuserLongestMs = kTankDiffuserB.ms * kLargestW;

int indexSetting(float value) { return static_cast<int>(truncateIndex(value + 0.5f, 2)); }

// The line length is set before the taps because MultitapDelay refuses a tap longer than its
// current length. Taps at or beyond the count keep their settings.
void applyTankLine(kvsp_Halcyra::MultitapDelay& line, const TankLine& t, float w, int taps) {
    line.setDelayTime(t.ms * w);
    for (int k = 0; k < taps; ++k) line.setDelayTime(k, t.tapsMs[static_cast<std::size_t>(k)] * w);
}

// Same order as for the lines: Diffuser only places a tap shorter than its length, so the length
// must be in place first.
void applyTankDiffuser(kvsp_Halcyra::Diffuser& d, const TankLine& t, float w) {
    d.setDelayTime(t.ms * w);
    d.setTap1Time(t.tapsMs[0] * w);
    d.setTap2Time(t.tapsMs[1] * w);
}

}  // namespace

kvsp_Halcyra::kvsp_Halcyra() {
    for (std::size_t i = 0; i < plateInputs.size(); ++i) plateInputs[i].setCoefficient(kPlateInputGains[i]);
    applyPlateInputTimes();
    tankAllpassA.setCoefficient(-0.7f);
    tankAllpassA.setModulationRate(1.f);
    tankAllpassA.setModulationDepth(20.f);
    tankAllpassB.setCoefficient(-0.7f);
    tankAllpassB.setModulationRate(1.48f);
    tankAllpassB.setModulationDepth(15.f);
    tankDiffuserA.setCoefficient(0.625f);
    tankDiffuserB.setCoefficient(0.625f);
    // Sized for the largest size so that the diffusers' lengths fit at every size setting;
    // Diffuser::setDelayLength ignores a length above capacity.
    ensureTankDiffuserCapacity();
    for (Lag* lag : {&dryLag, &wetLag, &gainLag}) lag->setTime(0.005f, sampleRate);
    inputLowPass.setFrequency(12000.f);

    // Each control is set once so the derived state matches these defaults. kTime replaces the
    // 0.625 diffuser coefficients above (5 s gives 0.435), and kDiffusion replaces the -0.7
    // all-pass coefficients.
    setParameter(kPreDelay, 0.f);
    setParameter(kTime, 5.f);
    setParameter(kSize, 50.f);
    setParameter(kContourLow, 1.f);
    setParameter(kContourHigh, 2.f);
    setParameter(kRolloff, 0.f);
    setParameter(kDiffusion, 0.f);
    setParameter(kGain, 0.f);
    setParameter(kMix, 1.f);
    setParameter(kMuteInput, 0.f);
    setParameter(kMuteWet, 0.f);
    setParameter(kAlgorithm, 0.f);
    // algorithm already equals kPlate, so no flush is queued; the freshly allocated buffers start
    // zeroed.
    flushPending = false;
}

kvsp_Halcyra::~kvsp_Halcyra() = default;

const char* kvsp_Halcyra::getAlgorithmName(int i) {
    const auto& names = kvsp_names::kHalcyraAlgorithms;
    return i >= 0 && i < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(i)] : "";
}

void kvsp_Halcyra::setParameter(int index, float value) {
    switch (index) {
    // Milliseconds to whole samples: 10 ms at 44100 Hz is 441. Delay::setDelaySamples then caps
    // the count at its capacity minus one.
    case kPreDelay: preDelay.setDelaySamples(truncateIndex(value * samplesPerMs, kIndexCeiling)); break;
    case kTime: {
        // Maps 0.1 to 9.9 s onto a tank feedback of 0 to 0.57. 5 s gives about 0.285, so g is
        // 0.435; g reaches its 0.5 ceiling from about 6.1 s and sits at the 0.25 floor below about
        // 1.8 s.
        plateDecay = (value - 0.1f) / 9.799999f * 0.57f;
        const float g = std::clamp(plateDecay + 0.15f, 0.25f, 0.5f);
        tankDiffuserA.setCoefficient(g);
        tankDiffuserB.setCoefficient(g);
        ambience.setReverbTime(value);
        hall.setReverbTime(value);
        break;
    }
    case kSize:
        applyPlateSize(value);
        // Size 1 to 99 becomes 0 to 1 for the other algorithms; applyPlateSize makes the same step
        // for the plate.
        ambience.setSize((value - 1.f) / 98.f);
        hall.setSize((value - 1.f) / 98.f);
        break;
    case kContourLow: {
        // Both channels get the same shelf gain. Value 1 picks index 1, which is 0 dB for the low
        // contour and -6 dB for the high.
        const float dB = contourLowValues[static_cast<std::size_t>(indexSetting(value))];
        lowShelfL.setGain(dB);
        lowShelfR.setGain(dB);
        break;
    }
    case kContourHigh: {
        const float dB = contourHighValues[static_cast<std::size_t>(indexSetting(value))];
        highShelfL.setGain(dB);
        highShelfR.setGain(dB);
        break;
    }
    case kRolloff: {
        const int i = indexSetting(value);
        float c;
        // When rolloffCoefficient returns false, both damping filters keep their previous
        // coefficient; the other algorithms take the index itself.
        if (rolloffCoefficient(i, sampleRate, c)) dampingA.coefficient = dampingB.coefficient = c;
        ambience.setRolloff(i);
        hall.setRolloff(i);
        break;
    }
    case kDiffusion: {
        const int i = indexSetting(value);
        // Both tank all-passes take the table's coefficient, while the ambience turns the same
        // index into 2 to 4 early stages.
        tankAllpassA.setCoefficient(diffusionValues[static_cast<std::size_t>(i)]);
        tankAllpassB.setCoefficient(diffusionValues[static_cast<std::size_t>(i)]);
        ambience.setDiffusion(i);
        hall.setDiffusion(i);
        break;
    }
    case kGain:
        // Decibels to a linear factor: 0 dB gives 1, -20 dB gives 0.1 and +6 dB about 2.
        inputGain = std::pow(10.f, value / 20.f);
        updateMixSmoothers();
        break;
    case kMix:
        // Equal-sum crossfade on a parabola: 0.5 gives 0.75 and 0.75.
        mix = value;
        // Mix 0 gives dry 1 and wet 0, and mix 1 gives dry 0 and wet 1; the levels reach the audio
        // only through the smoothers' targets.
        dryLevel = 1.f - value * value;
        wetLevel = 1.f - (value - 1.f) * (value - 1.f);
        updateMixSmoothers();
        break;
    case kMuteInput:
        // A mute is on above 0.5; like the mix and gain controls, it only changes smoother
        // targets.
        muteInput = value > 0.5f;
        updateMixSmoothers();
        break;
    case kMuteWet:
        muteWet = value > 0.5f;
        updateMixSmoothers();
        break;
    case kAlgorithm: {
        const int i = indexSetting(value);
        // Only a real change queues a flush, so sending the current algorithm again leaves its
        // tail ringing.
        if (i != algorithm) {
            algorithm = i;
            flushPending = true;
        }
        break;
    }
    default: break;
    }
}

// A muted path keeps a 1e-12 target rather than 0 so that the tail rings on
// from a normal-range input.
void kvsp_Halcyra::updateMixSmoothers() {
    const float inputFactor = muteInput ? 1e-12f : 1.f;
    const float wetFactor = muteWet ? 1e-12f : 1.f;
    dryLag.target = dryLevel * inputFactor;
    wetLag.target = wetLevel * wetFactor;
    // The input mute scales the gain target as well, so both the dry path and the feed into the
    // reverb fall away while the wet path still plays the tail.
    gainLag.target = inputGain * inputFactor;
}

void kvsp_Halcyra::applyPlateInputTimes() {
    for (std::size_t i = 0; i < plateInputs.size(); ++i) plateInputs[i].setDelayTime(kPlateInputMs[i]);
}

void kvsp_Halcyra::applyPlateSize(float x) {
    plateSize = x;
    const float s = (x - 1.f) / 98.f;
    // V runs from 0.7 at size 1 to 6.1 at size 99. Size 50 gives s = 0.5, V = 3.4 and W = 2.72, so
    // tank all-pass A is about 15.4 ms and delay A1 about 406.9 ms.
    const float v = (2.25f * s + 0.25f) * 2.4f + 0.1f;
    const float w = 0.8f * v;
    tankAllpassA.setDelayTime(kTankAllpassAMs * v * 0.2f);
    tankAllpassB.setDelayTime(kTankAllpassBMs * v * 0.2f);
    applyTankDiffuser(tankDiffuserA, kTankDiffuserA, w);
    applyTankDiffuser(tankDiffuserB, kTankDiffuserB, w);
    applyTankLine(tankDelayA1, kTankDelayA1, w, 3);
    applyTankLine(tankDelayA2, kTankDelayA2, w, 2);
    applyTankLine(tankDelayB1, kTankDelayB1, w, 3);
    applyTankLine(tankDelayB2, kTankDelayB2, w, 2);
}

void kvsp_Halcyra::ensureTankDiffuserCapacity() {
    // At 44100 Hz, 435.3 ms is 19196 samples, and adding 2 gives 19198. The buffers only grow here
    // and are never shrunk.
    const int needed = static_cast<int>(truncateIndex(kTankDiffuserLongestMs * samplesPerMs, kIndexCeiling)) + 2;
    for (Diffuser* d : {&tankDiffuserA, &tankDiffuserB})
        if (d->getCapacity() < needed) d->setMaxDelayLength(needed);
}

void kvsp_Halcyra::setAudioSamplingRate(float rate) {
    kvsp_block::setAudioSamplingRate(rate);
    for (auto& d : plateInputs) d.setAudioSamplingRate(rate);
    // The constant times are applied again because a diffuser's own rate change stores a rounded
    // length back into its time, and repeated changes would carry that rounding further.
    applyPlateInputTimes();
    tankAllpassA.setAudioSamplingRate(rate);
    tankAllpassB.setAudioSamplingRate(rate);
    tankDiffuserA.setAudioSamplingRate(rate);
    tankDiffuserB.setAudioSamplingRate(rate);
    // Once the diffusers have rescaled their buffers with the rate, this makes sure they still
    // hold the largest tank length. It must come before applyPlateSize, because a length above
    // capacity is ignored.
    ensureTankDiffuserCapacity();
    for (MultitapDelay* d : {&tankDelayA1, &tankDelayA2, &tankDelayB1, &tankDelayB2}) d->setAudioSamplingRate(rate);
    // Every plate length again from the size setting, so that the tank does
    // not depend on the rates and sizes it went through before.
    applyPlateSize(plateSize);
    preDelay.setAudioSamplingRate(rate);
    // The smoothing times stay in seconds; only the coefficients follow the new rate.
    for (Lag* lag : {&dryLag, &wetLag, &gainLag}) lag->setTime(lag->time, rate);
    inputLowPass.setAudioSamplingRate(rate);
    for (CmooreShelf* shelf : {&lowShelfL, &lowShelfR, &highShelfL, &highShelfR}) shelf->setAudioSamplingRate(rate);
    ambience.setAudioSamplingRate(rate);
    hall.setAudioSamplingRate(rate);
}

void kvsp_Halcyra::flushAlgorithmState(int which) {
    // The contour shelves are shared by all algorithms and are cleared whichever one is flushed.
    for (CmooreShelf* shelf : {&lowShelfL, &lowShelfR, &highShelfL, &highShelfR}) shelf->clear();
    if (which == kHall) {
        hall.clear();
    } else if (which == kAmbience) {
        ambience.clear();
    } else {
        for (auto& d : plateInputs) d.clear();
        tankDiffuserA.clear();
        tankDiffuserB.clear();
        tankAllpassA.clear();
        tankAllpassB.clear();
        dampingA.state = dampingB.state = 0.f;
        for (MultitapDelay* d : {&tankDelayA1, &tankDelayA2, &tankDelayB1, &tankDelayB2}) d->clear();
        // Without this, the last tank outputs would re-enter on the first frame after the flush.
        feedbackToA = feedbackToB = 0.f;
    }
}

void kvsp_Halcyra::flushReverbState() {
    flushAlgorithmState(kPlate);
    flushAlgorithmState(kAmbience);
    flushAlgorithmState(kHall);
}

void kvsp_Halcyra::clear() {
    flushAlgorithmState(kPlate);
    ambience.clear();
    hall.clear();
    // Unlike a flush, a full clear also empties the shared input stage: pre-delay and low-pass.
    preDelay.clear();
    inputLowPass.clear();
    // Targets stay, so the levels fade in again over about 5 ms.
    dryLag.state = wetLag.state = gainLag.state = 0.f;
    // Restores the dither's sign, so the alternating sequence after each clear is the same.
    plateDither = 1e-12f;
}

void kvsp_Halcyra::processPlate(float x, float& wetL, float& wetR) {
    const float d = plateInputs[3].process(plateInputs[2].process(plateInputs[1].process(plateInputs[0].process(x))));
    // A ±1e-12 offset whose sign flips every sample keeps the tank input from being exactly zero.
    const float m = d + plateDither;
    plateDither = -plateDither;

    // Taps are read before each line's write.
    float tapsA1[3], tapsA2[2], tapsB1[3], tapsB2[2], tapsDA[2], tapsDB[2];

    // Half A runs through the left shelves and half B through the right. Because the shelves are
    // inside the loop, their effect repeats on every pass through the tank.
    float a = highShelfL.process(lowShelfL.process(m + feedbackToA));
    a = tankAllpassA.process(a);
    const float pA = tankDelayA1.process(a, tapsA1);
    // The damped line output is scaled by plateDecay here and again below, where each half feeds
    // the other.
    const float qA = tankDiffuserA.process(dampingA.process(pA) * plateDecay, tapsDA);
    const float rA = tankDelayA2.process(qA, tapsA2);

    float b = highShelfR.process(lowShelfR.process(m + feedbackToB));
    b = tankAllpassB.process(b);
    const float pB = tankDelayB1.process(b, tapsB1);
    const float qB = tankDiffuserB.process(dampingB.process(pB) * plateDecay, tapsDB);
    const float rB = tankDelayB2.process(qB, tapsB2);

    // The figure of eight: each half's end feeds the other half.
    feedbackToB = rA * plateDecay;
    // Both values are stored for the next frame, which adds one sample of delay to each crossing.
    feedbackToA = rB * plateDecay;

    // Left takes three taps of half B with a plus sign and four taps, mostly from half A, with a
    // minus sign; right mirrors this, and 0.6 scales each sum.
    wetL = 0.6f * (tapsB1[0] + tapsB1[2] + tapsB2[1] - tapsA1[1] - tapsDA[0] - tapsA2[0] - tapsDB[1]);
    wetR = 0.6f * (tapsA1[0] + tapsA1[2] + tapsA2[1] - tapsDA[1] - tapsB1[1] - tapsDB[0] - tapsB2[0]);
}

template <int Which>
void kvsp_Halcyra::render(const float* inL, const float* inR, float* outL, float* outR, int frames) {
    if constexpr (Which == kHall) {
        // The hall's lines run as vector lanes over a stretch of frames: the
        // input path, the hall and the output path each make one pass over
        // it. They share no state, so this gives the frame-by-frame results.
        constexpr int kStretch = 64;
        float gain[kStretch], into[kStretch], algoL[kStretch], algoR[kStretch];
        for (int from = 0; from < frames; from += kStretch) {
            // The last stretch may be shorter: 150 frames run as 64, 64 and 22.
            const int n = std::min(kStretch, frames - from);
            for (int i = 0; i < n; ++i) {
                // Each frame's gain is kept so the output pass multiplies the dry input by the
                // same value the input pass used.
                const float g = gainLag.step();
                gain[i] = g;
                float x = (inL[from + i] + inR[from + i]) * g * 0.5f;
                x = inputLowPass.process(x);
                into[i] = preDelay.process(x);
            }
            hall.processBlock(into, algoL, algoR, n);
            // The dry and wet smoothers step once per frame here, as in the per-frame path.
            for (int i = 0; i < n; ++i) {
                const float g = gain[i];
                const float wetL = highShelfL.process(lowShelfL.process(algoL[i]));
                const float wetR = highShelfR.process(lowShelfR.process(algoR[i]));
                const float dry = dryLag.step();
                const float wet = wetLag.step();
                outL[from + i] = inL[from + i] * g * dry + wetL * wet;
                outR[from + i] = inR[from + i] * g * dry + wetR * wet;
            }
        }
        return;
    }
    for (int i = 0; i < frames; ++i) {
        const float l = inL[i];
        const float r = inR[i];
        // Gain, dry and wet each step exactly once per frame.
        const float g = gainLag.step();
        float x = (l + r) * g * 0.5f;
        x = inputLowPass.process(x);
        x = preDelay.process(x);

        float wetL, wetR;
        if constexpr (Which == kPlate) {
            // The contour shelves sit inside the plate's tank.
            processPlate(x, wetL, wetR);
        } else {
            float algoL, algoR;
            if constexpr (Which == kAmbience)
                ambience.process(x, algoL, algoR);
            else
                hall.process(x, algoL, algoR);
            wetL = highShelfL.process(lowShelfL.process(algoL));
            wetR = highShelfR.process(lowShelfR.process(algoR));
        }

        const float dry = dryLag.step();
        const float wet = wetLag.step();
        outL[i] = l * g * dry + wetL * wet;
        outR[i] = r * g * dry + wetR * wet;
    }
}

void kvsp_Halcyra::processStereoBlock(const float* inL, const float* inR, float* outL, float* outR, int frames) {
    // The flush happens only at a block boundary, just before the first block of the new
    // algorithm.
    if (flushPending) {
        flushPending = false;
        flushAlgorithmState(algorithm);
    }
    switch (algorithm) {
    case kAmbience: render<kAmbience>(inL, inR, outL, outR, frames); break;
    case kHall: render<kHall>(inL, inR, outL, outR, frames); break;
    default: render<kPlate>(inL, inR, outL, outR, frames); break;
    }
    // The cross-feedback persists between blocks, so it goes through kvsp_flushDenormal here once
    // per block; the other algorithms leave it untouched.
    feedbackToA = kvsp_flushDenormal(feedbackToA);
    feedbackToB = kvsp_flushDenormal(feedbackToB);
}

float kvsp_Halcyra::process(float x) {
    float left, right;
    // One frame with x on both channels, so the mono sum inside equals x times the gain.
    processStereoBlock(&x, &x, &left, &right, 1);
    return (left + right) * 0.5f;
}
