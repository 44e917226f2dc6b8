/*
 * Measures properties of rendered stereo audio: peak, windowed RMS and weighted loudness, DC
 * offset, counts of subnormal and non-finite samples, decay tail, attack and drop times, spectral
 * energy shares, onset discontinuities and a band-wise spectral distance between two renders. Most
 * measures skip non-finite samples or treat them as zero, so a corrupt buffer still yields a
 * number. Level measures build on 10 ms block powers smoothed over a 400 ms window. Spectral
 * measures share an in-place radix-2 FFT, fed by a Hann-windowed, zero-padded channel mean.
 */
#include "tools/factory_library/Analysis.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace factory {
namespace {

constexpr double kWindowSeconds = 0.4;

double toDb(double linear) {
    // Zero, negative and NaN input all fall to negative infinity rather than raising a domain
    // error.
    return linear > 0.0 ? 20.0 * std::log10(linear) : -std::numeric_limits<double>::infinity();
}

std::size_t framesOf(double seconds) { return static_cast<std::size_t>(std::lround(seconds * kSampleRate)); }

// Mean square of both channels per block of `block` frames.
std::vector<double> blockPower(const Stereo& s, std::size_t block) {
    // A trailing partial block is dropped. Non-finite samples add nothing but still count in the
    // divisor.
    std::vector<double> power;
    for (std::size_t at = 0; at + block <= s.frames(); at += block) {
        double sum = 0.0;
        for (std::size_t i = at; i < at + block; ++i) {
            if (std::isfinite(s.left[i])) sum += double(s.left[i]) * s.left[i];
            if (std::isfinite(s.right[i])) sum += double(s.right[i]) * s.right[i];
        }
        power.push_back(sum / (2.0 * double(block)));
    }
    return power;
}

// Largest mean of `span` consecutive entries.
double maxRunningMean(const std::vector<double>& v, std::size_t span) {
    if (v.empty()) return 0.0;
    // With fewer entries than `span`, the mean of all entries is returned. For example, v={1,3,5}
    // with span 2 gives running means 2 and 4, so the result is 4.
    span = std::min(span, v.size());
    // Starting `best` at zero works because the inputs are powers and never negative.
    double sum = 0.0, best = 0.0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        sum += v[i];
        if (i >= span) sum -= v[i - span];
        if (i + 1 >= span) best = std::max(best, sum / double(span));
    }
    return best;
}

// One biquad in direct form I.
struct Biquad {
    // The a coefficients are subtracted, so a0 is taken as 1.
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double run(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

std::vector<double> kWeighted(const std::vector<float>& in) {
    // The two stages of the broadcast loudness weighting at 48 kHz: a high
    // shelf for the head and a high-pass for the low end.
    Biquad shelf{1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585};
    Biquad highPass{1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};
    std::vector<double> out(in.size());
    // Non-finite input is replaced by zero before filtering, so a NaN cannot enter the filter
    // history and poison every later output. The shelf runs before the high-pass.
    for (std::size_t i = 0; i < in.size(); ++i) out[i] = highPass.run(shelf.run(std::isfinite(in[i]) ? in[i] : 0.0));
    return out;
}

std::vector<double> envelope(const Stereo& s) {
    std::vector<double> env = blockPower(s, framesOf(0.01));
    // The square root turns each 10 ms block power into an RMS amplitude.
    for (double& e : env) e = std::sqrt(e);
    return env;
}

// Power spectrum of the channel mean over a Hann window; bin width rate / n.
std::vector<double> powerSpectrum(const Stereo& s, double start, double seconds, std::size_t& n) {
    // Start and length are clamped to the buffer, so a window past the end yields an empty
    // spectrum.
    const std::size_t first = std::min(framesOf(start), s.frames());
    const std::size_t count = std::min(framesOf(seconds), s.frames() - first);
    // n becomes the next power of two at or above `count`, as `fft` requires. For example, 4800
    // frames give n = 8192, and the rest is zero-padded.
    n = 1;
    while (n < count) n <<= 1;
    std::vector<double> re(n, 0.0), im(n, 0.0);
    for (std::size_t i = 0; i < count; ++i) {
        // The window divides by `count` rather than `count - 1`.
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(count));
        const double x = 0.5 * (double(s.left[first + i]) + double(s.right[first + i]));
        re[i] = std::isfinite(x) ? x * w : 0.0;
    }
    fft(re, im);
    // Only the lower half of the bins is kept, since the upper half mirrors it for real input.
    std::vector<double> power(n / 2);
    for (std::size_t k = 0; k < n / 2; ++k) power[k] = re[k] * re[k] + im[k] * im[k];
    return power;
}

}  // namespace

void fft(std::vector<double>& re, std::vector<double>& im) {
    const std::size_t n = re.size();
    // Bit-reversal permutation: j tracks the reversed index of i by a reversed-carry increment,
    // and the `i < j` test swaps each pair only once.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    // Butterfly passes of doubling length with forward sign and no scaling. The size must be a
    // power of two, and `im` must match `re` in size.
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2.0 * std::numbers::pi / double(len);
        const double wr = std::cos(angle), wi = std::sin(angle);
        for (std::size_t i = 0; i < n; i += len) {
            double cr = 1.0, ci = 0.0;
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::size_t a = i + k, b = a + len / 2;
                const double tr = re[b] * cr - im[b] * ci, ti = re[b] * ci + im[b] * cr;
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
                // The twiddle factor advances by complex multiplication with (wr, wi) instead of
                // calling cos and sin per step.
                const double next = cr * wr - ci * wi;
                ci = cr * wi + ci * wr;
                cr = next;
            }
        }
    }
}

double peakDb(const Stereo& s) {
    double peak = 0.0;
    for (const auto* ch : {&s.left, &s.right})
        for (float x : *ch)
            if (std::isfinite(x)) peak = std::max(peak, double(std::fabs(x)));
    return toDb(peak);
}

double maxWindowRmsDb(const Stereo& s) {
    const std::size_t block = framesOf(0.01);
    // Each running mean spans 40 blocks of 10 ms. The 1e-30 floor caps silence at -300 dB instead
    // of negative infinity.
    return 10.0 * std::log10(std::max(1e-30, maxRunningMean(blockPower(s, block), framesOf(kWindowSeconds) / block)));
}

double maxMomentaryLoudness(const Stereo& s) {
    Stereo weighted;
    // Each channel is filtered with fresh filter state.
    const std::vector<double> l = kWeighted(s.left), r = kWeighted(s.right);
    weighted.left.assign(l.begin(), l.end());
    weighted.right.assign(r.begin(), r.end());
    const std::size_t block = framesOf(0.01);
    // Mean square summed over the two channels: blockPower averages them.
    const double meanSquare = 2.0 * maxRunningMean(blockPower(weighted, block), framesOf(kWindowSeconds) / block);
    // The -0.691 offset belongs to the broadcast loudness formula; silence is floored as in
    // `maxWindowRmsDb`.
    return -0.691 + 10.0 * std::log10(std::max(1e-30, meanSquare));
}

double dcDb(const Stereo& s) {
    double worst = 0.0;
    for (const auto* ch : {&s.left, &s.right}) {
        double sum = 0.0;
        for (float x : *ch)
            if (std::isfinite(x)) sum += x;
        // The divisor counts non-finite samples too. Empty channels are skipped, so an empty
        // buffer reads negative infinity.
        if (!ch->empty()) worst = std::max(worst, std::fabs(sum / double(ch->size())));
    }
    return toDb(worst);
}

std::size_t countSubnormal(const Stereo& s) {
    std::size_t n = 0;
    for (const auto* ch : {&s.left, &s.right})
        for (float x : *ch) n += std::fpclassify(x) == FP_SUBNORMAL ? 1 : 0;
    return n;
}

std::size_t countNonFinite(const Stereo& s) {
    std::size_t n = 0;
    for (const auto* ch : {&s.left, &s.right})
        for (float x : *ch) n += std::isfinite(x) ? 0 : 1;
    return n;
}

double tailSeconds(const Stereo& s, std::size_t from, double floorDb) {
    // For example, floorDb -60 gives a linear floor of 0.001.
    const double floor = std::pow(10.0, floorDb / 20.0);
    std::size_t last = from;
    for (std::size_t i = from; i < s.frames(); ++i)
        if (!(std::fabs(s.left[i]) < floor) || !(std::fabs(s.right[i]) < floor)) last = i + 1;
    // -1 signals that less than 0.25 s of quiet follows the last audible frame, meaning the tail
    // had not finished inside the buffer.
    if (last + framesOf(0.25) > s.frames()) return -1.0;
    return double(last - from) / kSampleRate;
}

double attackSeconds(const Stereo& s) {
    const std::vector<double> env = envelope(s);
    if (env.empty()) return 0.0;
    const double top = *std::max_element(env.begin(), env.end());
    // The threshold is 3 dB below the envelope peak, a factor of about 0.708. The time returned is
    // the end of the first block to reach it.
    const double reach = top * std::pow(10.0, -3.0 / 20.0);
    for (std::size_t i = 0; i < env.size(); ++i)
        if (env[i] >= reach) return double(i + 1) * 0.01;
    return double(env.size()) * 0.01;
}

double dropDb(const Stereo& s, double seconds) {
    const std::vector<double> env = envelope(s);
    // The time is truncated to a block index: 0.505 s reads block 50. An index past the end
    // returns 0.
    const std::size_t at = static_cast<std::size_t>(seconds / 0.01);
    if (env.empty() || at >= env.size()) return 0.0;
    const double top = *std::max_element(env.begin(), env.end());
    // Clamping the envelope at 1e-12 limits the drop to the peak level plus 240 dB.
    return toDb(top) - toDb(std::max(env[at], 1e-12));
}

double energyShareBelow(const Stereo& s, double hz, double start, double seconds) {
    std::size_t n = 0;
    const std::vector<double> power = powerSpectrum(s, start, seconds, n);
    double below = 0.0, total = 0.0;
    // Bin 0 (DC) is excluded from both sums.
    for (std::size_t k = 1; k < power.size(); ++k) {
        total += power[k];
        if (double(k) * kSampleRate / double(n) < hz) below += power[k];
    }
    return total > 0.0 ? below / total : 0.0;
}

double inharmonicShare(const Stereo& s, double f0, double start, double seconds) {
    std::size_t n = 0;
    const std::vector<double> power = powerSpectrum(s, start, seconds, n);
    if (power.empty()) return 0.0;
    const double top = *std::max_element(power.begin(), power.end());
    const double binHz = kSampleRate / double(n);
    // A Hann window spreads a sine over about two bins either side.
    const double tolerance = std::max(0.03 * f0, 2.5 * binHz);
    double off = 0.0, total = 0.0;
    for (std::size_t k = 1; k < power.size(); ++k) {
        if (power[k] < top * 1e-6) continue;  // below -60 dB of the strongest bin
        const double hz = double(k) * binHz;
        // Each bin is matched to its nearest harmonic, at least the first. A bin at 310 Hz with f0
        // = 200 rounds to harmonic 2 (400 Hz), lies 90 Hz away, and counts as inharmonic.
        const double harmonic = std::max(1.0, std::round(hz / f0));
        total += power[k];
        if (std::fabs(hz - harmonic * f0) > tolerance) off += power[k];
    }
    return total > 0.0 ? off / total : 0.0;
}

double onsetJump(const Stereo& s, std::span<const std::size_t> onsets) {
    const auto second = [](const std::vector<float>& x, std::size_t i) {
        const double d = double(x[i]) - 2.0 * double(x[i - 1]) + double(x[i - 2]);
        return std::isfinite(d) ? std::fabs(d) : 0.0;
    };
    std::vector<double> all;
    for (const auto* ch : {&s.left, &s.right})
        for (std::size_t i = 2; i < ch->size(); ++i) all.push_back(second(*ch, i));
    if (all.empty()) return 0.0;
    // `typical` is the 99.9th-percentile second difference across both channels, so rare clicks
    // elsewhere do not raise the baseline.
    const auto rank = static_cast<std::ptrdiff_t>(0.999 * double(all.size() - 1));
    std::nth_element(all.begin(), all.begin() + rank, all.end());
    const double typical = all[static_cast<std::size_t>(rank)];
    const std::size_t window = framesOf(0.003);
    double worst = 0.0;
    for (const std::size_t at : onsets)
        for (const auto* ch : {&s.left, &s.right})
            for (std::size_t i = std::max<std::size_t>(at, window + 2) - window; i < std::min(at + window, ch->size());
                 ++i)
                worst = std::max(worst, second(*ch, i));
    // The result is the worst curvature within 3 ms of any onset, relative to the typical value.
    // Zero is returned when the baseline is zero.
    return typical > 0.0 ? worst / typical : 0.0;
}

double spectralDistanceDb(const Stereo& a, const Stereo& b) {
    constexpr std::size_t kFrame = 2048;
    const std::size_t frames = std::min(a.frames(), b.frames());
    double sum = 0.0;
    std::size_t cells = 0;
    // Frames are non-overlapping and unwindowed over the shorter length, and any remainder shorter
    // than 2048 is ignored.
    for (std::size_t at = 0; at + kFrame <= frames; at += kFrame) {
        std::vector<double> bands[2];
        for (int which = 0; which < 2; ++which) {
            const Stereo& s = which == 0 ? a : b;
            std::vector<double> re(kFrame), im(kFrame, 0.0);
            for (std::size_t i = 0; i < kFrame; ++i) {
                const double x = 0.5 * (double(s.left[at + i]) + double(s.right[at + i]));
                re[i] = std::isfinite(x) ? x : 0.0;
            }
            fft(re, im);
            // Third-octave bands from 40 Hz; power normalised so a full-scale
            // sine reads about 0 dB.
            for (double low = 40.0; low < 20000.0; low *= std::pow(2.0, 1.0 / 3.0)) {
                const double high = low * std::pow(2.0, 1.0 / 3.0);
                double p = 0.0;
                for (std::size_t k = 1; k < kFrame / 2; ++k) {
                    const double hz = double(k) * kSampleRate / double(kFrame);
                    if (hz >= low && hz < high) p += re[k] * re[k] + im[k] * im[k];
                }
                // A unit-amplitude sine has bin magnitude 1024, so 1024² × 4 / 2048² = 1, which
                // reads 0 dB. Empty bands floor at -120 dB.
                bands[which].push_back(10.0 * std::log10(std::max(p * 4.0 / double(kFrame * kFrame), 1e-12)));
            }
        }
        for (std::size_t k = 0; k < bands[0].size(); ++k) {
            // Bands below -80 dB in both inputs are skipped. Others are clipped at -80 before
            // differencing, so the result is the mean absolute dB difference over the counted
            // cells.
            if (bands[0][k] < -80.0 && bands[1][k] < -80.0) continue;
            sum += std::fabs(std::max(bands[0][k], -80.0) - std::max(bands[1][k], -80.0));
            ++cells;
        }
    }
    return cells > 0 ? sum / double(cells) : 0.0;
}

}  // namespace factory
