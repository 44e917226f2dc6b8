/*
 * A mono distortion with one algorithm chosen at a time. setParameter stores the algorithm index,
 * the three knobs, the gains and the mix, and updateKnobs turns the knobs into working values for
 * the current algorithm only. process applies the input gain, runs the algorithm and blends the
 * result with the untouched input. withAlgorithm turns the runtime index into a compile-time
 * constant, so runAlgorithm<Alg> and processPair are built once per algorithm. processBlockStereo
 * runs two instances as a pair, four samples at a time where the algorithm and the buffers allow.
 * The noise algorithm draws from a per-thread seed shared by every instance on that thread.
 */
#include "effects/kvsp/kvsp_Kessan.h"
#include "dsp/kvsp_names.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <type_traits>

namespace {

// The noise generator's state, shared by every distortion on one thread (the
// two channels of a stereo pair draw from it in turn). Initial-exec TLS: the
// slot exists from the thread's start, so the first draw on the audio thread
// never makes the loader allocate this library's thread block.
thread_local std::int32_t kvsp_randSeed __attribute__((tls_model("initial-exec"))) = 1337;

// These keep getAlgorithmName and getKnobName indexing inside the name tables.
static_assert(kvsp_names::kKessanAlgorithms.size() == kvsp_Kessan::kAlgorithmCount);
static_assert(kvsp_names::kKessanKnobs.size() == kvsp_Kessan::kAlgorithmCount);

// Calls f with the algorithm as a compile-time constant, so that each
// algorithm gets its own inlined loop; an unknown index runs as kThru.
template <class F>
decltype(auto) withAlgorithm(int alg, F&& f) {
    using K = kvsp_Kessan;
    // setParameter can leave -1 or 14 (kAlgorithmCount) here; both fall to default and run as
    // kThru.
    switch (alg) {
    case K::kFuzz: return f(std::integral_constant<int, K::kFuzz>{});
    case K::kSaturate: return f(std::integral_constant<int, K::kSaturate>{});
    case K::kDistort: return f(std::integral_constant<int, K::kDistort>{});
    case K::kClip: return f(std::integral_constant<int, K::kClip>{});
    case K::kWarp: return f(std::integral_constant<int, K::kWarp>{});
    case K::kDegrade: return f(std::integral_constant<int, K::kDegrade>{});
    case K::kRingMod: return f(std::integral_constant<int, K::kRingMod>{});
    case K::kXNoise: return f(std::integral_constant<int, K::kXNoise>{});
    case K::kOctaver: return f(std::integral_constant<int, K::kOctaver>{});
    case K::kWavy: return f(std::integral_constant<int, K::kWavy>{});
    case K::kRectify: return f(std::integral_constant<int, K::kRectify>{});
    case K::kTubeClip: return f(std::integral_constant<int, K::kTubeClip>{});
    case K::kNerdRage: return f(std::integral_constant<int, K::kNerdRage>{});
    default: return f(std::integral_constant<int, K::kThru>{});
    }
}

// 1 - (k - 1)^2: 0 at 0, 0.75 at one half, 1 at 1.
float easeIn(float k) { return 1.f - (k - 1.f) * (k - 1.f); }

// Truncation toward zero that never converts a value outside the integer's
// range (or not a number): those land on the nearest end, or on zero.
std::int64_t truncateToInt64(float v) {
    // 2^62 is exact as a float and well inside int64, so the clamped value always converts.
    constexpr float kLimit = 4611686018427387904.f;  // 2^62
    // Not a number is the only value unequal to itself.
    if (!(v == v)) return 0;
    return static_cast<std::int64_t>(std::clamp(v, -kLimit, kLimit));
}

// The negated test also sends not a number to low. Example: 1e10 with high 1 << 30 returns 1 <<
// 30.
int truncateToInt(float v, int low, int high) {
    if (!(v >= static_cast<float>(low))) return low;
    if (v >= static_cast<float>(high)) return high;
    return static_cast<int>(v);
}

// processPair may batch four samples only for the algorithms listed here; every other one runs one
// sample at a time.
constexpr bool isMemoryless(int alg) {
    return alg == kvsp_Kessan::kThru || alg == kvsp_Kessan::kSaturate || alg == kvsp_Kessan::kDistort ||
           alg == kvsp_Kessan::kClip || alg == kvsp_Kessan::kWarp || alg == kvsp_Kessan::kWavy;
}

// True when the two ranges of count floats share no byte. Example: a at 0x1000, b at 0x1010, count
// 4 gives 16 bytes, and 0x1010 <= 0x1010, so they are disjoint.
bool disjoint(const float* a, const float* b, int count) {
    const auto pa = reinterpret_cast<std::uintptr_t>(a);
    const auto pb = reinterpret_cast<std::uintptr_t>(b);
    const auto bytes = static_cast<std::uintptr_t>(count) * sizeof(float);
    return pa + bytes <= pb || pb + bytes <= pa;
}

}  // namespace

// ---------------------------------------------------------------- building blocks

float kvsp_Kessan::MXRDistortion::process(float x) const {
    // drive 0..1 scales the input by 1 to about 32.4 before the clamp. Not a number fails both
    // comparisons and is caught by the third test.
    float v = x * (1.f + 31.415926f * drive);
    if (v > 1.f)
        v = 1.f;
    else if (v < -1.f)
        v = -1.f;
    else if (!(v == v))
        v = 0.f;  // not a number reads the silent entry
    // Maps -1..1 onto positions 1..511. Example: v = 0 gives p = 256, f = 0, so only entry 256
    // counts; v = 1 reads entries 511 and 512, the table's last.
    const float p = v * 255.f + 256.f;
    const int i = static_cast<int>(p);  // 1 .. 511
    const float f = p - static_cast<float>(i);
    return ((1.f - f) * kMXRTable[static_cast<std::size_t>(i)] + f * kMXRTable[static_cast<std::size_t>(i + 1)]) *
           level;
}

// 1.1920929e-07 on return is 2^-23, which undoes the scaling here.
float kvsp_Kessan::BitReducer::process(float x) {
    const std::int64_t q = truncateToInt64(x * 8388608.f);
    std::int64_t h;
    // A refresh resets counter to period, so the held value is renewed every period + 1 samples.
    if (counter == 0) {
        held = q;
        counter = period;
        h = q;
    } else {
        counter -= 1;
        h = held;
    }
    // Clearing low bits of a negative number rounds it toward minus infinity.
    const std::uint64_t mask = ~((std::uint64_t{1} << shift) - 1u);
    // The mask is built unsigned, so a shift of up to 63 stays defined. Example: shift 8 with q =
    // h = 300 gives 256.
    const auto masked = static_cast<std::int64_t>(static_cast<std::uint64_t>(q | h) & mask);
    return static_cast<float>(masked) * 1.1920929e-07f;
}

void kvsp_Kessan::SineOscillator::init(float rate) {
    sampleRate = rate;
    frequency = 0.f;
    phase = 0.f;
    increment = 0.f;
}

void kvsp_Kessan::SineOscillator::setFrequency(float hz) {
    frequency = hz;
    // The increment counts table positions per sample, 512 per cycle. Example: 440 Hz at 44100 Hz
    // gives about 5.11.
    increment = hz * 512.f / sampleRate;
}

void kvsp_Kessan::SineOscillator::updateSamplingRate(float rate) {
    sampleRate = rate;
    // With no frequency set yet, the increment stays 0.
    if (frequency > 0.f) increment = frequency * 512.f / sampleRate;
}

float kvsp_Kessan::SineOscillator::process() {
    // One wrap covers any increment smaller than a table length in either direction.
    phase += increment;
    if (phase >= 512.f)
        phase -= 512.f;
    else if (phase < 0.f)
        phase += 512.f;
    // An increment of a table length or more (or not a number) restarts the
    // cycle rather than reading outside the table.
    if (!(phase >= 0.f && phase < 512.f)) phase = 0.f;
    const int i = static_cast<int>(phase);
    const float f = phase - static_cast<float>(i);
    // (i + 1) & 511 wraps the second read from entry 511 to entry 0.
    return (1.f - f) * table[static_cast<std::size_t>(i)] + f * table[static_cast<std::size_t>((i + 1) & 511)];
}

// ---------------------------------------------------------------- processor

kvsp_Kessan::kvsp_Kessan() {
    // The oscillator runs at 44100 Hz until setAudioSamplingRate is called.
    ringOscillator.init(44100.f);
    mirrorBuffer.fill(0.f);
    clear();
}

// The filters are reset by assigning default-constructed ones.
void kvsp_Kessan::clear() {
    fuzzDcBlocker = kvsp_filter_dc_blocker{};
    octaveDcBlocker = kvsp_filter_dc_blocker{};
    rectifyDcBlocker = kvsp_filter_dc_blocker{};
    fuzz.drive = 0.f;
    fuzz.level = 1.f;
    bitReducer = BitReducer{};
    rateStep = 1.f;
    ratePhase = 0.f;
    heldInput = 0.f;
    ringOscillator.phase = 0.f;
    ringDepth = 0.f;
    octaveFlipFlop = true;
    previousInput = 0.f;
    mirrorBuffer.fill(0.f);
    writeIndex = 0;
    readIndex = 0;
    mirrorGain = 1.f;
    // Some fields reset above (fuzz drive, the bit reducer's shift and period, rateStep) come from
    // the knobs, so updateKnobs restores them for the current algorithm.
    updateKnobs();
}

void kvsp_Kessan::setAudioSamplingRate(float rate) {
    kvsp_block::setAudioSamplingRate(rate);
    // The oscillator rescales its increment so that its frequency in hertz is kept.
    ringOscillator.updateSamplingRate(rate);
    noiseFilter.setAudioSamplingRate(rate);
}

void kvsp_Kessan::setParameter(int index, float value) {
    switch (index) {
    // Examples: 13.7 becomes 13 (kNerdRage), 14.2 becomes 14 and plays as THRU, -1.5 becomes -1,
    // and 1e9 is set to -1 without a conversion. The knobs' working values are not recomputed
    // here.
    case kAlgorithm:
        // Every number outside 0..13 plays as THRU; far ones are not converted.
        algorithm = (value > -2.f && value < 15.f) ? static_cast<int>(value) : -1;
        break;
    case kKnob1:
        knob1 = value;
        updateKnobs();
        break;
    case kKnob2:
        knob2 = value;
        updateKnobs();
        break;
    case kKnob3:
        knob3 = value;
        updateKnobs();
        break;
    // dB to linear gain, 10^(dB / 20): -6 dB gives about 0.501.
    case kInputDb: inputGain = std::pow(10.f, value * 0.05f); break;
    case kOutputDb: outputGain = std::pow(10.f, value * 0.05f); break;
    case kMix: mix = value; break;
    default: break;
    }
}

// Working values of the other algorithms keep whatever they were last set to.
void kvsp_Kessan::updateKnobs() {
    const float k1 = knob1, k2 = knob2, k3 = knob3;
    switch (algorithm) {
    case kFuzz:
        fuzz.drive = k1;
        fuzz.level = 1.f;
        break;
    // The pre-gain runs from 1.5 to 16.5 across the knob.
    case kSaturate: saturator.setPreGain(1.5f + 15.f * k1); break;
    case kDistort:
        sigmoid.setDistortionAmount(k1);
        sigmoid.setPreGain(1.f + 4.f * k2);
        break;
    case kClip:
        clipGain = 1.f + 9.f * k1;
        clipLow = -k2;
        clipHigh = k3;
        break;
    // With warpFactor = (0.5 + 4 * k1) * 2π, an input of 1 spans 0.5 to 4.5 sine cycles.
    case kWarp: warpFactor = static_cast<double>(0.5f + 4.f * k1) * 6.283185307179586; break;
    case kDegrade:
        // rateStep runs from 1 to 0.01: at k1 = 1 a new input is taken about every 100 samples.
        rateStep = 1.f - 0.99f * k1;
        // 8 to 24 bits cleared across the knob; a shift of 64 or more would not be a shift.
        bitReducer.shift = k2 == 0.f ? 0 : truncateToInt(24.f - 16.f * (1.f - k2), 0, 63);
        // Period 0..100 refreshes the held value every 1 to 101 samples.
        bitReducer.period = truncateToInt(k3 * 100.f, 0, 1 << 30);
        break;
    case kRingMod:
        ringDepth = k1;
        // Carrier 40 to 840 Hz.
        ringOscillator.setFrequency(40.f + 800.f * k2);
        ringDrive = 1.f + 2.f * k3;
        break;
    case kXNoise:
        noiseAmount = easeIn(k1);
        // Band centre from 50 to 3050 Hz, resonance from 1 to 8.
        noiseFilter.setFrequency(50.f + 3000.f * k2);
        noiseFilter.setResonance(1.f + 7.f * k3);
        break;
    case kOctaver:
        dryLevel = easeIn(k1);
        subLevel = easeIn(k2);
        upLevel = easeIn(k3);
        break;
    case kWavy:
        waveDepth = k1;
        waveFrequency = static_cast<float>(static_cast<double>(k2) * 62.83185307179586);
        break;
    case kRectify:
        // Slope 1 leaves the negative half unchanged, 0 removes it, and -1 flips it (full-wave).
        slope = 1.f - 2.f * k1;
        rounding = k2;
        break;
    case kTubeClip:
        tubeDrive = 1.f + 9.f * k1;
        tubeWet = k3;
        tubeDry = 1.f - k3;
        // A knee whose arc of radius R leaves the line c = a with slope 1 and
        // meets the ceiling with slope 0, r = R / sqrt(2) further on.
        kneeRadius =
            static_cast<float>(static_cast<double>(ceiling) / 0.41421356237309515 * static_cast<double>(1.f - k2));
        // With ceiling 1 and k2 = 0, kneeRadius is about 2.414 and arcRadius about 3.414.
        arcRadius = static_cast<float>(static_cast<double>(kneeRadius) * 1.4142135623730951);
        // Example: k2 = 0 gives kneeStart 0, so the knee spans the whole range. k2 = 1 makes both
        // radii 0 and kneeStart 1, a hard clip.
        kneeStart = ceiling - (arcRadius - kneeRadius);
        break;
    case kNerdRage:
        // The threshold is compared with in * in: k1 = 1 passes amplitudes above about 0.447.
        mirrorThreshold = 0.2f * (k1 * k1);
        mirrorDecay = easeIn(k2);
        mirrorOutput = easeIn(k3);
        break;
    default: break;
    }
}

float kvsp_Kessan::processFuzz(float in) { return fuzzDcBlocker.process(fuzz.process(in)); }

float kvsp_Kessan::processSaturate(float in) { return saturator.process(in); }

float kvsp_Kessan::processDistort(float in) { return sigmoid.process(in); }

float kvsp_Kessan::processClip(float in) {
    // clipLow is -k2, so k2 = 0 clips every negative sample to 0.
    const float v = in * clipGain;
    if (v > clipHigh) return clipHigh;
    if (v < clipLow) return clipLow;
    return v;
}

float kvsp_Kessan::processSineWarp(float in) {
    return static_cast<float>(std::sin(static_cast<double>(in) * warpFactor));
}

float kvsp_Kessan::processDegrade(float in) {
    // A phase accumulator: whenever it reaches 1 a new input is held, and the fraction is kept.
    // Example: rateStep 0.25 takes every fourth input.
    ratePhase += rateStep;
    float v;
    if (ratePhase >= 1.f) {
        heldInput = in;
        ratePhase -= 1.f;
        v = in;
    } else {
        v = heldInput;
    }
    return bitReducer.process(v);
}

float kvsp_Kessan::processAM(float in) {
    // A drive above 1 pushes the sine into the clamp and squares off its peaks.
    float s = ringOscillator.process() * ringDrive;
    if (s > 1.f)
        s = 1.f;
    else if (s < -1.f)
        s = -1.f;
    // The gain blends toward 1: depth 0 leaves the input as it is, depth 1 multiplies it by the
    // carrier alone.
    return in * (s * ringDepth + (1.f - ringDepth));
}

float kvsp_Kessan::processNoiseMultiply(float in) {
    // A wrapping 32-bit multiply, done unsigned so that the wrap is defined.
    kvsp_randSeed = static_cast<std::int32_t>(static_cast<std::uint32_t>(kvsp_randSeed) * 16807u);
    // The scale is 2^-31, so n lies in about -1..1. A seed of 0 stays 0, and then the input passes
    // unchanged.
    const float n = static_cast<float>(kvsp_randSeed) * 4.656613e-10f;
    const float b = noiseFilter.process(n);
    return in * (1.f + noiseAmount * b);
}

// The flip-flop toggles on each rise from a negative sample to a positive one. The sub signal
// keeps the positive half of every other cycle, an octave down, and fabs gives the octave up. A
// crossing through an exact 0 sample is not counted.
float kvsp_Kessan::processOctaver(float in) {
    float sub = 0.f;
    if (in > 0.f) {
        if (previousInput < 0.f) octaveFlipFlop = !octaveFlipFlop;
        sub = octaveFlipFlop ? in : 0.f;
    }
    previousInput = in;
    const float s = dryLevel * in + subLevel * sub + upLevel * std::fabs(in);
    return octaveDcBlocker.process(s);
}

float kvsp_Kessan::processWavy(float in) { return in + waveDepth * std::sin(waveFrequency * in); }

float kvsp_Kessan::processRectify(float in) {
    float s;
    // Rounding blends the linear shape toward squared terms.
    if (in < 0.f)
        s = (1.f - rounding) * slope * in + rounding * (in * in);
    else
        s = (1.f - rounding) * in + rounding * (slope * in + (1.f - slope) * (in * in));
    return rectifyDcBlocker.process(s);
}

float kvsp_Kessan::processTubeClip(float in) {
    const float v = tubeDrive * in;
    // Example: v = 1 gives t = 0.5 * 2.41^2 - 1, about 1.904. With kneeStart 0 that lands in the
    // knee: u is about -0.51 and c about 0.962.
    const float t = v > -1.41f ? 0.5f * ((1.41f + v) * (1.41f + v)) - 1.f : -1.f;
    const float a = std::fabs(t);
    const float w = t < 0.f ? -tubeWet : tubeWet;
    float c;
    if (a < kneeStart)
        c = a;
    else if (a > kneeStart + kneeRadius)
        c = ceiling;
    else {
        // u runs from -kneeRadius to 0 across the knee, so c meets kneeStart at one end and the
        // ceiling at the other.
        const float u = a - kneeStart - kneeRadius;
        c = ceiling - arcRadius + std::sqrt(arcRadius * arcRadius - u * u);
    }
    // The dry part takes the input before tubeDrive.
    return tubeDry * in + w * c;
}

float kvsp_Kessan::processMirror(float in) {
    float y;
    // Loud samples are recorded and passed through. Quiet ones replay the buffer backwards from
    // the write position down to entry 0, inverted. Each pass past entry 0 restarts at the write
    // position with the gain multiplied by mirrorDecay.
    if (in * in > mirrorThreshold) {
        const int i = writeIndex;
        mirrorBuffer[static_cast<std::size_t>(i)] = in;
        writeIndex = i >= kMirrorLength - 1 ? 0 : i + 1;
        readIndex = writeIndex;
        mirrorGain = 1.f;
        y = in;
    } else {
        const int j = readIndex;
        readIndex = j - 1;
        y = -mirrorBuffer[static_cast<std::size_t>(j)] * mirrorGain;
        if (j <= 0) {
            readIndex = writeIndex;
            mirrorGain *= mirrorDecay;
        }
    }
    return y * mirrorOutput;
}

template <int Alg>
float kvsp_Kessan::runAlgorithm(float in) {
    // Each instantiation holds only its own algorithm's call. Any other constant passes the input
    // through, as kThru does.
    if constexpr (Alg == kFuzz)
        return processFuzz(in);
    else if constexpr (Alg == kSaturate)
        return processSaturate(in);
    else if constexpr (Alg == kDistort)
        return processDistort(in);
    else if constexpr (Alg == kClip)
        return processClip(in);
    else if constexpr (Alg == kWarp)
        return processSineWarp(in);
    else if constexpr (Alg == kDegrade)
        return processDegrade(in);
    else if constexpr (Alg == kRingMod)
        return processAM(in);
    else if constexpr (Alg == kXNoise)
        return processNoiseMultiply(in);
    else if constexpr (Alg == kOctaver)
        return processOctaver(in);
    else if constexpr (Alg == kWavy)
        return processWavy(in);
    else if constexpr (Alg == kRectify)
        return processRectify(in);
    else if constexpr (Alg == kTubeClip)
        return processTubeClip(in);
    else if constexpr (Alg == kNerdRage)
        return processMirror(in);
    else
        return in;
}

float kvsp_Kessan::runAlgorithm(int alg, float in) {
    return withAlgorithm(alg, [&](auto a) { return runAlgorithm<decltype(a)::value>(in); });
}

// The dry part is the original x, without the input gain. Example: mix 0.25 gives a quarter wet
// and three quarters dry.
float kvsp_Kessan::process(float x) {
    const float in = x * inputGain;
    const float y = runAlgorithm(algorithm, in);
    return y * outputGain * mix + x * (1.f - mix);
}

void kvsp_Kessan::processBlock(const float* input, float* output, int count) {
    // Each output is written after its input is read, so input and output may be the same buffer.
    for (int i = 0; i < count; ++i) output[i] = process(input[i]);
}

template <int Alg>
void kvsp_Kessan::processPair(kvsp_Kessan& left, kvsp_Kessan& right, const float* leftIn, const float* rightIn,
                              float* leftOut, float* rightOut, int count, bool fourAtATime) {
    // The gains and mix are read once here; no algorithm call changes them.
    const float inL = left.inputGain, outL = left.outputGain, mixL = left.mix;
    const float inR = right.inputGain, outR = right.outputGain, mixR = right.mix;
    int i = 0;
    if constexpr (isMemoryless(Alg)) {
        if (fourAtATime) {
            for (; i + 4 <= count; i += 4) {
                float xl[4], xr[4], yl[4], yr[4];
                for (int k = 0; k < 4; ++k) {
                    xl[k] = leftIn[i + k];
                    xr[k] = rightIn[i + k];
                }
                for (int k = 0; k < 4; ++k) {
                    yl[k] = left.runAlgorithm<Alg>(xl[k] * inL) * outL * mixL + xl[k] * (1.f - mixL);
                    yr[k] = right.runAlgorithm<Alg>(xr[k] * inR) * outR * mixR + xr[k] * (1.f - mixR);
                }
                for (int k = 0; k < 4; ++k) {
                    leftOut[i + k] = yl[k];
                    rightOut[i + k] = yr[k];
                }
            }
        }
    }
    // This loop takes the remaining samples and every algorithm that is not memoryless. Left runs
    // before right in each frame, as in the per-sample path, which keeps the order of draws from
    // the shared noise seed.
    for (; i < count; ++i) {
        const float xl = leftIn[i];
        leftOut[i] = left.runAlgorithm<Alg>(xl * inL) * outL * mixL + xl * (1.f - mixL);
        const float xr = rightIn[i];
        rightOut[i] = right.runAlgorithm<Alg>(xr * inR) * outR * mixR + xr * (1.f - mixR);
    }
}

void kvsp_Kessan::processBlockStereoPerSample(kvsp_Kessan& left, kvsp_Kessan& right, const float* leftIn,
                                              const float* rightIn, float* leftOut, float* rightOut, int count) {
    for (int i = 0; i < count; ++i) {
        leftOut[i] = left.process(leftIn[i]);
        rightOut[i] = right.process(rightIn[i]);
    }
}

void kvsp_Kessan::processBlockStereo(kvsp_Kessan& left, kvsp_Kessan& right, const float* leftIn, const float* rightIn,
                                     float* leftOut, float* rightOut, int count) {
    // A count of 0 or less does nothing.
    if (count < 1) return;
    // processPair runs one algorithm for both instances, so a pair that differs goes one sample at
    // a time.
    if (left.algorithm != right.algorithm) {
        processBlockStereoPerSample(left, right, leftIn, rightIn, leftOut, rightOut, count);
        return;
    }
    // Four at a time reads four inputs before writing four outputs: that
    // matches the per-sample order only when each output either is its own
    // input or overlaps no other buffer.
    const bool fourAtATime = (leftIn == leftOut || disjoint(leftIn, leftOut, count)) &&
                             (rightIn == rightOut || disjoint(rightIn, rightOut, count)) &&
                             disjoint(leftIn, rightOut, count) && disjoint(rightIn, leftOut, count) &&
                             disjoint(leftOut, rightOut, count);
    withAlgorithm(left.algorithm, [&](auto a) {
        processPair<decltype(a)::value>(left, right, leftIn, rightIn, leftOut, rightOut, count, fourAtATime);
    });
}

// Reads and writes only the calling thread's seed.
std::int32_t kvsp_Kessan::randSeed() { return kvsp_randSeed; }

void kvsp_Kessan::setRandSeed(std::int32_t seed) { kvsp_randSeed = seed; }

const char* kvsp_Kessan::getAlgorithmName(int alg) {
    if (alg < 0 || alg >= kAlgorithmCount) return "-";
    return kvsp_names::kKessanAlgorithms[static_cast<std::size_t>(alg)];
}

const char* kvsp_Kessan::getKnobName(int alg, int knob) {
    // Knob indices 0..2; anything outside returns "-".
    if (alg < 0 || alg >= kAlgorithmCount || knob < 0 || knob > 2) return "-";
    return kvsp_names::kKessanKnobs[static_cast<std::size_t>(alg)][static_cast<std::size_t>(knob)];
}
