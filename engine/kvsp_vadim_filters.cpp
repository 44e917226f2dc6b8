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
// Block processing. Lane 0 carries the left filter, lane 1 the right (lanes 2
// and 3 repeat lane 0 and are dropped). Each lane runs the per-sample step of
// processInline with its own filter's coefficients and states, through the
// same IEEE operations in the same order, and tanh is the lane version that
// matches the C library bit for bit, so the output is identical.

namespace {

using namespace tarnwick::dsp::lanes;

inline v4f pairOf(float left, float right) { return v4f{left, right, left, left}; }

inline v4f flushLanes(v4f v)
{
    const v4i e = (v4i)v & 0x7f800000;
    return select((e == 0) | (e == 0x7f800000), v4f{}, v);
}

}  // namespace

struct kvsp_vadim_filters::Lanes
{
    v4f s0, s1, s2, s3, feedback;
    v4f bigG, bigG2, bigG3, k, inverseOnePlusG, inverseLadderDenominator, a1, a2, a3;
    v4f driveGain, inverseDriveGain, diodeGain, inverseDiodeGain, diodeOutput;

    Lanes(const kvsp_vadim_filters& l, const kvsp_vadim_filters& r)
        : s0(pairOf(l.s[0], r.s[0])), s1(pairOf(l.s[1], r.s[1])), s2(pairOf(l.s[2], r.s[2])),
          s3(pairOf(l.s[3], r.s[3])), feedback(pairOf(l.feedback, r.feedback)), bigG(pairOf(l.bigG, r.bigG)),
          bigG2(pairOf(l.bigG2, r.bigG2)), bigG3(pairOf(l.bigG3, r.bigG3)), k(pairOf(l.k, r.k)),
          inverseOnePlusG(pairOf(l.inverseOnePlusG, r.inverseOnePlusG)),
          inverseLadderDenominator(pairOf(l.inverseLadderDenominator, r.inverseLadderDenominator)),
          a1(pairOf(l.a1, r.a1)), a2(pairOf(l.a2, r.a2)), a3(pairOf(l.a3, r.a3)),
          driveGain(pairOf(l.driveGain, r.driveGain)), inverseDriveGain(pairOf(l.inverseDriveGain, r.inverseDriveGain)),
          diodeGain(pairOf(l.diodeGain, r.diodeGain)), inverseDiodeGain(pairOf(l.inverseDiodeGain, r.inverseDiodeGain)),
          diodeOutput(1.f + 0.5f * pairOf(l.resonance, r.resonance))
    {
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
};

template <kvsp_vadim_filters::FilterType Type>
[[gnu::always_inline]] inline void kvsp_vadim_filters::runLanes(Lanes& f, float* left, float* right, int n)
{
    for (int j = 0; j < n; ++j) {
        const v4f x = pairOf(left[j], right[j]);
        v4f out;
        if constexpr (Type <= svfBandPass) {
            const v4f ic1 = f.s0, ic2 = f.s1;
            const v4f u = x - ic2;
            const v4f band = f.a1 * ic1 + f.a2 * u;
            const v4f low = ic2 + f.a2 * ic1 + f.a3 * u;
            f.s0 = flushLanes(tanh((2.f * band - ic1) * f.driveGain) * f.inverseDriveGain);
            f.s1 = flushLanes(2.f * low - ic2);
            out = Type == svfLowPass ? low : Type == svfBandPass ? band : x - f.k * band - low;
        } else if constexpr (Type <= diodeLowPass) {
            const v4f sum = (f.bigG3 * f.s0 + f.bigG2 * f.s1 + f.bigG * f.s2 + f.s3) * f.inverseOnePlusG;
            const v4f u = (x - f.k * sum) * f.inverseLadderDenominator;
            const v4f y0 = Type == diodeLowPass ? tanh(u * f.diodeGain) * f.inverseDiodeGain
                                                : tanh(u * f.driveGain) * f.inverseDriveGain;
            const v4f y1 = f.onePole(y0, f.s0);
            const v4f y2 = f.onePole(y1, f.s1);
            const v4f y3 = f.onePole(y2, f.s2);
            const v4f y4 = f.onePole(y3, f.s3);
            if constexpr (Type == ladderBandPass)
                out = 4.f * y2 - 8.f * y3 + 4.f * y4;
            else if constexpr (Type == ladderHighPass)
                out = y0 - 4.f * y1 + 6.f * y2 - 4.f * y3 + y4;
            else if constexpr (Type == diodeLowPass)
                out = y4 * f.diodeOutput;
            else
                out = y4;
        } else if constexpr (Type <= sallenKeyHighPass) {
            const v4f xs = x + tanh(f.k * f.feedback * f.driveGain) * f.inverseDriveGain;
            const v4f y1 = f.onePole(xs, f.s0);
            const v4f y2 = f.onePole(y1, f.s1);
            const v4f high = xs - 2.f * y1 + y2;
            f.feedback = flushLanes(high);
            out = Type == sallenKeyLowPass ? y2 : high;
        } else {
            const v4f v = (f.feedback - f.s3) * f.bigG;
            const v4f high = f.feedback - (f.s3 + v);
            f.s3 = flushLanes(f.s3 + 2.f * v);
            const v4f e = tanh(f.k * high * f.driveGain) * f.inverseDriveGain;
            const v4f ya = f.onePole(x, f.s0);
            const v4f yb = f.onePole(ya + e, f.s1);
            f.feedback = flushLanes(yb);
            const v4f yc = f.onePole(yb, f.s2);
            out = Type == k35LowPass ? yc : x - 2.f * ya + yb;
        }
        left[j] = out[0];
        right[j] = out[1];
    }
}

TARNWICK_LANE_CLONES void kvsp_vadim_filters::runLanes(Lanes& f, float* left, float* right, int n) const
{
    switch (type) {
    case svfLowPass: runLanes<svfLowPass>(f, left, right, n); break;
    case svfHighPass: runLanes<svfHighPass>(f, left, right, n); break;
    case svfBandPass: runLanes<svfBandPass>(f, left, right, n); break;
    case ladderLowPass: runLanes<ladderLowPass>(f, left, right, n); break;
    case ladderBandPass: runLanes<ladderBandPass>(f, left, right, n); break;
    case ladderHighPass: runLanes<ladderHighPass>(f, left, right, n); break;
    case diodeLowPass: runLanes<diodeLowPass>(f, left, right, n); break;
    case sallenKeyLowPass: runLanes<sallenKeyLowPass>(f, left, right, n); break;
    case sallenKeyHighPass: runLanes<sallenKeyHighPass>(f, left, right, n); break;
    case k35LowPass: runLanes<k35LowPass>(f, left, right, n); break;
    case k35HighPass: runLanes<k35HighPass>(f, left, right, n); break;
    }
}

void kvsp_vadim_filters::processBlock(float* x, int n)
{
    Lanes f(*this, *this);
    runLanes(f, x, x, n);
    f.storeLane(*this, 0);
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
    Lanes f(*this, other);
    runLanes(f, left, right, n);
    f.storeLane(*this, 0);
    f.storeLane(other, 1);
}
