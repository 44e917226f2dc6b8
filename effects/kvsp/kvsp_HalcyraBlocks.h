#pragma once
// The reverb's own small blocks: delay lines, all-pass diffusers, filters and
// smoothers. kvsp_Halcyra exposes them under its own scope (kvsp_Halcyra::Delay
// and so on); nothing outside the reverb uses them.
//
// Conventions: times in milliseconds, samples and coefficients in float.
// Every block starts at 44100 Hz until its setAudioSamplingRate is called.
// Constructors, setMaximumDelaySamples/setMaxDelayLength and
// setAudioSamplingRate allocate (main thread, while not processing); every
// other member runs on the audio thread and never allocates.
// A failed reallocation keeps the previous buffer and capacity.

#include "dsp/kvsp_biquad.h"
#include "dsp/kvsp_numeric.h"
#include "dsp/kvsp_tables.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <utility>

namespace tarnwick::dsp::halcyra {

// Runs its network's lines side by side as vector lanes, on the state of the
// blocks below (a friend of each).
class HallVerb;

// Conversion toward zero for a value that will index a buffer: NaN and
// negatives give 0 and anything at or above `ceiling` gives `ceiling`, so no
// out-of-range float ever reaches the integer conversion.
inline long truncateIndex(double x, long ceiling) {
    if (!(x >= 1.0)) return 0;
    if (x >= static_cast<double>(ceiling)) return ceiling;
    return static_cast<long>(x);
}

// Rounding of a non-negative position: truncation of x + 0.5, done in float
// as the block arithmetic is.
inline long roundIndex(float x, long ceiling) { return truncateIndex(x + 0.5f, ceiling); }

// Lengths never need more than this; it only bounds the float conversions.
inline constexpr long kIndexCeiling = 1L << 30;

// Capacity after a rate change: the old capacity scaled by the rate ratio,
// plus `margin`, rounded.
long scaledCapacity(long capacity, float newRate, float oldRate, double margin);

// Zero-filled buffer of n floats, or null when the allocation fails.
std::unique_ptr<float[]> allocateBuffer(long n);

// Replaces `buffer` by a zero-filled one of n floats and sets `capacity` to n.
// When the allocation fails both stay as they were and the answer is false.
bool tryReallocate(std::unique_ptr<float[]>& buffer, long& capacity, long n);

// ---------------------------------------------------------------------------
// Sine oscillator on the shared 512-entry table, linear interpolation.
class SineOsc {
public:
    static constexpr int kTableSize = kvsp_sine_table::kSize;

    SineOsc() { init(44100.f); }
    void init(float rate);
    void setFrequency(float hz);
    void updateSamplingRate(float rate);

    float process() {
        phase += increment;
        if (phase >= static_cast<float>(kTableSize))
            phase -= static_cast<float>(kTableSize);
        else if (phase < 0.f)
            phase += static_cast<float>(kTableSize);
        // The masks keep any phase inside the table, even one that a single
        // correction could not bring back.
        const int i = static_cast<int>(phase);
        const float f = phase - static_cast<float>(i);
        return (1.f - f) * table[i & (kTableSize - 1)] + f * table[(i + 1) & (kTableSize - 1)];
    }

    float getFrequency() const { return frequency; }
    float getIncrement() const { return increment; }

    friend class HallVerb;

private:
    const float* table = kvsp_shared<kvsp_sine_table>().values.data();
    float phase = 0.f;
    float increment = 0.f;
    float frequency = 0.f;
    float sampleRate = 44100.f;
};

// ---------------------------------------------------------------------------
// Plain integer delay line. The write comes before the read, so a delay of 0
// returns the input itself and a delay of n the input of n samples ago.
class Delay {
public:
    explicit Delay(long n);
    void clear();
    void setMaximumDelaySamples(long n);
    void setDelaySamples(long n);
    void setDelayTime(float ms);
    void setAudioSamplingRate(float rate);

    float process(float x) {
        buffer[writeIndex] = x;
        if (++writeIndex >= capacity) writeIndex = 0;
        const float y = buffer[readIndex];
        if (++readIndex >= capacity) readIndex = 0;
        return y;
    }

    long getCapacity() const { return capacity; }
    long getDelaySamples() const { return delaySamples; }
    float getDelayTime() const { return delayTime; }

    friend class HallVerb;

private:
    std::unique_ptr<float[]> buffer;
    long capacity;
    long readIndex = 0;
    long writeIndex;
    long delaySamples;
    float delayTime;
    float sampleRate = 44100.f;
    float samplesPerMs = 44.1f;
};

// ---------------------------------------------------------------------------
// Circular line whose wrap point is the delay length, with up to three read
// taps. Taps are read before the write, so tap k gives the input of
// tapSamples[k] samples ago and the main output that of `length` samples ago.
// A tap never sits beyond the length: such a request is refused (its time is
// kept and tried again at the next length or rate change).
class MultitapDelay {
public:
    static constexpr int kMaxTaps = 3;

    MultitapDelay(unsigned long n, int taps);
    void clear();
    void setMaximumDelaySamples(long n);
    void setDelaySamples(unsigned long n);
    void setDelayTime(float ms);
    void setDelayTime(int tap, float ms);
    void setDelaySamples(int tap, unsigned long s);
    void setAudioSamplingRate(float rate);

    float process(float x, float* taps) {
        const float out = buffer[index];
        for (int k = 0; k < tapCount; ++k) {
            taps[k] = buffer[tapIndex[k]];
            if (++tapIndex[k] >= length) tapIndex[k] = 0;
        }
        buffer[index] = x;
        if (++index >= length) index = 0;
        return out;
    }

    long getCapacity() const { return capacity; }
    long getLength() const { return length; }
    float getDelayTime() const { return delayTime; }
    long getTapSamples(int tap) const { return tapSamples[tap]; }
    long getTapIndex(int tap) const { return tapIndex[tap]; }
    float getTapTime(int tap) const { return tapTime[tap]; }

private:
    void placeTap(int tap, long s);
    void replaceTaps();

    std::unique_ptr<float[]> buffer;
    long capacity;
    long index = 0;
    long length;
    float delayTime;
    int tapCount;
    std::array<long, kMaxTaps> tapIndex{};
    std::array<long, kMaxTaps> tapSamples{};
    std::array<float, kMaxTaps> tapTime{};
    float sampleRate = 44100.f;
    float samplesPerMs = 44.1f;
};

// ---------------------------------------------------------------------------
// Fractional delay line read through a first-order all-pass interpolator with
// the simplified coefficient eta = 1 - frac(d); its delay is about d + 1.
class AllpassDelay {
public:
    explicit AllpassDelay(long n);
    void clear();
    void setMaximumDelaySamples(long n);
    void setDelaySamples(float d) {
        if (d < 1.f) d += 1.f;
        // The two samples read lie d + 1 and d + 2 behind the write, so d may
        // be at most capacity - 2 (also catches NaN and negative values).
        const float longest = static_cast<float>(capacity - 2 > 0 ? capacity - 2 : 0);
        if (!(d >= 0.f)) d = 0.f;
        if (d > longest) d = longest;
        delayInteger = static_cast<long>(d);
        eta = static_cast<float>(delayInteger) - d + 1.f;
        readIndex = writeIndex - (delayInteger + 1);
        if (readIndex < 0) readIndex += capacity;
    }
    void setDelayTime(float ms);
    void setAudioSamplingRate(float rate);

    float process(float x) {
        const float older = buffer[readIndex == 0 ? lastIndex : readIndex - 1];
        const float y = eta * (buffer[readIndex] - lastOutput) + older;
        lastOutput = y;
        if (++readIndex > lastIndex) readIndex = 0;
        buffer[writeIndex] = x;
        if (++writeIndex >= capacity) writeIndex = 0;
        return y;
    }

    long getCapacity() const { return capacity; }
    long getDelayInteger() const { return delayInteger; }
    float getEta() const { return eta; }

    friend class HallVerb;

private:
    std::unique_ptr<float[]> buffer;
    long capacity;
    long lastIndex;
    long readIndex = 0;
    long writeIndex;
    long delayInteger;
    float eta = 0.f;
    float lastOutput = 0.f;
    float delayTime;
    float sampleRate = 44100.f;
    float samplesPerMs = 44.1f;
};

// ---------------------------------------------------------------------------
// Schroeder all-pass section on an integer delay, with two read taps on its
// stored signal. Every index wraps at the length and stays below it, also
// after the length shrinks.
class Diffuser {
public:
    Diffuser();
    Diffuser(int n, float g);
    virtual ~Diffuser() = default;
    Diffuser(const Diffuser&) = delete;
    Diffuser& operator=(const Diffuser&) = delete;

    virtual void clear();
    virtual void setDelayLength(int n);
    virtual void setMaxDelayLength(int n);
    virtual void setAudioSamplingRate(float rate);

    void setDelayTime(float ms);
    void setTap1Time(float ms) { setTapTime(tap1Index, tap1Time, ms); }
    void setTap2Time(float ms) { setTapTime(tap2Index, tap2Time, ms); }
    void setTap1Length(int e) { setTapLength(tap1Index, tap1Time, e); }
    void setTap2Length(int e) { setTapLength(tap2Index, tap2Time, e); }
    void setCoefficient(float g) { coefficient = g; }

    float process(float x) {
        const float a = buffer[writeIndex];
        const float v = kvsp_flushDenormal(x - coefficient * a);
        buffer[writeIndex] = v;
        if (++writeIndex >= length) writeIndex = 0;
        return a + coefficient * v;
    }

    float process(float x, float* taps) {
        taps[0] = buffer[tap1Index];
        taps[1] = buffer[tap2Index];
        if (++tap1Index >= length) tap1Index = 0;
        if (++tap2Index >= length) tap2Index = 0;
        return process(x);
    }

    int getLength() const { return length; }
    int getCapacity() const { return capacity; }
    int getWriteIndex() const { return writeIndex; }
    int getTap1Index() const { return tap1Index; }
    int getTap2Index() const { return tap2Index; }
    float getDelayTime() const { return delayTime; }
    float getTap1Time() const { return tap1Time; }
    float getTap2Time() const { return tap2Time; }
    float getCoefficient() const { return coefficient; }

    friend class HallVerb;

protected:
    void placeTap(int& tapIndex, float& tapTime, int e);
    void setTapTime(int& tapIndex, float& tapTime, float ms);
    void setTapLength(int& tapIndex, float& tapTime, int e);

    std::unique_ptr<float[]> buffer;
    int length;
    int capacity;
    int writeIndex = 0;
    int tap1Index = 0;
    int tap2Index = 0;
    float delayTime;
    float tap1Time;
    float tap2Time;
    float coefficient;
    float sampleRate = 44100.f;
    float samplesPerMs = 44.1f;
};

// ---------------------------------------------------------------------------
// All-pass section whose loop delay is swept by a sine: the loop runs on an
// AllpassDelay read at length + depth x sine (depth in samples, not rescaled
// with the rate). With coefficient 0 it is a modulated delay of about
// length + 1 samples. The inherited buffer is kept but not read.
class ModulatedDiffuser : public Diffuser {
public:
    ModulatedDiffuser();

    void clear() override;
    void setDelayLength(int n) override;
    void setMaxDelayLength(int n) override;
    void setAudioSamplingRate(float rate) override;

    void setModulationRate(float hz);
    void setModulationDepth(float samples) { modulationDepth = samples; }

    float process(float x) {
        const float v = kvsp_flushDenormal(x - coefficient * lastDelayed);
        const float s = oscillator.process();
        float d = modulationDepth * s + static_cast<float>(length);
        if (d < 1.f) d += 1.f;
        line.setDelaySamples(d);
        const float y = line.process(v);
        lastDelayed = y;
        return y + coefficient * v;
    }

    const AllpassDelay& getLine() const { return line; }
    float getModulationRate() const { return modulationRate; }

    friend class HallVerb;

private:
    float modulationRate = 1.f;
    float modulationDepth = 8.f;
    SineOsc oscillator;
    AllpassDelay line{4096};
    float lastDelayed = 0.f;
};

// ---------------------------------------------------------------------------
// Biquad low-pass after the RBJ cookbook, with the alternating denormal
// offset on the older output.
class RbjLowPass {
public:
    RbjLowPass(float frequencyHz, float q);
    void clear() { section.clear(); }
    void setFrequency(float hz);
    void setResonance(float q);
    void recalculate();
    void setAudioSamplingRate(float rate);

    float process(float x) { return section.process<kvsp_denormals::kAlternatingOffset>(x); }

    float getB0() const { return section.b0; }
    float getB1() const { return section.b1; }
    float getA1() const { return section.a1; }
    float getA2() const { return section.a2; }

private:
    kvsp_biquad<> section;
    float frequency;
    float q;
    float sampleRate = 44100.f;
};

// Fourth-order Butterworth low-pass: two sections with the rounded section
// Qs 0.54 and 1.31, the 1.31 section first.
class ButterworthLP4 {
public:
    ButterworthLP4() = default;
    void clear();
    void setFrequency(float hz);
    void setAudioSamplingRate(float rate);
    float process(float x) { return lowQ.process(highQ.process(x)); }

private:
    RbjLowPass lowQ{1000.f, 0.54f};
    RbjLowPass highQ{1000.f, 1.31f};
};

// First-order shelf. High shelf (type 1): gain 1 at DC and about s = 10^(G/20)
// at high frequencies. Low shelf (any other type): magnitude about 1 at
// Nyquist and s at DC, with inverted polarity (c1 = -1).
class CmooreShelf {
public:
    static constexpr std::uint8_t kHighShelf = 1;
    static constexpr std::uint8_t kLowShelf = 0;

    explicit CmooreShelf(std::uint8_t type);
    void setFrequency(float hz);
    void setGain(float dB);
    void recalculate();
    void setAudioSamplingRate(float rate);
    void clear() { x1 = y1 = previousY = 0.f; }

    float process(float x) {
        previousY = y1;
        const float y = c1 * x + c2 * x1 + p * y1;
        x1 = x;
        y1 = y;
        return y;
    }

    float getGain() const { return gain; }

private:
    float p = 0.f, c1 = 0.f, c2 = 0.f;
    float x1 = 0.f, y1 = 0.f, previousY = 0.f;
    float frequency = 1000.f;
    float gain = 0.f;
    float poleFrequency = 1000.f, zeroFrequency = 1000.f;
    float h = 0.f;
    float sampleRate = 44100.f;
    std::uint8_t type;
};

// One-pole smoother towards a target; flushes so that a settled state is 0,
// never subnormal.
struct Lag {
    float time = 0.001f;
    float coefficient = 0.f;
    float state = 0.f;
    float target = 0.f;

    void init(float rate);
    void setTime(float seconds, float rate);
    float step() {
        state = kvsp_flushDenormal((state - target) * coefficient + target);
        return state;
    }
};

}  // namespace tarnwick::dsp::halcyra

namespace tarnwick::dsp::halcyra {

// Settings shared by the processor and its algorithms, by index 0 to 2.
inline constexpr std::array<float, 3> kRolloffValues = {
    0.5f,     // darkest: one-pole damping coefficient at 44100 Hz
    0.2f,     // medium
    0.0005f,  // brightest: nearly no damping
};
inline constexpr std::array<float, 3> kDiffusionValues = {0.56f, 0.70f, 0.80f};  // all-pass gains

// One-pole low-pass in a feedback line: z = c z + (1 - c) w.
struct Damping {
    float coefficient = 0.0005f;
    float state = 0.f;
    float process(float w) {
        state = coefficient * state + (1.f - coefficient) * w;
        return state;
    }
};

// Damping coefficient for a rolloff index at a rate, the values being given
// for 44100 Hz. Answers false, leaving `c` unset, when the result would not be
// below 1 (no damping can be that strong; the caller keeps what it has).
inline bool rolloffCoefficient(int index, float rate, float& c) {
    const float value = kRolloffValues[static_cast<std::size_t>(index)] * 44100.f / rate;
    if (!(value < 1.f)) return false;
    c = value;
    return true;
}

// Gain per pass of a feedback line of nominal length lengthMs (scaled by
// size) for -60 dB after reverbTime seconds: 10^(-3 L / T), capped at 0.997.
float lineGain(float lengthMs, float size, float reverbTime);

// Room for a network line at 192 kHz and the largest size, plus 256 samples:
// truncate(t x 2 x 192) + 256 for a nominal length t in ms.
constexpr long lineCapacity(float ms) { return static_cast<long>(ms * 2.f * 192.f) + 256; }

template <std::size_t N, std::size_t... I>
std::array<Delay, N> makeLineDelays(const std::array<float, N>& ms, std::index_sequence<I...>) {
    return {Delay(lineCapacity(ms[I]))...};
}

// One delay line per nominal length, each sized by lineCapacity.
template <std::size_t N>
std::array<Delay, N> makeLineDelays(const std::array<float, N>& ms) {
    return makeLineDelays(ms, std::make_index_sequence<N>{});
}

// The feedback networks of the hall and the ambience share these three steps.

// Every line's damping takes the rolloff's coefficient at the rate; a rolloff
// that gives none leaves them as they are.
template <std::size_t N>
void applyRolloff(std::array<Damping, N>& damping, int rolloff, float rate) {
    float c;
    if (!rolloffCoefficient(rolloff, rate, c)) return;
    for (auto& d : damping) d.coefficient = c;
}

// Each line's gain per pass, from its nominal length, the size and the time.
template <std::size_t N>
void computeLineGains(std::array<float, N>& gains, const std::array<float, N>& ms, float size, float reverbTime) {
    for (std::size_t k = 0; k < N; ++k) gains[k] = lineGain(ms[k], size, reverbTime);
}

// Each line's delay: its nominal length scaled by size, less the diffuser
// that follows it in the loop, and at least 1 ms.
template <std::size_t N>
void sizeLineDelays(std::array<Delay, N>& delays, const std::array<float, N>& ms, float size, float diffuserMs) {
    for (std::size_t k = 0; k < N; ++k) delays[k].setDelayTime(std::max(1.f, ms[k] * size - diffuserMs));
}

}  // namespace tarnwick::dsp::halcyra
