// The four signal paths of kvsp_Lunesse. Each runs a whole block sample by
// sample with both channels in one loop; inputs are read before outputs are
// written, so the buffers may be the same.

#include "effects/kvsp/kvsp_Lunesse.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Stage delay offsets into the diffusor's modulation table (entries; one
// period is 1000), left L0..L4 then right R0..R4.
constexpr std::array<float, 10> kVaporTableOffsets = {
    0.f,     // L0
    0.f,     // L1
    200.f,   // L2
    400.f,   // L3
    600.f,   // L4
    500.f,   // R0
    700.f,   // R1
    900.f,   // R2
    1100.f,  // R3
    1300.f,  // R4
};

// Flanger line pairs cross at half this delay.
constexpr float kFlangerSpanMs = 5.f;

// 2 pi as the carrier's single-precision constant.
constexpr float kTwoPi = 6.2831855f;

}  // namespace

void kvsp_Lunesse::processFlanger(const float* inL, const float* inR, float* outL, float* outR, int count) {
    for (int i = 0; i < count; ++i) {
        const float left = inL[i], right = inR[i];
        const float lfo = flangerOsc.process();
        const float f = std::clamp(flangerManualMs + flangerDepthMs * lfo, 0.f, kFlangerSpanMs);

        // The two lines of a channel move in opposite directions.
        const float h = flangerLeftDelay.process(f);
        flangerLines[kLineA].setDelayTime(h);
        flangerLines[kLineC].setDelayTime(kFlangerSpanMs - h);
        // The right delay is smoothed separately from f plus the offset, so the two channels sweep
        // with a fixed gap. Only line D's mirrored time is clamped back into the 0..5 ms span.
        const float v = flangerRightDelay.process(f + flangerOffsetMs);
        flangerLines[kLineB].setDelayTime(v);
        flangerLines[kLineD].setDelayTime(std::clamp(kFlangerSpanMs - v, 0.f, kFlangerSpanMs));

        const float fb = flangerFeedback.process(flangerFeedbackTarget);
        flangerFeedbackGain = fb;

        const float sL = flangerLowLeft.process(flangerHighLeft.process(fb * flangerFeedbackLeft + left));
        const float outLeft = flangerLines[kLineA].process(sL) + flangerLines[kLineC].process(sL);
        // The unclipped sum is fed back on the next sample, which adds one sample of loop delay on
        // top of the lines.
        flangerFeedbackLeft = outLeft;

        const float sR = flangerLowRight.process(flangerHighRight.process(right + flangerFeedbackRight * fb));
        const float outRight = flangerLines[kLineB].process(sR) + flangerLines[kLineD].process(sR);
        flangerFeedbackRight = outRight;

        outL[i] = outLeft;
        outR[i] = outRight;
    }
    // Denormal flushing happens once per block, not inside the loop, on the two feedback values
    // that carry into the next block.
    flangerFeedbackLeft = kvsp_flushDenormal(flangerFeedbackLeft);
    flangerFeedbackRight = kvsp_flushDenormal(flangerFeedbackRight);
}

// Advances the mix, base-time and depth smoothers by one step, so it must run exactly once per
// sample for both chorus paths to stay in step. Dry is 1 - m² and wet is 0.6(1 - (m - 1)²): m = 0
// gives dry 1 and wet 0, m = 0.5 gives 0.75 and 0.45, and m = 1 gives 0 and 0.6. The returned
// first phase is phase 0 plus one increment, wrapped once above 1; the caller stores it.
inline kvsp_Lunesse::ChorusControl kvsp_Lunesse::chorusControl() {
    const float m = chorusMix.processSymmetric(chorusMixValue);
    const float u = chorusBase.processSymmetric(chorusBaseMs);
    const float w = chorusDepth.processSymmetric(chorusDepthTarget);
    chorusDry = 1.f - m * m;
    chorusWet = 0.6f * (1.f - (m - 1.f) * (m - 1.f));
    float first = chorusPhases[0] + chorusIncrement;
    if (first > 1.f) first -= 1.f;
    return {u, w, first};
}

// The lane path is taken only in ensemble mode. When TARNWICK_LUNESSE_LANES_BY_MACHINE is defined,
// it is also taken only if the running CPU reports AVX2; otherwise ensemble runs frame by frame.
void kvsp_Lunesse::processChorus(const float* inL, const float* inR, float* outL, float* outR, int count) {
#ifdef TARNWICK_LUNESSE_LANES_BY_MACHINE
    const bool lanes = chorusEnsemble && __builtin_cpu_supports("avx2");
#else
    const bool lanes = chorusEnsemble;
#endif
    if (lanes)
        processEnsembleLanes(inL, inR, outL, outR, count);
    else
        processChorusFrames(inL, inR, outL, outR, count);
}

void kvsp_Lunesse::processChorusFrames(const float* inL, const float* inR, float* outL, float* outR, int count) {
    for (int i = 0; i < count; ++i) {
        const float left = inL[i], right = inR[i];
        const bool ensemble = chorusEnsemble;

        const ChorusControl control = chorusControl();
        const float u = control.baseMs, w = control.depth, first = control.firstPhase;
        // A voice's delay in ms is (oscillator × depth + 1) × base. With base 10 ms and depth 0.5,
        // it swings from 5 to 15 ms as the oscillator value goes from -1 to 1.
        auto setVoice = [&](int voice, float phase) {
            chorusVoices[voice].setDelayTime((chorusOsc.atPhasor(phase) * w + 1.f) * u);
        };
        // Adds the spacing and wraps once, so phases given in 0..1 stay there; a sum of exactly 1
        // is kept, not wrapped.
        auto next = [](float phase, float spacing) {
            const float p = phase + spacing;
            return p > 1.f ? p - 1.f : p;
        };

        if (ensemble) {
            // Three phases a third apart; voices 4-6 run them backwards.
            chorusPhases[0] = first;
            chorusPhases[1] = next(chorusPhases[0], 0.33333334f);
            chorusPhases[2] = next(chorusPhases[1], 0.33333334f);
            for (int v = 0; v < 3; ++v) {
                setVoice(v, chorusPhases[v]);
                // Mirroring with 1 - phase makes the right voices move against the left ones.
                setVoice(v + 3, 1.f - chorusPhases[v]);
            }
            // The previous sample's clamped voice sums return at 0.4 times the feedback gain,
            // ahead of the filters.
            const float sL =
                chorusHighLeft.process(chorusLowLeft.process(left + chorusFeedbackLeft * chorusFeedbackGain * 0.4f));
            const float sR = chorusHighRight.process(
                chorusLowRight.process(right + chorusFeedbackRight * chorusFeedbackGain * 0.4f));
            const float l = chorusVoices[0].process(sL) + chorusVoices[1].process(sL) + chorusVoices[2].process(sL);
            const float r = chorusVoices[3].process(sR) + chorusVoices[4].process(sR) + chorusVoices[5].process(sR);
            // Each sum is clamped to ±1 before it is fed back on the next sample.
            chorusFeedbackLeft = std::clamp(l, -1.f, 1.f);
            chorusFeedbackRight = std::clamp(r, -1.f, 1.f);
            // Each output subtracts a fifth of the other channel's wet sum, and the result is
            // clamped to ±1.
            outL[i] = std::clamp(left * chorusDry + (l - 0.2f * r) * chorusWet, -1.f, 1.f);
            outR[i] = std::clamp(right * chorusDry + (r - 0.2f * l) * chorusWet, -1.f, 1.f);
        } else {
            // Five phases a fifth apart; voice 6 rests.
            chorusPhases[0] = first;
            // Phases sit 0.2 apart: starting at 0.9 they run 0.9, 0.1, 0.3, 0.5, 0.7. Voice index
            // 5 is neither set nor processed in this mode.
            for (int v = 1; v < 5; ++v) chorusPhases[v] = next(chorusPhases[v - 1], 0.2f);
            for (int v = 0; v < 5; ++v) setVoice(v, chorusPhases[v]);
            const float sL = chorusHighLeft.process(chorusLowLeft.process(left));
            const float sR = chorusHighRight.process(chorusLowRight.process(right));
            const float fb = chorusFeedbackGain;

            // Feedback circulates voice 3 -> cross 1 -> voice 2 -> cross 2 ->
            // voice 4 -> cross 4 -> voice 5 -> cross 3 -> voice 3.
            const float o1 = chorusVoices[0].process(sL - sR);
            // Voice 3's previousOutput still holds last sample's value, because that voice is
            // processed last. Calling it earlier would shorten the ring by a sample.
            const float d1 = chorusCross[0].process(chorusVoices[2].previousOutput);
            const float o2 = chorusVoices[1].process(fb * d1 + sL);
            const float d2 = chorusCross[1].process(o2);
            const float o4 = chorusVoices[3].process(sL + fb * d2);
            const float d4 = chorusCross[3].process(o4);
            const float o5 = chorusVoices[4].process(fb * d4 + sR);
            const float d3 = chorusCross[2].process(o5);
            const float o3 = chorusVoices[2].process(sR + fb * d3);

            // Outputs are not clamped in this mode. Right takes voices 2 and 4 less 0.3 of voice
            // 3, and left takes voices 5 and 3 less 0.3 of voice 4; both add the side voice.
            outR[i] = right * chorusDry + (o2 + o4 - 0.3f * o3 + o1) * chorusWet;
            outL[i] = left * chorusDry + (o5 + o3 - 0.3f * o4 + o1) * chorusWet;
        }
    }
}

namespace {

// Eight lanes of floats and of integers (six voices and two idle lanes).
using F8 = float __attribute__((vector_size(32)));
using I8 = std::int32_t __attribute__((vector_size(32)));

// Vector comparisons give all-ones for true and zero for false, so the bitwise blend makes each
// lane take whenTrue or whenFalse whole.
inline F8 select(I8 mask, F8 whenTrue, F8 whenFalse) {
    return reinterpret_cast<F8>((reinterpret_cast<I8>(whenTrue) & mask) | (reinterpret_cast<I8>(whenFalse) & ~mask));
}

}  // namespace

// Lane v is voice v: Osc::atPhasor, DelayLine::setDelayTime and
// AllpassDelay::process in their order, only the buffer reads and writes lane
// by lane. Lanes 6 and 7 repeat voice 0's setting and are never read or
// written. Delays and indices fit in 32 bits (the lines are far shorter); the
// float-to-integer conversions truncate as the scalar ones do.
void kvsp_Lunesse::processEnsembleLanes(const float* inL, const float* inR, float* outL, float* outR, int count) {
    constexpr int kVoices = 6;
    // Wraps a table index and its neighbour: phase 1 gives at = kSize - 1, and its neighbour kSize
    // wraps to 0.
    constexpr std::int32_t kMask = Osc::kSize - 1;
    const float* const table = chorusOsc.table.data();
    // Per-lane copies of each voice's state, loaded once per block and written back after it.
    F8 samplesPerMs, longest, previous;
    I8 size, lastIndex, write, read{}, delay{};
    F8 weight{}, delayMs{};
    float* buffer[kVoices];
    for (int lane = 0; lane < 8; ++lane) {
        const AllpassDelay& voice = chorusVoices[static_cast<std::size_t>(lane < kVoices ? lane : 0)];
        samplesPerMs[lane] = voice.samplesPerMs;
        // The size - 2 cap applied to every lane's delay in samples below.
        longest[lane] = float(voice.size - 2);
        previous[lane] = voice.previousOutput;
        size[lane] = static_cast<std::int32_t>(voice.size);
        lastIndex[lane] = static_cast<std::int32_t>(voice.lastIndex);
        write[lane] = static_cast<std::int32_t>(voice.write);
        if (lane < kVoices) buffer[lane] = voice.buffer.get();
    }
    const auto next = [](float phase, float spacing) {
        const float p = phase + spacing;
        return p > 1.f ? p - 1.f : p;
    };

    for (int i = 0; i < count; ++i) {
        const float left = inL[i], right = inR[i];
        const ChorusControl control = chorusControl();
        const float u = control.baseMs, w = control.depth, first = control.firstPhase;
        // Three phases a third apart; voices 4-6 run them backwards.
        chorusPhases[0] = first;
        chorusPhases[1] = next(chorusPhases[0], 0.33333334f);
        chorusPhases[2] = next(chorusPhases[1], 0.33333334f);
        const float p0 = chorusPhases[0], p1 = chorusPhases[1], p2 = chorusPhases[2];
        // Lanes 6 and 7 take p0, so their table lookups stay within the range the real voices use.
        const F8 phase = {p0, p1, p2, 1.f - p0, 1.f - p1, 1.f - p2, p0, p0};

        // Osc::atPhasor, then the voice's delay time in ms and samples.
        const F8 x = phase * float(Osc::kSize - 1);
        // Phases lie in 0..1, so truncation acts as a floor. For example, x = 10.25 gives at = 10,
        // f = 0.25 and sine = 0.75 t[10] + 0.25 t[11].
        const I8 at = __builtin_convertvector(x, I8);
        const F8 f = x - __builtin_convertvector(at, F8);
        F8 below, above;
        // The table is read lane by lane; only the arithmetic around the reads runs eight wide.
        for (int lane = 0; lane < 8; ++lane) {
            below[lane] = table[at[lane] & kMask];
            above[lane] = table[(at[lane] + 1) & kMask];
        }
        const F8 sine = (1.f - f) * below + f * above;
        delayMs = (sine * w + 1.f) * u;
        F8 d = delayMs * samplesPerMs;
        // DelayLine::setDelaySamples
        d = select(d <= longest, d, longest);
        d = select(d < 0.f, F8{}, d);
        d = select(d < 1.f, d + 1.f, d);
        // Splits the delay into an integer part and a fractional weight: d = 3.4 gives delay 3 and
        // weight 0.6. The read index sits delay + 1 behind write and wraps by adding size once, so
        // write 2 with delay 3 gives read size - 2.
        delay = __builtin_convertvector(d, I8);
        weight = __builtin_convertvector(delay, F8) - d + 1.f;
        read = write - (delay + 1);
        read += read < 0 ? size : 0;

        const float sL =
            chorusHighLeft.process(chorusLowLeft.process(left + chorusFeedbackLeft * chorusFeedbackGain * 0.4f));
        const float sR =
            chorusHighRight.process(chorusLowRight.process(right + chorusFeedbackRight * chorusFeedbackGain * 0.4f));

        // AllpassDelay::process: read, then write.
        const I8 olderAt = read == 0 ? lastIndex : read - 1;
        F8 older{}, current{};
        for (int lane = 0; lane < kVoices; ++lane) {
            older[lane] = buffer[lane][olderAt[lane]];
            current[lane] = buffer[lane][read[lane]];
            // Reads come before the write, so a read index one past write still sees the old
            // sample. Lanes 0-2 write the left input and lanes 3-5 the right.
            buffer[lane][write[lane]] = lane < 3 ? sL : sR;
        }
        // Each lane outputs older + weight × (current - previous), where previous is that same
        // lane's y from the last sample.
        const F8 y = weight * (current - previous) + older;
        previous = y;
        read = read == lastIndex ? 0 : read + 1;
        write += 1;
        write = write == size ? 0 : write;

        const float l = y[0] + y[1] + y[2];
        const float r = y[3] + y[4] + y[5];
        chorusFeedbackLeft = std::clamp(l, -1.f, 1.f);
        chorusFeedbackRight = std::clamp(r, -1.f, 1.f);
        outL[i] = std::clamp(left * chorusDry + (l - 0.2f * r) * chorusWet, -1.f, 1.f);
        outR[i] = std::clamp(right * chorusDry + (r - 0.2f * l) * chorusWet, -1.f, 1.f);
    }

    // With no frames, delayMs, delay and weight still hold their zero initial values, so writing
    // them back would wipe the voices' settings.
    if (count <= 0) return;
    // Only the six real voices are written back; size and lastIndex were never changed.
    for (int lane = 0; lane < kVoices; ++lane) {
        AllpassDelay& voice = chorusVoices[static_cast<std::size_t>(lane)];
        voice.delayMs = delayMs[lane];
        voice.delay = delay[lane];
        voice.weight = weight[lane];
        voice.read = read[lane];
        voice.write = write[lane];
        voice.previousOutput = previous[lane];
    }
}

// Runs once per vapor tick. Mix gives dry 1 - m² and wet 1 - (m - 1)², so m = 0.5 gives 0.75 for
// each. The shared phase wraps at 1000, and each stage reads the table at phase plus its offset
// with linear interpolation. At phase 950, R4 reads x = 2250, so the table is read up to index
// 2300. Each stage's delay in samples is (sine × depth + 1) × scale.
void kvsp_Lunesse::vaporControlUpdate() {
    const float m = vaporMix.processSymmetric(vaporMixValue);
    vaporLowCut = vaporLowCutRamp.processSymmetric(vaporLowCutTarget);
    const float d = vaporDepth.processSymmetric(vaporDepthTarget);
    const float t = vaporTime.processSymmetric(vaporTimeSamples);
    vaporDry = 1.f - m * m;
    vaporWet = 1.f - (m - 1.f) * (m - 1.f);

    float phase = vaporPhase + vaporIncrement;
    if (phase >= 1000.f) phase -= 1000.f;
    vaporPhase = phase;

    for (size_t s = 0; s < vaporStages.size(); ++s) {
        const float x = phase + kVaporTableOffsets[s];
        const int i = static_cast<int>(x);
        const float f = x - float(i);
        const float sine = (1.f - f) * vaporTable[size_t(i)] + f * vaporTable[size_t(i) + 1];
        // L0 runs at 0.5 ms plus about half the time, so the left chain's
        // last stage is shorter than the rest.
        const float scale = s == 0 ? 0.0005f * sampleRate + 0.51f * t : t;
        vaporStages[s].line.setDelaySamples((sine * d + 1.f) * scale);
    }
}

void kvsp_Lunesse::processVapor(const float* inL, const float* inR, float* outL, float* outR, int count) {
    // vaporCounter carries across blocks, so controls update every kVaporTickInterval samples
    // whatever the block size. Each run covers the rest of the current tick or of the block,
    // whichever is shorter. A control update happens only when a run starts on a tick boundary.
    int done = 0;
    while (done < count) {
        if (vaporCounter == 0) vaporControlUpdate();
        const int n = std::min(kVaporTickInterval - vaporCounter, count - done);
        vaporCounter = vaporCounter + n == kVaporTickInterval ? 0 : vaporCounter + n;

        for (int i = done; i < done + n; ++i) {
            const float left = inL[i], right = inR[i];

            float x = left;
            // Stages run from index 4 down to 0, so L0 is the last stage the left signal passes.
            for (int s = 4; s >= 0; --s) x = vaporStages[size_t(s)].process(x);
            float lp = vaporLowLeft.process(x);
            // The high filter takes the low filter's output. vaporLowCut fades the wet signal from
            // lp at 0 to hp at 1.
            float hp = vaporHighLeft.process(lp);
            outL[i] = left * vaporDry + (lp * (1.f - vaporLowCut) + hp * vaporLowCut) * vaporWet;

            x = right;
            for (int s = 9; s >= 5; --s) x = vaporStages[size_t(s)].process(x);
            lp = vaporLowRight.process(x);
            hp = vaporHighRight.process(lp);
            outR[i] = right * vaporDry + (lp * (1.f - vaporLowCut) + hp * vaporLowCut) * vaporWet;
        }
        done += n;
    }
}

// Each sample, a modulated amount picks a shift frequency, and the mono sum plus feedback goes
// through the Hilbert pair. A carrier then rotates the pair: left gets in·cos + quad·sin, and in
// bi-directional mode right gets in·cos - quad·sin, which shifts the other way.
void kvsp_Lunesse::processShift(const float* inL, const float* inR, float* outL, float* outR, int count) {
    for (int i = 0; i < count; ++i) {
        const float left = inL[i], right = inR[i];

        float p = shiftModPhase + shiftModIncrement;
        if (p >= 1.f) p -= 1.f;
        shiftModPhase = p;
        const float tri = shiftOsc.atPhasor(p);
        // The oscillator moves the amount up and down by depth/2 of itself, and the result is
        // clamped to 0..1.
        const float a = std::clamp((tri * shiftDepth * 0.5f + 1.f) * shiftAmount, 0.f, 1.f);

        // Shift in Hz: 0 in the dead band 0.49 .. 0.51, then exponential from
        // 0.02 Hz at its edges to 1000 Hz at 0 and 1 (1 / 0.49 and
        // log10(50000)).
        float shiftHz = 0.f;
        // Midway example: a = 0.755 gives exponent 0.5 × 4.69897, so the shift is 0.02 × 223.6 ≈
        // 4.47 Hz; a = 0.245 gives -4.47 Hz.
        if (a > 0.51f)
            shiftHz = 0.02f * std::pow(10.f, (a - 0.51f) * 2.0408163f * 4.69897f);
        else if (a < 0.49f)
            shiftHz = -0.02f * std::pow(10.f, (0.49f - a) * 2.0408163f * 4.69897f);

        const float x = (left + right) * 0.5f + shiftFeedback * shiftFeedbackAmount;
        float in = 0.f, quad = 0.f;
        hilbert.process(x, in, quad);

        // Negative shifts move the phase backwards, so it wraps by one period in either direction.
        float phase = shiftCarrierPhase + shiftHz * kTwoPi / sampleRate;
        if (phase >= kTwoPi)
            phase -= kTwoPi;
        else if (phase < 0.f)
            phase += kTwoPi;
        shiftCarrierPhase = phase;
        const float c = std::cos(phase), n = std::sin(phase);
        const float wetA = c * in + n * quad;

        // DC-blocked feedback through a soft clip whose magnitude stays <= 1.
        const float dc = shiftDc * 0.995f + wetA;
        const float delta = dc - shiftDc;
        shiftDc = dc;
        // (|d + 1| - |d - 1|) / 2 clamps d to ±1: 0.4 stays 0.4 and 3 gives 1. Then 2e - |e|e maps
        // 0.5 to 0.75 and 1 to 1.
        const float e = (std::fabs(delta + 1.f) - std::fabs(delta - 1.f)) * 0.5f;
        shiftFeedback = 2.f * e - std::fabs(e) * e;

        const float wetB = shiftBiDirectional ? c * in - n * quad : wetA;
        outL[i] = (1.f - shiftMix) * left + wetA * shiftMix;
        outR[i] = right * (1.f - shiftMix) + wetB * shiftMix;
    }
}
