/*
 * Implements the tape delay declared beside it: a circular line per channel whose read head glides
 * towards the set distance, a table LFO, and second-order Butterworth filters for the repeats.
 * setParameter and setBPM only store settings and derive gains; recalcDelayTimes then turns time,
 * tempo, sync and LFO swing into head targets and a high-cut corner. processStereoBlock calls
 * recalcDelayTimes once and then runs processStereo per frame. Each frame steps the LFO, builds
 * each channel's input from gained input and a feedback term, saturates it, passes it through
 * delay, low cut and high cut, and finishes with the dry/wet mix and width crossfeed.
 */
#include "effects/kvsp/kvsp_Echomire.h"

#include "dsp/kvsp_numeric.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// 0 dB gives 1, -20 dB gives 0.1 and +20 dB gives 10.
float dbToGain(float db) { return std::pow(10.f, db / 20.f); }

}  // namespace

// ---------------------------------------------------------------- FADDelay

void kvsp_Echomire::FADDelay::init(float maxTimeMs, float sampleRate) {
    maxMs = maxTimeMs;
    // A length of 0 never matches a computed length, so updateSamplingRate always allocates here.
    length = 0;
    updateSamplingRate(sampleRate);
}

void kvsp_Echomire::FADDelay::updateSamplingRate(float sampleRate) {
    samplesPerMs = sampleRate / 1000.f;
    // Pinned before the conversion: at a rate far beyond any interface's the
    // product leaves the range of int, where converting it is undefined.
    const double wanted = std::floor(static_cast<double>(maxMs * samplesPerMs)) + 1.0;
    // Anything under 2, not a number included, becomes 2, so the clamp range [1, length - 1] below
    // is never empty.
    const int newLength = wanted >= 2.0 ? static_cast<int>(std::min(wanted, static_cast<double>(kMaxLength))) : 2;
    // The delay stays at least one sample and inside the buffer; the old delayMs is kept, so the
    // same time in ms gives a new sample count.
    delayInSamples = std::clamp(delayMs * samplesPerMs, 1.f, static_cast<float>(newLength - 1));
    if (newLength == length) return;
    length = newLength;
    buffer.assign(static_cast<std::size_t>(length), 0.f);
    clear();
}

void kvsp_Echomire::FADDelay::clear() {
    std::fill(buffer.begin(), buffer.end(), 0.f);
    readPos = 0.f;
    // With readPos 0, distance() = writePos - readPos + 1 = delayInSamples: 1000 ms at 44.1
    // samples/ms gives writePos 44099, a distance of 44100.
    writePos = static_cast<double>(delayInSamples) - 1.0;
    previousInput = 0.f;
    lastOutput = 0.f;
    jump = false;
}

void kvsp_Echomire::FADDelay::setDelayTime(float ms) {
    delayMs = ms;
    delayInSamples = std::clamp(ms * samplesPerMs, 1.f, static_cast<float>(length - 1));
}

void kvsp_Echomire::FADDelay::setDelayTimeJump(float ms) {
    const float before = delayInSamples;
    setDelayTime(ms);
    // The jump flag is raised only when the sample count changes, so resending the same time keeps
    // the head gliding.
    if (delayInSamples != before) jump = true;
}

double kvsp_Echomire::FADDelay::wrapFar(double p) const {
    // Fold once more, and give up on anything that still lands outside the buffer.
    const double n = length;
    p = std::fmod(p, n);
    if (p < 0.0) p += n;
    // A position that is not a number fails both comparisons and lands on index 0.
    if (!(p >= 0.0 && p < n)) p = 0.0;
    return p;
}

float kvsp_Echomire::FADDelay::distance() const {
    return static_cast<float>(wrap(playingReversed ? readPos - writePos + 1.0 : writePos - readPos + 1.0));
}

float kvsp_Echomire::FADDelay::process(float x) {
    const double delay = delayInSamples;
    // 1. Speed: the read head moves by the distance over the wanted delay, so
    //    the distance shrinks when too long and grows when too short.
    double ratio = 1.0;
    if (jump) {
        // Places the head at exactly the wanted distance; ratio stays 1, so this sample reads at
        // the plain increment.
        readPos = wrap(playingReversed ? writePos + delay - 1.0 : writePos - delay + 1.0);
        jump = false;
    } else {
        const double d = wrap(playingReversed ? readPos - writePos + 1.0 : writePos - readPos + 1.0);
        // Step becomes readIncrement × d / delay. With delay 500 and d 1000 the head moves 2 while
        // the writer moves 1, so the excess d - delay shrinks by a factor 1 - 1 / delay each
        // sample. Below one sample of distance the speed falls back to 1 instead of dividing by a
        // tiny d.
        ratio = d < 1.0 ? 1.0 : delay / d;
    }

    // 2. A change of direction swaps the heads' roles.
    if (reverse != playingReversed) {
        playingReversed = reverse;
        // Swapping keeps the distance: forward w - r + 1 becomes reversed r' - w' + 1 with r' = w
        // and w' = r.
        std::swap(readPos, writePos);
    }

    // 3. Read, interpolating linearly at the head's position.
    const double step = readIncrement / ratio;
    readPos = wrap(playingReversed ? readPos - step : readPos + step);
    const int i = static_cast<int>(readPos);
    // The sample after the last index is index 0, as the buffer is circular.
    const int next = i + 1 < length ? i + 1 : 0;
    const float frac = static_cast<float>(readPos - i);
    const float a = buffer[static_cast<std::size_t>(i)];
    const float b = buffer[static_cast<std::size_t>(next)];
    const float out = playingReversed ? b + (a - b) * (1.f - frac) : a + (b - a) * frac;

    // 4. Write, then 5. remember the input.
    write(x, a);
    previousInput = x;
    lastOutput = out;
    return out;
}

void kvsp_Echomire::FADDelay::write(float x, float readSample) {
    const double from = writePos;
    const double to = playingReversed ? from - writeIncrement : from + writeIncrement;
    // Buffer indices crossed by the move: (from, to] forwards, [to, from) in reverse.
    const double first = playingReversed ? std::ceil(from) - 1.0 : std::floor(from) + 1.0;
    const double last = playingReversed ? std::ceil(to) : std::floor(to);
    const bool any = playingReversed ? last <= first : first <= last;
    // Index `at` takes the input a share t of the way from the previous one.
    const auto put = [&](double at, float t) {
        float value = previousInput + (x - previousInput) * t;
        // Overdubbing while looping clamps the sum to [-1, 1], so the loop cannot grow without
        // bound.
        if (looping) value = std::clamp(value + readSample, -1.f, 1.f);
        buffer[static_cast<std::size_t>(wrap(at))] = value;
    };
    if (last == first) {
        // One index crossed, as at unit speed nearly always: the loop below
        // with crossed = 1, whose share is min(1, 1 x 1 / 2).
        put(first, 0.5f);
    } else if (any) {
        const int crossed = static_cast<int>(std::fabs(last - first)) + 1;
        // Two crossed indices get shares 1/3 and 2/3 of the way from the previous input to x.
        const float stepShare = 1.f / static_cast<float>(crossed + 1);
        for (int j = 1; j <= crossed; ++j)
            put(playingReversed ? first - (j - 1) : first + (j - 1), std::min(1.f, static_cast<float>(j) * stepShare));
    }
    writePos = wrap(to);
}

// ---------------------------------------------------------------- SimpleLFO

void kvsp_Echomire::SimpleLFO::init(float rate) {
    sampleRate = rate;
    phase = 0.f;
    setFrequency(0.f);
}

void kvsp_Echomire::SimpleLFO::setFrequency(float hz) {
    frequencyHz = hz;
    increment = hz / sampleRate;
}

void kvsp_Echomire::SimpleLFO::updateSamplingRate(float rate) {
    sampleRate = rate;
    increment = frequencyHz / sampleRate;
}

float kvsp_Echomire::SimpleLFO::process() {
    phase += increment;
    if (phase >= 1.f) phase -= std::floor(phase);
    // Rejects phases that are negative or not a number, which an increment that is not a number
    // would otherwise keep.
    if (!(phase >= 0.f && phase < 1.f)) phase = 0.f;
    const float position = phase * 512.f;
    // Caps the index at 511, in case phase × 512 rounds up to 512; the next entry wraps to 0
    // through the mask.
    const int i = std::min(static_cast<int>(position), 511);
    const float frac = position - static_cast<float>(i);
    const float a = table[static_cast<std::size_t>(i)];
    const float b = table[static_cast<std::size_t>((i + 1) & 511)];
    return a + (b - a) * frac;
}

// ---------------------------------------------------------------- filters

void kvsp_Echomire::ButterworthLP::init(float rate) {
    sampleRate = rate;
    clear();
    // The 1000 Hz default is the same as the member initializer.
    setFrequency(1000.f, rate);
}

// Bilinear transform with c = cot(pi f / fs) for the low-pass and
// tan(pi f / fs) for the high-pass.
void kvsp_Echomire::ButterworthLP::setFrequency(float hz, float rate) {
    frequencyHz = hz;
    sampleRate = rate;
    const auto corner = static_cast<float>(kvsp_belowNyquist(hz, rate));
    const float t = std::tan(std::numbers::pi_v<float> * corner / rate);
    const float c = highPass ? t : 1.f / t;
    // At a quarter of the rate t = 1 and c = 1, so a0 = 1 / (2 + √2) ≈ 0.293, b = 0.293, ±0.586,
    // 0.293, a1 = 0 and a2 ≈ 0.172.
    const float a0 = 1.f / (1.f + std::numbers::sqrt2_v<float> * c + c * c);
    section.b0 = a0;
    section.b1 = highPass ? -2.f * a0 : 2.f * a0;
    section.b2 = a0;
    section.a1 = highPass ? 2.f * a0 * (c * c - 1.f) : 2.f * a0 * (1.f - c * c);
    section.a2 = a0 * (1.f - std::numbers::sqrt2_v<float> * c + c * c);
}

// ---------------------------------------------------------------- processor

kvsp_Echomire::kvsp_Echomire() {
    for (FADDelay* d : {&delayL, &delayR}) {
        d->init(kMaxDelayMs, sampleRate);
        // The time is set before clear so that clear places the write head 1000 ms ahead of the
        // read head.
        d->setDelayTime(1000.f);
        d->clear();
    }
    lowCutL.init(sampleRate);
    lowCutR.init(sampleRate);
    highCutL.init(sampleRate);
    highCutR.init(sampleRate);
    lfo.init(sampleRate);
    // Defaults mix 0.5 and output 1 give dry and wet 0.75; width 1 gives gains 1 and 0.
    recalcMix();
    recalcWidth();
}

void kvsp_Echomire::clear() {
    delayL.clear();
    delayR.clear();
    lowCutL.clear();
    lowCutR.clear();
    highCutL.clear();
    highCutR.clear();
    wetL = wetR = 0.f;
    lfoModulation = 0.f;
}

void kvsp_Echomire::setAudioSamplingRate(float rate) {
    kvsp_block::setAudioSamplingRate(rate);
    delayL.updateSamplingRate(rate);
    delayR.updateSamplingRate(rate);
    for (ButterworthHP* f : {&lowCutL, &lowCutR}) {
        f->setFrequency(lowCutHz, rate);
        f->clear();
    }
    // The high cut starts from the stored setting; the next recalcDelayTimes lowers it by the
    // delay time.
    for (ButterworthLP* f : {&highCutL, &highCutR}) {
        f->setFrequency(highCutHzSetting, rate);
        f->clear();
    }
    lfo.updateSamplingRate(rate);
}

void kvsp_Echomire::setParameter(int index, float value) {
    const bool on = value > 0.5f;
    switch (index) {
    case kTimeLeft:
        timeLeft = value;
        if (!independentRight) timeRight = value;
        break;
    case kTimeRight: timeRight = value; break;
    case kTimeMultiplier: timeMultiplier = on ? 2.f : 1.f; break;
    case kFeedbackDb:
        feedbackSetting = dbToGain(value);
        // While looping the gain stays 0, but the setting is stored for when the loop ends.
        feedbackGain = looping ? 0.f : feedbackSetting;
        break;
    case kLoop:
        // The loop recirculates at unity inside the line, so the feedback path
        // is silenced while it runs and given back when it ends.
        looping = on;
        feedbackGain = on ? 0.f : feedbackSetting;
        delayL.setLooping(on);
        delayR.setLooping(on);
        break;
    case kReverse:
        delayL.setReverse(on);
        delayR.setReverse(on);
        break;
    case kLowCutHz:
        lowCutHz = value;
        lowCutL.setFrequency(value, sampleRate);
        lowCutR.setFrequency(value, sampleRate);
        break;
    // Only stored: recalcDelayTimes applies it at the next block, shifted by the time.
    case kHighCutHz: highCutHzSetting = value; break;
    case kSaturation: saturation = value; break;
    case kLfoRateHz:
        // Only the increment changes; the phase runs on without a reset.
        if (value != lfo.frequency()) lfo.setFrequency(value);
        break;
    case kLfoDepth: depth = value; break;
    case kMix:
        mix = value;
        recalcMix();
        break;
    case kInputDb: inputGain = dbToGain(value); break;
    case kOutputDb:
        outputGain = dbToGain(value);
        recalcMix();
        break;
    case kPingPong: pingPong = on; break;
    case kWidth:
        width = value;
        recalcWidth();
        break;
    case kIndependentRight:
        // Turning independence off snaps the right time back to the left one.
        if (independentRight && !on) timeRight = timeLeft;
        independentRight = on;
        break;
    case kSync: sync = on; break;
    default: break;
    }
}

void kvsp_Echomire::setBPM(double bpm) {
    tempo = bpm;
    msPerBeat = 60000.0 / bpm;
}

void kvsp_Echomire::recalcMix() {
    // Mix 0 gives dry 1 and wet 0, mix 0.5 gives 0.75 each, and mix 1 gives dry 0 and wet 1, all
    // scaled by the output gain.
    dryGain = outputGain * (1.f - mix * mix);
    wetGain = outputGain * (1.f - (mix - 1.f) * (mix - 1.f));
}

void kvsp_Echomire::recalcWidth() {
    // Width 1 keeps the channels apart (1, 0); width 0 sends the same half-and-half sum to both.
    widthGain1 = 0.5f + 0.5f * width;
    widthGain2 = 0.5f - 0.5f * width;
}

float kvsp_Echomire::limitDelayMs(float ms) {
    // Written so that a time that is not a number lands on the minimum.
    return ms >= kMinDelayMs ? std::min(ms, kMaxDelayMs) : kMinDelayMs;
}

void kvsp_Echomire::recalcDelayTimes() {
    const float beatMs = static_cast<float>(msPerBeat);
    const float scaledLeft = timeMultiplier * timeLeft;
    const float scaledRight = timeMultiplier * timeRight;
    // Synced times are beats: 0.5 beat doubled at 120 bpm gives 1 × 500 = 500 ms.
    const float targetLeft = sync ? beatMs * scaledLeft : scaledLeft;
    const float targetRight = sync ? beatMs * scaledRight : scaledRight;
    // Uses the LFO value left by the last frame of the previous block; depth 1 swings the time by
    // up to ±50 ms.
    const float swingMs = 50.f * lfoModulation;
    const float modulatedLeft = limitDelayMs(targetLeft + swingMs);
    const float modulatedRight = limitDelayMs(targetRight + swingMs);

    // A new division while synced jumps; everything else glides.
    auto place = [this](FADDelay& line, float& lastSynced, float scaled, float ms) {
        // The comparison uses beats × multiplier, so tempo changes and LFO swing glide, while a
        // new division jumps.
        if (sync && scaled != lastSynced) {
            lastSynced = scaled;
            line.setDelayTimeJump(ms);
        } else {
            line.setDelayTime(ms);
        }
    };
    place(delayL, lastSyncedLeft, scaledLeft, modulatedLeft);
    place(delayR, lastSyncedRight, scaledRight, modulatedRight);

    // Longer times darken the repeats.
    auto cut = [this](float ms) { return std::max(200.f, std::min(0.45f * sampleRate, highCutHzSetting - 1.9f * ms)); };
    highCutL.setFrequency(cut(modulatedLeft), sampleRate);
    highCutR.setFrequency(cut(modulatedRight), sampleRate);
}

float kvsp_Echomire::saturate(float x) {
    x = std::clamp(x, -1.f, 1.f);
    // 1 maps to 1 and 0.5 to 0.6875; the slope is 0 at ±1, so the curve meets its clamp without a
    // corner.
    return x * (3.f - x * x) / 2.f;
}

float kvsp_Echomire::feedbackTerm(float wet) const {
    // Saturation 0 limits wet × gain to ±1 with scale 1; saturation 1 gives g = 0.98, a limit of
    // ±0.02 and scale (1 + 9.41) × 0.25 ≈ 2.60, so at most about 0.052 returns.
    const float g = 0.98f * saturation;
    float f = std::min(1.f - g, wet * feedbackGain);
    f = std::max(g - 1.f, f);
    return f * (1.f + 10.f * g * g * g) * (1.f - 0.75f * saturation);
}

void kvsp_Echomire::processStereo(float inL, float inR, float& outL, float& outR) {
    lfoValue = lfo.process();
    lfoModulation = lfoValue * depth;

    const float gainedL = inL * inputGain;
    const float gainedR = inR * inputGain;

    // Ping-pong feeds the left line the mono input plus the right repeat, and the right line only
    // the left repeat, so echoes alternate sides.
    const float intoLeft = pingPong ? feedbackTerm(wetR) + (inL + inR) / 2.f * inputGain : feedbackTerm(wetL) + gainedL;
    wetL = highCutL.process(lowCutL.process(delayL.process(saturate(intoLeft))));

    // wetL was already updated above, so in ping-pong the right line takes this frame's left
    // output.
    const float intoRight = pingPong ? feedbackTerm(wetL) : feedbackTerm(wetR) + gainedR;
    wetR = highCutR.process(lowCutR.process(delayR.process(saturate(intoRight))));

    const float mixL = wetGain * wetL + dryGain * gainedL;
    const float mixR = dryGain * gainedR + wetGain * wetR;
    outL = widthGain1 * mixL + widthGain2 * mixR;
    outR = widthGain1 * mixR + widthGain2 * mixL;
}

float kvsp_Echomire::process(float x) {
    float l = 0.f, r = 0.f;
    processStereo(x, x, l, r);
    return (l + r) / 2.f;
}

void kvsp_Echomire::processStereoBlock(const float* inL, const float* inR, float* outL, float* outR, int frames) {
    // Times, LFO swing and high cut change only at block boundaries, so the block length sets
    // their time resolution.
    recalcDelayTimes();
    for (int i = 0; i < frames; ++i) {
        const float l = inL[i];
        // Both inputs are read before the outputs are written, which allows processing in place.
        const float r = inR[i];
        processStereo(l, r, outL[i], outR[i]);
    }
}
