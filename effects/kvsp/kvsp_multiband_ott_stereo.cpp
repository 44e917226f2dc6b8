#include "effects/kvsp/kvsp_multiband_ott_stereo.h"

#include <algorithm>
#include <cmath>

namespace {

struct BandPreset {
    float attackMs, releaseMs, downRatio, upRatio, thresholdDb, drive, makeup;
};

// Drive +5.2 dB = 10^(5.2 / 20); make-up +10.3 dB and +5.7 dB likewise.
constexpr std::array<BandPreset, 3> kBandPresets{{
    {3.f, 80.f, 66.7f, 4.f, -30.f, 1.8197008f, 3.2734072f},  // low
    {2.f, 60.f, 66.7f, 4.f, -30.f, 1.8197008f, 1.9275249f},  // mid
    {1.f, 40.f, 100.f, 4.f, -30.f, 1.8197008f, 3.2734072f},  // high
}};
static_assert(kBandPresets.size() == 3);

// Soft-clip knee: above 0.9 the remaining 0.1 is approached exponentially.
constexpr float kClipStart = 0.9f;
constexpr float kClipRange = 0.100000024f;

}  // namespace

void kvsp_multiband_ott_stereo::Band::computeCoefficients() {
    attackCoef = 1.f - std::exp(-2.2f / (attackMs * timeScale * samplesPerMs));
    releaseCoef = 1.f - std::exp(-2.2f / (releaseMs * timeScale * samplesPerMs));
}

kvsp_multiband_ott_stereo::kvsp_multiband_ott_stereo() {
    setDefaultOTTPreset();
    packCoefficients();
    rebuildLanes();
    rebuildBandGains();
}

void kvsp_multiband_ott_stereo::setDefaultOTTPreset() {
    lowSplitLp.setFrequency(kLowSplitHz);
    lowSplitHp.setFrequency(kLowSplitHz);
    highSplitLp.setFrequency(kHighSplitHz);
    highSplitHp.setFrequency(kHighSplitHz);
    for (std::size_t i = 0; i < bands.size(); ++i) {
        Band& b = bands[i];
        const BandPreset& p = kBandPresets[i];
        b.attackMs = p.attackMs;
        b.releaseMs = p.releaseMs;
        b.downRatio = p.downRatio;
        b.upRatio = p.upRatio;
        b.thresholdDb = p.thresholdDb;
        b.drive = p.drive;
        b.makeup = p.makeup;
        if (b.sampleRate > 0.f) b.computeCoefficients();
    }
}

void kvsp_multiband_ott_stereo::clear() {
    upperEnvelope = {};
    lowEnvelope = {};
}

void kvsp_multiband_ott_stereo::setAudioSamplingRate(float rate) {
    kvsp_block::setAudioSamplingRate(rate);
    lowSplitLp.setAudioSamplingRate(rate);
    lowSplitHp.setAudioSamplingRate(rate);
    highSplitLp.setAudioSamplingRate(rate);
    highSplitHp.setAudioSamplingRate(rate);
    sections = {};
    for (Band& b : bands) {
        b.sampleRate = rate;
        b.samplesPerMs = 0.001f * rate;
        if (rate > 0.f) b.computeCoefficients();
    }
    packCoefficients();
    rebuildLanes();
    rebuildBandGains();
}

float kvsp_multiband_ott_stereo::timeScaleFor(float x) {
    x = std::clamp(x, 0.f, 1.f);
    const float t = x < 0.5f ? 1.8f * x + 0.1f : 14.f * (x - 0.5f) + 1.f;
    return std::clamp(t, 0.01f, 10.f);
}

void kvsp_multiband_ott_stereo::setTime(float x) {
    const float t = timeScaleFor(x);
    for (Band& b : bands) {
        b.timeScale = t;
        b.computeCoefficients();
    }
    rebuildLanes();
}

void kvsp_multiband_ott_stereo::fillLanes(CompLanes& lanes, const std::array<const Band*, 4>& from,
                                          const std::array<bool, 4>& enabled) {
    for (std::size_t k = 0; k < 4; ++k) {
        const Band& b = *from[k];
        lanes.enabled[k] = enabled[k];
        lanes.inputScale[k] = enabled[k] ? 1.f + b.depth * (b.drive - 1.f) : 0.f;
        lanes.makeup[k] = 1.f + b.depth * (b.makeup - 1.f);
        lanes.attackCoef[k] = b.attackCoef;
        lanes.releaseCoef[k] = b.releaseCoef;
        lanes.thresholdDb[k] = b.thresholdDb;
        lanes.downSlope[k] = 1.f - 1.f / (1.f + (b.downRatio - 1.f) * b.depth * b.down);
        lanes.upSlope[k] = 1.f - 1.f / (1.f + (b.upRatio - 1.f) * b.depth * b.up);
    }
}

void kvsp_multiband_ott_stereo::rebuildLanes() {
    const Band* low = &bands[kLow];
    const Band* mid = &bands[kMid];
    const Band* high = &bands[kHigh];
    fillLanes(upperLanes, {high, high, mid, mid}, {true, true, true, true});
    fillLanes(lowLanes, {low, low, low, low}, {false, false, true, true});
}

void kvsp_multiband_ott_stereo::rebuildBandGains() {
    upperBandGains = {highGain, highGain, midGain, midGain};
    lowBandGains = {0.f, 0.f, lowGain, lowGain};
}

void kvsp_multiband_ott_stereo::packCoefficients() {
    // Lanes 0 and 1 carry what lies above the split, lanes 2 and 3 what lies below.
    auto pack = [](LaneCoefficients& lanes, const kvsp_filter_rbj& hp, const kvsp_filter_rbj& lp) {
        const auto h = hp.coefficients();
        const auto l = lp.coefficients();
        lanes.b0 = {h.b0, h.b0, l.b0, l.b0};
        lanes.b1 = {h.b1, h.b1, l.b1, l.b1};
        lanes.b2 = {h.b2, h.b2, l.b2, l.b2};
        lanes.a1 = {h.a1, h.a1, l.a1, l.a1};
        lanes.a2 = {h.a2, h.a2, l.a2, l.a2};
    };
    pack(lowSplit, lowSplitHp, lowSplitLp);
    pack(highSplit, highSplitHp, highSplitLp);
}

void kvsp_multiband_ott_stereo::setBandGain(BandIndex band, float linear) {
    switch (band) {
    case kLow: lowGain = linear; break;
    case kMid: midGain = linear; break;
    case kHigh: highGain = linear; break;
    }
    rebuildBandGains();
}

void kvsp_multiband_ott_stereo::setDepth(float v) {
    for (Band& b : bands) b.depth = v;
    rebuildLanes();
}

void kvsp_multiband_ott_stereo::setDown(float v) {
    for (Band& b : bands) b.down = v;
    rebuildLanes();
}

void kvsp_multiband_ott_stereo::setUp(float v) {
    for (Band& b : bands) b.up = v;
    rebuildLanes();
}

float kvsp_multiband_ott_stereo::softClip(float y) {
    const float a = std::fabs(y);
    if (!(a > kClipStart)) return y;
    const float c = kClipStart + kClipRange * (1.f - std::exp(-(a - kClipStart) / kClipRange));
    return y > 0.f ? c : -c;
}

namespace {

// Four lanes in one SSE register. Each lane runs exactly the scalar
// operations in the scalar order, so the results are those of a loop over the
// lanes, bit for bit.
using V4 = float __attribute__((vector_size(16)));
using V4i = int __attribute__((vector_size(16)));

inline V4 load(const std::array<float, 4>& a) {
    V4 v;
    __builtin_memcpy(&v, a.data(), sizeof v);
    return v;
}

inline void store(std::array<float, 4>& a, V4 v) { __builtin_memcpy(a.data(), &v, sizeof v); }

inline V4 select(V4i mask, V4 whenTrue, V4 whenFalse) {
    const V4i t = reinterpret_cast<V4i>(whenTrue), f = reinterpret_cast<V4i>(whenFalse);
    return reinterpret_cast<V4>((t & mask) | (f & ~mask));
}

inline V4 absolute(V4 v) { return reinterpret_cast<V4>(reinterpret_cast<V4i>(v) & 0x7FFFFFFF); }

}  // namespace

kvsp_multiband_ott_stereo::Lane4 kvsp_multiband_ott_stereo::runBiquad(const LaneCoefficients& c, BiquadState& s,
                                                                      const Lane4& x) const {
    const V4 in = load(x), x1 = load(s.x1), x2 = load(s.x2), y1 = load(s.y1), y2 = load(s.y2);
    const V4 y = load(c.b0) * in + load(c.b1) * x1 + load(c.b2) * x2 - load(c.a1) * y1 - load(c.a2) * y2;
    store(s.x2, x1);
    store(s.x1, in);
    store(s.y2, y1 + denormalOffset);
    store(s.y1, y);
    Lane4 out;
    store(out, y);
    return out;
}

kvsp_multiband_ott_stereo::Lane4 kvsp_multiband_ott_stereo::compress(const CompLanes& lanes, Lane4& envelope,
                                                                     Lane4& meters, const Lane4& signal) const {
    const V4 v = load(signal) * load(lanes.inputScale);
    const V4 e = absolute(v);
    V4 env = load(envelope);
    env += (e - env) * select(e > env, load(lanes.attackCoef), load(lanes.releaseCoef));
    store(envelope, env);

    Lane4 gain{};
    for (std::size_t k = 0; k < 4; ++k) {
        if (!lanes.enabled[k]) continue;
        // Silence reads as -100 dB, so a silent band shows the largest boost.
        const float levelDb = envelope[k] < 0.00001f ? -100.f : 20.f * std::log10(envelope[k]);
        const float d = levelDb - lanes.thresholdDb[k];
        const float gainDb = -d * (d > 0.f ? lanes.downSlope[k] : lanes.upSlope[k]);
        meters[k] = gainDb;
        gain[k] = std::pow(10.f, gainDb / 20.f);
    }
    Lane4 out;
    store(out, v * load(gain) * load(lanes.makeup));
    return out;
}

void kvsp_multiband_ott_stereo::processStereo(float& left, float& right) {
    const float l = left * inputGain;
    const float r = right * inputGain;
    const Lane4 x{l, r, l, r};
    const Lane4 s1 = runBiquad(lowSplit, sections[1], runBiquad(lowSplit, sections[0], x));
    const Lane4 above{s1[0], s1[1], s1[0], s1[1]};
    const Lane4 s2 = runBiquad(highSplit, sections[3], runBiquad(highSplit, sections[2], above));
    denormalOffset = -denormalOffset;

    const Lane4 upper = compress(upperLanes, upperEnvelope, upperMeters, s2);
    const Lane4 low = compress(lowLanes, lowEnvelope, lowMeters, s1);

    const float sumL = upper[0] * upperBandGains[0] + upper[2] * upperBandGains[2] + low[2] * lowBandGains[2];
    const float sumR = upper[1] * upperBandGains[1] + upper[3] * upperBandGains[3] + low[3] * lowBandGains[3];
    left = softClip(sumL * outputGain);
    right = softClip(sumR * outputGain);
}
