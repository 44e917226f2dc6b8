#include "engine/kvsp_vadim_filters.h"

#include <numbers>

#include "engine/Lanes.h"

namespace {

// Same tolerance as the filter base's setters.
bool changed(float stored, float wanted)
{
    return !(std::fabs(wanted - stored) < 1e-12f);
}

}  // namespace

void kvsp_vadim_filters::clear()
{
    for (float& v : s)
        v = 0.f;
    feedback = 0.f;
}

void kvsp_vadim_filters::setAudioSamplingRate(float rate)
{
    kvsp_block::setAudioSamplingRate(rate);
    clear();
    recalculate();
}

void kvsp_vadim_filters::setFrequency(float hz)
{
    // Written so that NaN lands on the lower limit.
    if (!(hz >= kMinFrequencyHz))
        hz = kMinFrequencyHz;
    if (hz > kMaxFrequencyShare * sampleRate)
        hz = kMaxFrequencyShare * sampleRate;
    if (!changed(frequency, hz))
        return;
    frequency = hz;
    recalculate();
}

void kvsp_vadim_filters::setResonance(float r)
{
    if (!(r >= 0.f))
        r = 0.f;
    if (r > 1.f)
        r = 1.f;
    if (!changed(resonance, r))
        return;
    resonance = r;
    recalculate();
}

void kvsp_vadim_filters::setFilterType(FilterType t)
{
    if (t < 0 || t >= kTypeCount || t == type)
        return;
    type = t;
    recalculate();
}

void kvsp_vadim_filters::setDrive(float d)
{
    if (!(d >= 0.f))
        d = 0.f;
    if (d > 1.f)
        d = 1.f;
    if (d == drive)
        return;
    drive = d;
    driveGain = 1.f + 5.f * d;
    inverseDriveGain = 1.f / driveGain;
    diodeGain = 1.5f * driveGain;
    inverseDiodeGain = 1.f / diodeGain;
}

void kvsp_vadim_filters::recalculate()
{
    // The stored frequency may predate a lower sample rate; the prewarp must stay
    // below the Nyquist pole of tan.
    float hz = frequency < kMinFrequencyHz ? kMinFrequencyHz : frequency;
    if (hz > kMaxFrequencyShare * sampleRate)
        hz = kMaxFrequencyShare * sampleRate;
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
    case ladderHighPass:
        k = 4.f * r;
        break;
    case diodeLowPass:
        k = 17.f * r;
        break;
    case sallenKeyLowPass:
    case sallenKeyHighPass:
        k = 1.98f * r;
        break;
    case k35LowPass:
    case k35HighPass:
        k = 1.95f * r;
        break;
    }
    inverseOnePlusG = 1.f / (1.f + g);
    inverseLadderDenominator = 1.f / (1.f + k * bigG4);
}

// ---------------------------------------------------------------------------
// Block processing. Filters run side by side in vector lanes, four to a group,
// several groups per sample so that their feedback loops overlap in time. Each
// lane runs the per-sample step of processInline with its own filter's
// coefficients and states, through the same IEEE operations in the same order,
// and tanh is the lane version that matches the C library bit for bit, so every
// output is identical to processInline's. A group with fewer than four filters
// repeats its first filter and buffer in the spare lanes: they compute that
// lane's values again and write the same samples.

namespace {

using namespace tarnwick::dsp::lanes;

inline v4f flushLanes(v4f v)
{
    const v4i e = (v4i)v & 0x7f800000;
    return select((e == 0) | (e == 0x7f800000), v4f{}, v);
}

constexpr int kGroupLanes = 4;
constexpr int kMaxGroups = 4;

}  // namespace

struct kvsp_vadim_filters::Lanes
{
    v4f s0, s1, s2, s3, feedback;
    v4f bigG, bigG2, bigG3, k, inverseOnePlusG, inverseLadderDenominator, a1, a2, a3;
    v4f driveGain, inverseDriveGain, diodeGain, inverseDiodeGain, diodeOutput;

    explicit Lanes(kvsp_vadim_filters* const* f)
    {
        const auto gather = [f](auto member) {
            return v4f{f[0]->*member, f[1]->*member, f[2]->*member, f[3]->*member};
        };
        s0 = v4f{f[0]->s[0], f[1]->s[0], f[2]->s[0], f[3]->s[0]};
        s1 = v4f{f[0]->s[1], f[1]->s[1], f[2]->s[1], f[3]->s[1]};
        s2 = v4f{f[0]->s[2], f[1]->s[2], f[2]->s[2], f[3]->s[2]};
        s3 = v4f{f[0]->s[3], f[1]->s[3], f[2]->s[3], f[3]->s[3]};
        feedback = gather(&kvsp_vadim_filters::feedback);
        bigG = gather(&kvsp_vadim_filters::bigG);
        bigG2 = gather(&kvsp_vadim_filters::bigG2);
        bigG3 = gather(&kvsp_vadim_filters::bigG3);
        k = gather(&kvsp_vadim_filters::k);
        inverseOnePlusG = gather(&kvsp_vadim_filters::inverseOnePlusG);
        inverseLadderDenominator = gather(&kvsp_vadim_filters::inverseLadderDenominator);
        a1 = gather(&kvsp_vadim_filters::a1);
        a2 = gather(&kvsp_vadim_filters::a2);
        a3 = gather(&kvsp_vadim_filters::a3);
        driveGain = gather(&kvsp_vadim_filters::driveGain);
        inverseDriveGain = gather(&kvsp_vadim_filters::inverseDriveGain);
        diodeGain = gather(&kvsp_vadim_filters::diodeGain);
        inverseDiodeGain = gather(&kvsp_vadim_filters::inverseDiodeGain);
        diodeOutput = 1.f + 0.5f * v4f{f[0]->resonance, f[1]->resonance, f[2]->resonance, f[3]->resonance};
    }

    void storeLane(kvsp_vadim_filters& f, int lane) const
    {
        f.s[0] = s0[lane];
        f.s[1] = s1[lane];
        f.s[2] = s2[lane];
        f.s[3] = s3[lane];
        f.feedback = feedback[lane];
    }

    v4f onePole(v4f in, v4f& state) const
    {
        const v4f v = (in - state) * bigG;
        const v4f y = state + v;
        state = flushLanes(y + v);
        return y;
    }

    template <FilterType Type>
    [[gnu::always_inline]] v4f step(v4f x)
    {
        if constexpr (Type <= svfBandPass) {
            const v4f ic1 = s0, ic2 = s1;
            const v4f u = x - ic2;
            const v4f band = a1 * ic1 + a2 * u;
            const v4f low = ic2 + a2 * ic1 + a3 * u;
            s0 = flushLanes(tanh((2.f * band - ic1) * driveGain) * inverseDriveGain);
            s1 = flushLanes(2.f * low - ic2);
            return Type == svfLowPass ? low : Type == svfBandPass ? band : x - k * band - low;
        } else if constexpr (Type <= diodeLowPass) {
            const v4f sum = (bigG3 * s0 + bigG2 * s1 + bigG * s2 + s3) * inverseOnePlusG;
            const v4f u = (x - k * sum) * inverseLadderDenominator;
            const v4f y0 = Type == diodeLowPass ? tanh(u * diodeGain) * inverseDiodeGain
                                                : tanh(u * driveGain) * inverseDriveGain;
            const v4f y1 = onePole(y0, s0);
            const v4f y2 = onePole(y1, s1);
            const v4f y3 = onePole(y2, s2);
            const v4f y4 = onePole(y3, s3);
            if constexpr (Type == ladderBandPass)
                return 4.f * y2 - 8.f * y3 + 4.f * y4;
            else if constexpr (Type == ladderHighPass)
                return y0 - 4.f * y1 + 6.f * y2 - 4.f * y3 + y4;
            else if constexpr (Type == diodeLowPass)
                return y4 * diodeOutput;
            else
                return y4;
        } else if constexpr (Type <= sallenKeyHighPass) {
            const v4f xs = x + tanh(k * feedback * driveGain) * inverseDriveGain;
            const v4f y1 = onePole(xs, s0);
            const v4f y2 = onePole(y1, s1);
            const v4f high = xs - 2.f * y1 + y2;
            feedback = flushLanes(high);
            return Type == sallenKeyLowPass ? y2 : high;
        } else {
            const v4f v = (feedback - s3) * bigG;
            const v4f high = feedback - (s3 + v);
            s3 = flushLanes(s3 + 2.f * v);
            const v4f e = tanh(k * high * driveGain) * inverseDriveGain;
            const v4f ya = onePole(x, s0);
            const v4f yb = onePole(ya + e, s1);
            feedback = flushLanes(yb);
            const v4f yc = onePole(yb, s2);
            return Type == k35LowPass ? yc : x - 2.f * ya + yb;
        }
    }
};

namespace {

template <kvsp_vadim_filters::FilterType Type, int Groups, class Lanes>
[[gnu::always_inline]] inline void runGroups(Lanes* groups, float* const* buffers, int n)
{
    for (int j = 0; j < n; ++j) {
        v4f x[Groups];
        for (int g = 0; g < Groups; ++g) {
            float* const* b = buffers + kGroupLanes * g;
            x[g] = v4f{b[0][j], b[1][j], b[2][j], b[3][j]};
        }
        for (int g = 0; g < Groups; ++g) {
            const v4f y = groups[g].template step<Type>(x[g]);
            float* const* b = buffers + kGroupLanes * g;
            for (int l = kGroupLanes - 1; l >= 0; --l) b[l][j] = y[l];
        }
    }
}

template <kvsp_vadim_filters::FilterType Type, class Lanes>
[[gnu::always_inline]] inline void runType(Lanes* groups, int count, float* const* buffers, int n)
{
    switch (count) {
    case 1: runGroups<Type, 1>(groups, buffers, n); break;
    case 2: runGroups<Type, 2>(groups, buffers, n); break;
    default: runGroups<Type, 4>(groups, buffers, n); break;
    }
}

}  // namespace

TARNWICK_LANE_CLONES void kvsp_vadim_filters::runLanes(FilterType type, Lanes* groups, int count,
                                                       float* const* buffers, int n)
{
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

void kvsp_vadim_filters::processLanes(kvsp_vadim_filters* const* filters, float* const* buffers, int count, int n)
{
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
        const int runGroupsOf = groupCount == 3 ? 4 : groupCount;
        kvsp_vadim_filters* f[kPass];
        float* b[kPass];
        for (int l = 0; l < kPass; ++l) {
            // Spare lanes repeat their group's first filter (or the pass's first
            // for a whole spare group).
            const int source = l < lanes ? l : (l / kGroupLanes) * kGroupLanes < lanes ? (l / kGroupLanes) * kGroupLanes : 0;
            f[l] = filters[first + source];
            b[l] = buffers[first + source];
        }
        Lanes groups[kMaxGroups] = {Lanes(f), Lanes(f + 4), Lanes(f + 8), Lanes(f + 12)};
        runLanes(filters[first]->type, groups, runGroupsOf, b, n);
        for (int l = 0; l < lanes; ++l) groups[l / kGroupLanes].storeLane(*f[l], l % kGroupLanes);
    }
}

void kvsp_vadim_filters::processBlock(float* x, int n)
{
    kvsp_vadim_filters* self = this;
    processLanes(&self, &x, 1, n);
}

void kvsp_vadim_filters::processPair(kvsp_vadim_filters& other, float* left, float* right, int n)
{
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
