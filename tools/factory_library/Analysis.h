// Figures the factory check takes from a rendering: levels, DC, bad
// samples, the release, and what a folder promises of its sounds (a bass's
// energy low, a bell's partials inharmonic, a pad's attack slow). Plain
// functions of the samples, so they can be tested on made signals.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace factory {

struct Stereo {
    std::vector<float> left, right;
    std::size_t frames() const { return left.size(); }
};

inline constexpr double kSampleRate = 48000.0;

// Sample peak of both channels, in dBFS (-inf for silence).
double peakDb(const Stereo& s);
// The loudest 400 ms window's RMS over both channels, in dBFS.
double maxWindowRmsDb(const Stereo& s);
// The loudest 400 ms window's loudness: K-weighted (the broadcast loudness
// curve at 48 kHz) mean square over both channels, as LUFS.
double maxMomentaryLoudness(const Stereo& s);
// The larger channel's |mean| over the whole rendering, in dBFS.
double dcDb(const Stereo& s);
std::size_t countSubnormal(const Stereo& s);
std::size_t countNonFinite(const Stereo& s);
// Seconds from `from` until the level stays below `floorDb` to the end;
// negative when it is still above the floor in the last 250 ms.
double tailSeconds(const Stereo& s, std::size_t from, double floorDb);
// Seconds from the start until the 10 ms RMS envelope first reaches 3 dB
// under its maximum.
double attackSeconds(const Stereo& s);
// dB the 10 ms RMS envelope lies under its maximum at `seconds`.
double dropDb(const Stereo& s, double seconds);
// Share of the spectrum's energy (0..1) below `hz`, over `seconds` from `start`.
double energyShareBelow(const Stereo& s, double hz, double start, double seconds);
// Share of the energy (0..1) that lies off the harmonic series of f0
// (farther than 3 % of f0 from every whole multiple), over the window.
double inharmonicShare(const Stereo& s, double f0, double start, double seconds);
// Mean level difference in dB between two renderings of one note, over a
// grid of 43 ms frames and third-octave bands where either is above -80
// dBFS: how much a change of the sound can be heard.
double spectralDistanceDb(const Stereo& a, const Stereo& b);

// How far the output steps where a note starts: the largest |second
// difference| within 3 ms of each onset (frames), over the 99.9th percentile
// of |second difference| over the whole rendering, both channels. A smooth
// onset reads about 1; a one-sample step reads many times more.
double onsetJump(const Stereo& s, std::span<const std::size_t> onsets);

// In-place radix-2 FFT of re/im (size a power of two).
void fft(std::vector<double>& re, std::vector<double>& im);

}  // namespace factory
