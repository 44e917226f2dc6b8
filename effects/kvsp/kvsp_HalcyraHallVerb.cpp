/*
 * An eight-line feedback reverb. Each mono input sample passes through three input diffusers in
 * series and gets a dither that flips sign every frame. It is then fed to the eight lines with
 * alternating sign. The gain-scaled line outputs are fed back through a Householder reflection and
 * mixed to stereo with two sign patterns. process runs one frame through the shared network calls.
 * processLanes loads every line's state into eight-lane vectors, runs whole blocks, and stores the
 * state back, so both paths keep one shared state.
 */
#include "effects/kvsp/kvsp_HalcyraHallVerb.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tarnwick::dsp::halcyra {
namespace {

// Delay times of the three input diffusers, in series order; both the constructor and a rate
// change set them by index.
constexpr std::array<float, 3> kInputMs = {9.7f, 14.3f, 21.1f};
constexpr float kLineDiffuserMs = 7.1f;
constexpr std::array<float, HallVerb::kLines> kHallModRates = {0.061f, 0.083f, 0.107f, 0.127f,
                                                               0.151f, 0.173f, 0.197f, 0.223f};

}  // namespace

HallVerb::HallVerb() : NetworkVerb(kLineTimes, kLineDiffuserMs, kHallModRates, 1.5f, 0.5f) {
    // A diffuser's length follows its time at its current rate, so the same times are set again
    // after each rate change.
    for (int i = 0; i < 3; ++i) inputDiffusers[i].setDelayTime(kInputMs[i]);
    applySizes();
    setRolloff(0);
    recomputeLineGains();
}

void HallVerb::setAudioSamplingRate(float rate) {
    for (int i = 0; i < 3; ++i) {
        inputDiffusers[i].setAudioSamplingRate(rate);
        // The rate change alone keeps the old length in samples; setting the time again turns it
        // into samples at the new rate.
        inputDiffusers[i].setDelayTime(kInputMs[i]);
    }
    setNetworkRate(rate);
    applySizes();
    applyRolloff();
    recomputeLineGains();
}

void HallVerb::setDiffusion(int index) {
    // Out-of-range indices are clamped, so 5 gives 0.80 and -1 gives 0.56.
    const float g = kDiffusionValues[static_cast<std::size_t>(std::clamp(index, 0, 2))];
    for (auto& d : inputDiffusers) d.setCoefficient(g);
}

void HallVerb::clear() {
    for (auto& d : inputDiffusers) d.clear();
    clearNetwork();
}

void HallVerb::process(float in, float& left, float& right) {
    float u = inputDiffusers[2].process(inputDiffusers[1].process(inputDiffusers[0].process(in)));
    // The added values cancel over each pair of frames (+d then -d).
    u += dither;
    dither = -dither;

    std::array<float, kLines> a;
    float sum = 0.f;
    for (int k = 0; k < kLines; ++k) {
        // Odd lines get the inverted input, matching the lane path's sign mask.
        const float o = (k & 1) ? -u : u;
        a[k] = lineGains[k] * runLine(k, o);
        sum += a[k];
    }
    // Subtracting a quarter of the sum is I - (2/8)·ones, the Householder reflection for eight
    // lines.
    feedBack(a, 0.25f * sum);

    // Left and right use different sign patterns over the lines, so the two outputs are
    // decorrelated.
    left = 0.4f * (a[0] + a[1] - a[2] - a[3] + a[4] + a[5] - a[6] - a[7]);
    right = 0.4f * (a[0] - a[1] - a[2] + a[3] + a[4] - a[5] - a[6] + a[7]);
}

void HallVerb::processBlock(const float* in, float* left, float* right, int n) {
#ifdef TARNWICK_HALL_LANES_BY_MACHINE
    // Only in this build the CPU is checked at run time; without AVX2 each frame goes through
    // process instead.
    if (!__builtin_cpu_supports("avx2")) {
        for (int i = 0; i < n; ++i) process(in[i], left[i], right[i]);
        return;
    }
#endif
    processLanes(in, left, right, n);
}

namespace {

// Eight lanes of floats and of integers; without AVX a pair of SSE registers.
using F8 = float __attribute__((vector_size(32)));
using I8 = std::int32_t __attribute__((vector_size(32)));

// kvsp_flushDenormal in every lane.
inline F8 flushDenormals(F8 x) {
    const I8 bits = reinterpret_cast<I8>(x);
    // An all-zero exponent marks zero or a subnormal; either one becomes +0.
    return reinterpret_cast<F8>((bits & 0x7f800000) == 0 ? 0 : bits);
}

inline F8 splat(float x) { return F8{x, x, x, x, x, x, x, x}; }

inline F8 select(I8 mask, F8 whenTrue, F8 whenFalse) {
    // Masks come from vector comparisons, which give all ones for true and zero for false in each
    // lane.
    return reinterpret_cast<F8>((reinterpret_cast<I8>(whenTrue) & mask) | (reinterpret_cast<I8>(whenFalse) & ~mask));
}

}  // namespace

// Each lane is one line: its delay, its modulated diffuser (oscillator,
// all-pass delay read and write) and its damping, with the operations of
// Delay, ModulatedDiffuser, SineOsc, AllpassDelay and Damping in their order.
// Only the buffer reads and writes go lane by lane. The indices fit in 32 bits
// (buffers are far shorter) and the float-to-integer conversions truncate as
// the scalar ones do.
void HallVerb::processLanes(const float* in, float* left, float* right, int n) {
    static_assert(kLines == 8);
    constexpr float kTable = static_cast<float>(SineOsc::kTableSize);
    constexpr std::int32_t kTableMask = SineOsc::kTableSize - 1;

    F8 feedbackLanes, gains, dampCoefficient, dampState, diffCoefficient, lastDelayed, depth, lengthF, phase, increment,
        longest, lastOutput;
    I8 apCapacity, apLastIndex, apWrite, apRead;
    float* lineBuffer[kLines];
    float* apBuffer[kLines];
    const float* table[kLines];
    long lineWrite[kLines], lineRead[kLines], lineCapacity[kLines];
    // Everything the frame loop needs is snapshotted per lane; gains, coefficients, depth, length,
    // increment and table stay fixed for the whole call.
    for (int k = 0; k < kLines; ++k) {
        const Delay& delay = lineDelays[k];
        const ModulatedDiffuser& diffuser = lineDiffusers[k];
        const AllpassDelay& line = diffuser.line;
        feedbackLanes[k] = feedback[k];
        gains[k] = lineGains[k];
        dampCoefficient[k] = damping[k].coefficient;
        dampState[k] = damping[k].state;
        diffCoefficient[k] = diffuser.coefficient;
        lastDelayed[k] = diffuser.lastDelayed;
        depth[k] = diffuser.modulationDepth;
        lengthF[k] = static_cast<float>(diffuser.length);
        phase[k] = diffuser.oscillator.phase;
        increment[k] = diffuser.oscillator.increment;
        table[k] = diffuser.oscillator.table;
        // Same bound as AllpassDelay::setDelaySamples: the two samples read lie d + 1 and d + 2
        // behind the write.
        longest[k] = static_cast<float>(line.capacity - 2 > 0 ? line.capacity - 2 : 0);
        lastOutput[k] = line.lastOutput;
        apCapacity[k] = static_cast<std::int32_t>(line.capacity);
        apLastIndex[k] = static_cast<std::int32_t>(line.lastIndex);
        apWrite[k] = static_cast<std::int32_t>(line.writeIndex);
        apRead[k] = static_cast<std::int32_t>(line.readIndex);
        apBuffer[k] = line.buffer.get();
        lineBuffer[k] = delay.buffer.get();
        lineWrite[k] = delay.writeIndex;
        lineRead[k] = delay.readIndex;
        lineCapacity[k] = delay.capacity;
    }
    I8 delayInteger{};
    F8 eta{};
    const F8 oneLessDamping = 1.f - dampCoefficient;
    const F8 signs = {1.f, -1.f, 1.f, -1.f, 1.f, -1.f, 1.f, -1.f};
    // Only odd lanes get the sign bit, so XOR with it gives +u or -u as in process.
    const I8 negate = reinterpret_cast<I8>(signs) & static_cast<std::int32_t>(0x80000000);

    // The delays' positions wrap only at their buffers' ends: the frames run
    // in stretches that reach no end, each line read and written through
    // pointers that step with the frame.
    for (int from = 0; from < n;) {
        long stretch = n - from;
        float* writeAt[kLines];
        const float* readAt[kLines];
        for (int k = 0; k < kLines; ++k) {
            // For example, with capacity 1000, write 990, read 500 and 64 frames left, this line
            // limits the stretch to 10. Afterwards write reaches 1000 and becomes 0.
            stretch = std::min({stretch, lineCapacity[k] - lineWrite[k], lineCapacity[k] - lineRead[k]});
            writeAt[k] = lineBuffer[k] + lineWrite[k];
            readAt[k] = lineBuffer[k] + lineRead[k];
        }
        for (int k = 0; k < kLines; ++k) {
            lineWrite[k] += stretch;
            // A stretch ends at most at the buffer end, so equality is the only wrap case.
            if (lineWrite[k] >= lineCapacity[k]) lineWrite[k] = 0;
            lineRead[k] += stretch;
            if (lineRead[k] >= lineCapacity[k]) lineRead[k] = 0;
        }
        const int to = from + static_cast<int>(stretch);
        for (int i = from; i < to; ++i) {
            const int step = i - from;
            float u = inputDiffusers[2].process(inputDiffusers[1].process(inputDiffusers[0].process(in[i])));
            u += dither;
            dither = -dither;

            // Delay: write, then read.
            const F8 into = feedbackLanes + reinterpret_cast<F8>(reinterpret_cast<I8>(splat(u)) ^ negate);
            F8 delayed;
            for (int k = 0; k < kLines; ++k) {
                // The write comes before the read, as in Delay::process, so a delay of 0 returns
                // this frame's input.
                writeAt[k][step] = into[k];
                delayed[k] = readAt[k][step];
            }

            // Modulated diffuser: its oscillator, then the delay it sets.
            const F8 v = flushDenormals(delayed - diffCoefficient * lastDelayed);
            phase += increment;
            // The same single correction as SineOsc::process. The phase stays non-negative, so the
            // conversion below truncates like floor.
            phase = select(phase >= kTable, phase - kTable, select(phase < 0.f, phase + kTable, phase));
            const I8 at = __builtin_convertvector(phase, I8);
            const F8 frac = phase - __builtin_convertvector(at, F8);
            F8 below, above;
            for (int k = 0; k < kLines; ++k) {
                below[k] = table[k][at[k] & kTableMask];
                // The mask turns index 512 back into 0 for the upper neighbour.
                above[k] = table[k][(at[k] + 1) & kTableMask];
            }
            const F8 sine = (1.f - frac) * below + frac * above;
            F8 d = depth * sine + lengthF;
            // This is ModulatedDiffuser's own raise below 1. The next line repeats the
            // AllpassDelay step, so -0.5 becomes 0.5 and then 1.5.
            d = select(d < 1.f, d + 1.f, d);
            // AllpassDelay::setDelaySamples
            d = select(d < 1.f, d + 1.f, d);
            // A NaN fails the comparison and becomes 0.
            d = select(d >= 0.f, d, F8{});
            d = select(d > longest, longest, d);
            delayInteger = __builtin_convertvector(d, I8);
            // For example, d = 10.25 gives delayInteger 10 and eta 0.75, that is, 1 - frac(d).
            eta = __builtin_convertvector(delayInteger, F8) - d + 1.f;
            I8 read = apWrite - (delayInteger + 1);
            read += read < 0 ? apCapacity : 0;
            // olderAt can be the slot written this frame when delayInteger is capacity - 2. The
            // reads below therefore come before the write, as in the scalar process.
            const I8 olderAt = read == 0 ? apLastIndex : read - 1;
            // AllpassDelay::process: read, then write.
            F8 current, older;
            for (int k = 0; k < kLines; ++k) {
                older[k] = apBuffer[k][olderAt[k]];
                current[k] = apBuffer[k][read[k]];
                apBuffer[k][apWrite[k]] = v[k];
            }
            const F8 y = eta * (current - lastOutput) + older;
            lastOutput = y;
            // This is the read index that AllpassDelay::process leaves behind, kept only for the
            // write-back.
            apRead = read == apLastIndex ? 0 : read + 1;
            apWrite += 1;
            apWrite = apWrite >= apCapacity ? 0 : apWrite;
            lastDelayed = y;
            const F8 diffused = y + diffCoefficient * v;

            // This is Damping::process in each lane.
            dampState = dampCoefficient * dampState + oneLessDamping * diffused;
            const F8 a = gains * dampState;
            float sum = 0.f;
            for (int k = 0; k < kLines; ++k) sum += a[k];
            // The same reflection as feedBack, flushed so that a decaying tail settles at 0.
            feedbackLanes = flushDenormals(a - 0.25f * sum);

            left[i] = 0.4f * (a[0] + a[1] - a[2] - a[3] + a[4] + a[5] - a[6] - a[7]);
            right[i] = 0.4f * (a[0] - a[1] - a[2] + a[3] + a[4] - a[5] - a[6] + a[7]);
        }
        from = to;
    }

    for (int k = 0; k < kLines; ++k) {
        Delay& delay = lineDelays[k];
        ModulatedDiffuser& diffuser = lineDiffusers[k];
        AllpassDelay& line = diffuser.line;
        feedback[k] = feedbackLanes[k];
        damping[k].state = dampState[k];
        diffuser.lastDelayed = lastDelayed[k];
        diffuser.oscillator.phase = phase[k];
        line.lastOutput = lastOutput[k];
        line.writeIndex = apWrite[k];
        // With no frames, delayInteger and eta still hold their zero initial values. Storing them
        // would overwrite the line's real settings.
        if (n > 0) {
            line.readIndex = apRead[k];
            line.delayInteger = delayInteger[k];
            line.eta = eta[k];
        }
        delay.writeIndex = lineWrite[k];
        delay.readIndex = lineRead[k];
    }
}

}  // namespace tarnwick::dsp::halcyra
