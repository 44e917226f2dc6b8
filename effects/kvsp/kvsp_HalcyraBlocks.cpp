/*
 * Holds the setup side of the reverb's building blocks: delay lines, multitap and all-pass delays,
 * plain and modulated diffusers, the oscillator step, an RBJ low-pass and its fourth-order
 * cascade, first-order shelves and lag coefficients. Lines keep each length both in samples and as
 * a time in ms. Setting a time converts it with samplesPerMs, and a rate change scales the buffer
 * by the rate ratio through scaledCapacity and converts the stored time again. Buffers come zeroed
 * from a non-throwing new, and a failed allocation keeps the old buffer and capacity. Lengths are
 * clamped or refused against capacity, and taps against the current length.
 */
#include "effects/kvsp/kvsp_HalcyraBlocks.h"
#include "dsp/kvsp_numeric.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace tarnwick::dsp::halcyra {

// Scales by the rate ratio and adds a margin in samples, rounded by the +0.5 before truncation and
// never below 1. For example, 8820 samples going from 44100 to 48000 Hz with margin 4 gives 9604;
// oldRate must be the rate the capacity was sized for.
long scaledCapacity(long capacity, float newRate, float oldRate, double margin) {
    const double scaled = static_cast<double>(capacity) * newRate / oldRate + margin + 0.5;
    return std::max(truncateIndex(scaled, kIndexCeiling), 1L);
}

// The () value-initialises every element to zero, n below 1 still gets one element, and failure
// yields null instead of an exception.
std::unique_ptr<float[]> allocateBuffer(long n) {
    return std::unique_ptr<float[]>(new (std::nothrow) float[static_cast<std::size_t>(std::max(n, 1L))]());
}

// Buffer and capacity change together only on success; on failure both keep their old values and
// contents.
bool tryReallocate(std::unique_ptr<float[]>& buffer, long& capacity, long n) {
    auto fresh = allocateBuffer(n);
    if (!fresh) return false;
    buffer = std::move(fresh);
    capacity = n;
    return true;
}

// Per-pass gain for a 60 dB decay over reverbTime seconds: reverbTime / length passes multiply to
// 10^-3. A 100 ms line at size 1 with 2 s gives 10^-0.15, about 0.708, and 0.997 caps long times
// or short lines.
float lineGain(float lengthMs, float size, float reverbTime) {
    return std::min(0.997f, std::pow(10.f, -3.f * lengthMs * size * 0.001f / reverbTime));
}

// ---------------------------------------------------------------------------
void SineOsc::init(float rate) {
    sampleRate = rate;
    frequency = 0.f;
    phase = 0.f;
    increment = 0.f;
}

void SineOsc::setFrequency(float hz) {
    frequency = hz;
    // The step in table positions per sample: at 1 Hz and 44100 Hz it is kTableSize / 44100.
    increment = hz * static_cast<float>(kTableSize) / sampleRate;
}

// Unlike init, this keeps phase and frequency, so a rate change does not restart the sweep.
void SineOsc::updateSamplingRate(float rate) {
    sampleRate = rate;
    increment = frequency * static_cast<float>(kTableSize) / rate;
}

// ---------------------------------------------------------------------------
Delay::Delay(long n)
    : buffer(allocateBuffer(n)), capacity(std::max(n, 1L)), writeIndex(capacity / 2), delaySamples(capacity / 2),
      delayTime(static_cast<float>(capacity / 2) / 44.1f) {}

void Delay::clear() {
    std::fill_n(buffer.get(), capacity, 0.f);
    // Write starts delaySamples ahead of read, which is what makes the read side lag by the delay.
    writeIndex = delaySamples;
    readIndex = 0;
}

void Delay::setMaximumDelaySamples(long n) {
    // An n below 1 or a failed allocation keeps the old buffer; the delay is then pulled inside
    // it, and clear() zeroes the buffer and resets both indices.
    if (n >= 1) tryReallocate(buffer, capacity, n);
    if (delaySamples >= capacity) delaySamples = capacity - 1;
    clear();
}

void Delay::setDelaySamples(long n) {
    // Capped at capacity minus one, with negatives made 0: with capacity 8820, a request for 9000
    // gives 8819.
    n = std::min(n, capacity - 1);
    if (n < 1) n = 0;
    delaySamples = n;
    // The time is rebuilt from the count actually used, so it drops the fraction lost to
    // truncation.
    delayTime = static_cast<float>(n) / samplesPerMs;
    writeIndex = readIndex + n;
    // One subtraction wraps it: read 10 and n 20 in a 25-sample buffer put write at 5.
    if (writeIndex >= capacity) writeIndex -= capacity;
}

void Delay::setDelayTime(float ms) { setDelaySamples(truncateIndex(ms * samplesPerMs, kIndexCeiling)); }

void Delay::setAudioSamplingRate(float rate) {
    // sampleRate still holds the old rate here, as scaledCapacity needs.
    const long n = scaledCapacity(capacity, rate, sampleRate, 4.0);
    // When reallocation fails, the old buffer is zeroed instead, so the line restarts from silence
    // in both cases.
    if (!tryReallocate(buffer, capacity, n)) std::fill_n(buffer.get(), capacity, 0.f);
    readIndex = 0;
    sampleRate = rate;
    samplesPerMs = rate * 0.001f;
    // The delay is rebuilt from the stored time at the new rate: 10 ms at 48000 Hz becomes 480
    // samples, and the time is then recomputed from that count.
    long d = std::min(truncateIndex(delayTime * samplesPerMs, kIndexCeiling), capacity - 1);
    if (d < 1) d = 0;
    delaySamples = d;
    delayTime = static_cast<float>(d) / samplesPerMs;
    writeIndex = d;
}

// ---------------------------------------------------------------------------
MultitapDelay::MultitapDelay(unsigned long n, int taps)
    : buffer(allocateBuffer(static_cast<long>(n))), capacity(std::max(static_cast<long>(n), 1L)), length(capacity / 2),
      delayTime(static_cast<float>(capacity / 2) / 44.1f), tapCount(std::clamp(taps, 0, kMaxTaps)) {}

// Only zeroes the samples; the write index and taps keep their places.
void MultitapDelay::clear() { std::fill_n(buffer.get(), capacity, 0.f); }

void MultitapDelay::setMaximumDelaySamples(long n) {
    if (n >= 1) tryReallocate(buffer, capacity, n);
    // After a shrink, the length fits below capacity, the write index wraps and each tap is placed
    // again.
    if (length >= capacity) {
        length = capacity - 1;
        if (index >= length) index = 0;
        replaceTaps();
    }
    clear();
}

void MultitapDelay::setDelaySamples(unsigned long n) {
    // A length equal to capacity is accepted; a longer one leaves the line unchanged.
    if (n > static_cast<unsigned long>(capacity)) return;
    length = static_cast<long>(n);
    delayTime = static_cast<float>(length) / samplesPerMs;
    if (index >= length) index = 0;
    replaceTaps();
}

void MultitapDelay::setDelayTime(float ms) {
    delayTime = ms;
    // delayTime is stored before the range check, so a length that does not fit now is tried again
    // at the next rate change.
    const long n = roundIndex(ms * samplesPerMs, kIndexCeiling);
    if (n > capacity) return;
    setDelaySamples(static_cast<unsigned long>(n));
}

void MultitapDelay::setDelayTime(int tap, float ms) {
    if (tap < 0 || tap >= tapCount) return;
    // The time is kept even when placeTap refuses the tap, so replaceTaps can place it once the
    // line is long enough.
    tapTime[tap] = ms;
    placeTap(tap, roundIndex(ms * samplesPerMs, kIndexCeiling));
}

void MultitapDelay::setDelaySamples(int tap, unsigned long s) {
    if (tap < 0 || tap >= tapCount) return;
    placeTap(tap, static_cast<long>(std::min(s, static_cast<unsigned long>(kIndexCeiling))));
}

// A tap longer than the line would read before its oldest sample: refused.
void MultitapDelay::placeTap(int tap, long s) {
    if (s > length) return;
    tapSamples[tap] = s;
    tapTime[tap] = static_cast<float>(s) / samplesPerMs;
    tapIndex[tap] = index - s;
    // The tap sits s samples behind index, wrapped by length: index 10, s 30 and length 100 give
    // 80.
    if (tapIndex[tap] < 0) tapIndex[tap] += length;
}

// After a length change: every tap is placed again from its time; one that no
// longer fits keeps its place, brought back inside the length.
void MultitapDelay::replaceTaps() {
    for (int k = 0; k < tapCount; ++k) {
        const long s = roundIndex(tapTime[k] * samplesPerMs, kIndexCeiling);
        if (s <= length)
            placeTap(k, s);
        else if (tapIndex[k] >= length)
            tapIndex[k] = 0;
    }
}

void MultitapDelay::setAudioSamplingRate(float rate) {
    const long n = scaledCapacity(capacity, rate, sampleRate, 4.0);
    // A failed reallocation keeps the old buffer; clear() below zeroes it either way.
    tryReallocate(buffer, capacity, n);
    sampleRate = rate;
    samplesPerMs = rate * 0.001f;
    if (length >= capacity) {
        length = capacity - 1;
        if (index >= length) index = 0;
    }
    clear();
    // The stored time is converted at the new rate. If it no longer fits, the length stays and
    // only the taps are placed again.
    const long wanted = roundIndex(delayTime * samplesPerMs, kIndexCeiling);
    if (wanted <= capacity)
        setDelaySamples(static_cast<unsigned long>(wanted));
    else
        replaceTaps();
}

// ---------------------------------------------------------------------------
AllpassDelay::AllpassDelay(long n)
    : buffer(allocateBuffer(n)), capacity(std::max(n, 1L)), lastIndex(capacity - 1), writeIndex(capacity / 2),
      delayInteger(capacity / 2), delayTime(static_cast<float>(capacity / 2) / 44.1f) {}

void AllpassDelay::clear() {
    std::fill_n(buffer.get(), capacity, 0.f);
    // Same write-ahead as Delay, and lastOutput is reset too.
    writeIndex = delayInteger;
    readIndex = 0;
    lastOutput = 0.f;
}

void AllpassDelay::setMaximumDelaySamples(long n) {
    // lastIndex follows capacity whether or not the allocation succeeded.
    if (n >= 1) tryReallocate(buffer, capacity, n);
    lastIndex = capacity - 1;
    if (delayInteger >= capacity) delayInteger = capacity - 1;
    clear();
}

void AllpassDelay::setDelayTime(float ms) {
    // The requested ms is kept as given, so later rate changes convert the original time.
    delayTime = ms;
    setDelaySamples(ms * samplesPerMs);
}

void AllpassDelay::setAudioSamplingRate(float rate) {
    const long n = scaledCapacity(capacity, rate, sampleRate, 4.0);
    if (!tryReallocate(buffer, capacity, n)) std::fill_n(buffer.get(), capacity, 0.f);
    lastIndex = capacity - 1;
    sampleRate = rate;
    samplesPerMs = rate * 0.001f;
    // The write index starts from the old delay, capped inside the new buffer; setDelayTime then
    // converts the stored ms at the new rate.
    writeIndex = std::min(delayInteger, capacity - 1);
    readIndex = 0;
    lastOutput = 0.f;
    setDelayTime(delayTime);
}

// ---------------------------------------------------------------------------
Diffuser::Diffuser()
    : buffer(allocateBuffer(4000)), length(200), capacity(4000), delayTime(4.535147f), tap1Time(2.267574f),
      tap2Time(2.267574f), coefficient(0.5f) {}

// Length equals capacity, and the time assumes 44100 Hz: 966 samples is about 21.9 ms. Both taps
// start at half the time.
Diffuser::Diffuser(int n, float g)
    : buffer(allocateBuffer(n)), length(std::max(n, 1)), capacity(std::max(n, 1)),
      delayTime(static_cast<float>(n) / 44100.f * 1000.f), tap1Time(delayTime * 0.5f), tap2Time(delayTime * 0.5f),
      coefficient(g) {}

void Diffuser::clear() { std::fill_n(buffer.get(), capacity, 0.f); }

void Diffuser::setDelayLength(int n) {
    // A length from 0 to capacity is taken and its time rebuilt at the current rate; anything else
    // is ignored.
    if (n < 0 || n > capacity) return;
    length = n;
    delayTime = static_cast<float>(n) / sampleRate * 1000.f;
    if (writeIndex >= n) writeIndex = 0;
    // A tap beyond a shrunken length would otherwise walk on up to the end
    // of the buffer before it wrapped.
    if (tap1Index >= n) tap1Index = 0;
    if (tap2Index >= n) tap2Index = 0;
}

void Diffuser::setDelayTime(float ms) {
    delayTime = ms;
    setDelayLength(static_cast<int>(roundIndex(ms * samplesPerMs, kIndexCeiling)));
}

void Diffuser::setMaxDelayLength(int n) {
    // The same size or a size below 1 does nothing, and a failed allocation keeps the old buffer.
    // Otherwise the new buffer is zeroed, writing restarts at 0, and length and taps are brought
    // inside it.
    if (n == capacity || n < 1) return;
    auto fresh = allocateBuffer(n);
    if (!fresh) return;
    buffer = std::move(fresh);
    capacity = n;
    writeIndex = 0;
    if (length > n) length = n;
    if (tap1Index >= length) tap1Index = 0;
    if (tap2Index >= length) tap2Index = 0;
}

void Diffuser::setAudioSamplingRate(float rate) {
    // The old rate is captured first because sampleRate and samplesPerMs change before the buffer
    // is scaled.
    const float oldRate = sampleRate;
    sampleRate = rate;
    samplesPerMs = rate * 0.001f;
    setMaxDelayLength(static_cast<int>(scaledCapacity(capacity, rate, oldRate, 0.0)));
    // Length and both taps are then converted from their stored ms at the new rate; a tap at or
    // beyond the new length keeps its index.
    setDelayLength(static_cast<int>(roundIndex(delayTime * samplesPerMs, kIndexCeiling)));
    setTapLength(tap1Index, tap1Time, static_cast<int>(roundIndex(tap1Time * samplesPerMs, kIndexCeiling)));
    setTapLength(tap2Index, tap2Time, static_cast<int>(roundIndex(tap2Time * samplesPerMs, kIndexCeiling)));
}

void Diffuser::placeTap(int& tapIndex, float& tapTime, int e) {
    tapTime = static_cast<float>(e) / sampleRate * 1000.f;
    // The tap trails the write index by e samples, wrapped by length.
    tapIndex = writeIndex - e;
    if (tapIndex < 0) tapIndex += length;
}

void Diffuser::setTapTime(int& tapIndex, float& tapTime, float ms) {
    tapTime = ms;
    // The time is stored even when e does not fit below the length.
    const int e = static_cast<int>(roundIndex(ms * samplesPerMs, kIndexCeiling));
    if (e < length) placeTap(tapIndex, tapTime, e);
}

void Diffuser::setTapLength(int& tapIndex, float& tapTime, int e) {
    if (e >= 0 && e < length) placeTap(tapIndex, tapTime, e);
}

// ---------------------------------------------------------------------------
ModulatedDiffuser::ModulatedDiffuser() {
    // Until a rate is set, the oscillator runs at 44100 Hz and 1 Hz.
    oscillator.init(44100.f);
    oscillator.setFrequency(1.f);
}

void ModulatedDiffuser::setModulationRate(float hz) {
    modulationRate = hz;
    oscillator.setFrequency(hz);
}

void ModulatedDiffuser::clear() {
    Diffuser::clear();
    line.clear();
    lastDelayed = 0.f;
}

void ModulatedDiffuser::setDelayLength(int n) {
    if (n < 0 || n > capacity) return;
    length = n;
    delayTime = static_cast<float>(n) / sampleRate * 1000.f;
    // Unlike the base version, the write index and taps are left untouched; the length is handed
    // to the inner line as a sample count.
    line.setDelaySamples(static_cast<float>(n));
}

void ModulatedDiffuser::setMaxDelayLength(int n) {
    Diffuser::setMaxDelayLength(n);
    // The inner line is resized to the same n, and the call is skipped for n below 1.
    if (n >= 1) line.setMaximumDelaySamples(n);
}

void ModulatedDiffuser::setAudioSamplingRate(float rate) {
    Diffuser::setAudioSamplingRate(rate);
    // The oscillator's step follows the new rate after the buffers are rescaled.
    oscillator.updateSamplingRate(rate);
}

// ---------------------------------------------------------------------------
RbjLowPass::RbjLowPass(float frequencyHz, float resonance) : frequency(frequencyHz), q(resonance) { recalculate(); }

void RbjLowPass::setFrequency(float hz) {
    // An unchanged frequency skips the trigonometry.
    if (std::fabs(hz - frequency) < 1e-12f) return;
    frequency = hz;
    recalculate();
}

void RbjLowPass::setResonance(float resonance) {
    if (std::fabs(resonance - q) < 1e-12f) return;
    q = resonance;
    recalculate();
}

void RbjLowPass::recalculate() {
    // The frequency passes through kvsp_belowNyquist before becoming w. Every coefficient is
    // divided by a0 = 1 + alpha, so before that division b0 and b2 are (1 - cos w) / 2 and b1 is 1
    // - cos w.
    const float w = static_cast<float>(2.0 * 3.141592653589793 * kvsp_belowNyquist(frequency, sampleRate) / sampleRate);
    const float cosW = std::cos(w);
    const float alpha = std::sin(w) * std::sinh(1.f / (2.f * q));
    const float n = 1.f / (1.f + alpha);
    section.a1 = -2.f * cosW * n;
    section.a2 = (1.f - alpha) * n;
    section.b0 = (1.f - cosW) / 2.f * n;
    section.b2 = section.b0;
    section.b1 = (1.f - cosW) * n;
}

void RbjLowPass::setAudioSamplingRate(float rate) {
    sampleRate = rate;
    // The state is cleared with every rate change, before the coefficients are recomputed.
    clear();
    recalculate();
}

void ButterworthLP4::clear() {
    // Both sections of the cascade share one frequency and are cleared and retuned together.
    lowQ.clear();
    highQ.clear();
}

void ButterworthLP4::setFrequency(float hz) {
    lowQ.setFrequency(hz);
    highQ.setFrequency(hz);
}

void ButterworthLP4::setAudioSamplingRate(float rate) {
    lowQ.setAudioSamplingRate(rate);
    highQ.setAudioSamplingRate(rate);
}

// ---------------------------------------------------------------------------
CmooreShelf::CmooreShelf(std::uint8_t shelfType) : type(shelfType) { recalculate(); }

void CmooreShelf::setFrequency(float hz) {
    if (std::fabs(hz - frequency) < 1e-12f) return;
    frequency = hz;
    recalculate();
}

void CmooreShelf::setGain(float dB) {
    gain = dB;
    recalculate();
}

void CmooreShelf::recalculate() {
    // The linear gain moves either the pole or the zero. A -6 dB high shelf at f puts its zero
    // near 2f and its pole at f, while a +6 dB one puts its pole near 2f and its zero at f. At 0
    // dB s is 1, and the two coincide.
    const float s = std::pow(10.f, gain / 20.f);
    const double pi = 3.141592653589793;
    if (type == kHighShelf) {
        if (gain > 0.f) {
            zeroFrequency = frequency;
            poleFrequency = frequency * s;
        } else {
            zeroFrequency = frequency / s;
            poleFrequency = frequency;
        }
        // Each frequency becomes a radius exp(-pi f / rate).
        p = static_cast<float>(std::exp(-pi * poleFrequency / sampleRate));
        const float z = static_cast<float>(std::exp(-pi * zeroFrequency / sampleRate));
        h = (1.f - p) / (z - 1.f);
        c1 = -h;
        c2 = z * h;
    } else {
        // The low shelf mirrors this: a cut moves the pole up to f / s, and a boost moves the zero
        // up to f * s.
        if (gain < 0.f) {
            zeroFrequency = frequency;
            poleFrequency = frequency / s;
        } else {
            zeroFrequency = frequency * s;
            poleFrequency = frequency;
        }
        c1 = -1.f;
        c2 = static_cast<float>(std::exp(-pi * zeroFrequency / sampleRate));
        p = static_cast<float>(std::exp(-pi * poleFrequency / sampleRate));
    }
}

void CmooreShelf::setAudioSamplingRate(float rate) {
    sampleRate = rate;
    // As in the low-pass, a rate change clears the state before retuning.
    clear();
    recalculate();
}

// ---------------------------------------------------------------------------
void Lag::init(float rate) {
    time = 0.001f;
    // 1 ms at 44100 Hz gives exp(-1/44.1), about 0.978, and the state starts at 0.
    coefficient = std::exp(-1.f / (0.001f * rate));
    state = 0.f;
}

void Lag::setTime(float seconds, float rate) {
    time = seconds;
    // Computed in double: 5 ms at 44100 Hz gives exp(-1/220.5), about 0.9955.
    coefficient = static_cast<float>(std::exp(-1.0 / (static_cast<double>(rate) * seconds)));
}

}  // namespace tarnwick::dsp::halcyra
