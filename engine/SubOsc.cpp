/*
 * Makes a sub-octave square or pulse from operator 1's phase wraps. Each wrap clocks a two-bit
 * divider whose state picks the naive ±1 level, and a two-sample correction softens each jump.
 * Warp then blends toward a triangle, a one-pole low-pass follows and a smoothed level scales the
 * result. run drives step sample by sample, and runMany does the same for up to eight subs in
 * vector lanes and writes their state back. skip moves the divider through a silent stretch
 * without making samples. A pending type is taken only at a wrap or at reset, so a change lands on
 * an operator-cycle boundary.
 */
#include "engine/SubOsc.h"

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <type_traits>

#include "engine/Lanes.h"

// Eight-lane vectors stay inside this file.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace kv {

namespace {
constexpr float kOutputGain = 0.70710677f;
// Every segment of triangleFor runs linearly between 0 and ±1, with mean square 1/3. √3 times it
// therefore has the RMS of the ±1 square it bends away from.
constexpr float kRootThree = 1.7320508f;
// Which triangle shapes a block of runMany needs.
constexpr int kUnwarped = 0, kSquares = 1, kPulses = 2, kBothShapes = 3;

// The sub's own phase (0..1) from operator 1's phase and the divider state.
float subPhaseFor(SubOsc::Type type, std::uint8_t bit1, std::uint8_t bit2, float operatorPhase) {
    // Octave square: the sub period is two operator cycles. bit1 set (level +1) maps to the first
    // half, 0..0.5, where the square's triangle is positive.
    if (type == SubOsc::kOctaveSquare) return (operatorPhase + (bit1 ? 0.f : 1.f)) * 0.5f;
    // Two octaves: four operator cycles, one quarter per divider state. The bits step (0,0),
    // (1,0), (0,1), (1,1) and back. For the square, bit2 set (level +1) gives quarters 0 and 1.
    // For the pulse, the xor with 2 puts its high state (0,0) in quarter 0: (0 + 2) ^ 2 = 0.
    const int quarter = (bit1 + 2 * (1 - bit2)) ^ (type == SubOsc::kTwoOctavePulse ? 2 : 0);
    return (operatorPhase + static_cast<float>(quarter)) * 0.25f;
}

// A triangle with the duty and phase of the sub's square or pulse.
float triangleFor(SubOsc::Type type, float l) {
    // Pulse: rises to 1 at 0.125 and falls back to 0 at 0.25, the quarter where the pulse is high,
    // then goes down to -1 at 0.625 and back to 0 at 1. Square: peaks of ±1 at 0.25 and 0.75, zero
    // at 0, 0.5 and 1.
    if (type == SubOsc::kTwoOctavePulse) {
        if (l < 0.125f) return 8.f * l;
        if (l < 0.25f) return 1.f - 8.f * (l - 0.125f);
        if (l < 0.625f) return (l - 0.25f) / -0.375f;
        return (l - 0.625f) / 0.375f - 1.f;
    }
    if (l < 0.25f) return 4.f * l;
    if (l < 0.5f) return 1.f - 4.f * (l - 0.25f);
    if (l < 0.75f) return -4.f * (l - 0.5f);
    return 4.f * (l - 0.75f) - 1.f;
}
}  // namespace

void SubOsc::prepare(double sampleRate) {
    rate = sampleRate > 0.0 ? sampleRate : 1.0;
    // At 192 kHz the pole is about 0.52, and the 5 ms smoothing coefficient is about 0.00104 per
    // sample.
    pole = static_cast<float>(std::exp(-2.0 * std::numbers::pi * 20000.0 / rate));
    smoothing = static_cast<float>(1.0 - std::exp(-1.0 / (0.005 * rate)));
    reset();
}

void SubOsc::reset() {
    // reset takes the pending type at once but leaves warp and smoothedLevel as they are, so those
    // keep gliding.
    type = pendingType;
    bit1 = 0;
    bit2 = 0;
    naiveLevel = -1.f;
    correction = 0.f;
    subPhase = subPhaseFor(type, bit1, bit2, 0.f);
    lowPass = 0.f;
}

inline float SubOsc::step(bool wrapped, float wrapFraction, float operatorPhase) {
    // The output uses the level from before this sample's wrap plus the corrections. This delays
    // the signal by one sample and lets a jump be spread over two samples.
    const float previous = naiveLevel;
    float correctionNow = 0.f;
    float correctionNext = 0.f;
    if (wrapped) {
        type = pendingType;
        // The bits form a two-bit counter: bit2 flips when bit1 falls from 1 to 0.
        const std::uint8_t wasBit1 = bit1;
        bit1 ^= 1;
        if (wasBit1) bit2 ^= 1;
        float next;
        switch (type) {
        case kTwoOctaveSquare: next = bit2 ? 1.f : -1.f; break;
        // The pulse is high only after the wrap that returns the bits to (0,0), one wrap in four.
        case kTwoOctavePulse: next = (wasBit1 && !bit2) ? 1.f : -1.f; break;
        default: next = bit1 ? 1.f : -1.f; break;
        }
        const float h = next - previous;
        if (h != 0.f) {
            float a = wrapFraction > 0.f ? wrapFraction : 0.f;  // NaN reads as 0
            a = a < 0.999999f ? a : 0.999999f;
            // For a jump of height h that happened a samples ago, this sample gets a²h/2 and the
            // next gets -(1-a)²h/2. A jump from -1 to +1 half a sample ago gives -1 + 0.25 = -0.75
            // now and +1 - 0.25 = 0.75 next.
            correctionNow = a * a * h * 0.5f;
            correctionNext = h * 0.5f * (2.f * a - a * a - 1.f);
        }
        naiveLevel = next;
    }
    float value = previous + correction + correctionNow;
    correction = correctionNext;

    warp += (warpTarget - warp) * smoothing;
    // The triangle is read at the phase from the previous sample, in line with the one-sample-late
    // naive level, and only after the warp glide has moved.
    if (warp != 0.f) value += warp * (kRootThree * triangleFor(type, subPhase) - value);
    subPhase = subPhaseFor(type, bit1, bit2, operatorPhase);

    // One-pole low-pass: lowPass moves (1 - pole) of the way toward value each sample.
    lowPass = value + pole * (lowPass - value);
    smoothedLevel += (levelTarget - smoothedLevel) * smoothing;
    return lowPass * smoothedLevel * kOutputGain;
}

std::uint32_t SubOsc::skip(std::uint32_t phase, std::uint32_t increment, int n) {
    // The 64-bit sum makes the number of wraps come out whole. Phase 0xC0000000, increment
    // 0x40000000 and n 3 end at 0x180000000: one wrap, and phase 0x80000000.
    const std::uint64_t end = std::uint64_t{phase} + std::uint64_t{increment} * static_cast<std::uint64_t>(n);
    const std::uint64_t wraps = end >> 32;
    if (wraps > 0) {
        type = pendingType;
        // The divider repeats every four wraps: the last four (or fewer) give the
        // same bits and the same level.
        const std::uint64_t steps = wraps > 4 ? 4 + wraps % 4 : wraps;
        for (std::uint64_t k = 0; k < steps; ++k) {
            const std::uint8_t wasBit1 = bit1;
            bit1 ^= 1;
            if (wasBit1) bit2 ^= 1;
            switch (type) {
            case kTwoOctaveSquare: naiveLevel = bit2 ? 1.f : -1.f; break;
            case kTwoOctavePulse: naiveLevel = (wasBit1 && !bit2) ? 1.f : -1.f; break;
            default: naiveLevel = bit1 ? 1.f : -1.f; break;
            }
        }
    }
    const auto phaseAfter = static_cast<std::uint32_t>(end);
    correction = 0.f;
    warp = warpTarget;
    lowPass = naiveLevel;
    // subPhase is rebuilt from the final bits and phase, so a warp heard after the silence starts
    // at the right point of the sub's cycle.
    subPhase = subPhaseFor(type, bit1, bit2, static_cast<float>(phaseAfter) * (1.f / 4294967296.f));
    return phaseAfter;
}

TARNWICK_LANE_CLONES void SubOsc::runMany(SubOsc* const* subs, const std::uint32_t* phases,
                                          const std::uint32_t* increments, float* const* outs, int count, int n) {
    using namespace tarnwick::dsp::lanes;
    using Vec = v8f;
    using VecI = v8i;
    using VecU = v8u;
    constexpr int kLanes = kManyMax;
    static_assert(kLanes == 8, "one eight-lane vector");
    // Spare lanes repeat the first sub on a copy; their results are dropped.
    SubOsc spare = *subs[0];
    SubOsc* s[kLanes];
    for (int l = 0; l < kLanes; ++l) s[l] = l < count ? subs[l] : &spare;
    // Forced inline, as the other lambdas here that take or give vectors.
    const auto perLane = [&](auto get) __attribute__((always_inline)) {
        Vec v;
        for (int l = 0; l < kLanes; ++l) v[l] = get(*s[l]);
        return v;
    };
    const auto perLaneInt = [&](auto get) __attribute__((always_inline)) {
        VecI v;
        for (int l = 0; l < kLanes; ++l) v[l] = get(*s[l]);
        return v;
    };
    VecU phase, increment;
    for (int l = 0; l < kLanes; ++l) {
        // Spare lanes take the first sub's phase and increment as well.
        phase[l] = phases[l < count ? l : 0];
        increment[l] = increments[l < count ? l : 0];
    }
    Vec naive = perLane([](const SubOsc& o) { return o.naiveLevel; });
    Vec correction = perLane([](const SubOsc& o) { return o.correction; });
    Vec subPhase = perLane([](const SubOsc& o) { return o.subPhase; });
    Vec lowPass = perLane([](const SubOsc& o) { return o.lowPass; });
    Vec warp = perLane([](const SubOsc& o) { return o.warp; });
    Vec level = perLane([](const SubOsc& o) { return o.smoothedLevel; });
    const Vec pole = perLane([](const SubOsc& o) { return o.pole; });
    const Vec warpTarget = perLane([](const SubOsc& o) { return o.warpTarget; });
    const Vec levelTarget = perLane([](const SubOsc& o) { return o.levelTarget; });
    const Vec smoothing = perLane([](const SubOsc& o) { return o.smoothing; });
    VecI type = perLaneInt([](const SubOsc& o) { return static_cast<std::int32_t>(o.type); });
    VecI bit1 = perLaneInt([](const SubOsc& o) { return static_cast<std::int32_t>(o.bit1); });
    VecI bit2 = perLaneInt([](const SubOsc& o) { return static_cast<std::int32_t>(o.bit2); });

    const auto runSample = [&](auto shapes) __attribute__((always_inline)) {
        constexpr int kShapes = decltype(shapes)::value;
        const VecU next = phase + increment;
        // A lane wrapped when the unsigned add overflowed; the vector compare gives -1 in a true
        // lane and 0 elsewhere.
        const VecI wrapped = next < phase;
        const Vec previous = naive;
        Vec correctionNow{}, correctionNext{};
        // Most samples wrap in no lane: one test of all eight masks skips the lane loop.
        std::uint64_t masks[kLanes / 2];
        // The eight 32-bit masks are read as four 64-bit words, so one OR tells whether any lane
        // wrapped.
        __builtin_memcpy(masks, &wrapped, sizeof(wrapped));
        const bool anyWrapped = (masks[0] | masks[1] | masks[2] | masks[3]) != 0;
        for (int l = 0; anyWrapped && l < kLanes; ++l) {
            if (!wrapped[l]) continue;
            // The wrap of step, lane by lane (operator 1 wraps a few times per block).
            const float fraction =
                increment[l] != 0 ? static_cast<float>(static_cast<double>(next[l]) / static_cast<double>(increment[l]))
                                  : 0.f;
            type[l] = static_cast<std::int32_t>(s[l]->pendingType);
            const std::int32_t wasBit1 = bit1[l];
            bit1[l] ^= 1;
            if (wasBit1) bit2[l] ^= 1;
            float nextLevel;
            switch (type[l]) {
            case kTwoOctaveSquare: nextLevel = bit2[l] ? 1.f : -1.f; break;
            case kTwoOctavePulse: nextLevel = (wasBit1 && !bit2[l]) ? 1.f : -1.f; break;
            default: nextLevel = bit1[l] ? 1.f : -1.f; break;
            }
            const float h = nextLevel - previous[l];
            if (h != 0.f) {
                float a = fraction > 0.f ? fraction : 0.f;  // NaN reads as 0
                a = a < 0.999999f ? a : 0.999999f;
                correctionNow[l] = a * a * h * 0.5f;
                correctionNext[l] = h * 0.5f * (2.f * a - a * a - 1.f);
            }
            naive[l] = nextLevel;
        }
        // From here every lane follows step's arithmetic in vector form and in the same order:
        // correction, warp glide, triangle, new sub phase, filter, level.
        Vec value = previous + correction + correctionNow;
        correction = correctionNext;

        warp += (warpTarget - warp) * smoothing;
        // triangleFor in every lane, in the shapes the block needs, each lane
        // taking its own; none while no lane warps.
        const Vec p = subPhase;
        Vec triangle{};
        if constexpr (kShapes == kPulses || kShapes == kBothShapes) {
            // The two falling and rising quarters' quotients, one division for both.
            const auto isFalling = p < 0.625f;
            const Vec quotient = (isFalling ? p - 0.25f : p - 0.625f) / (isFalling ? Vec{} - 0.375f : Vec{} + 0.375f);
            triangle = p < 0.125f  ? 8.f * p
                       : p < 0.25f ? 1.f - 8.f * (p - 0.125f)
                       : isFalling ? quotient
                                   : quotient - 1.f;
        }
        if constexpr (kShapes == kSquares || kShapes == kBothShapes) {
            const Vec square = p < 0.25f   ? 4.f * p
                               : p < 0.5f  ? 1.f - 4.f * (p - 0.25f)
                               : p < 0.75f ? -4.f * (p - 0.5f)
                                           : 4.f * (p - 0.75f) - 1.f;
            if constexpr (kShapes == kSquares)
                triangle = square;
            else
                triangle = type == static_cast<std::int32_t>(kTwoOctavePulse) ? triangle : square;
        }
        if constexpr (kShapes != kUnwarped)
            value = warp != 0.f ? value + warp * (kRootThree * triangle - value) : value;

        const Vec operatorPhase = unsignedToFloat(next) * (1.f / 4294967296.f);
        const VecI quarter =
            (bit1 + 2 * (1 - bit2)) ^ (type == static_cast<std::int32_t>(kTwoOctavePulse) ? VecI{} + 2 : VecI{});
        const Vec twoOctaves = (operatorPhase + __builtin_convertvector(quarter, Vec)) * 0.25f;
        // When every lane's present and pending type is the pulse, no lane can be an octave
        // square, so only the quarter form is needed.
        if constexpr (kShapes == kPulses) {
            subPhase = twoOctaves;
        } else {
            const Vec octave = (operatorPhase + (bit1 != 0 ? Vec{} : Vec{} + 1.f)) * 0.5f;
            subPhase = type == static_cast<std::int32_t>(kOctaveSquare) ? octave : twoOctaves;
        }

        lowPass = value + pole * (lowPass - value);
        level += (levelTarget - level) * smoothing;
        phase = next;
        return lowPass * level * kOutputGain;
    };
    // Out per sub eight samples at a time.
    float* laneOuts[kLanes];
    // Spare lanes get no output pointer, and the tail loop below writes only the count real lanes.
    for (int l = 0; l < kLanes; ++l) laneOuts[l] = l < count ? outs[l] : nullptr;
    const auto runAll = [&](auto shapes) __attribute__((always_inline)) {
        int j = 0;
        // Full groups of eight samples go out as eight rows at a time through storeColumns; the
        // remaining samples, fewer than eight, go out lane by lane.
        for (; j + 8 <= n; j += 8) {
            Vec rows[8];
            for (int i = 0; i < 8; ++i) rows[i] = runSample(shapes);
            storeColumns(rows, laneOuts, j);
        }
        for (; j < n; ++j) {
            const Vec out = runSample(shapes);
            for (int l = 0; l < count; ++l) outs[l][j] = out[l];
        }
    };
    // A lane's type changes only to its pending one, at a wrap: where every
    // lane's present and pending types are of one shape, the block needs only
    // that shape's triangle. Where no lane warps or glides toward a warp, the
    // warp stays exactly 0 and no triangle is heard.
    bool allPulses = true, allSquares = true, unwarped = true;
    for (int l = 0; l < kLanes; ++l) {
        // Both types count, because a wrap inside the block may switch a lane to its pending type.
        for (const Type t : {s[l]->type, s[l]->pendingType}) {
            allPulses = allPulses && t == kTwoOctavePulse;
            allSquares = allSquares && t != kTwoOctavePulse;
        }
        unwarped = unwarped && s[l]->warp == 0.f && s[l]->warpTarget == 0.f;
    }
    if (unwarped)
        runAll(std::integral_constant<int, kUnwarped>{});
    else if (allPulses)
        runAll(std::integral_constant<int, kPulses>{});
    else if (allSquares)
        runAll(std::integral_constant<int, kSquares>{});
    else
        runAll(std::integral_constant<int, kBothShapes>{});
    // Only the real subs get their state back; the spare copy is dropped with its lanes.
    for (int l = 0; l < count; ++l) {
        SubOsc& o = *s[l];
        o.naiveLevel = naive[l];
        o.correction = correction[l];
        o.subPhase = subPhase[l];
        o.lowPass = lowPass[l];
        o.warp = warp[l];
        o.smoothedLevel = level[l];
        o.type = static_cast<Type>(type[l]);
        o.bit1 = static_cast<std::uint8_t>(bit1[l]);
        o.bit2 = static_cast<std::uint8_t>(bit2[l]);
    }
}

float SubOsc::tick(bool wrapped, float wrapFraction, float operatorPhase) {
    // tick and run share the inlined step, so single samples and blocks compute the same values.
    return step(wrapped, wrapFraction, operatorPhase);
}

std::uint32_t SubOsc::run(std::uint32_t phase, std::uint32_t increment, float* __restrict out, int n) {
    for (int j = 0; j < n; ++j) {
        const std::uint32_t next = phase + increment;
        const bool wrapped = next < phase;
        // The fraction is how far past the wrap the new phase is, in samples. With increment
        // 0x40000000 from 0xF0000000, next is 0x30000000, so the wrap came 0.75 of a sample ago.
        const float fraction = wrapped && increment != 0
                                   ? static_cast<float>(static_cast<double>(next) / static_cast<double>(increment))
                                   : 0.f;
        // The operator phase handed to step is the phase after this sample's step, as 0..1.
        out[j] = step(wrapped, fraction, static_cast<float>(next) * (1.f / 4294967296.f));
        phase = next;
    }
    return phase;
}

}  // namespace kv
