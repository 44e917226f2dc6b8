/*
 * Four analogue-style filters: a cookbook band-pass, a clipped four-stage ladder with a
 * table-based feedback gain, a double-precision four-stage ladder, and two bilinear one-poles with
 * soft-clipped feedback. Setters and recalculate store the derived coefficients; process only
 * reads them and moves the history.
 */
#include "dsp/kvsp_filter_ladders.h"

#include "dsp/kvsp_numeric.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// exp(x) for the small arguments of the gain table, evaluated at compile time.
constexpr double seriesExp(double x) {
    // Forty Taylor terms; for arguments between about -1.4 and 0 the error is far below float
    // precision.
    double term = 1.0, sum = 1.0;
    for (int n = 1; n < 40; ++n) {
        term *= x / n;
        sum += term;
    }
    return sum;
}

// The Stilson feedback factors: a smooth, monotonically falling curve through
// 0.999969 (entry 0), 0.448883 (entry 99) and 0.25375 (entry 198), as
// ln g = c0 + c1 u + c2 u^2 with u = i / 99 - 1 fitted through those three.
constexpr auto makeGainTable() {
    constexpr double gFirst = 0.999969, gMiddle = 0.448883, gLast = 0.25375;
    // Natural logarithms of the three anchors.
    constexpr double lnFirst = -3.100048051e-05;
    constexpr double lnMiddle = -0.8009930043;
    constexpr double lnLast = -1.371405749;
    // With ln g = c0 + c1 u + c2 u^2, u = 0 gives c0 and u = ±1 give c0 ± c1 + c2, which solve to
    // these three.
    constexpr double c0 = lnMiddle;
    constexpr double c1 = (lnLast - lnFirst) / 2.0;
    constexpr double c2 = (lnLast + lnFirst) / 2.0 - c0;
    std::array<float, kvsp_filter_stilson_moog::kGainTableSize> table{};
    for (int i = 0; i < kvsp_filter_stilson_moog::kGainTableSize; ++i) {
        const double u = i / 99.0 - 1.0;
        table[i] = static_cast<float>(seriesExp(c0 + c1 * u + c2 * u * u));
    }
    // The anchors are written back exactly, so rounding in the series cannot shift them.
    table[0] = static_cast<float>(gFirst);
    table[99] = static_cast<float>(gMiddle);
    table[198] = static_cast<float>(gLast);
    return table;
}

constexpr auto kStilsonGain = makeGainTable();
static_assert(kStilsonGain.size() == 199);

// Equals v on [-0.95, 0.95] and ±0.95 beyond; v = 2 gives 0.5 (2.95 - 1.05) = 0.95.
float clip(float v) { return 0.5f * (std::fabs(v + 0.95f) - std::fabs(v - 0.95f)); }

}  // namespace

kvsp_filter_moog_bandpass::kvsp_filter_moog_bandpass() : kvsp_filter(1000.f, 0.2f) {
    kvsp_filter_moog_bandpass::recalculate();
}

void kvsp_filter_moog_bandpass::recalculate() {
    w0 = 2.f * std::numbers::pi_v<float> * frequency / sampleRate;
    computeCoefficients();
}

void kvsp_filter_moog_bandpass::setResonance(float r) {
    if (!differs(resonance, r)) return;
    resonance = r;
    computeCoefficients();
}

void kvsp_filter_moog_bandpass::computeCoefficients() {
    // r = 0.2 gives alpha = sin w0 / 21, that is Q = 10.5.
    const float alpha = std::sin(w0) * 0.01f / (resonance + 0.01f);
    b0 = alpha / (1.f + alpha);
    b2 = -b0;
    a1 = -2.f * std::cos(w0) / (1.f + alpha);
    a2 = (1.f - alpha) / (1.f + alpha);
}

float kvsp_filter_moog_bandpass::process(float x) {
    const float y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = kvsp_flushDenormalKeepSignedZero(y1);
    y1 = y;
    return y;
}

kvsp_filter_stilson_moog::kvsp_filter_stilson_moog() : kvsp_filter(1000.f, 0.2f) {
    kvsp_filter_stilson_moog::setFrequency(1000.f);
}

float kvsp_filter_stilson_moog::gainTable(int index) {
    return kStilsonGain[static_cast<std::size_t>(std::clamp(index, 0, kGainTableSize - 1))];
}

void kvsp_filter_stilson_moog::setFrequency(float hz) {
    frequency = hz;
    const float fc = 2.f * hz / sampleRate;
    // At 1000 Hz and 44100 Hz, fc ≈ 0.04535 and p ≈ -0.859.
    p = 3.2937f * fc - 0.59515f * fc * fc - 0.69346f * fc * fc * fc - 1.0072f;
    computeFeedbackGain();
}

void kvsp_filter_stilson_moog::setResonance(float r) {
    resonance = r;
    computeFeedbackGain();
}

void kvsp_filter_stilson_moog::computeFeedbackGain() {
    // The table spans p in [-1, 1); cutoffs below about 0.0011 fs (or not a
    // number) read its first entry, cutoffs at half the rate its last.
    float position = 99.f * p;
    if (!(position >= -99.f)) position = -99.f;
    position = std::min(position, 98.999f);
    // For p ≈ -0.859, position ≈ -85.05, so i = -86 and frac ≈ 0.95, and entries 13 and 14 are
    // blended; the 98.999 limit keeps 100 + i at most 198.
    const float whole = std::floor(position);
    const int i = static_cast<int>(whole);
    const float frac = position - whole;
    const float g = (1.f - frac) * kStilsonGain[static_cast<std::size_t>(99 + i)] +
                    frac * kStilsonGain[static_cast<std::size_t>(100 + i)];
    Q = resonance * g;
}

void kvsp_filter_stilson_moog::setMode(int m) {
    if (m == kLowPass || m == kHighPass || m == kBandPass) mode = m;
}

void kvsp_filter_stilson_moog::clear() {
    stage = {};
    feedback = lowPass = highPass = bandPass = 0.f;
}

float kvsp_filter_stilson_moog::process(float x) {
    // The previous call's feedback is subtracted, and the sum is scaled by a quarter before the
    // four stages.
    float in = 0.25f * (x - feedback);
    for (float& s : stage) {
        const float previous = s;
        // Each stage stores the clipped tuned input t and passes on t plus that stage's previous
        // value, clipped again.
        const float t = clip(in + p * (in - s));
        s = t;
        in = clip(t + previous);
    }
    lowPass = in;
    highPass = x - lowPass;
    bandPass = 3.f * stage[2] - lowPass;
    feedback = lowPass * Q;
    switch (mode) {
    case kHighPass: return highPass;
    case kBandPass: return bandPass;
    default: return lowPass;
    }
}

kvsp_filter_kv_moog::kvsp_filter_kv_moog() : kvsp_filter(20.f, 0.f) { kvsp_filter_kv_moog::recalculate(); }

void kvsp_filter_kv_moog::setResonance(float v) {
    const float r = 0.4f * v;
    if (!differs(resonance, r)) return;
    resonance = r;
    recalculate();
}

void kvsp_filter_kv_moog::recalculate() {
    const double fc = 2.0 * static_cast<double>(frequency) / static_cast<double>(sampleRate);
    // At 1000 Hz and 44100 Hz, fc ≈ 0.0454 and f ≈ 0.0526; f4 caches f to the fourth power for the
    // input scale.
    f = 1.16 * fc;
    fb = static_cast<double>(resonance) * (1.0 - 0.15 * f * f);
    oneMinusF = 1.0 - f;
    f4 = f * f * f * f;
}

void kvsp_filter_kv_moog::clear() {
    y = {};
    prevIn = {};
}

float kvsp_filter_kv_moog::process(float x) {
    const double r = resonance;
    const double xd = x;
    // The input counts with weight 2 + 0.75 r, against fb times the last stage.
    double u = xd - fb * y[3] + (1.0 + 0.75 * r) * xd;
    u = std::clamp(u, -0.99, 0.99);
    double s = 0.35013 * f4 * (u + offset);
    // The offset flips sign each sample, so 1e-5 and -1e-5 are added in turn.
    offset = -offset;
    for (std::size_t k = 0; k < 4; ++k) {
        // Each stage mixes its new input, 0.3 of its previous input and (1 - f) of its own output,
        // then passes that output on.
        y[k] = s + 0.3 * prevIn[k] + oneMinusF * y[k];
        prevIn[k] = s;
        s = y[k];
    }
    return static_cast<float>(y[3]);
}

kvsp_filter_ms20_lp::kvsp_filter_ms20_lp() : kvsp_filter(1000.f, 0.f) { kvsp_filter_ms20_lp::recalculate(); }

void kvsp_filter_ms20_lp::setFrequency(float hz) {
    frequency = hz;
    recalculate();
}

void kvsp_filter_ms20_lp::recalculate() {
    const float t = std::tan(std::numbers::pi_v<float> * frequency / sampleRate);
    // At 1000 Hz and 44100 Hz, t ≈ 0.0714, g ≈ 0.0666 and c ≈ -0.867.
    g = t / (1.f + t);
    c = (t - 1.f) / (t + 1.f);
}

void kvsp_filter_ms20_lp::setResonanceNormalized(float n) {
    k = 2.5f * n;
    resonance = k;
}

float kvsp_filter_ms20_lp::process(float x) {
    const float b = k * y;
    // Linear with slope 1 up to |b| = 0.6 and slope 0.25 beyond; b = 1 gives 0.45 + 0.25 = 0.7.
    const float e = 0.75f * std::clamp(b, -0.6f, 0.6f) + 0.25f * b;
    const float u = (x - e) * g;
    const float s = uPrev + u - c * sPrev;
    uPrev = u;
    sPrev = s;
    // The second stage gets the feedback term e added back onto the first stage's output.
    const float q = (s + e) * g;
    y = qPrev + q - c * y;
    qPrev = q;
    return y;
}
