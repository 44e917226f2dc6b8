/*
 * A stereo three-band compressor that turns each band down above its threshold and up below it.
 * Frames go in chunks of at most kChunk. Each chunk splits left and right at a low and a high
 * crossover in four-lane vectors, drives every band and follows its level with attack and release
 * envelopes. Each envelope becomes a gain in dB; the gains, make-up and band gains are then
 * applied and the summed result is soft-clipped. Band settings live in Band, while fillLanes and
 * packCoefficients copy them and the crossover filters' coefficients into lane tables, so every
 * setter that changes either rebuilds those tables.
 */
#include "effects/kvsp/kvsp_multiband_ott_stereo.h"

#include <algorithm>
#include <cmath>

namespace {

// Defaults for one band: times in ms, ratios, threshold in dB, and linear drive and make-up gains.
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
// 0.9f plus this value is 1 in float arithmetic, so softClip approaches exactly ±1.
constexpr float kClipRange = 0.100000024f;

}  // namespace

// One-pole coefficients spanning 2.2 time constants, about 90% of a step. At 48 kHz, a 3 ms attack
// with time scale 1 spans 144 samples and gives 1 - e^(-0.01528) ≈ 0.0152. samplesPerMs and
// timeScale must be positive.
void kvsp_multiband_ott_stereo::Band::computeCoefficients() {
    attackCoef = 1.f - std::exp(-2.2f / (attackMs * timeScale * samplesPerMs));
    releaseCoef = 1.f - std::exp(-2.2f / (releaseMs * timeScale * samplesPerMs));
}

// Order matters: the preset sets the crossover frequencies that packCoefficients reads and the
// band fields that rebuildLanes reads.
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
        // Until a rate is known, coefficients wait for setAudioSamplingRate.
        if (b.sampleRate > 0.f) b.computeCoefficients();
    }
}

// Only the envelopes are reset; crossover filter state is zeroed when the rate changes.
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
    // Filter histories are dropped because their coefficients change. The split filters receive
    // the rate before packCoefficients copies their coefficients.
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

// Maps 0..1 to a time multiplier: 0 gives 0.1, 0.25 gives 0.55, 0.5 gives 1 and 1 gives 8.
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
    // Lanes hold copies of the attack and release coefficients, so they are rebuilt; the crossover
    // is unaffected.
    rebuildLanes();
}

// Depth fades drive and make-up from 1 to their preset values. Each slope is 1 - 1/r, with r = 1 +
// (ratio - 1)·depth·amount. The 66.7:1 downward ratio at full depth gives 0.985, the 4:1 upward
// ratio gives 0.75, and depth 0 gives 0, meaning no gain change. Disabled lanes get input scale 0.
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
    // Upper lanes 0-1 carry high L/R and lanes 2-3 mid L/R; the low set uses only lanes 2-3, for
    // low L/R.
    fillLanes(upperLanes, {high, high, mid, mid}, {true, true, true, true});
    fillLanes(lowLanes, {low, low, low, low}, {false, false, true, true});
}

void kvsp_multiband_ott_stereo::rebuildBandGains() {
    upperBandGains = {highGain, highGain, midGain, midGain};
    // Lanes 0 and 1 of the low set hold the signal above the low split, which reaches the output
    // through the upper set, so their gains are 0.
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

// Below the knee, and for NaN, y passes unchanged. Above it, the excess approaches the 0.1 left: y
// = 1 gives 0.9 + 0.1 × (1 - e^-1) ≈ 0.963.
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

// memcpy moves the four floats without needing the array to be 16-byte aligned.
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

// Clearing the sign bit gives |v| in each lane.
inline V4 absolute(V4 v) { return reinterpret_cast<V4>(reinterpret_cast<V4i>(v) & 0x7FFFFFFF); }

}  // namespace

void kvsp_multiband_ott_stereo::processStereo(float& left, float& right) { processStereoBlock(&left, &right, 1); }

// Chunks of at most kChunk frames keep processChunk's stack arrays in bounds.
void kvsp_multiband_ott_stereo::processStereoBlock(float* left, float* right, int frames) {
    while (frames > 0) {
        const int n = frames < kChunk ? frames : kChunk;
        processChunk(left, right, n);
        left += n;
        right += n;
        frames -= n;
    }
}

// One pass per stage over the chunk, every stage with the operations of the
// frame-by-frame order: the crossover (a recurrence per section), the envelopes
// (a recurrence per lane), then the level and gain of every lane and frame,
// which depend on nothing but their envelope, so their library calls overlap
// instead of waiting on the crossover of the next frame; last the band sum.
void kvsp_multiband_ott_stereo::processChunk(float* left, float* right, int n) {
    // Sized for kChunk frames, so n must not exceed kChunk.
    V4 upperSignal[kChunk], lowSignal[kChunk], upperEnvelopes[kChunk], lowEnvelopes[kChunk];
    float upperGains[kChunk][4], lowGains[kChunk][2];

    const V4 b0Low = load(lowSplit.b0), b1Low = load(lowSplit.b1), b2Low = load(lowSplit.b2);
    const V4 a1Low = load(lowSplit.a1), a2Low = load(lowSplit.a2);
    const V4 b0High = load(highSplit.b0), b1High = load(highSplit.b1), b2High = load(highSplit.b2);
    const V4 a1High = load(highSplit.a1), a2High = load(highSplit.a2);
    V4 x1[4], x2[4], y1[4], y2[4];
    for (std::size_t s = 0; s < 4; ++s) {
        x1[s] = load(sections[s].x1);
        x2[s] = load(sections[s].x2);
        y1[s] = load(sections[s].y1);
        y2[s] = load(sections[s].y2);
    }
    // The offset flips sign every frame and is saved afterwards, so the alternation continues
    // across chunks.
    float offset = denormalOffset;
    // y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2; the older output takes the
    // alternating denormal offset.
    const auto section = [&](std::size_t s, V4 in, V4 b0, V4 b1, V4 b2, V4 a1, V4 a2) {
        const V4 y = b0 * in + b1 * x1[s] + b2 * x2[s] - a1 * y1[s] - a2 * y2[s];
        x2[s] = x1[s];
        x1[s] = in;
        y2[s] = y1[s] + offset;
        y1[s] = y;
        return y;
    };
    for (int i = 0; i < n; ++i) {
        const float l = left[i] * inputGain;
        const float r = right[i] * inputGain;
        // Lanes 0-1 pass twice through the low split's high-pass coefficients and lanes 2-3 twice
        // through its low-pass. The above-split half, as {0,1,0,1}, then passes through the high
        // split the same way, giving high in lanes 0-1 and mid in lanes 2-3.
        const V4 x{l, r, l, r};
        const V4 s1 = section(1, section(0, x, b0Low, b1Low, b2Low, a1Low, a2Low), b0Low, b1Low, b2Low, a1Low, a2Low);
        const V4 above = __builtin_shufflevector(s1, s1, 0, 1, 0, 1);
        upperSignal[i] = section(3, section(2, above, b0High, b1High, b2High, a1High, a2High), b0High, b1High, b2High,
                                 a1High, a2High);
        // Lanes 2-3 of s1 are the low band; lanes 0-1 are silenced later by zero input scale, zero
        // gain and zero band gain.
        lowSignal[i] = s1;
        offset = -offset;
    }
    denormalOffset = offset;
    for (std::size_t s = 0; s < 4; ++s) {
        store(sections[s].x1, x1[s]);
        store(sections[s].x2, x2[s]);
        store(sections[s].y1, y1[s]);
        store(sections[s].y2, y2[s]);
    }

    // Envelopes follow the driven signal: attack while it rises above them.
    const auto follow = [n](const CompLanes& lanes, Lane4& envelope, V4* signal, V4* envelopes) {
        const V4 scale = load(lanes.inputScale), attack = load(lanes.attackCoef), release = load(lanes.releaseCoef);
        V4 env = load(envelope);
        for (int i = 0; i < n; ++i) {
            const V4 v = signal[i] * scale;
            const V4 e = absolute(v);
            env += (e - env) * select(e > env, attack, release);
            signal[i] = v;
            envelopes[i] = env;
        }
        store(envelope, env);
    };
    follow(upperLanes, upperEnvelope, upperSignal, upperEnvelopes);
    follow(lowLanes, lowEnvelope, lowSignal, lowEnvelopes);

    // Gain change in dB from the envelope; silence reads as -100 dB, so a
    // silent band shows the largest boost. The meters keep the last frame's.
    const auto gainDb = [](const CompLanes& lanes, std::size_t k, float envelope) {
        const float levelDb = envelope < 0.00001f ? -100.f : 20.f * std::log10(envelope);
        const float d = levelDb - lanes.thresholdDb[k];
        return -d * (d > 0.f ? lanes.downSlope[k] : lanes.upSlope[k]);
    };
    // Gains are computed only for enabled lanes; the gains of other lanes are never written and
    // never read.
    for (std::size_t k = 0; k < 4; ++k) {
        if (!upperLanes.enabled[k]) continue;
        float db = 0.f;
        for (int i = 0; i < n; ++i) {
            db = gainDb(upperLanes, k, upperEnvelopes[i][k]);
            upperGains[i][k] = std::pow(10.f, db / 20.f);
        }
        upperMeters[k] = db;
    }
    for (std::size_t k = 2; k < 4; ++k) {
        if (!lowLanes.enabled[k]) continue;
        float db = 0.f;
        for (int i = 0; i < n; ++i) {
            db = gainDb(lowLanes, k, lowEnvelopes[i][k]);
            // lowGains holds lanes 2 and 3 in its columns 0 and 1.
            lowGains[i][k - 2] = std::pow(10.f, db / 20.f);
        }
        lowMeters[k] = db;
    }

    const V4 upperMakeup = load(upperLanes.makeup), lowMakeup = load(lowLanes.makeup);
    // Disabled lanes keep gain 0. Left sums upper lanes 0 and 2 with low lane 2; right sums upper
    // lanes 1 and 3 with low lane 3.
    for (int i = 0; i < n; ++i) {
        V4 upperGain{}, lowGain{};
        for (std::size_t k = 0; k < 4; ++k)
            if (upperLanes.enabled[k]) upperGain[k] = upperGains[i][k];
        for (std::size_t k = 2; k < 4; ++k)
            if (lowLanes.enabled[k]) lowGain[k] = lowGains[i][k - 2];
        const V4 upper = upperSignal[i] * upperGain * upperMakeup;
        const V4 low = lowSignal[i] * lowGain * lowMakeup;
        const float sumL = upper[0] * upperBandGains[0] + upper[2] * upperBandGains[2] + low[2] * lowBandGains[2];
        const float sumR = upper[1] * upperBandGains[1] + upper[3] * upperBandGains[3] + low[3] * lowBandGains[3];
        left[i] = softClip(sumL * outputGain);
        right[i] = softClip(sumR * outputGain);
    }
}
