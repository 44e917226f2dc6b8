/*
 * Implements the out-of-line parts of a four-mode stereo modulation processor: its wave tables,
 * oscillator rates, delay-line resets, filter coefficients, parameter ramps and the Hilbert
 * allpass design, plus parameter handling and mode dispatch. setParameter turns user values into
 * targets and derived members; setAudioSamplingRate pushes a new rate into every line, filter,
 * oscillator and ramp and recomputes the rate-dependent increments. processStereoBlock clears the
 * state of a newly selected mode before running that mode's processor, so mode changes take effect
 * at a block boundary on the audio thread. The constructor sets shapes and ramp times first, then
 * applies every default through setParameter.
 */
#include "effects/kvsp/kvsp_Lunesse.h"
#include "dsp/kvsp_numeric.h"

#include "dsp/kvsp_names.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// getModeName checks its index against kModeCount, so the name list must hold exactly that many
// entries or the lookup could run past it.
static_assert(kvsp_names::kLunesseModes.size() == kvsp_Lunesse::kModeCount);

// Hilbert pair pole frequencies in Hz, two per section: sections 1-3 form the
// I chain, 4-6 the Q chain. The poles of the two chains interleave.
struct PolePair {
    float f1, f2;
};
constexpr std::array<PolePair, 6> kHilbertPoles = {{
    {17.007013f, 37626.438f},  // I, section 1
    {129.17601f, 8464.592f},   // I, section 2
    {525.7754f, 2109.1758f},   // I, section 3
    {59.017963f, 130538.42f},  // Q, section 4
    {262.3434f, 17190.39f},    // Q, section 5
    {1052.8561f, 4223.5776f},  // Q, section 6
}};

// Per-tick phase increments are kept where one wrap per step brings the phase
// back into its table; the parameter ranges stay far inside these limits.
float wrapSafe(float increment, float cycle) { return std::clamp(increment, 0.f, cycle * 0.999f); }

}  // namespace

// ---------------------------------------------------------------------------
// Osc

kvsp_Lunesse::ShapeTables::ShapeTables() {
    // Rising quarter: entry i is i/128, so entry 64 is 0.5; the mirror below makes entry 191 also
    // 0.5 and the negation makes entry 320 -0.5.
    for (int i = 0; i < 128; ++i) triangle[i] = float(i) / 128.f;
    for (int i = 0; i < 128; ++i) triangle[255 - i] = triangle[i];
    for (int i = 0; i < 256; ++i) triangle[256 + i] = 0.f - triangle[i];

    // Four parabolic quarters of 128 entries: for k = 64, q = 0.25 gives entries 64 = 0.25, 192 =
    // 0.75, 320 = -0.25 and 448 = -0.75.
    for (int k = 0; k < 128; ++k) {
        const float q = (float(k) / 128.f) * (float(k) / 128.f);
        flange[k] = q;
        flange[128 + k] = 1.f - q;
        flange[256 + k] = -q;
        flange[384 + k] = -(1.f - q);
    }
    // Entry 511 is set to 0 to match entry 0, so interpolating across the wrap from 511 to 0 stays
    // flat.
    flange[511] = 0.f;
}

kvsp_Lunesse::VaporTable::VaporTable() {
    // sin(pi k / 500) repeats every 1000 entries, so 2500 entries hold two and a half periods;
    // entry 250 is 1.
    for (int k = 0; k < kVaporTableSize; ++k) values[k] = static_cast<float>(std::sin(std::numbers::pi * k / 500.0));
}

// The oscillator keeps a span, a view of the table and not a copy.
void kvsp_Lunesse::Osc::buildSine() { table = std::span<const float, kSize>(kvsp_shared<kvsp_sine_table>().values); }

void kvsp_Lunesse::Osc::buildTriangle() { table = kvsp_shared<ShapeTables>().triangle; }

void kvsp_Lunesse::Osc::buildFlangeShape() { table = kvsp_shared<ShapeTables>().flange; }

void kvsp_Lunesse::Osc::setFrequency(float hz) {
    frequency = hz;
    // Recomputing through updateSamplingRate with the stored rate keeps frequency and rate changes
    // on one formula.
    updateSamplingRate(sampleRate);
}

// Example: 0.067 Hz at 44100 Hz gives 0.067 * 512 / 44100, about 0.00078 table entries per sample.
void kvsp_Lunesse::Osc::updateSamplingRate(float rate) {
    sampleRate = rate;
    // Within one table length per sample, so a single wrap keeps the phase in
    // the table.
    increment = std::clamp(frequency * float(kSize) / rate, -float(kSize - 1), float(kSize - 1));
}

// ---------------------------------------------------------------------------
// Delay lines

kvsp_Lunesse::DelayLine::DelayLine(std::int64_t samples)
    : buffer(std::make_unique<float[]>(size_t(samples))), size(samples), lastIndex(samples - 1), write(samples / 2),
      delay(samples / 2), delayMs(float(samples / 2) / 44.1f) {}

void kvsp_Lunesse::DelayLine::zero() { std::fill(buffer.get(), buffer.get() + size, 0.f); }

// Only write is reset here; read is left for the following setDelayTime, which derives it from
// write and the delay.
void kvsp_Lunesse::DelayLine::retime(float rate) {
    sampleRate = rate;
    samplesPerMs = rate * 0.001f;
    zero();
    write = delay;
}

// Zeroes the buffer and rewinds the positions but keeps the delay, weight and delayMs.
void kvsp_Lunesse::InterpDelay::clear() {
    zero();
    write = delay;
    read = 0;
}

void kvsp_Lunesse::InterpDelay::setAudioSamplingRate(float rate) {
    retime(rate);
    // The delay is kept in milliseconds and re-derived in samples at the new rate: 20 ms at 48000
    // Hz becomes 960 samples.
    setDelayTime(delayMs);
}

void kvsp_Lunesse::AllpassDelay::clear() {
    zero();
    write = delay;
    read = 0;
    // previousOutput is the allpass interpolator's memory; zeroing it keeps old audio from leaking
    // into the next output.
    previousOutput = 0.f;
}

void kvsp_Lunesse::AllpassDelay::setAudioSamplingRate(float rate) {
    retime(rate);
    previousOutput = 0.f;
    setDelayTime(delayMs);
}

// ---------------------------------------------------------------------------
// Filters

kvsp_Lunesse::ButterFirst::ButterFirst(float hz, bool isHighPass) : highPass(isHighPass) { setFrequency(hz); }

void kvsp_Lunesse::ButterFirst::setFrequency(float hz) {
    // A call with the frequency already held leaves the coefficients alone; rate changes call
    // recalculate directly and bypass this check.
    if (std::fabs(hz - frequency) < 1e-12f) return;
    frequency = hz;
    recalculate();
}

void kvsp_Lunesse::ButterFirst::recalculate() {
    const double hz = kvsp_belowNyquist(frequency, sampleRate);
    const double w = 2.0 * std::numbers::pi * hz;
    // Bilinear transform prewarped at the cutoff. At a quarter of the rate tan(pi/4) is 1, so k
    // equals w, a1 is 0 and the low-pass gets b0 = b1 = 0.5.
    const double k = w / std::tan(std::numbers::pi * hz / sampleRate);
    section.a1 = float((w - k) / (w + k));
    if (highPass) {
        section.b0 = float(k / (w + k));
        section.b1 = -section.b0;
    } else {
        section.b0 = section.b1 = float(w / (w + k));
    }
}

void kvsp_Lunesse::ButterFirst::setAudioSamplingRate(float rate) {
    sampleRate = rate;
    clear();
    recalculate();
}

void kvsp_Lunesse::RbjHighPass::setFrequency(float hz) {
    if (std::fabs(hz - frequency) < 1e-12f) return;
    frequency = hz;
    recalculate();
}

void kvsp_Lunesse::RbjHighPass::recalculate() {
    // The coefficients are divided by a0 so the section runs with a leading coefficient of 1; at a
    // quarter of the rate c is 0, so b1 and a1 come out as -1/a0 and 0.
    const float w = static_cast<float>(2.0 * std::numbers::pi * kvsp_belowNyquist(frequency, sampleRate) / sampleRate);
    const float s = std::sin(w), c = std::cos(w);
    const float alpha = s * std::sinh(1.f / (2.f * q));
    const float a0 = 1.f + alpha;
    section.b0 = section.b2 = (1.f + c) / 2.f / a0;
    section.b1 = -(1.f + c) / a0;
    section.a1 = -2.f * c / a0;
    section.a2 = (1.f - alpha) / a0;
}

void kvsp_Lunesse::RbjHighPass::setAudioSamplingRate(float rate) {
    sampleRate = rate;
    clear();
    recalculate();
}

// ---------------------------------------------------------------------------
// Ramp

void kvsp_Lunesse::Ramp::init() {
    target = current = step = output = 0.f;
    remaining = 0;
}

void kvsp_Lunesse::Ramp::setTime(float time, float rate) {
    riseTime = fallTime = time;
    // Step count is the time in seconds times the rate, at least 1: 0.1 s at 44100 Hz gives 4410
    // steps.
    std::int64_t n = static_cast<std::int64_t>(time * rate);
    if (n == 0) n = 1;
    riseCount = fallCount = n;
    // A ramp already under way restarts from the current value over the new count.
    if (target != current) {
        remaining = n;
        step = (target - current) / float(n);
    }
}

float kvsp_Lunesse::Ramp::process(float x) {
    // A new target restarts the ramp. The count follows the direction, and if current already
    // equals x the remaining count is kept. Example: current 0, x 1, riseCount 4410 gives a step
    // of about 0.000227.
    if (x != target || std::isnan(x) || std::isnan(target)) {
        target = x;
        std::int64_t count = remaining;
        if (current > x)
            count = remaining = fallCount;
        else if (x > current)
            count = remaining = riseCount;
        if (count != 0) step = (x - current) / float(count);
    }
    if (remaining != 0) {
        --remaining;
        current += step;
        output = current;
    } else {
        // After the last step the output is the target itself, not the sum of steps.
        output = x;
    }
    return output;
}

float kvsp_Lunesse::Ramp::processSymmetric(float x) {
    if (x != target) {
        target = x;
        // riseCount is never 0 after setTime and defaults to 1, so this division is defined.
        remaining = riseCount;
        step = (x - current) / float(remaining);
    }
    if (remaining != 0) {
        --remaining;
        current += step;
        return current;
    }
    return x;
}

// ---------------------------------------------------------------------------
// Hilbert pair

void kvsp_Lunesse::HilbertPair::design(float rate) {
    // First-order allpass coefficient for a pole frequency, two per section.
    auto q = [rate](float f) { return (1.f - f / rate) / (1.f + f / rate); };
    // Each section is the product of two first-order allpasses: the denominator is (1 - q1 z^-1)(1
    // - q2 z^-1) and the numerator is its mirror, giving unit gain. At 44100 Hz, 17.007 Hz gives q
    // of about 0.99923.
    for (size_t i = 0; i < sections.size(); ++i) {
        const float q1 = q(kHilbertPoles[i].f1), q2 = q(kHilbertPoles[i].f2);
        Section& s = sections[i];
        s.a1 = -(q1 + q2);
        s.a2 = q1 * q2;
        s.b0 = q1 * q2;
        s.b1 = -(q1 + q2);
        s.b2 = 1.f;
    }
    // New coefficients start from zero state, so state built under the old design does not ring
    // through.
    clear();
}

void kvsp_Lunesse::HilbertPair::clear() {
    for (auto& s : sections) s.s1 = s.s2 = 0.f;
}

// ---------------------------------------------------------------------------
// Processor

kvsp_Lunesse::kvsp_Lunesse() {
    // Each oscillator starts on the silence table; its shape is picked here once.
    flangerOsc.buildFlangeShape();
    chorusOsc.buildSine();
    shiftOsc.buildTriangle();

    for (Ramp* r : {&flangerLeftDelay, &flangerRightDelay, &flangerFeedback, &chorusBase}) r->setTime(0.1f, sampleRate);
    for (Ramp* r : {&chorusDepth, &chorusMix}) r->setTime(0.05f, sampleRate);
    // The diffusor's ramps count control ticks of 16 samples: 0.05 s and 0.1 s.
    for (Ramp* r : {&vaporTime, &vaporMix, &vaporDepth}) r->setTime(0.003125f, sampleRate);
    vaporLowCutRamp.setTime(0.00625f, sampleRate);

    // Designed at the constructor's rate; setAudioSamplingRate designs it again.
    setHilbertCoefs();

    constexpr std::array<float, kParameterCount> kDefaults = {
        0.f,     // mode: flanger
        0.5f,    // flanger depth
        0.067f,  // flanger rate, Hz
        0.f,     // flanger manual
        0.f,     // flanger right offset
        -28.f,   // flanger feedback, dB
        0.f,     // flanger invert
        0.f,     // chorus depth
        0.25f,   // chorus rate, Hz
        20.f,    // chorus time, ms
        -60.f,   // chorus feedback, dB
        1.f,     // chorus mix
        0.f,     // chorus mode: fluid
        0.1f,    // diffusor depth
        0.079f,  // diffusor rate, Hz
        0.5f,    // diffusor time
        0.5f,    // diffusion
        1.f,     // diffusor mix
        0.f,     // diffusor low cut: off
        0.1f,    // shift depth
        0.1f,    // shift rate, Hz
        0.5f,    // shift amount: no shift
        0.5f,    // shift feedback
        1.f,     // shift mix
        0.f,     // shift stereo: up
    };
    // Defaults go through setParameter so gains, increments, delay times and stage gains come from
    // the same code as user changes. Mode 0 matches the initial mode, so modeChanged stays false.
    for (int i = 0; i < kParameterCount; ++i) setParameter(i, kDefaults[i]);
}

const char* kvsp_Lunesse::getModeName(int mode) {
    // Indices outside 0 .. kModeCount - 1 return an empty string.
    return mode >= 0 && mode < kModeCount ? kvsp_names::kLunesseModes[size_t(mode)] : "";
}

void kvsp_Lunesse::updateFlangeFeedbackGain() {
    // Decibels to linear: the default of -28 dB gives 10^-1.4, about 0.040, and the invert switch
    // flips its sign.
    const float gain = std::pow(10.f, flangerFeedbackDb * 0.05f);
    flangerFeedbackTarget = flangerInvert ? -gain : gain;
}

void kvsp_Lunesse::setParameter(int index, float value) {
    // Out-of-range indices and non-finite values are ignored, so the previous setting stays.
    if (index < 0 || index >= kParameterCount || !std::isfinite(value)) return;
    switch (index) {
    case 0: {
        const float r = value + 0.5f;
        // Rounds to the nearest mode and clamps to 0..3: 1.4 gives 1, 2.6 gives 3, -2 gives 0.
        // Sending the current mode again does not clear anything.
        const int m = r < 1.f ? 0 : r >= 3.f ? 3 : static_cast<int>(r);
        if (m != mode) {
            mode = m;
            modeChanged = true;
        }
        break;
    }
    case 1: flangerDepthMs = 2.5f * value; break;
    case 2: flangerOsc.setFrequency(value); break;
    // Maps -5 to 0 ms and 0 to 2.5 ms.
    case 3: flangerManualMs = (value + 5.f) * 0.5f; break;
    case 4: flangerOffsetMs = 0.9f * value; break;
    case 5:
        flangerFeedbackDb = value;
        updateFlangeFeedbackGain();
        break;
    case 6:
        flangerInvert = value > 0.5f;
        updateFlangeFeedbackGain();
        break;
    case 7: chorusDepthTarget = 0.9f * value; break;
    case 8:
        chorusRate = value;
        // Cycles per sample: 0.25 Hz at 44100 Hz is about 5.7e-6.
        chorusIncrement = wrapSafe(value / sampleRate, 1.f);
        break;
    case 9: {
        chorusBaseMs = 0.75f * value;
        constexpr std::array<float, 4> kCrossRatios = {1.f, 1.07f, 0.95f, 0.91f};
        // With the default of 20 ms the cross lines get 15, 16.05, 14.25 and 13.65 ms.
        for (size_t i = 0; i < chorusCross.size(); ++i) chorusCross[i].setDelayTime(0.75f * value * kCrossRatios[i]);
        break;
    }
    // -60 dB becomes 0.001.
    case 10: chorusFeedbackGain = std::pow(10.f, value * 0.05f); break;
    case 11: chorusMixValue = value; break;
    case 12: chorusEnsemble = value > 0.5f; break;
    case 13: vaporDepthTarget = 0.95f * value; break;
    case 14:
        vaporRate = value;
        // The diffusor phase advances once per 16-sample tick through a 1000-entry period: 0.079
        // Hz at 44100 Hz gives about 0.0287 entries per tick.
        vaporIncrement = wrapSafe(16.f * 1000.f * value / sampleRate, 1000.f);
        break;
    case 15:
        vaporTimeRaw = value;
        updateVaporTime();
        break;
    case 16:
        // Diffusion from 0 to 1 maps to a stage gain from 0 to -0.6, and all ten stages share it.
        for (auto& stage : vaporStages) stage.g = -0.6f * value;
        break;
    case 17: vaporMixValue = value; break;
    case 18: vaporLowCutTarget = value > 0.5f ? 1.f : 0.f; break;
    case 19: shiftDepth = value; break;
    case 20:
        shiftRate = value;
        shiftModIncrement = wrapSafe(value / sampleRate, 1.f);
        break;
    case 21: shiftAmount = value; break;
    // Maps 0..1 to 0.0001..0.5.
    case 22: shiftFeedbackAmount = 0.4999f * value + 0.0001f; break;
    case 23: shiftMix = value; break;
    case 24: shiftBiDirectional = value > 0.5f; break;
    default: break;
    }
}

void kvsp_Lunesse::setAudioSamplingRate(float rate) {
    // updateVaporTime and setHilbertCoefs below read the member sampleRate, not rate, so the base
    // call comes first.
    kvsp_block::setAudioSamplingRate(rate);
    for (auto& line : flangerLines) line.setAudioSamplingRate(rate);
    for (auto& voice : chorusVoices) voice.setAudioSamplingRate(rate);
    for (auto& cross : chorusCross) cross.setAudioSamplingRate(rate);
    for (auto& stage : vaporStages) stage.line.setAudioSamplingRate(rate);
    for (ButterFirst* f : {&flangerLowLeft, &flangerLowRight, &flangerHighLeft, &flangerHighRight, &chorusLowLeft,
                           &chorusLowRight, &chorusHighLeft, &chorusHighRight, &vaporLowLeft, &vaporLowRight})
        f->setAudioSamplingRate(rate);
    vaporHighLeft.setAudioSamplingRate(rate);
    vaporHighRight.setAudioSamplingRate(rate);
    flangerOsc.updateSamplingRate(rate);
    // Each ramp keeps its time in seconds and gets its step count again at the new rate.
    for (Ramp* r : {&flangerLeftDelay, &flangerRightDelay, &flangerFeedback, &chorusBase, &chorusDepth, &chorusMix,
                    &vaporTime, &vaporMix, &vaporDepth, &vaporLowCutRamp})
        r->setTime(r->riseTime, rate);
    chorusIncrement = wrapSafe(chorusRate / rate, 1.f);
    vaporIncrement = wrapSafe(16.f * 1000.f * vaporRate / rate, 1000.f);
    updateVaporTime();
    vaporCounter = 0;
    setHilbertCoefs();
    shiftModIncrement = wrapSafe(shiftRate / rate, 1.f);
}

// Lines, filters and feedback memories are reset; ramps and the oscillator phase keep running.
void kvsp_Lunesse::clearFlanger() {
    for (auto& line : flangerLines) line.clear();
    for (ButterFirst* f : {&flangerLowLeft, &flangerLowRight, &flangerHighLeft, &flangerHighRight}) f->clear();
    flangerFeedbackLeft = flangerFeedbackRight = 0.f;
}

void kvsp_Lunesse::clearChorus() {
    for (auto& voice : chorusVoices) voice.clear();
    for (auto& cross : chorusCross) cross.clear();
    for (ButterFirst* f : {&chorusLowLeft, &chorusLowRight, &chorusHighLeft, &chorusHighRight}) f->clear();
    chorusFeedbackLeft = chorusFeedbackRight = 0.f;
}

void kvsp_Lunesse::clearVapor() {
    for (auto& stage : vaporStages) stage.clear();
    vaporLowLeft.clear();
    vaporLowRight.clear();
    vaporHighLeft.clear();
    vaporHighRight.clear();
    vaporCounter = 0;
}

void kvsp_Lunesse::clearShift() {
    hilbert.clear();
    // The carrier and modulation phases are left as they are.
    shiftFeedback = shiftDc = 0.f;
}

void kvsp_Lunesse::clear() {
    clearFlanger();
    clearChorus();
    clearVapor();
    clearShift();
}

void kvsp_Lunesse::clearMode(int m) {
    switch (m) {
    case 0: clearFlanger(); break;
    case 1: clearChorus(); break;
    case 2: clearVapor(); break;
    case 3: clearShift(); break;
    default: break;
    }
}

void kvsp_Lunesse::processStereoBlock(const float* inL, const float* inR, float* outL, float* outR, int count) {
    // Only the newly selected mode is cleared, at the start of a block rather than inside
    // setParameter; a mode's state stays as it is until that mode is selected again.
    if (modeChanged) {
        modeChanged = false;
        clearMode(mode);
    }
    switch (mode) {
    case 0: processFlanger(inL, inR, outL, outR, count); break;
    case 1: processChorus(inL, inR, outL, outR, count); break;
    case 2: processVapor(inL, inR, outL, outR, count); break;
    case 3: processShift(inL, inR, outL, outR, count); break;
    default: break;
    }
}

float kvsp_Lunesse::process(float x) {
    float left = x, right = x;
    // The block runs in place on one frame; outputs of 0.4 and 0.2 return 0.3.
    processStereoBlock(&left, &right, &left, &right, 1);
    return (left + right) * 0.5f;
}
