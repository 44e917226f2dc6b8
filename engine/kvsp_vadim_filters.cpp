#include "engine/kvsp_vadim_filters.h"

#include <numbers>

#include <xmmintrin.h>

// Eight-lane vectors pass between the inlined helpers of this file and of
// engine/Lanes.h; no function with them in its signature is visible outside
// this file, so the ABI note about them does not matter here.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "engine/Lanes.h"

namespace {

// Same tolerance as the filter base's setters.
bool changed(float stored, float wanted) { return !(std::fabs(wanted - stored) < 1e-12f); }

}  // namespace

void kvsp_vadim_filters::clear() {
    for (float& v : s) v = 0.f;
    feedback = 0.f;
}

void kvsp_vadim_filters::setAudioSamplingRate(float rate) {
    kvsp_block::setAudioSamplingRate(rate);
    clear();
    recalculate();
}

void kvsp_vadim_filters::setFrequency(float hz) {
    // Written so that NaN lands on the lower limit.
    if (!(hz >= kMinFrequencyHz)) hz = kMinFrequencyHz;
    if (hz > kMaxFrequencyShare * sampleRate) hz = kMaxFrequencyShare * sampleRate;
    if (!changed(frequency, hz)) return;
    frequency = hz;
    recalculate();
}

void kvsp_vadim_filters::setResonance(float r) {
    if (!(r >= 0.f)) r = 0.f;
    if (r > 1.f) r = 1.f;
    if (!changed(resonance, r)) return;
    resonance = r;
    recalculate();
}

void kvsp_vadim_filters::setFilterType(FilterType t) {
    if (t < 0 || t >= kTypeCount || t == type) return;
    type = t;
    recalculate();
}

void kvsp_vadim_filters::setDrive(float d) {
    if (!(d >= 0.f)) d = 0.f;
    if (d > 1.f) d = 1.f;
    if (d == drive) return;
    drive = d;
    driveGain = 1.f + 5.f * d;
    inverseDriveGain = 1.f / driveGain;
    diodeGain = 1.5f * driveGain;
    inverseDiodeGain = 1.f / diodeGain;
    updateLadderTerms();
}

void kvsp_vadim_filters::recalculate() {
    // The stored frequency may predate a lower sample rate; the prewarp must stay
    // below the Nyquist pole of tan.
    float hz = frequency < kMinFrequencyHz ? kMinFrequencyHz : frequency;
    if (hz > kMaxFrequencyShare * sampleRate) hz = kMaxFrequencyShare * sampleRate;
    g = std::tan(std::numbers::pi_v<float> * hz * samplePeriod);
    bigG = g / (1.f + g);
    bigG2 = bigG * bigG;
    bigG3 = bigG2 * bigG;
    bigG4 = bigG2 * bigG2;
    const float r = resonance;
    switch (type) {
    case svfLowPass:
    case svfHighPass:
    case svfBandPass:
        k = 2.f - 1.98f * r;
        a1 = 1.f / ((k + g) * g + 1.f);
        a2 = a1 * g;
        a3 = a1 * g * g;
        break;
    case ladderLowPass:
    case ladderBandPass:
    case ladderHighPass: k = 4.f * r; break;
    case diodeLowPass: k = 17.f * r; break;
    case sallenKeyLowPass:
    case sallenKeyHighPass: k = 1.98f * r; break;
    case k35LowPass:
    case k35HighPass: k = 1.95f * r; break;
    }
    inverseOnePlusG = 1.f / (1.f + g);
    inverseLadderDenominator = 1.f / (1.f + k * bigG4);
    updateLadderTerms();
}

void kvsp_vadim_filters::updateLadderTerms() {
    const bool isDiode = type == diodeLowPass;
    const float gain = isDiode ? diodeGain : driveGain;
    const float inverseGain = isDiode ? inverseDiodeGain : inverseDriveGain;
    LadderTerms<float>& c = ladder;
    c.g1 = bigG;
    c.g2 = bigG2;
    c.g3 = bigG3;
    c.feedback = k * inverseOnePlusG;
    c.inScale = inverseLadderDenominator * gain;
    c.outScale = inverseGain;
    const float powers[4] = {bigG, bigG2, bigG3, bigG4};
    for (int i = 0; i < 4; ++i) {
        c.p[i] = powers[i] * inverseGain;
        c.twiceP[i] = c.p[i] + c.p[i];
    }
    c.outputGain = isDiode ? 1.f + 0.5f * resonance : 1.f;
}

// ---------------------------------------------------------------------------
// Block processing. Filters run side by side in vector lanes, eight to a group,
// several groups per sample so that their feedback loops overlap in time. Each
// lane runs the per-sample step of processInline with its own filter's
// coefficients and states, through the same IEEE operations in the same order,
// except that tanh is the lane approximation (error bound in Lanes.h), so the
// outputs stay within a few units in the last place of processInline's. A group with fewer than eight filters
// repeats its first filter and buffer in the spare lanes: they compute that
// lane's values again and write the same samples.

namespace {

using namespace tarnwick::dsp::lanes;

using Vec = v8f;  // one group of lanes
using VecInt = v8i;

// Zero where the exponent field is all zeros (zero, subnormal) or all ones
// (infinity, NaN). One added step of the exponent carries both ends below the
// smallest normal exponent (all ones wraps to the sign bit), so one signed
// comparison finds them.
inline Vec flushLanes(Vec v) {
    using VecU = v8u;
    const VecInt e = (VecInt)(((VecU)v & 0x7f800000u) + 0x00800000u);
    return e < 0x01000000 ? Vec{} : v;
}

constexpr int kGroupLanes = 8;
constexpr int kMaxGroups = 2;

template <class Get>
Vec gatherLanes(kvsp_vadim_filters* const* f, Get get) {
    Vec v;
    for (int l = 0; l < kGroupLanes; ++l) v[l] = get(*f[l]);
    return v;
}

}  // namespace

struct kvsp_vadim_filters::Lanes {
    Vec s0, s1, s2, s3, feedback;
    Vec bigG, k, a1, a2, a3;
    Vec driveGain, inverseDriveGain;
    LadderTerms<Vec> ladder;

    explicit Lanes(kvsp_vadim_filters* const* f) {
        s0 = gatherLanes(f, [](const kvsp_vadim_filters& x) { return x.s[0]; });
        s1 = gatherLanes(f, [](const kvsp_vadim_filters& x) { return x.s[1]; });
        s2 = gatherLanes(f, [](const kvsp_vadim_filters& x) { return x.s[2]; });
        s3 = gatherLanes(f, [](const kvsp_vadim_filters& x) { return x.s[3]; });
        feedback = gatherLanes(f, [](const kvsp_vadim_filters& x) { return x.feedback; });
        bigG = gatherLanes(f, [](const kvsp_vadim_filters& x) { return x.bigG; });
        k = gatherLanes(f, [](const kvsp_vadim_filters& x) { return x.k; });
        a1 = gatherLanes(f, [](const kvsp_vadim_filters& x) { return x.a1; });
        a2 = gatherLanes(f, [](const kvsp_vadim_filters& x) { return x.a2; });
        a3 = gatherLanes(f, [](const kvsp_vadim_filters& x) { return x.a3; });
        driveGain = gatherLanes(f, [](const kvsp_vadim_filters& x) { return x.driveGain; });
        inverseDriveGain = gatherLanes(f, [](const kvsp_vadim_filters& x) { return x.inverseDriveGain; });
        const auto term = [f](auto get) {
            return gatherLanes(f, [&](const kvsp_vadim_filters& x) { return get(x.ladder); });
        };
        ladder.g1 = term([](const LadderTerms<float>& c) { return c.g1; });
        ladder.g2 = term([](const LadderTerms<float>& c) { return c.g2; });
        ladder.g3 = term([](const LadderTerms<float>& c) { return c.g3; });
        ladder.feedback = term([](const LadderTerms<float>& c) { return c.feedback; });
        ladder.inScale = term([](const LadderTerms<float>& c) { return c.inScale; });
        ladder.outScale = term([](const LadderTerms<float>& c) { return c.outScale; });
        for (int i = 0; i < 4; ++i) {
            ladder.p[i] = term([i](const LadderTerms<float>& c) { return c.p[i]; });
            ladder.twiceP[i] = term([i](const LadderTerms<float>& c) { return c.twiceP[i]; });
        }
        ladder.outputGain = term([](const LadderTerms<float>& c) { return c.outputGain; });
    }

    void storeLane(kvsp_vadim_filters& f, int lane) const {
        f.s[0] = s0[lane];
        f.s[1] = s1[lane];
        f.s[2] = s2[lane];
        f.s[3] = s3[lane];
        f.feedback = feedback[lane];
    }

    // flushLanes, or nothing where the caller knows it would change nothing.
    template <bool Flushes>
    static Vec keep(Vec v) {
        if constexpr (Flushes)
            return flushLanes(v);
        else
            return v;
    }

    template <bool Flushes>
    Vec onePole(Vec in, Vec& state) const {
        const Vec v = (in - state) * bigG;
        const Vec y = state + v;
        state = keep<Flushes>(y + v);
        return y;
    }

    template <FilterType Type, bool Flushes = true>
    [[gnu::always_inline]] Vec step(Vec x) {
        if constexpr (Type <= svfBandPass) {
            const Vec ic1 = s0, ic2 = s1;
            const Vec u = x - ic2;
            const Vec band = a1 * ic1 + a2 * u;
            const Vec low = ic2 + a2 * ic1 + a3 * u;
            s0 = keep<Flushes>(tanhApprox((2.f * band - ic1) * driveGain) * inverseDriveGain);
            s1 = keep<Flushes>(2.f * low - ic2);
            return Type == svfLowPass ? low : Type == svfBandPass ? band : x - k * band - low;
        } else if constexpr (Type <= diodeLowPass) {
            return ladderStep<Type>(
                x, s0, s1, s2, s3, ladder, [](Vec v) { return tanhApprox(v); }, keep<Flushes>);
        } else if constexpr (Type <= sallenKeyHighPass) {
            const Vec xs = x + tanhApprox(k * feedback * driveGain) * inverseDriveGain;
            const Vec y1 = onePole<Flushes>(xs, s0);
            const Vec y2 = onePole<Flushes>(y1, s1);
            const Vec high = xs - 2.f * y1 + y2;
            feedback = keep<Flushes>(high);
            return Type == sallenKeyLowPass ? y2 : high;
        } else {
            const Vec v = (feedback - s3) * bigG;
            const Vec high = feedback - (s3 + v);
            s3 = keep<Flushes>(s3 + 2.f * v);
            const Vec e = tanhApprox(k * high * driveGain) * inverseDriveGain;
            const Vec ya = onePole<Flushes>(x, s0);
            const Vec yb = onePole<Flushes>(ya + e, s1);
            feedback = keep<Flushes>(yb);
            const Vec yc = onePole<Flushes>(yb, s2);
            return Type == k35LowPass ? yc : x - 2.f * ya + yb;
        }
    }
};

namespace {

// GCC 12 at -O3 takes the lanes built from the buffers for uninitialised.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// Whether flushing the states can change nothing over eight samples whose
// rows are in x: flush-to-zero and denormals-are-zero are on, so no
// arithmetic result is subnormal (one that underflows is a zero already, of
// either sign), and every input is finite and under 1e30, so every state
// stays finite: the filters are stable, and their states stay within a few
// hundred times their input. The output is then the same; at most a state
// that underflowed keeps the sign of its zero.
template <int Groups>
[[gnu::always_inline]] inline bool flushChangesNothing(bool flushesToZero, const Vec (&x)[Groups][8]) {
    if (!flushesToZero) return false;
    VecInt tame = x[0][0] == x[0][0];
    for (int g = 0; g < Groups; ++g)
        for (int l = 0; l < 8; ++l) tame &= absOf(x[g][l]) < 1e30f;  // false for NaN
    std::uint64_t words[sizeof(VecInt) / 8];
    __builtin_memcpy(words, &tame, sizeof(words));
    for (const std::uint64_t w : words)
        if (w != ~std::uint64_t{0}) return false;
    return true;
}

template <kvsp_vadim_filters::FilterType Type, int Groups, class Lanes>
[[gnu::always_inline]] inline void runGroups(Lanes* groups, float* const* buffers, int n, bool flushesToZero) {
    static_assert(kGroupLanes == 8);
    int j = 0;
    // Eight samples of every lane at a time: whole rows in, transposed into
    // one vector per sample, stepped in order, transposed back and stored.
    // Spare lanes share their group's first buffer and store the same values.
    for (; j + 8 <= n; j += 8) {
        Vec x[Groups][8];
        for (int g = 0; g < Groups; ++g) {
            float* const* b = buffers + kGroupLanes * g;
            for (int l = 0; l < 8; ++l) __builtin_memcpy(&x[g][l], b[l] + j, sizeof(Vec));
        }
        // The states' flushes sit on the feedback loops; skipped where they
        // would change nothing.
        const bool flushes = !flushChangesNothing<Groups>(flushesToZero, x);
        for (int g = 0; g < Groups; ++g) transpose(x[g]);
        if (flushes) {
            for (int s = 0; s < 8; ++s)
                for (int g = 0; g < Groups; ++g) x[g][s] = groups[g].template step<Type, true>(x[g][s]);
        } else {
            for (int s = 0; s < 8; ++s)
                for (int g = 0; g < Groups; ++g) x[g][s] = groups[g].template step<Type, false>(x[g][s]);
        }
        for (int g = 0; g < Groups; ++g) {
            transpose(x[g]);
            float* const* b = buffers + kGroupLanes * g;
            for (int l = kGroupLanes - 1; l >= 0; --l) __builtin_memcpy(b[l] + j, &x[g][l], sizeof(Vec));
        }
    }
    for (; j < n; ++j) {
        Vec x[Groups];
        for (int g = 0; g < Groups; ++g) {
            float* const* b = buffers + kGroupLanes * g;
            static_assert(kGroupLanes == 8);
            x[g] = Vec{b[0][j], b[1][j], b[2][j], b[3][j], b[4][j], b[5][j], b[6][j], b[7][j]};
        }
        for (int g = 0; g < Groups; ++g) {
            const Vec y = groups[g].template step<Type>(x[g]);
            float* const* b = buffers + kGroupLanes * g;
            for (int l = kGroupLanes - 1; l >= 0; --l) b[l][j] = y[l];
        }
    }
}

template <kvsp_vadim_filters::FilterType Type, class Lanes>
[[gnu::always_inline]] inline void runType(Lanes* groups, int count, float* const* buffers, int n) {
    constexpr unsigned kFlushToZero = 0x8000u, kDenormalsAreZero = 0x0040u;
    const unsigned csr = _mm_getcsr();
    const bool flushesToZero = (csr & kFlushToZero) != 0 && (csr & kDenormalsAreZero) != 0;
    if (count == 1)
        runGroups<Type, 1>(groups, buffers, n, flushesToZero);
    else
        runGroups<Type, 2>(groups, buffers, n, flushesToZero);
}

}  // namespace

TARNWICK_LANE_CLONES void kvsp_vadim_filters::runLanes(FilterType type, Lanes* groups, int count, float* const* buffers,
                                                       int n) {
    switch (type) {
    case svfLowPass: runType<svfLowPass>(groups, count, buffers, n); break;
    case svfHighPass: runType<svfHighPass>(groups, count, buffers, n); break;
    case svfBandPass: runType<svfBandPass>(groups, count, buffers, n); break;
    case ladderLowPass: runType<ladderLowPass>(groups, count, buffers, n); break;
    case ladderBandPass: runType<ladderBandPass>(groups, count, buffers, n); break;
    case ladderHighPass: runType<ladderHighPass>(groups, count, buffers, n); break;
    case diodeLowPass: runType<diodeLowPass>(groups, count, buffers, n); break;
    case sallenKeyLowPass: runType<sallenKeyLowPass>(groups, count, buffers, n); break;
    case sallenKeyHighPass: runType<sallenKeyHighPass>(groups, count, buffers, n); break;
    case k35LowPass: runType<k35LowPass>(groups, count, buffers, n); break;
    case k35HighPass: runType<k35HighPass>(groups, count, buffers, n); break;
    }
}

void kvsp_vadim_filters::processLanes(kvsp_vadim_filters* const* filters, float* const* buffers, int count, int n) {
    for (int i = 0; i < count; ++i) {
        if (filters[i]->type != filters[0]->type) {
            for (int k = 0; k < count; ++k) filters[k]->processBlock(buffers[k], n);
            return;
        }
    }
    constexpr int kPass = kGroupLanes * kMaxGroups;
    for (int first = 0; first < count; first += kPass) {
        const int lanes = count - first < kPass ? count - first : kPass;
        const int groupCount = (lanes + kGroupLanes - 1) / kGroupLanes;
        const int runGroupsOf = groupCount;
        kvsp_vadim_filters* f[kPass];
        float* b[kPass];
        for (int l = 0; l < kPass; ++l) {
            // Spare lanes repeat their group's first filter (or the pass's first
            // for a whole spare group).
            const int source = l < lanes                                 ? l
                               : (l / kGroupLanes) * kGroupLanes < lanes ? (l / kGroupLanes) * kGroupLanes
                                                                         : 0;
            f[l] = filters[first + source];
            b[l] = buffers[first + source];
        }
        Lanes groups[kMaxGroups] = {Lanes(f), Lanes(f + kGroupLanes)};
        runLanes(filters[first]->type, groups, runGroupsOf, b, n);
        for (int l = 0; l < lanes; ++l) groups[l / kGroupLanes].storeLane(*f[l], l % kGroupLanes);
    }
}

void kvsp_vadim_filters::processBlock(float* x, int n) {
    kvsp_vadim_filters* self = this;
    processLanes(&self, &x, 1, n);
}

void kvsp_vadim_filters::processPair(kvsp_vadim_filters& other, float* left, float* right, int n) {
    if (other.type != type) {
        for (int j = 0; j < n; ++j) {
            left[j] = processInline(left[j]);
            right[j] = other.processInline(right[j]);
        }
        return;
    }
    kvsp_vadim_filters* f[2] = {this, &other};
    float* b[2] = {left, right};
    processLanes(f, b, 2, n);
}
