#pragma once
// Oversampled mix back to the host rate: a cascade of half-band 2:1 stages
// (8x -> 4x -> 2x -> 1x, entering where the factor says) plus a short alignment
// delay, so that the total delay is a whole number of host samples and can be
// reported to the host as latency. Owned by the engine; audio thread only.

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/Halfband.h"

namespace tarnwick::dsp {

namespace detail {

// One oversampled stereo sample; the stages filter both channels as one vector.
struct StereoSample {
    static constexpr int kChannels = 2;
    float left = 0.f;
    float right = 0.f;

    float& operator[](int channel) { return channel == 0 ? left : right; }
    float operator[](int channel) const { return channel == 0 ? left : right; }
};

}  // namespace detail

// Delays of the cascade for one oversampling factor. A stage's group delay is its
// centre index, counted at its own input rate, so the cascade's delay in
// oversampled samples is 63 (2x), 21 + 2 x 63 (4x), 15 + 2 x 21 + 4 x 63 (8x).
struct DecimatorTiming {
    int factor = 1;
    int oversampledLatency = 0;  // delay of the half-band cascade, oversampled samples
    int hostLatency = 0;         // ceil(oversampledLatency / factor), host samples
    int alignment = 0;           // factor x hostLatency - oversampledLatency, oversampled samples
};

constexpr bool isOversamplingFactor(int factor) { return factor == 1 || factor == 2 || factor == 4 || factor == 8; }

constexpr DecimatorTiming decimatorTiming(int factor) {
    constexpr int c8 = (static_cast<int>(kHalfbandEightToFour.size()) - 1) / 2;
    constexpr int c4 = (static_cast<int>(kHalfbandFourToTwo.size()) - 1) / 2;
    constexpr int c2 = (static_cast<int>(kHalfbandTwoToOne.size()) - 1) / 2;
    DecimatorTiming t;
    t.factor = factor;
    t.oversampledLatency = factor == 8 ? c8 + 2 * c4 + 4 * c2 : factor == 4 ? c4 + 2 * c2 : factor == 2 ? c2 : 0;
    t.hostLatency = factor > 0 ? (t.oversampledLatency + factor - 1) / factor : 0;
    t.alignment = factor * t.hostLatency - t.oversampledLatency;
    return t;
}

// One 2:1 half-band stage. Only the centre tap and the taps at even k are non-zero,
// so the history is kept in two polyphase rings: the first sample of each input pair
// (which meets the even taps) and the second (which meets the centre). Each ring
// holds 256 frames twice in a row, so the window of the last taps is always one
// contiguous run and the 8-bit write index wraps by overflow.
template <std::size_t Taps, int Channels>
class HalfbandStage {
public:
    static constexpr int kCentre = (static_cast<int>(Taps) - 1) / 2;
    static_assert(kCentre % 2 == 1, "half-band centre must sit at an odd index");
    static constexpr int kLanes = 8;
    static_assert(kLanes % Channels == 0, "lanes must divide evenly among the channels");
    static constexpr int kEvenTaps = (static_cast<int>(Taps) + 1) / 2;
    // Floats of the even-tap window, padded with zero taps to whole lanes.
    static constexpr int kWindowFloats = (kEvenTaps * Channels + kLanes - 1) / kLanes * kLanes;
    static constexpr int kWindowFrames = kWindowFloats / Channels;
    // The centre input x[n - c] is the second sample of the pair (c + 1) / 2 pairs back.
    static constexpr int kCentreLag = (kCentre + 1) / 2;
    static constexpr int kRing = 256;
    static_assert(kWindowFrames <= kRing && kCentreLag < kRing);

    explicit HalfbandStage(const std::array<float, Taps>& kernel) : centre(kernel[kCentre]) {
        for (int j = 0; j < kWindowFrames; ++j) {
            const int k = 2 * (kWindowFrames - 1 - j);  // window frame j lies k inputs back
            for (int ch = 0; ch < Channels; ++ch)
                taps[j * Channels + ch] = k < static_cast<int>(Taps) ? kernel[k] : 0.f;
        }
    }

    void clear() {
        first.fill(0.f);
        second.fill(0.f);
        write = 0;
    }

    // Consumes the pair (a, b); the output is the one due right after a.
    template <class Sample>
    Sample step(const Sample& a, const Sample& b) {
        const int w = write;
        for (int ch = 0; ch < Channels; ++ch) {
            first[w * Channels + ch] = a[ch];
            first[(w + kRing) * Channels + ch] = a[ch];
        }
        const float* window = &first[(w + kRing - (kWindowFrames - 1)) * Channels];
        float acc[kLanes] = {};
        for (int i = 0; i < kWindowFloats; i += kLanes)
            for (int l = 0; l < kLanes; ++l) acc[l] += taps[i + l] * window[i + l];
        const float* mid = &second[(w + kRing - kCentreLag) * Channels];
        Sample out;
        for (int ch = 0; ch < Channels; ++ch) {
            float sum = 0.f;
            for (int l = ch; l < kLanes; l += Channels) sum += acc[l];
            out[ch] = centre * mid[ch] + sum;
        }
        for (int ch = 0; ch < Channels; ++ch) {
            second[w * Channels + ch] = b[ch];
            second[(w + kRing) * Channels + ch] = b[ch];
        }
        write = static_cast<std::uint8_t>(w + 1);
        return out;
    }

private:
    alignas(16) std::array<float, 2 * kRing * Channels> first{};
    alignas(16) std::array<float, 2 * kRing * Channels> second{};
    alignas(16) std::array<float, kWindowFloats> taps{};
    float centre;
    std::uint8_t write = 0;
};

// The chain for one oversampling factor. `Sample` is a small struct of
// `Sample::kChannels` floats with operator[].
template <class Sample>
class DecimatorChain {
public:
    static constexpr int kChannels = Sample::kChannels;

    DecimatorChain() { setFactor(1); }

    // factor must be 1, 2, 4 or 8; clears every history.
    void setFactor(int factor);
    // Zeroes the stage histories and the alignment delay.
    void clear();

    int factor() const { return timing.factor; }
    int latency() const { return timing.hostLatency; }
    int alignmentDelay() const { return timing.alignment; }

    // One host frame: fetch(i) yields oversampled sample i of the frame, 0 <= i < factor.
    template <class Fetch>
    Sample run(Fetch&& fetch);

    // The 4:2 stage twice, then the 2:1 stage once.
    Sample fourToOne(const Sample* in) {
        const Sample a = fourToTwo.step(in[0], in[1]);
        const Sample b = fourToTwo.step(in[2], in[3]);
        return twoToOne.step(a, b);
    }

private:
    // Delays by the alignment: each sample is exchanged with the oldest queued one.
    Sample align(const Sample& in) {
        if (timing.alignment == 0) return in;
        const Sample out = fifo[static_cast<std::size_t>(fifoIndex)];
        fifo[static_cast<std::size_t>(fifoIndex)] = in;
        fifoIndex = fifoIndex + 1 == timing.alignment ? 0 : fifoIndex + 1;
        return out;
    }

    DecimatorTiming timing;
    std::array<Sample, 8> fifo{};
    int fifoIndex = 0;
    HalfbandStage<kHalfbandEightToFour.size(), kChannels> eightToFour{kHalfbandEightToFour};
    HalfbandStage<kHalfbandFourToTwo.size(), kChannels> fourToTwo{kHalfbandFourToTwo};
    HalfbandStage<kHalfbandTwoToOne.size(), kChannels> twoToOne{kHalfbandTwoToOne};
};

// The engine's decimator: the chain over the two oversampled mix buffers.
class StereoDecimator : public DecimatorChain<detail::StereoSample> {
public:
    // Consumes factor() samples of each input and writes one output pair.
    void process(const float* left, const float* right, float& outLeft, float& outRight) {
        const detail::StereoSample out = run([left, right](int i) { return detail::StereoSample{left[i], right[i]}; });
        outLeft = out.left;
        outRight = out.right;
    }
};

// ---------------------------------------------------------------------------
// Template definitions.

template <class Sample>
template <class Fetch>
Sample DecimatorChain<Sample>::run(Fetch&& fetch) {
    switch (timing.factor) {
    case 2: {
        const Sample a = align(fetch(0));
        const Sample b = align(fetch(1));
        return twoToOne.step(a, b);
    }
    case 4: {
        Sample in[4];
        for (int i = 0; i < 4; ++i) in[i] = align(fetch(i));
        return fourToOne(in);
    }
    case 8: {
        Sample half[4];
        for (int i = 0; i < 4; ++i) {
            const Sample a = align(fetch(2 * i));
            const Sample b = align(fetch(2 * i + 1));
            half[i] = eightToFour.step(a, b);
        }
        return fourToOne(half);
    }
    default: return align(fetch(0));
    }
}

extern template class DecimatorChain<detail::StereoSample>;

}  // namespace tarnwick::dsp
