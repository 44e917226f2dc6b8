/*
 * Generates six noise types, chosen by type and shaped by a colour in 0..1, as blocks of samples.
 * The setters only mark the derived coefficients stale; refreshDerived recomputes them at the next
 * render, renderPair or renderMany. White and pink share one lane kernel, renderColouredLanes,
 * which runs several generators side by side through xorshift, an optional pink filter bank and an
 * optional one-pole low- or high-pass. renderPair and renderMany group generators that can share
 * that kernel. Every other type renders one generator at a time in render.
 */
#include "engine/NoiseGen.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/Lanes.h"

namespace kv {

namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Metal: six square partials, Hz at colour 0.5.
constexpr std::array<double, 6> kMetalHz = {245.0, 306.0, 365.0, 415.0, 437.0, 619.0};
}  // namespace

// Clamps the rate to 1 when not positive; crackleDecay is the fixed per-sample decay of a crackle
// impulse at this rate.
void NoiseGen::prepare(double sampleRate) {
    rate = sampleRate > 0.0 ? sampleRate : 1.0;
    period = 1.0 / rate;
    crackleDecay = static_cast<float>(std::exp(-22527.408 * period));
    isStale = true;
}

// The choice is clamped to 0..5, and coefficients are only marked stale when the type really
// changes.
void NoiseGen::setType(std::int32_t choice) {
    const Type t = static_cast<Type>(choice < 0 ? 0 : choice > 5 ? 5 : choice);
    if (t != type) {
        type = t;
        isStale = true;
    }
}

// Changes under 1e-4 are ignored, so a slightly jittering colour does not force a recompute every
// block.
void NoiseGen::setColour(float wanted) {
    float c = wanted > 0.f ? wanted : 0.f;  // NaN reads as 0
    c = c < 1.f ? c : 1.f;
    if (std::fabs(c - colour) >= 1e-4f) {
        colour = c;
        isStale = true;
    }
}

// The low bit is set because an all-zero register never changes: shifting zero gives zero, and the
// feedback never fires. Six xorshift steps give each metal phase a start in [0,1) from 24 bits,
// and the last state seeds randomState.
void NoiseGen::seed(std::uint32_t seed) {
    std::uint32_t s = seed;
    digitalRegister = s | 1u;
    for (int i = 0; i < 6; ++i) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        metalPhase[static_cast<unsigned>(i)] = static_cast<float>(s >> 8) * (1.f / 16777216.f);
    }
    randomState = s;
}

void NoiseGen::refreshDerived() {
    isStale = false;
    const double c = colour;
    switch (type) {
    case kWhite:
    case kPink: {
        // distance is 0 at colour 0.5 and 1 at either end. Below 0.5 the corner falls from 18 kHz
        // to 150 Hz at colour 0; above it, it rises from 30 Hz to 6 kHz at colour 1. filterCoef is
        // the one-pole coefficient for that corner.
        const double distance = 2.0 * std::fabs(c - 0.5);
        const double hz = c < 0.5 ? 18000.0 * std::pow(1.0 / 120.0, distance) : 30.0 * std::pow(200.0, distance);
        filterCoef = static_cast<float>(1.0 - std::exp(-kTwoPi * hz * period));
        break;
    }
    case kVelvet: {
        // Impulses per second run from 200 at colour 0 to 12000 at 1; at 48 kHz and colour 1 that
        // is one impulse every 4 samples. The amplitude grows as impulses thin out: density*period
        // = 0.25 gives 1.154, and at colour 0 the value 8.9 is capped at 6.
        const double density = 200.0 * std::pow(60.0, c);
        const double samples = rate / density;
        velvetPeriod = samples >= 1.0 ? static_cast<int>(samples < 1e9 ? samples : 1e9) : 1;
        velvetAmplitude = static_cast<float>(std::fmin(6.0, 0.577 / std::sqrt(density * period)));
        break;
    }
    // The register clocks from once every 512 samples at colour 0 up to every sample at colour 1.
    case kDigital: digitalStep = std::exp2(-9.0 * (1.0 - c)); break;
    // A per-sample chance, from 3 crackles per second at colour 0 to 300 at colour 1.
    case kCrackle: crackleProbability = static_cast<float>(3.0 * std::pow(100.0, c) * period); break;
    case kMetal: {
        // k runs from 0.5 to 2, scaling all six partials together; each step is cycles per sample.
        const double k = std::exp2(2.0 * c - 1.0);
        for (int i = 0; i < 6; ++i)
            metalStep[static_cast<unsigned>(i)] = static_cast<float>(k * period * kMetalHz[static_cast<unsigned>(i)]);
        break;
    }
    }
}

template <int Count>
void NoiseGen::renderColouredAny(NoiseGen* const* gens, float* const* outs, int n) {
    // Type and filter mode come from the first generator, so every generator passed in must match
    // it. The block is cut into chunks of kManyFrames because the lane kernel buffers that many
    // rows.
    const bool isPink = gens[0]->type == kPink;
    const int mode = gens[0]->colourMode();
    for (int begin = 0; begin < n; begin += kManyFrames) {
        const int count = n - begin < kManyFrames ? n - begin : kManyFrames;
        float* at[Count];
        for (int k = 0; k < Count; ++k) at[k] = outs[k] + begin;
        switch (mode) {
        case 0:
            isPink ? renderColouredLanes<true, 0, Count>(gens, at, Count, count)
                   : renderColouredLanes<false, 0, Count>(gens, at, Count, count);
            break;
        case 1:
            isPink ? renderColouredLanes<true, 1, Count>(gens, at, Count, count)
                   : renderColouredLanes<false, 1, Count>(gens, at, Count, count);
            break;
        default:
            isPink ? renderColouredLanes<true, 2, Count>(gens, at, Count, count)
                   : renderColouredLanes<false, 2, Count>(gens, at, Count, count);
            break;
        }
    }
}

// Falls back to two separate renders unless both are white or pink with the same type, mode and
// filter coefficient.
void NoiseGen::renderPair(NoiseGen& other, float* out, float* otherOut, int n) {
    if (isStale) refreshDerived();
    if (other.isStale) other.refreshDerived();
    const bool isColoured = type == kWhite || type == kPink;
    if (!isColoured || type != other.type || colourMode() != other.colourMode() || filterCoef != other.filterCoef) {
        render(out, n);
        other.render(otherOut, n);
        return;
    }
    NoiseGen* gens[2] = {this, &other};
    float* outs[2] = {out, otherOut};
    renderColouredAny<2>(gens, outs, n);
}

template <bool IsPink, int Mode, int Lanes>
TARNWICK_LANE_CLONES void NoiseGen::renderColouredLanes(NoiseGen* const* gens, float* const* outs, int count, int n) {
    constexpr int kLanes = Lanes;
    // Every lane runs; the unused ones on zeros, and their results are dropped.
    alignas(64) std::uint32_t state[kLanes] = {};
    alignas(64) float p0[kLanes] = {}, p1[kLanes] = {}, p2[kLanes] = {}, filter[kLanes] = {}, coef[kLanes] = {};
    alignas(64) float block[kManyFrames][kLanes];
    for (int k = 0; k < count; ++k) {
        const NoiseGen& g = *gens[k];
        state[k] = g.randomState;
        p0[k] = g.pink[0];
        p1[k] = g.pink[1];
        p2[k] = g.pink[2];
        filter[k] = Mode == 1 ? g.lowState : g.highState;
        coef[k] = g.filterCoef;
    }
    for (int j = 0; j < n; ++j) {
        float* row = block[j];
        for (int k = 0; k < kLanes; ++k) {
            std::uint32_t s = state[k];
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            state[k] = s;
            // s >> 8 keeps 24 bits, so the cast stays non-negative and w lies in [-1, 1).
            const float w = 2.f * (static_cast<float>(static_cast<std::int32_t>(s >> 8)) * (1.f / 16777216.f)) - 1.f;
            float x = w;
            if constexpr (IsPink) {
                // Three leaky integrators with different poles plus some direct white sum to a
                // pink-like slope; 0.11 scales the sum back down.
                p0[k] = 0.99765f * p0[k] + 0.0990460f * w;
                p1[k] = 0.963f * p1[k] + 0.2965164f * w;
                p2[k] = 0.57f * p2[k] + 1.0526913f * w;
                x = (p0[k] + p1[k] + p2[k] + 0.1848f * w) * 0.11f;
            }
            if constexpr (Mode != 0) {
                // Mode 1 outputs the one-pole low-pass; mode 2 subtracts it from the input, giving
                // the high-pass.
                filter[k] += (x - filter[k]) * coef[k];
                x = Mode == 1 ? filter[k] : x - filter[k];
            }
            row[k] = x;
        }
    }
    // Out per generator, eight lanes and eight samples at a time.
    int j = 0;
    // Hands eight samples of eight lanes at a time to storeColumns; lanes past count get a null
    // output. The memcpy of eight floats needs kLanes to be a multiple of 8.
    if constexpr (kLanes % 8 == 0) {
        using tarnwick::dsp::lanes::v8f;
        for (; j + 8 <= n; j += 8) {
            for (int first = 0; first < count; first += 8) {
                v8f rows[8];
                float* laneOuts[8];
                for (int s = 0; s < 8; ++s) {
                    __builtin_memcpy(&rows[s], &block[j + s][first], sizeof(v8f));
                    laneOuts[s] = first + s < count ? outs[first + s] : nullptr;
                }
                tarnwick::dsp::lanes::storeColumns(rows, laneOuts, j);
            }
        }
    }
    // Samples the vector loop left over are copied here. Only the filter state of the mode that
    // ran is written back, so the other mode's state keeps its value.
    for (int k = 0; k < count; ++k) {
        float* out = outs[k];
        for (int i = j; i < n; ++i) out[i] = block[i][k];
        NoiseGen& g = *gens[k];
        g.randomState = state[k];
        if constexpr (IsPink) {
            g.pink[0] = p0[k];
            g.pink[1] = p1[k];
            g.pink[2] = p2[k];
        }
        if constexpr (Mode == 1) g.lowState = filter[k];
        if constexpr (Mode == 2) g.highState = filter[k];
    }
}

// A first pass refreshes every generator and renders the non-coloured ones directly. A second pass
// gathers the rest by type and mode, in order of first appearance, into one lane call per group. n
// is passed whole, so it must fit the kManyFrames-row block.
void NoiseGen::renderMany(NoiseGen* const* gens, float* const* outs, int count, int n) {
    NoiseGen* group[kManyMax];
    float* groupOuts[kManyMax];
    bool done[kManyMax] = {};
    for (int i = 0; i < count; ++i) {
        if (gens[i]->isStale) gens[i]->refreshDerived();
        if (gens[i]->type != kWhite && gens[i]->type != kPink) {
            gens[i]->render(outs[i], n);
            done[i] = true;
        }
    }
    for (int i = 0; i < count; ++i) {
        if (done[i]) continue;
        const Type type = gens[i]->type;
        const int mode = gens[i]->colourMode();
        int size = 0;
        for (int k = i; k < count; ++k) {
            if (done[k] || gens[k]->type != type || gens[k]->colourMode() != mode) continue;
            group[size] = gens[k];
            groupOuts[size++] = outs[k];
            done[k] = true;
        }
        const bool isPink = type == kPink;
        switch (mode) {
        case 0:
            isPink ? renderColouredLanes<true, 0, kManyMax>(group, groupOuts, size, n)
                   : renderColouredLanes<false, 0, kManyMax>(group, groupOuts, size, n);
            break;
        case 1:
            isPink ? renderColouredLanes<true, 1, kManyMax>(group, groupOuts, size, n)
                   : renderColouredLanes<false, 1, kManyMax>(group, groupOuts, size, n);
            break;
        default:
            isPink ? renderColouredLanes<true, 2, kManyMax>(group, groupOuts, size, n)
                   : renderColouredLanes<false, 2, kManyMax>(group, groupOuts, size, n);
            break;
        }
    }
}

// One sample through the block path, with the same state updates as render.
float NoiseGen::process() {
    float x;
    render(&x, 1);
    return x;
}

void NoiseGen::render(float* out, int n) {
    if (isStale) refreshDerived();
    switch (type) {
    case kWhite:
    case kPink: {
        NoiseGen* self = this;
        renderColouredAny<1>(&self, &out, n);
        return;
    }
    case kVelvet:
        // Each period of velvetPeriod samples holds one impulse, at a random offset with a random
        // sign. With a period of 4 the countdown runs 3, 2, 1, 0, and the impulse lands where it
        // equals velvetImpulse.
        for (int j = 0; j < n; ++j) {
            if (velvetCountdown <= 0) {
                const float u = uniform();
                velvetImpulse = static_cast<int>(u * static_cast<float>(velvetPeriod));
                velvetSign = (nextState() >> 31) ? 1.f : -1.f;
                velvetCountdown = velvetPeriod;
            }
            --velvetCountdown;
            out[j] = velvetCountdown == velvetImpulse ? velvetSign * velvetAmplitude : 0.f;
        }
        return;
    case kDigital:
        for (int j = 0; j < n; ++j) {
            // A phase accumulator clocks a shift register; when the top bit shifts out, the
            // feedback constant is XORed in. The output holds ±0.577 between clocks.
            digitalPhase += digitalStep;
            if (digitalPhase >= 1.0) {
                digitalPhase -= 1.0;
                const bool isOut = (digitalRegister >> 31) != 0;
                digitalRegister <<= 1;
                if (isOut) digitalRegister ^= 0x1D872B41u;
                digitalValue = isOut ? 0.577f : -0.577f;
            }
            out[j] = digitalValue;
        }
        return;
    case kCrackle:
        for (int j = 0; j < n; ++j) {
            // A hit sets a random magnitude in 0.3..1 with a random sign, which then decays each
            // sample. Values under 1e-4 snap to zero so the tail ends.
            if (uniform() < crackleProbability) {
                const float magnitude = 0.3f + 0.7f * uniform();
                crackleValue = (nextState() >> 31) ? magnitude : -magnitude;
            }
            out[j] = crackleValue;
            crackleValue *= crackleDecay;
            if (std::fabs(crackleValue) < 1e-4f) crackleValue = 0.f;
        }
        return;
    case kMetal:
        for (int j = 0; j < n; ++j) {
            float sum = 0.f;
            for (int i = 0; i < 6; ++i) {
                float& p = metalPhase[static_cast<unsigned>(i)];
                p += metalStep[static_cast<unsigned>(i)];
                // Wraps the phase into [0,1); each partial is a square wave of ±1, so the six sum
                // to at most ±6, scaled to about ±1.41.
                if (p >= 1.f) p -= static_cast<float>(static_cast<int>(p));  // steps stay below 1300
                sum += p < 0.5f ? 1.f : -1.f;
            }
            out[j] = 0.2357f * sum;
        }
        return;
    }
    // Any type the switch does not handle yields silence.
    std::fill(out, out + n, 0.f);
}

}  // namespace kv
