/*
 * Builds accuracy references from rendered stereo signals, checks new renderings against them, and
 * stores them in a versioned binary file. summarise condenses a rendering into a Reference: its
 * exact samples (all of them in stable mode, a prefix in feedback mode) and, in feedback mode,
 * third-octave band energies and RMS levels per window of the rest, computed by bandEnergies and
 * levels. compare computes the same summaries from a new rendering, using the prefix length and
 * window sizes stored in the reference so both sides are averaged alike, and reports the first
 * failing check in a Verdict. write serialises references through Writer, and read parses them
 * back through Reader, checking each entry before it replaces the caller's vector.
 */
#include "tests/support/AccuracyGuard.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <fstream>
#include <numbers>
#include <sstream>

namespace tarnwick::accuracy {

namespace {

// File signature that read checks before anything else; it is eight bytes with no terminator, so
// it is appended by sizeof rather than as a string.
constexpr char kMagic[8] = {'T', 'W', 'A', 'C', 'C', 'R', 'E', 'F'};
// A file with any other version number is rejected outright.
constexpr std::uint32_t kVersion = 2;
// 16 << 20 = 16,777,216 bytes, the 16 MiB cap named in read's error message.
constexpr std::size_t kMaxFileBytes = 16u << 20;

// Converts power to dB; the 1e-30 offset keeps silence finite, so zero power gives 10·log10(1e-30)
// = -300 dB, the floor value of an empty band.
double toDb(double power) { return 10.0 * std::log10(power + 1e-30); }

// In-place radix-2 FFT; x.size() is a power of two.
void fft(std::vector<std::complex<double>>& x) {
    const std::size_t n = x.size();
    // Bit-reversal permutation: j follows the bit-reversed form of i by a reversed increment
    // (clear the set high bits, then set the first clear one), and swapping only when i < j
    // exchanges each pair once; for n = 8, i = 1 pairs with j = 4 and i = 3 with j = 6.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(x[i], x[j]);
    }
    // Butterfly stages of doubling length pair element k of each block's first half with element k
    // of its second half, using the twiddle e^(-2πik/len); this is a forward transform without
    // scaling.
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2.0 * std::numbers::pi / static_cast<double>(len);
        for (std::size_t i = 0; i < n; i += len)
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> w = std::polar(1.0, angle * static_cast<double>(k));
                const std::complex<double> u = x[i + k];
                const std::complex<double> v = x[i + k + len / 2] * w;
                x[i + k] = u + v;
                x[i + k + len / 2] = u - v;
            }
    }
}

// Mean-square level in dB of consecutive windows from frame from onward. The last window may be
// shorter and is averaged over its own length, so 1000 frames with window 256 give four values,
// the fourth over 232 frames. The result is empty when from is at or past the end. window must be
// nonzero for the loop to advance; summarise clamps it to at least 1, and read rejects 0.
std::vector<float> levels(const std::vector<float>& x, std::size_t from, std::size_t window) {
    std::vector<float> out;
    for (std::size_t begin = from; begin < x.size(); begin += window) {
        const std::size_t end = std::min(x.size(), begin + window);
        double sum = 0.0;
        for (std::size_t i = begin; i < end; ++i) sum += static_cast<double>(x[i]) * x[i];
        out.push_back(static_cast<float>(toDb(sum / static_cast<double>(end - begin))));
    }
    return out;
}

std::size_t prefixFrames(const Reference& r, const Limits& limits) {
    const auto p = static_cast<std::size_t>(std::lround(limits.prefixSeconds * r.rate));
    // Stable mode keeps every frame; feedback mode keeps prefixSeconds × rate rounded and capped
    // at the length, so 0.005 s at 48 kHz keeps 240 frames.
    return r.mode == Mode::kStable ? r.frames : std::min<std::size_t>(p, r.frames);
}

std::string describe(const Reference& r) { return r.name; }

// Band energies of every band window after the prefix, one after another.
std::vector<float> windowedBands(const std::vector<float>& x, std::size_t from, std::size_t window, double rate) {
    // With no window, or nothing after the prefix, the result is a single set of 31 bands; in the
    // second case every value is the -300 dB floor, so summarise always gives a feedback reference
    // at least one band set.
    if (window == 0 || from >= x.size()) return bandEnergies(x, from, rate);
    std::vector<float> out;
    // Each window, including a shorter last one, is copied out and analysed on its own, so its
    // Hann window and FFT size follow its own length; the output holds 31 values per window,
    // window after window.
    for (std::size_t begin = from; begin < x.size(); begin += window) {
        const std::size_t end = std::min(x.size(), begin + window);
        const std::vector<float> part(x.begin() + static_cast<std::ptrdiff_t>(begin),
                                      x.begin() + static_cast<std::ptrdiff_t>(end));
        const std::vector<float> bands = bandEnergies(part, 0, rate);
        out.insert(out.end(), bands.begin(), bands.end());
    }
    return out;
}

}  // namespace

// Applies a Hann window, zero-pads to a power of two, runs the FFT, and sums bin power into 31
// third-octave bands in dB; a band with no bins in range reads -300 dB.
std::vector<float> bandEnergies(const std::vector<float>& x, std::size_t from, double rate) {
    std::vector<float> bands(kThirdOctaveBands, static_cast<float>(toDb(0.0)));
    if (from >= x.size()) return bands;
    const std::size_t n = x.size() - from;
    // The FFT length is the next power of two at or above n, so 1000 frames are padded with zeros
    // to 1024.
    std::size_t size = 1;
    while (size < n) size <<= 1;
    std::vector<std::complex<double>> spectrum(size);
    for (std::size_t i = 0; i < n; ++i) {
        // Using (i + 0.5)/n makes the window symmetric over exactly n samples with no zero end
        // points; the padded tail stays zero.
        const double w =
            0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (static_cast<double>(i) + 0.5) / static_cast<double>(n));
        spectrum[i] = w * x[from + i];
    }
    fft(spectrum);
    // Bin spacing follows the padded size: 48 kHz over 1024 gives 46.875 Hz per bin.
    const double binHz = rate / static_cast<double>(size);
    for (int b = 0; b < kThirdOctaveBands; ++b) {
        // Band b is centred at 1 kHz × 2^((b−17)/3), so b = 17 is 1000 Hz, b = 0 about 19.7 Hz and
        // b = 30 about 20.2 kHz. Its edges lie a sixth of an octave either side: band 17 spans
        // about 891 to 1122 Hz, half-open at the top.
        const double centre = 1000.0 * std::exp2((b - 17) / 3.0);
        const double low = centre * std::exp2(-1.0 / 6.0), high = centre * std::exp2(1.0 / 6.0);
        double energy = 0.0;
        // Only bins 0 to size/2 are summed, the non-negative frequencies of a real input. Because
        // the bands are half-open and adjacent, each bin lands in at most one band.
        for (std::size_t k = 0; k <= size / 2; ++k) {
            const double hz = static_cast<double>(k) * binHz;
            if (hz >= low && hz < high) energy += std::norm(spectrum[k]);
        }
        // Band energy is normalised by the signal length n, not by the padded size.
        bands[static_cast<std::size_t>(b)] = static_cast<float>(toDb(energy / static_cast<double>(n)));
    }
    return bands;
}

// Both windows are half a second of frames (24000 at 48 kHz), with looser band and level bounds;
// every other field keeps its default.
Limits Limits::listening(double rate, double prefixSeconds) {
    Limits l;
    l.prefixSeconds = prefixSeconds;
    l.bandDb = 0.5;
    l.levelDb = 0.2;
    l.levelWindow = l.bandWindow = static_cast<std::uint32_t>(std::lround(0.5 * rate));
    return l;
}

Reference summarise(const std::string& name, Mode mode, double rate, const Signal& signal,
                    const std::vector<Event>& events, const Limits& limits) {
    Reference r;
    r.name = name;
    r.mode = mode;
    r.rate = rate;
    r.frames = static_cast<std::uint32_t>(signal.left.size());
    // A level window of 0 becomes 1 because levels cannot advance with 0; a band window of 0 is
    // kept and means the whole rest at once.
    r.levelWindow = std::max<std::uint32_t>(1, limits.levelWindow);
    r.bandWindow = limits.bandWindow;
    // p never exceeds frames and equals it in stable mode; the right channel is sliced with the
    // same count, so it must be at least p samples long.
    const std::size_t p = prefixFrames(r, limits);
    r.exactLeft.assign(signal.left.begin(), signal.left.begin() + static_cast<std::ptrdiff_t>(p));
    r.exactRight.assign(signal.right.begin(), signal.right.begin() + static_cast<std::ptrdiff_t>(p));
    // Stable references keep only samples and events; their band and level vectors stay empty, and
    // read requires empty bands for stable entries.
    if (mode == Mode::kFeedback) {
        r.bandsLeft = windowedBands(signal.left, p, r.bandWindow, rate);
        r.bandsRight = windowedBands(signal.right, p, r.bandWindow, rate);
        r.levelsLeft = levels(signal.left, p, r.levelWindow);
        r.levelsRight = levels(signal.right, p, r.levelWindow);
    }
    r.events = events;
    return r;
}

Verdict compare(const Reference& reference, const Signal& signal, const std::vector<Event>& events,
                const Limits& limits) {
    Verdict v;
    std::ostringstream why;
    // Only the first failure message is kept, but the verdict stays failed and later checks still
    // run, so the worst-band and worst-level figures cover everything compared. A length mismatch
    // is the exception: it returns at once, because the later checks index by frame.
    const auto fail = [&](const std::string& text) {
        if (v.ok) v.why = describe(reference) + ": " + text;
        v.ok = false;
    };
    if (signal.left.size() != reference.frames || signal.right.size() != reference.frames) {
        fail("length " + std::to_string(signal.left.size()) + ", reference " + std::to_string(reference.frames));
        return v;
    }

    // Samples: the whole signal or its prefix.
    double peak = 0.0;
    std::size_t worstAt = 0;
    // Scans the kept samples on both channels and keeps the largest absolute difference and the
    // first frame where it occurs.
    for (std::size_t i = 0; i < reference.exactLeft.size(); ++i) {
        const double d = std::max(std::fabs(static_cast<double>(signal.left[i]) - reference.exactLeft[i]),
                                  std::fabs(static_cast<double>(signal.right[i]) - reference.exactRight[i]));
        if (d > peak) {
            peak = d;
            worstAt = i;
        }
    }
    // The 1e-20 offset makes an exact match -400 dB rather than minus infinity; a difference of
    // 1e-6 gives about -120 dB, the default limit, and fails only if it exceeds that limit.
    v.peakDb = 20.0 * std::log10(peak + 1e-20);
    if (v.peakDb > limits.peakDb)
        fail("peak difference " + std::to_string(v.peakDb) + " dB at frame " + std::to_string(worstAt));

    if (reference.mode == Mode::kFeedback) {
        // The prefix length comes from the reference, so the analysis starts at the same frame as
        // it did in summarise.
        const std::size_t p = reference.exactLeft.size();
        const auto bands = [&](const std::vector<float>& want, const std::vector<float>& x, const char* side) {
            const std::vector<float> got = windowedBands(x, p, reference.bandWindow, reference.rate);
            // Walks both lists one window of 31 bands at a time and stops at whichever list ends
            // first.
            for (std::size_t w = 0; w + kThirdOctaveBands <= want.size() && w < got.size(); w += kThirdOctaveBands) {
                const auto first = want.begin() + static_cast<std::ptrdiff_t>(w);
                const float loudest = *std::max_element(first, first + kThirdOctaveBands);
                for (std::size_t b = w; b < w + kThirdOctaveBands; ++b) {
                    // A band is compared only if the reference or the rendering comes within
                    // bandFloorDb of the reference window's loudest band. With the loudest at -10
                    // dB and a floor of -60, a band at -75 in both is skipped, but -65 in the
                    // rendering is compared.
                    if (std::max(want[b], got[b]) < loudest + limits.bandFloorDb) continue;
                    const double d = std::fabs(static_cast<double>(got[b]) - want[b]);
                    v.worstBandDb = std::max(v.worstBandDb, d);
                    if (d > limits.bandDb)
                        fail(std::string(side) + " band " + std::to_string(b % kThirdOctaveBands) + " of window " +
                             std::to_string(b / kThirdOctaveBands) + " off by " + std::to_string(d) + " dB");
                }
            }
        };
        bands(reference.bandsLeft, signal.left, "left");
        bands(reference.bandsRight, signal.right, "right");
        const auto level = [&](const std::vector<float>& want, const std::vector<float>& x, const char* side) {
            const std::vector<float> got = levels(x, p, reference.levelWindow);
            for (std::size_t w = 0; w < want.size() && w < got.size(); ++w) {
                // A window is skipped only when both sides are below levelFloorDb in absolute dB,
                // so a rendering that rises out of near-silence is still checked.
                if (std::max(want[w], got[w]) < limits.levelFloorDb) continue;
                const double d = std::fabs(static_cast<double>(got[w]) - want[w]);
                v.worstLevelDb = std::max(v.worstLevelDb, d);
                if (d > limits.levelDb)
                    fail(std::string(side) + " level window " + std::to_string(w) + " off by " + std::to_string(d) +
                         " dB");
            }
        };
        level(reference.levelsLeft, signal.left, "left");
        level(reference.levelsRight, signal.right, "right");
    }

    // Events must match in count; after that, each must match in order by value and lie within
    // eventSlack in time, and only the first mismatch is reported.
    if (events.size() != reference.events.size()) {
        fail(std::to_string(events.size()) + " events, reference " + std::to_string(reference.events.size()));
    } else {
        for (std::size_t i = 0; i < events.size(); ++i) {
            const Event& want = reference.events[i];
            if (events[i].value != want.value || std::abs(events[i].time - want.time) > limits.eventSlack) {
                fail("event " + std::to_string(i) + " is " + std::to_string(events[i].value) + " at " +
                     std::to_string(events[i].time) + ", reference " + std::to_string(want.value) + " at " +
                     std::to_string(want.time));
                break;
            }
        }
    }
    return v;
}

// ---------------------------------------------------------------------------
// Files

namespace {

// Appends little-endian fields to bytes: an f64 as its bit pattern with the low word first, and a
// float vector as a u32 count followed by each value's bits.
class Writer {
public:
    void u32(std::uint32_t x) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((x >> (8 * i)) & 0xffu));
    }
    void f64(double x) {
        std::uint64_t bits;
        std::memcpy(&bits, &x, sizeof(bits));
        u32(static_cast<std::uint32_t>(bits));
        u32(static_cast<std::uint32_t>(bits >> 32));
    }
    void floats(const std::vector<float>& v) {
        u32(static_cast<std::uint32_t>(v.size()));
        for (const float x : v) {
            std::uint32_t bits;
            std::memcpy(&bits, &x, sizeof(bits));
            u32(bits);
        }
    }
    std::string bytes;
};

// Decodes Writer's encoding from position at; a failed read returns false. It holds a reference to
// data, so data must outlive the Reader.
class Reader {
public:
    explicit Reader(const std::string& data) : data(data) {}
    bool u32(std::uint32_t& x) {
        // Written as size minus position so the check cannot wrap; at never moves past
        // data.size().
        if (data.size() - at < 4) return false;
        x = 0;
        for (int i = 0; i < 4; ++i) x |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[at++])) << (8 * i);
        return true;
    }
    bool f64(double& x) {
        std::uint32_t low = 0, high = 0;
        if (!u32(low) || !u32(high)) return false;
        const std::uint64_t bits = (static_cast<std::uint64_t>(high) << 32) | low;
        std::memcpy(&x, &bits, sizeof(x));
        return true;
    }
    bool floats(std::vector<float>& v) {
        std::uint32_t n;
        // The count is checked against the bytes left before resize, so a corrupt count cannot
        // force a huge allocation; the per-value reads below then cannot run short.
        if (!u32(n) || n > (data.size() - at) / 4) return false;
        v.resize(n);
        for (float& x : v) {
            std::uint32_t bits = 0;
            u32(bits);
            std::memcpy(&x, &bits, sizeof(x));
        }
        return true;
    }
    bool text(std::string& s) {
        std::uint32_t n;
        // Names longer than 256 bytes are refused.
        if (!u32(n) || n > data.size() - at || n > 256) return false;
        s = data.substr(at, n);
        at += n;
        return true;
    }
    bool atEnd() const { return at == data.size(); }
    const std::string& data;
    std::size_t at = 0;
};

}  // namespace

// Writes in the order read parses: magic, version and count, then for each reference its name,
// mode, rate, frames, both windows, six float vectors and its events as u32 pairs holding the
// two's-complement bits.
bool write(const std::string& path, const std::vector<Reference>& references) {
    Writer w;
    w.bytes.append(kMagic, sizeof(kMagic));
    w.u32(kVersion);
    w.u32(static_cast<std::uint32_t>(references.size()));
    for (const Reference& r : references) {
        w.u32(static_cast<std::uint32_t>(r.name.size()));
        w.bytes += r.name;
        w.u32(static_cast<std::uint32_t>(r.mode));
        w.f64(r.rate);
        w.u32(r.frames);
        w.u32(r.levelWindow);
        w.u32(r.bandWindow);
        w.floats(r.exactLeft);
        w.floats(r.exactRight);
        w.floats(r.bandsLeft);
        w.floats(r.bandsRight);
        w.floats(r.levelsLeft);
        w.floats(r.levelsRight);
        w.u32(static_cast<std::uint32_t>(r.events.size()));
        for (const Event& e : r.events) {
            w.u32(static_cast<std::uint32_t>(e.time));
            w.u32(static_cast<std::uint32_t>(e.value));
        }
    }
    // The whole file is built in memory and written in one call; the return value reflects whether
    // the stream opened and the write succeeded.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(w.bytes.data(), static_cast<std::streamsize>(w.bytes.size()));
    return static_cast<bool>(out);
}

bool read(const std::string& path, std::vector<Reference>& references, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    std::string data;
    // Reading one byte past the cap tells an oversized file apart from one of exactly 16 MiB
    // without asking for the file size.
    data.resize(kMaxFileBytes + 1);
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    data.resize(static_cast<std::size_t>(in.gcount()));
    if (data.size() > kMaxFileBytes) {
        error = path + " is larger than 16 MiB";
        return false;
    }
    if (data.size() < sizeof(kMagic) || std::memcmp(data.data(), kMagic, sizeof(kMagic)) != 0) {
        error = path + " is not a reference file";
        return false;
    }
    Reader r(data);
    r.at = sizeof(kMagic);
    std::uint32_t version = 0, count = 0;
    // If the version cannot be read, it still reads 0 in the message.
    if (!r.u32(version) || version != kVersion) {
        error = path + ": version " + std::to_string(version) + ", expected " + std::to_string(kVersion);
        return false;
    }
    // Entries collect in staging, so the caller's vector is replaced only after the whole file is
    // accepted.
    std::vector<Reference> staging;
    if (!r.u32(count) || count > 4096) {
        error = path + ": bad entry count";
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        Reference ref;
        std::uint32_t mode = 0, events = 0;
        // The && chain reads fields in file order and stops at the first failure. The mode must be
        // 0 or 1, the rate positive and the level window nonzero, and the event count must fit in
        // the remaining bytes at 8 per event.
        bool ok = r.text(ref.name) && r.u32(mode) && mode <= 1 && r.f64(ref.rate) && ref.rate > 0.0 &&
                  r.u32(ref.frames) && r.u32(ref.levelWindow) && ref.levelWindow > 0 && r.u32(ref.bandWindow) &&
                  r.floats(ref.exactLeft) && r.floats(ref.exactRight) && r.floats(ref.bandsLeft) &&
                  r.floats(ref.bandsRight) && r.floats(ref.levelsLeft) && r.floats(ref.levelsRight) && r.u32(events) &&
                  events <= (data.size() - r.at) / 8;
        // The cast is used only when the range check above passed.
        ref.mode = static_cast<Mode>(mode);
        // Exact sample vectors must be equal in length and no longer than frames. A stable entry
        // must hold every frame and no bands; a feedback entry must hold one or more whole sets of
        // 31 bands, the same number on both channels.
        ok = ok && ref.exactLeft.size() == ref.exactRight.size() && ref.exactLeft.size() <= ref.frames &&
             (ref.mode == Mode::kStable ? ref.exactLeft.size() == ref.frames && ref.bandsLeft.empty()
                                        : !ref.bandsLeft.empty() && ref.bandsLeft.size() % kThirdOctaveBands == 0 &&
                                              ref.bandsRight.size() == ref.bandsLeft.size());
        for (std::uint32_t e = 0; ok && e < events; ++e) {
            std::uint32_t time = 0, value = 0;
            ok = r.u32(time) && r.u32(value);
            ref.events.push_back({static_cast<std::int32_t>(time), static_cast<std::int32_t>(value)});
        }
        if (!ok) {
            error = path + ": entry " + std::to_string(i) + " is truncated or inconsistent";
            return false;
        }
        staging.push_back(std::move(ref));
    }
    // Trailing bytes make the file invalid, so the entry count must account for every byte.
    if (!r.atEnd()) {
        error = path + ": bytes after the last entry";
        return false;
    }
    references = std::move(staging);
    return true;
}

}  // namespace tarnwick::accuracy
